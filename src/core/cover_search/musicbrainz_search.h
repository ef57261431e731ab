#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/clock.h"
#include "core/ports/http.h"
#include "core/records/result.h"

namespace quarnel {

class Dispatcher;

inline constexpr std::chrono::milliseconds kMusicBrainzGap{1100};
inline constexpr std::size_t kMusicBrainzBodyCap = 8u << 20;

// The scheduled time of the latest request; one per process, so every page and
// task shares the service's rate.
class MusicBrainzPacing {
 public:
  // Takes the next free slot and answers how long to wait before sending.
  std::chrono::nanoseconds reserve(const Clock& clock);

 private:
  std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> latest_;
};

MusicBrainzPacing& process_musicbrainz_pacing();

// The trimmed query checked (1 to 400 characters) and placed in the recording search address.
Result<std::string> build_musicbrainz_url(std::string_view host, std::string_view query);

std::string musicbrainz_user_agent(std::string_view version, std::string_view web_address);

struct MusicBrainzSearch {
  Http& http;
  const Clock& clock;
  MusicBrainzPacing& pacing;
  std::function<void(std::chrono::nanoseconds)> sleep;
  std::string host;
  std::string user_agent;
};

// One recording search: the service's JSON body as text, or an error text.
Result<std::string> search_musicbrainz(const MusicBrainzSearch& search, std::string_view query);

// Binds native_musicbrainz_search.
void bind_cover_search_commands(Dispatcher& dispatcher);

}  // namespace quarnel

/*
 * Shows a road-map page in its own window and serves the HTML to it. open_roadmap_window checks
 * the text, stores it in the shared RoadmapContent, then creates the window or refreshes the open
 * one on the event-loop thread. The HTML is not passed to the window: the native_roadmap_content
 * command returns the stored text as a JSON string. Storing must therefore come before creating
 * the window or sending the update event.
 */
#include "core/windows/roadmap_window.h"

#include <algorithm>
#include <vector>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/config/app_config.h"
#include "core/dispatch/dispatcher.h"
#include "core/records/json_writer.h"
#include "core/records/utf8.h"
#include "core/windows/roadmap_content.h"

namespace quarnel {
namespace {

// Counted in code points, not bytes, so an accented letter in UTF-8 counts once.
constexpr std::size_t kTitleChars = 80;
constexpr std::string_view kTitlePrefix = "Quarnel · Feuille de route";

// The code points with the Unicode White_Space property, so a text of no-break spaces (0xA0) also
// counts as blank.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The C0 range, DEL and the C1 range. Tab and line feed fall in it too, so titles lose them before
// trimming.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Code points of a text; an ill-formed byte run reads as one U+FFFD.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = records::utf8_sequence_length(text, at);
    if (length == 0) {
      out.push_back(0xFFFD);
      at += records::utf8_replaced_length(text, at);
    } else {
      out.push_back(records::utf8_decode(text, at, length));
      at += length;
    }
  }
  return out;
}

std::string json_text(const std::string& text) {
  records::JsonWriter out;
  out.string(text);
  return out.take();
}

}  // namespace

std::optional<std::string> roadmap_refusal(std::string_view html) {
  const auto points = code_points(html);
  // all_of is true for an empty range, so empty text is refused here as well. Blank text over the
  // size limit gets this message, since the size is tested second.
  if (std::all_of(points.begin(), points.end(), is_unicode_space)) return "Feuille de route vide";
  if (html.size() > kRoadmapMaxBytes) return "Feuille de route trop volumineuse";
  return std::nullopt;
}

std::string roadmap_window_title(std::string_view title) {
  std::vector<char32_t> kept;
  for (char32_t c : code_points(title)) {
    // The limit applies before trimming, so leading spaces use up part of the 80. Dropped control
    // characters do not count.
    if (kept.size() == kTitleChars) break;
    if (!is_control(c)) kept.push_back(c);
  }
  auto first = std::find_if_not(kept.begin(), kept.end(), is_unicode_space);
  // Searches backwards but stops at `first`. For a blank title that range is empty, `last` equals
  // `first`, and the prefix is returned alone. "  Mai " gives "Quarnel · Feuille de route · Mai".
  auto last = std::find_if_not(kept.rbegin(), std::make_reverse_iterator(first), is_unicode_space).base();
  std::string out(kTitlePrefix);
  if (first == last) return out;
  out += " · ";
  for (auto it = first; it != last; ++it) records::append_utf8(out, *it);
  return out;
}

WindowDefinition roadmap_window_definition(const std::string& title) {
  WindowDefinition definition;
  definition.label = "roadmap";
  definition.page = "roadmap-window.html";
  definition.title = title;
  definition.create_at_start = false;
  definition.width = 940;
  definition.height = 1000;
  definition.min_width = 520;
  definition.min_height = 420;
  definition.centered = true;
  return definition;
}

// Only the width and height of `size` are read. A monitor at x 1920, 1920 wide, with a window 940
// wide gives 1920 + 490 = 2410. A window larger than the monitor gets offset 0, which keeps its
// top left corner on screen.
ScreenRect centred_on(const ScreenRect& monitor, const ScreenRect& size) {
  return {monitor.x + std::max((monitor.width - size.width) / 2, 0),
          monitor.y + std::max((monitor.height - size.height) / 2, 0), size.width, size.height};
}

std::optional<std::string> open_roadmap_window(HostServices& services, const std::string& html,
                                               const std::string& title) {
  if (auto refusal = roadmap_refusal(html)) return refusal;
  // RoadmapContent has its own lock, so this needs no event-loop thread. The new text stays stored
  // even if the window steps below fail.
  services.states.get<RoadmapContent>().set(html);
  const std::string window_title = roadmap_window_title(title);
  std::optional<std::string> failure;
  services.main_thread.run_and_wait([&] {
    WindowHost& windows = services.windows;
    if (windows.exists("roadmap")) {
      windows.set_title("roadmap", window_title);
      // The order matters: show, unminimise, then focus. The first refusal ends the work and
      // becomes the function's result.
      for (auto step : {&WindowHost::show, &WindowHost::unminimize, &WindowHost::focus}) {
        failure = (windows.*step)("roadmap");
        if (failure) return;
      }
      // An open window keeps its page, so this event tells it that the content changed.
      services.events.emit("vexmora-roadmap-updated", "null", "roadmap");
      return;
    }
    if (auto refused = windows.create(roadmap_window_definition(window_title))) {
      failure = "Feuille de route : " + *refused;
      return;
    }
    // The window is open by now and centring is an extra: each early return from here leaves
    // `failure` empty, and the call succeeds.
    if (!windows.exists("main")) return;
    const auto monitor = windows.current_monitor("main");
    // Read after creation, because the outer size with its frame is known only from the real
    // window.
    const auto state = windows.state("roadmap");
    if (!monitor || !*monitor || !state) return;
    const Monitor& screen = **monitor;
    const ScreenRect place =
        centred_on({screen.position.x, screen.position.y, static_cast<int>(screen.size.width),
                    static_cast<int>(screen.size.height)},
                   {0, 0, static_cast<int>(state->outer_size.width), static_cast<int>(state->outer_size.height)});
    windows.set_outer_position("roadmap", {place.x, place.y});
  });
  return failure;
}

void bind_roadmap_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_open_roadmap_window", [](const CommandContext& context, const DecodedArgs& args) {
    if (auto failure = open_roadmap_window(context.services, args.text("html"), args.text("title")))
      return Answer::error(*failure);
    return Answer::null_value();
  });
  dispatcher.bind("native_roadmap_content", [](const CommandContext& context, const DecodedArgs&) {
    return Answer::json(json_text(context.services.states.get<RoadmapContent>().get()));
  });
}

}  // namespace quarnel

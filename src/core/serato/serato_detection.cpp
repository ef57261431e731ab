/*
 * Answers the native_detect_serato command by listing the processes and searching the text for
 * known program names. The bound handler takes the lister from the registered ProcessListSource,
 * detect_serato turns a failed listing into an error, and find_serato scans the output line by
 * line. Finding no program is a normal answer, not an error.
 */
#include "core/serato/serato_detection.h"

#include <array>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"
#include "core/paths/path_text.h"
#include "core/records/record_writers.h"
#include "core/records/utf8.h"

namespace quarnel {
namespace {

// Entries must stay in lower case, because they are compared with a lowered listing.
constexpr std::array<std::string_view, 4> kSeratoImages = {"serato dj pro.exe", "serato dj.exe", "seratodjpro.exe",
                                                           "serato dj lite.exe"};

}  // namespace

SeratoDetection find_serato(std::string_view listing) {
  // Ill-formed bytes are replaced first, so a listing that is not UTF-8 can still be searched. The
  // name answered is cut from this text and is therefore in lower case too.
  const std::string text = unicode_lower(records::lossy_utf8(listing));
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    bool named = false;
    for (auto image : kSeratoImages) named = named || line.find(image) != std::string_view::npos;
    if (!named) continue;
    std::string_view field = line.substr(0, line.find(','));
    // A line starting "Serato DJ Pro.exe","4242" yields serato dj pro.exe without its quotes. A
    // line with no comma is taken whole.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
    return SeratoDetection{true, std::string(field), false};
  }
  return SeratoDetection{false, std::nullopt, false};
}

Answer detect_serato(ProcessLister& lister) {
  const ProcessListing listing = lister.list();
  switch (listing.outcome) {
    case ProcessListing::Outcome::CannotStart: return Answer::error("Détection Serato impossible : " + listing.error);
    case ProcessListing::Outcome::Failed: return Answer::error("La liste des processus Windows est inaccessible");
    case ProcessListing::Outcome::Listed: break;
  }
  return Answer::json(serato_detection_body(find_serato(listing.output)));
}

void bind_serato_command(Dispatcher& dispatcher) {
  // The ProcessListSource state must hold a lister before this command runs, as the handler
  // dereferences it directly.
  dispatcher.bind("native_detect_serato", [](const CommandContext& context, const DecodedArgs&) {
    return detect_serato(*context.services.states.get<ProcessListSource>().lister);
  });
}

}  // namespace quarnel

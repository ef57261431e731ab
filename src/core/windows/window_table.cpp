/*
 * Builds window definitions as plain values and opens nothing itself. Both public functions start
 * from the shared helper, which turns off creation at start, and then set what differs for their
 * window.
 */
#include "core/windows/window_table.h"

namespace quarnel {

namespace {

WindowDefinition auxiliary(std::string label, std::string page, std::string title, int width, int height) {
  WindowDefinition definition;
  definition.label = std::move(label);
  definition.page = std::move(page);
  definition.title = std::move(title);
  definition.create_at_start = false;
  definition.width = width;
  definition.height = height;
  return definition;
}

}  // namespace

WindowDefinition live_service_window() {
  WindowDefinition definition =
      auxiliary("live-service", "live-service.html", "Quarnel · moteur LIVE (fenêtre interne)", 1040, 820);
  definition.centered = false;
  definition.visible = false;
  definition.focused = false;
  definition.skip_taskbar = true;
  return definition;
}

WindowDefinition companion_window(const std::string& label, bool pinned) {
  // Any label other than "live-float" gets the coach page and sizes, while the definition still
  // carries the label passed in.
  WindowDefinition definition = label == "live-float"
                                    ? auxiliary(label, "live-float.html", "Quarnel · Dazivaver UZEZ", 430, 760)
                                    : auxiliary(label, "live-coach-window.html", "Quarnel · Mix Coach", 820, 440);
  // The minimums stay below the opening size chosen above: 320 by 360 against 430 by 760 for
  // "live-float".
  definition.min_width = label == "live-float" ? 320 : 440;
  definition.min_height = label == "live-float" ? 360 : 300;
  definition.always_on_top = pinned;
  return definition;
}

}  // namespace quarnel

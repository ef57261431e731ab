/*
 * Carries out the window operations that depend on screen geometry and answers questions about
 * windows and monitors. Setters convert the core's physical pixels to Qt's logical ones with the
 * ratio of the window's current screen, and queries convert back the same way. Changes go through
 * withWindow(), while the const queries call find() themselves and report a missing window as a
 * failure.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "core/config/app_config.h"
#include "shell/windows/window_manager.h"

namespace quarnel {

namespace {

// Qt speaks device-independent pixels; the core speaks the screen's physical pixels.
double ratioOf(const QWidget& window) {
  const QScreen* screen = window.screen();
  // A window without a screen is treated as unscaled.
  return screen ? screen->devicePixelRatio() : 1.0;
}

// Rounds to the nearest pixel instead of truncating: 101 logical at ratio 1.5 is 151.5 and becomes
// 152.
std::int32_t physical(int logical, double ratio) { return static_cast<std::int32_t>(std::lround(logical * ratio)); }
std::uint32_t physicalLength(int logical, double ratio) {
  // Negative lengths become 0 first, since a cast to unsigned would turn them into huge values.
  return static_cast<std::uint32_t>(std::lround(std::max(logical, 0) * ratio));
}
// A round trip can be one pixel off: 1000 physical at 1.5 gives 667 logical, which converts back
// to 1001.
int logical(double physicalValue, double ratio) { return static_cast<int>(std::lround(physicalValue / ratio)); }

Monitor monitorOf(const QScreen& screen) {
  const double ratio = screen.devicePixelRatio();
  const QRect full = screen.geometry();
  // The available geometry leaves out space the desktop reserves, such as a taskbar.
  const QRect work = screen.availableGeometry();
  return Monitor{screen.name().toStdString(),
                 {physical(full.x(), ratio), physical(full.y(), ratio)},
                 {physicalLength(full.width(), ratio), physicalLength(full.height(), ratio)},
                 {physical(work.x(), ratio), physical(work.y(), ratio)},
                 {physicalLength(work.width(), ratio), physicalLength(work.height(), ratio)},
                 ratio};
}

}  // namespace

std::optional<std::string> WindowManager::minimise(const std::string& label) {
  return withWindow(label, [](HostWindow& window) { window.showMinimized(); });
}

std::optional<std::string> WindowManager::set_always_on_top(const std::string& label, bool on) {
  return withWindow(label, [on](HostWindow& window) {
    // Leaving early when the flag already has the wanted value spares the window a needless hide
    // and show.
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    // Changing a flag hides a shown window.
    const bool shown = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) window.show();
  });
}

std::optional<std::string> WindowManager::raise_without_focus(const std::string& label) {
  // Unlike focus(), this does not activate the window, so keyboard input stays where it was.
  return withWindow(label, [](HostWindow& window) { window.raise(); });
}

std::optional<std::string> WindowManager::set_logical_size(const std::string& label, int width, int height) {
  // These values are already logical, so no ratio is applied.
  return withWindow(label, [=](HostWindow& window) { window.resize(width, height); });
}

std::optional<std::string> WindowManager::set_inner_size(const std::string& label, PhysicalSize size) {
  return withWindow(label, [size](HostWindow& window) {
    const double ratio = ratioOf(window);
    // resize() sets the size without the window frame, matching the inner size that state()
    // reports.
    window.resize(logical(size.width, ratio), logical(size.height, ratio));
  });
}

std::optional<std::string> WindowManager::set_outer_position(const std::string& label, PhysicalPoint position) {
  return withWindow(label, [position](HostWindow& window) {
    const double ratio = ratioOf(window);
    // move() places the frame's corner, not the content's, so this pairs with the position in
    // state().
    window.move(logical(position.x, ratio), logical(position.y, ratio));
  });
}

Result<WindowState> WindowManager::state(const std::string& label) const {
  const HostWindow* window = find(QString::fromStdString(label));
  if (!window) return failure("window not found: " + label);
  const double ratio = ratioOf(*window);
  const QRect frame = window->frameGeometry();
  // The values are positional: outer position, inner size, outer size, ratio, then the three
  // flags. Only the inner size comes from the widget itself; position and outer size include the
  // frame.
  return WindowState{{physical(frame.x(), ratio), physical(frame.y(), ratio)},
                     {physicalLength(window->width(), ratio), physicalLength(window->height(), ratio)},
                     {physicalLength(frame.width(), ratio), physicalLength(frame.height(), ratio)},
                     ratio,
                     window->isVisible(),
                     window->isMinimized(),
                     window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
}

Result<std::optional<Monitor>> WindowManager::current_monitor(const std::string& label) const {
  const HostWindow* window = find(QString::fromStdString(label));
  if (!window) return failure("window not found: " + label);
  const QScreen* screen = window->screen();
  // A window without a screen is a successful answer with no monitor, distinct from the failure
  // for an unknown label.
  if (!screen) return std::optional<Monitor>{};
  return std::optional<Monitor>{monitorOf(*screen)};
}

Result<std::vector<Monitor>> WindowManager::monitors() const {
  std::vector<Monitor> list;
  for (const QScreen* screen : QGuiApplication::screens()) list.push_back(monitorOf(*screen));
  return list;
}

std::optional<Monitor> WindowManager::primary_monitor() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  return monitorOf(*screen);
}

}  // namespace quarnel

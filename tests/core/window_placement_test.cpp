/*
 * Checks how a saved window rectangle becomes a placement on the monitors present now, and where a
 * window lands when it is snapped to a side. A table drives the restoring part: each row brings
 * its own monitors, the first of them acting as primary, and expects either an exact placement or
 * none. The snapping part measures from the monitor's own origin, so it uses origins away from
 * zero, a negative one among them.
 */
#include "core/windows/window_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarnel {
namespace {

Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, double scale = 1.0) {
  // The second rectangle keeps the origin but is 40 px shorter, so 1080 becomes 1040. The
  // subtraction is unsigned and needs a height of at least 40.
  return Monitor{"m", {x, y}, {width, height}, {x, y}, {width, height - 40}, scale};
}

TEST(WindowPlacement, RestoresTheSavedPlaceClampedToItsMonitor) {
  const Monitor full_hd = monitor(0, 0, 1920, 1080);
  const Monitor second = monitor(1920, 0, 2560, 1440, 2.0);
  const Monitor narrow = monitor(0, 0, 300, 1000);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    CompanionGeometry saved;
    std::vector<Monitor> monitors;
    std::optional<WindowPlacement> expected;
  };
  for (const Case& c : {
           // Sizes scale by the monitor's scale over the saved one: 900 x 600 saved at 1.5 gives
           // 600 x 400 at 1.0. The width may reach 1920 - 24 = 1896, and its minimum of 320 grows
           // with the monitor's scale, to 640 at 2.0. The maximum wins where the two collide: 300
           // - 24 = 276. The position depends on the final width, as in 1920 - 600 - 12 = 1308.
           Case{"width 199 ignored", {100, 100, 199, 400, 1.0}, {full_hd}, std::nullopt},
           Case{"height 149 ignored", {100, 100, 400, 149, 1.0}, {full_hd}, std::nullopt},
           Case{"scale 0.49 ignored", {100, 100, 400, 300, 0.49}, {full_hd}, std::nullopt},
           Case{"scale 8.01 ignored", {100, 100, 400, 300, 8.01}, {full_hd}, std::nullopt},
           Case{"scale NaN ignored", {100, 100, 400, 300, nan}, {full_hd}, std::nullopt},
           Case{"scale 1e308 ignored", {100, 100, 400, 300, 1e308}, {full_hd}, std::nullopt},
           Case{"scale 0.5 used", {100, 100, 400, 300, 0.5}, {full_hd}, WindowPlacement{{100, 100}, {800, 600}}},
           Case{"scale 8 used", {100, 100, 4000, 3200, 8.0}, {full_hd}, WindowPlacement{{100, 100}, {500, 400}}},
           Case{"150 % to 100 % gives two thirds",
                {300, 200, 900, 600, 1.5},
                {full_hd},
                WindowPlacement{{300, 200}, {600, 400}}},
           Case{"lost monitor: primary, pushed inside",
                {5000, 3000, 600, 400, 1.0},
                {full_hd},
                WindowPlacement{{1308, 632}, {600, 400}}},
           Case{"never wider than 1896 on 1920",
                {10, 10, 5000, 400, 1.0},
                {full_hd},
                WindowPlacement{{10, 10}, {1896, 400}}},
           Case{"never narrower than 320", {10, 10, 200, 400, 1.0}, {full_hd}, WindowPlacement{{10, 10}, {320, 400}}},
           Case{"300 px monitor: 276 both ways",
                {50, 10, 250, 400, 1.0},
                {narrow},
                WindowPlacement{{12, 10}, {276, 400}}},
           Case{"point on the second monitor, its own scale",
                {2000, 50, 400, 300, 1.0},
                {full_hd, second},
                WindowPlacement{{2000, 50}, {800, 600}}},
           Case{"left and top edges belong to the monitor",
                {1920, 0, 400, 300, 2.0},
                {full_hd, second},
                WindowPlacement{{1920, 0}, {640, 480}}},
           Case{"no monitor at all", {100, 100, 400, 300, 1.0}, {}, std::nullopt},
       }) {
    const std::optional<Monitor> primary =
        c.monitors.empty() ? std::nullopt : std::optional<Monitor>(c.monitors.front());
    EXPECT_EQ(restored_placement(c.saved, c.monitors, primary), c.expected) << c.name;
  }
}

TEST(WindowPlacement, SnapsToTheTopCornersOfTheMonitor) {
  const Monitor right_hand = monitor(1920, 0, 1920, 1080);
  // The right corner is 1920 + 1920 - 430 - 12 = 3398, which leaves a 12 px gap to the monitor's
  // edge.
  EXPECT_EQ(snapped_position(right_hand, {430, 790}, "right"), (PhysicalPoint{3398, 12}));
  EXPECT_EQ(snapped_position(right_hand, {430, 790}, "left"), (PhysicalPoint{1932, 12}));
  EXPECT_EQ(snapped_position(monitor(0, -1080, 1920, 1080), {430, 790}, "left"), (PhysicalPoint{12, -1068}));
  // Side names must match exactly; a capital L is enough to get no position.
  for (const char* side : {"Left", "top", ""}) EXPECT_FALSE(snapped_position(right_hand, {430, 790}, side)) << side;
}

}  // namespace
}  // namespace quarnel

#pragma once

#include <chrono>

#ifndef QUARNEL_TEST_TIME_SCALE
#define QUARNEL_TEST_TIME_SCALE 1
#endif

namespace quarnel::testing {

// Sanitizer builds run several times slower; their build sets the factor by
// which every time limit of a test grows.
template <class Rep, class Period>
constexpr auto scaled(std::chrono::duration<Rep, Period> limit) {
  return limit * QUARNEL_TEST_TIME_SCALE;
}

}  // namespace quarnel::testing

#pragma once
// The frame-rate test: turns the model through 100 steps about Y, rendering each,
// and reports the elapsed time in minutes and seconds.

#include "session/session.h"
#include "interaction/view_display.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace daub {

constexpr std::string_view kFrameRateStartText = "Starting";
constexpr int kFrameRateIterations = 100;

// "Time Elapsed after %d iterations (mm:ss):-  %d:%d" with the iterations, the
// whole minutes and the remaining whole seconds (negative times count as 0).
std::string frameRateResultText(int iterations, std::chrono::steady_clock::duration elapsed);

// Shows "Starting", sets rotation angle Y to 0, 1, ..., 99 rendering each, then shows
// the result text. Angle Y stays at 99. `now` is the clock (tests pass their own).
void runFrameRateTest(Session& session, ViewDisplay& display,
                      const std::function<std::chrono::steady_clock::time_point()>& now =
                          [] { return std::chrono::steady_clock::now(); });

} // namespace daub

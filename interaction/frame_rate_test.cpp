/*
 * Runs the frame-rate test and formats its result: it sets Y rotation step by step, renders each
 * frame, and reports the time measured between the first and last render with the supplied clock.
 */
#include "interaction/frame_rate_test.h"

#include <algorithm>
#include <cstdio>

namespace daub {

std::string frameRateResultText(int iterations, std::chrono::steady_clock::duration elapsed)
{
    // Seconds are truncated, and a negative duration counts as 0.
    const auto seconds = std::max<long long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 0);
    char text[96];
    // Example: 125 seconds gives "2:5"; the seconds are not zero-padded.
    std::snprintf(text, sizeof text, "Time Elapsed after %d iterations (mm:ss):-  %lld:%lld", iterations,
                  seconds / 60, seconds % 60);
    return text;
}

void runFrameRateTest(Session& session, ViewDisplay& display,
                      const std::function<std::chrono::steady_clock::time_point()>& now)
{
    session.ui().message(kFrameRateStartText, {}, MessageIcon::Information);
    // The start time is taken after the "Starting" message, so only the renders are timed.
    const auto start = now();
    for (int step = 0; step < kFrameRateIterations; ++step) {
        // The angle is set outright rather than turned, so the test ends at Y =
        // kFrameRateIterations - 1.
        session.scene.view.rotation[1] = step;
        display.renderView();
    }
    const auto end = now();
    session.ui().message(frameRateResultText(kFrameRateIterations, end - start), {}, MessageIcon::Information);
}

} // namespace daub

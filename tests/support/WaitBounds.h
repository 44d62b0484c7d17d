#pragma once
// How long a test's wait may take before it gives up. A wait polls for the state it needs and
// ends as soon as that holds, so its bound costs nothing when things go well; it only has to be
// generous enough for a machine that runs many tests at once. A sanitizer build runs the program
// and the tests several times slower (ThreadSanitizer most), so there the bounds grow with it.

#include <chrono>

#if defined(__SANITIZE_THREAD__)
#define TOVI_SLOW_BUILD 5
#elif defined(__SANITIZE_ADDRESS__)
#define TOVI_SLOW_BUILD 3
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOVI_SLOW_BUILD 5
#elif __has_feature(address_sanitizer)
#define TOVI_SLOW_BUILD 3
#endif
#endif
#ifndef TOVI_SLOW_BUILD
#define TOVI_SLOW_BUILD 1
#endif

// How many times slower than a plain build this build runs, at the most.
inline constexpr int SlowBuildFactor = TOVI_SLOW_BUILD;

// A bound given for a plain build, for this one.
template <class Rep, class Period>
constexpr std::chrono::duration<Rep, Period> Scaled(std::chrono::duration<Rep, Period> bound) {
    return bound * SlowBuildFactor;
}

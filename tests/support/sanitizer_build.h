// What a test may expect of this build's speed. A sanitizer build runs the
// program several times slower than an optimised one (AddressSanitizer in a
// Debug build 3-5 times, ThreadSanitizer 5-15 times) and, under
// ThreadSanitizer, delivers a signal only once the thread it interrupts
// leaves an intercepted call.
#pragma once

namespace mirl_test {

// g++ says so by a macro, clang by a feature.
#if defined(__has_feature)
#define MIRL_TEST_HAS_FEATURE(name) __has_feature(name)
#else
#define MIRL_TEST_HAS_FEATURE(name) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || MIRL_TEST_HAS_FEATURE(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__) || MIRL_TEST_HAS_FEATURE(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

inline constexpr bool kSanitizedBuild = kAddressSanitizer || kThreadSanitizer;

// A bound on how long the program takes to do something is multiplied by
// this: a bound that an optimised build meets with room meets it here too.
inline constexpr int kSlowdown = kThreadSanitizer ? 10 : kAddressSanitizer ? 5 : 1;

}  // namespace mirl_test

// What a test may expect of this build's speed. A sanitizer build runs the
// program several times slower than an optimised one (AddressSanitizer in a
// Debug build 3-5 times, ThreadSanitizer 5-15 times) and, under
// ThreadSanitizer, delivers a signal only once the thread it interrupts
// leaves an intercepted call.
#pragma once

namespace mirl_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif
#else
inline constexpr bool kThreadSanitizer = false;
#endif

inline constexpr bool kSanitizedBuild = kAddressSanitizer || kThreadSanitizer;

// A bound on how long the program takes to do something is multiplied by
// this: a bound that an optimised build meets with room meets it here too.
inline constexpr int kSlowdown = kThreadSanitizer ? 10 : kAddressSanitizer ? 5 : 1;

}  // namespace mirl_test

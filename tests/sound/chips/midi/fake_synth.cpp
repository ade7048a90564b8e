// Stand-ins for the two outside software synthesizers: every entry point
// appends its call to a log the tests read back, the render entries write a
// known ramp, and the open result can be set. Built with FAKE_VERMOUTH the
// library has the "vermouth" entries, otherwise the "MT32Sound" ones; with
// FAKE_PARTIAL it lacks its write entry.
#include <cstdint>
#include <cstdio>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string call_log;
int open_result = 0;

void record(const char* fmt, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
  char line[96];
  std::snprintf(line, sizeof line, fmt, a, b, c, d, e, f);
  call_log += line;
  call_log += '\n';
}
}  // namespace

FAKE_EXPORT const char* FakeSynth_Log() { return call_log.c_str(); }
FAKE_EXPORT void FakeSynth_Clear() { call_log.clear(); }
FAKE_EXPORT void FakeSynth_SetOpenResult(int result) { open_result = result; }

#ifdef FAKE_VERMOUTH
FAKE_EXPORT void vermouth_SetParent(void* window) { record("SetParent(%ld)", window ? 1 : 0); }
FAKE_EXPORT int vermouth_Open(int rate) {
  record("Open(%ld)", rate);
  return open_result;
}
FAKE_EXPORT void vermouth_Close() { record("Close()"); }
#ifndef FAKE_PARTIAL
FAKE_EXPORT void vermouth_Write(unsigned char b) { record("Write(%ld)", b); }
#endif
// Frame i: left 0x10000 * (i + 1), right its negative.
FAKE_EXPORT void vermouth_Get32(int32_t* frames, unsigned count) {
  record("Get32(%ld)", long(count));
  for (unsigned i = 0; i < count; ++i) {
    frames[2 * i] = int32_t(0x10000 * (i + 1));
    frames[2 * i + 1] = -int32_t(0x10000 * (i + 1));
  }
}
#else
FAKE_EXPORT int MT32Sound_Open(int rate, int a, int b, int c, int d, int e) {
  record("Open(%ld,%ld,%ld,%ld,%ld,%ld)", rate, a, b, c, d, e);
  return open_result;
}
FAKE_EXPORT void MT32Sound_Close() { record("Close()"); }
#ifndef FAKE_PARTIAL
FAKE_EXPORT void MT32Sound_Write(unsigned char b) { record("Write(%ld)", b); }
#endif
// Frame i: left 100 * (i + 1), right its negative.
FAKE_EXPORT void MT32Sound_Mix(int16_t* frames, unsigned count) {
  record("Mix(%ld)", long(count));
  for (unsigned i = 0; i < count; ++i) {
    frames[2 * i] = int16_t(100 * (i + 1));
    frames[2 * i + 1] = int16_t(-100 * int(i + 1));
  }
}
#endif

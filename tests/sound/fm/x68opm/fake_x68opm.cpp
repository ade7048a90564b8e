// A stand-in for the outside X68Opm library: every entry point appends its
// call and arguments to a log the tests read back; GetPcm writes a known
// pattern. Built with FAKE_PARTIAL it leaves out GetPcm, OpmPoke and Free.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/sound/fm/x68opm/fake_pcm.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string call_log;

void record(const char* fmt, long a = 0, long b = 0, long c = 0, long d = 0) {
  char line[96];
  std::snprintf(line, sizeof line, fmt, a, b, c, d);
  call_log += line;
  call_log += '\n';
}
}  // namespace

FAKE_EXPORT const char* FakeX68_Log() { return call_log.c_str(); }
FAKE_EXPORT void FakeX68_Clear() { call_log.clear(); }

FAKE_EXPORT int X68Opm_StartPcm(int rate, int opm, int adpcm, int buffers) {
  record("StartPcm(%ld,%ld,%ld,%ld)", rate, opm, adpcm, buffers);
  return 0;
}
FAKE_EXPORT int X68Opm_Samprate(int rate) {
  record("Samprate(%ld)", rate);
  return 0;
}
FAKE_EXPORT int X68Opm_OpmClock(int clock) {
  record("OpmClock(%ld)", clock);
  return 0;
}
FAKE_EXPORT int X68Opm_Reset() {
  record("Reset()");
  return 0;
}
FAKE_EXPORT unsigned char X68Opm_OpmPeek() {
  record("OpmPeek()");
  return 0;
}
FAKE_EXPORT int X68Opm_OpmReg(unsigned char reg) {
  record("OpmReg(%ld)", reg);
  return 0;
}
FAKE_EXPORT int X68Opm_OpmInt(void (*callback)()) {
  record("OpmInt(%ld)", callback ? 1 : 0);
  return 0;
}
FAKE_EXPORT int X68Opm_SetMask(uint32_t mask) {
  record("SetMask(%ld)", long(mask));
  return 0;
}

#ifndef FAKE_PARTIAL
FAKE_EXPORT int X68Opm_Free() {
  record("Free()");
  return 0;
}
FAKE_EXPORT int X68Opm_GetPcm(void* buffer, int frames) {
  record("GetPcm(%ld)", frames);
  auto* pcm = static_cast<int16_t*>(buffer);
  for (int i = 0; i < 2 * frames; ++i) pcm[i] = x68fake::Pattern(i);
  return 0;
}
FAKE_EXPORT int X68Opm_OpmPoke(unsigned char data) {
  record("OpmPoke(%ld)", data);
  return 0;
}
#endif

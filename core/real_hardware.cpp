// The sound task's real-hardware outputs: the register stream to ROMEO or
// GIMIC hardware and the direct devices, opened at start-up, driven by the
// scheduler's stream hooks and closed at exit.
#include "core/sound_task.h"
#include "hwout/direct_device.h"
#include "hwout/scci_devices.h"
#include "hwout/scheduled_stream.h"

namespace {

ssRealChipSettings real_chip_settings(const ssSettings& s) {
  ssRealChipSettings r;
  r.pcidebug_library = s.pcidebug_dll;
  r.c86ctl_library = s.c86ctl_dll;
  r.scci_library = s.scci_dll;
  r.romeo_enable_x2 = s.romeo_enable_x2 != 0;
  r.romeo_enable_x3 = s.romeo_enable_x3 != 0;
  r.ym2608_x1 = {s.romeo_ym2608_clock_x1_low, s.romeo_ym2608_clock_x1_high};
  r.ym2608_x2 = {s.romeo_ym2608_clock_x2_low, s.romeo_ym2608_clock_x2_high};
  r.ym2203_x1 = {s.romeo_ym2203_clock_x1_low, s.romeo_ym2203_clock_x1_high};
  r.ym2203_x2 = {s.romeo_ym2203_clock_x2_low, s.romeo_ym2203_clock_x2_high};
  r.ym2151_x1 = {s.romeo_ym2151_clock_x1_low, s.romeo_ym2151_clock_x1_high};
  r.ym2151_x3 = {s.romeo_ym2151_clock_x3_low, s.romeo_ym2151_clock_x3_high};
  r.ay38910_x1 = {s.romeo_ay38910_clock_x1_low, s.romeo_ay38910_clock_x1_high};
  r.ay38910_x3 = {s.romeo_ay38910_clock_x3_low, s.romeo_ay38910_clock_x3_high};
  r.scci_clock_margin_type = s.scci_clock_margin_type;
  r.scci_clock_margin = s.scci_clock_margin;
  return r;
}

}  // namespace

void ssSoundTask::OpenRealHardware() {
  const ssRealChipSettings settings = real_chip_settings(settings_);
  ssRomeoStream* stream = ssRomeoStream::GetInstance();
  stream->Configure(settings);
  if (stream->Open()) {
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    hooks_.stream_latency = [stream](double romeo_seconds, double) { stream->SetLatency(romeo_seconds); };
    hooks_.stream_advance = [stream](double seconds) { stream->Advance(seconds); };
    hooks_.stream_wake = [stream] { stream->Wake(); };
    hooks_.stream_flush = [stream] { stream->Flush(); };
    hooks_.stream_reset = [stream] { stream->Reset(0); };
  }
  ssDirectDeviceManager& devices = ssDirectDeviceManager::GetInstance();
  devices.Configure(settings);
  devices.Open();
  // A manager a test installed before start-up stays.
  if (!ssGetDirectDeviceManager()) ssSetDirectDeviceManager(&devices);
}

// The stream's hooks stay: a closed stream ignores them.
void ssSoundTask::CloseRealHardware() {
  ssRomeoStream::GetInstance()->Close();
  ssDirectDeviceManager& devices = ssDirectDeviceManager::GetInstance();
  if (ssGetDirectDeviceManager() == &devices) ssSetDirectDeviceManager(nullptr);
  devices.Close();
}

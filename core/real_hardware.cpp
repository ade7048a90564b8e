// The sound task's real-hardware outputs: the register stream to ROMEO or
// GIMIC hardware and the direct devices, opened at start-up, driven by the
// scheduler's stream hooks and closed at exit.
#include "core/sound_task.h"
#include "hwout/direct_device.h"
#include "hwout/midi_out_stream.h"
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

// The MIDI output of each module type (output_midi_device*).
ssMidiPortChoice midi_choice(const ssSettings& s, int module) {
  const ssMidiDevice* d = &s.output_midi_device;
  switch (module) {
    case ssMIDIOUTStream::kMT32: d = &s.output_midi_device_mt32; break;
    case ssMIDIOUTStream::kCM64: d = &s.output_midi_device_cm64; break;
    case ssMIDIOUTStream::kSC55: d = &s.output_midi_device_sc55; break;
    case ssMIDIOUTStream::kGM: d = &s.output_midi_device_gm; break;
    case ssMIDIOUTStream::kM1: d = &s.output_midi_device_m1; break;
    case ssMIDIOUTStream::kSC88: d = &s.output_midi_device_sc88; break;
    case ssMIDIOUTStream::kSC88Pro: d = &s.output_midi_device_sc88pro; break;
    default: break;
  }
  return ssMidiPortChoice{d->number, d->serial, d->baud_rate};
}

}  // namespace

void ssSoundTask::OpenRealHardware() {
  const ssRealChipSettings settings = real_chip_settings(settings_);
  ssRomeoStream* stream = ssRomeoStream::GetInstance();
  stream->Configure(settings);
  const bool romeo = stream->Open() != 0;
  // The MIDI stream: a closed one drops the bytes the MIDI chips send.
  ssMIDIOUTStream::UseSystemPorts();
  ssMIDIOUTStream* midi = ssMIDIOUTStream::GetInstance();
  const ssSettings midi_settings = settings_;
  midi->Configure([midi_settings](int module) { return midi_choice(midi_settings, module); });
  midi->SetSerialPattern(settings_.output_midi_serial_device);
  midi->Open();
  {
    // Both streams take the timing steps; the MIDI stream the latency only.
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    ssRomeoStream* r = romeo ? stream : nullptr;
    hooks_.stream_open = [r, midi] { return (r && r->IsOpen()) || midi->IsOpen(); };
    hooks_.stream_latency = [r, midi](double romeo_seconds, double midi_seconds) {
      if (r) r->SetLatency(romeo_seconds);
      midi->SetLatency(midi_seconds);
    };
    hooks_.stream_advance = [r, midi](double seconds) {
      if (r) r->Advance(seconds);
      midi->Advance(seconds);
    };
    hooks_.stream_wake = [r] {
      if (r) r->Wake();
    };
    hooks_.stream_flush = [r, midi] {
      if (r) r->Flush();
      midi->Flush();
    };
    hooks_.stream_reset = [r, midi] {
      if (r) r->Reset(0);
      midi->Reset(0);
    };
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
  ssMIDIOUTStream::GetInstance()->Close();
  ssDirectDeviceManager& devices = ssDirectDeviceManager::GetInstance();
  if (ssGetDirectDeviceManager() == &devices) ssSetDirectDeviceManager(nullptr);
  devices.Close();
}

// The YM2608 engine factory, its fmsyn and classic-core adaptors and the
// internal rhythm ROM they share with the fmx adaptor.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "archive/unzip.h"
#include "classic/sound/sound_core.h"
#include "classic/sound/ym2608.h"
#include "core/chip_level.h"
#include "sound/fm/engines/fmsyn_opna.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2608_fmx.h"

// Picks the YM2608 engine for a driver and adapts two of them, fmsyn and the classic core, to the
// shared front end. Both adaptors follow one order in Init: the base Init, the ADPCM memory, the
// engine, the inner SSG, then volumes, clock dividers and mutes. After that Render pulls samples,
// and reads go to the engine or, for the SSG's registers, to the inner SSG. Part volumes set while
// no engine exists are dropped, which is why Init sets them after starting it. The rhythm ROM
// loader at the top serves the classic and fmx engines.
ssYM2608* ssYM2608::Create(int timer_a_id, int timer_b_id, int real_chip, bool adpcm, bool slot_view,
                           int engine, const ssChipSettings& settings, int model) {
  // The number from the settings goes through the same switch, so an unknown one there also ends
  // in fmsyn.
  if (engine == SS_ENGINE_SETTING) engine = settings.ym2608_type;
  ssYM2608* chip;
  switch (engine) {
    case SS_ENGINE_CLASSIC:
      chip = new ssym2608_classic(timer_a_id, timer_b_id, real_chip, adpcm, slot_view, settings);
      break;
    case SS_ENGINE_FMX: chip = new ssym2608_fmx(timer_a_id, timer_b_id, real_chip, adpcm, slot_view, settings); break;
    default: chip = new ssym2608_fmsyn(timer_a_id, timer_b_id, real_chip, adpcm, slot_view, settings); break;
  }
  // The model changes only the name, not the engine. It must be set before the caller runs Init,
  // which names the channels.
  chip->SetChipName(model == kYMF288 ? "YMF288" : model == kYMF297 ? "YMF297" : "YM2608");
  return chip;
}

bool ym2608_load_rhythm_rom(uint8_t* rom) {
  ssUnZip zip;
  if (!zip.Open(ssYM2608::kRhythmRomArchive)) return false;
  // A scratch buffer takes the read, so a short or failed one cannot leave half an image in rom,
  // which both callers have filled with 0x80.
  std::vector<uint8_t> image(ssYM2608::kRhythmRom);
  const int32_t n = zip.ReadFile(ssYM2608::kRhythmRomName, image.data(), image.size(), int32_t(image.size()),
                                 ssYM2608::kRhythmRomCrc);
  if (n == int32_t(image.size())) std::copy(image.begin(), image.end(), rom);
  zip.Close();
  return true;
}

// ---- fmsyn ----------------------------------------------------------------------

ssym2608_fmsyn::ssym2608_fmsyn(int timer_a_id, int timer_b_id, int real_chip, bool adpcm, bool slot_view,
                               const ssChipSettings& settings)
    : ssFmsynOpnAdaptor(Registry::Get(), timer_a_id, timer_b_id, real_chip, adpcm, slot_view, settings) {
  MakeSsg(ssAY8910::kSSG, SS_ENGINE_SETTING);
}

bool ssym2608_fmsyn::Init(uint32_t clock, int output_rate, uint8_t* image, size_t length, bool preload,
                          bool eight_bit) {
  ssYM2608::Init(clock, output_rate);
  const bool load = preload && HasAdpcmUnit() && image;
  // This rewrites the driver's own buffer, and must come before LoadMemory takes it. Bit 3 of byte
  // 10, for example, moves to bit 2 of byte 3 x 32768 + 1 = 98305.
  if (load) ConvertToBitPlanes(image, length, eight_bit);
  const ssChipSettings& s = Settings();
  // The rhythm files are looked for in the current directory.
  if (TakeEngine() && !engine_->Init(clock, uint32_t(output_rate), s.ym2608_interpolation > 0, nullptr))
    DropEngine();
  if (engine_) {
    engine_->SetVolume(s.ym2608_volume_fm);
    engine_->SetVolumeRhythmTotal(s.ym2608_volume_rhythmt);
    for (int i = 0; i < kRhythms; ++i) engine_->SetVolumeRhythm(i, s.ym2608_volume_rhythm[i]);
    engine_->SetVolumeADPCM(s.ym2608_volume_adpcm);
    if (load) engine_->LoadMemory(image, length);
    engine_->Reset();
    StartSsg(clock, output_rate);
    ssg_->SetEngineGain(int16_t(s.ym2608_volume_psg));
  }
  // Also done when no engine was obtained, so that the note table of the channel view is valid in
  // either case.
  SetClockDividers(6, 4);
  SetMuteMask(0);
  return engine_ != nullptr;
}

void ssym2608_fmsyn::Render(void** outputs, unsigned frames, unsigned output_count) {
  ssFmsynOpnAdaptor::Render(outputs, frames, output_count);
  if (engine_) EndAdpcmNote();
}

uint8_t ssym2608_fmsyn::ReadEngine(int port) {
  if (!engine_) return 0;
  switch (port & 3) {
    // Keeps only the flags of timers A and B; the engine's other status bits are dropped.
    case 0: return engine_->GetStatus() & 3;
    case 1: return Part1Latch() < 16 ? ReadSsgPort() : engine_->ReadRegister(Part1Latch());
    case 2: return engine_->ReadStatusEx();
    // Part 2 registers sit 0x100 up in the engine's numbering: latch 0x08 reads 0x108.
    default: return engine_->ReadRegister(0x100u + Part2Latch());
  }
}

void ssym2608_fmsyn::SetPartVolume(int part, int level) {
  if (!engine_) return;
  const int16_t v = ssChipLevel(level);
  switch (part) {
    case 2: engine_->SetVolumeRhythmTotal(v); break;
    case 3: engine_->SetVolumeADPCM(v); break;
    default: SetFmOrSsgVolume(part, v); break;
  }
}

bool ssym2608_fmsyn::AdpcmBusy() { return engine_ && engine_->AdpcmBPlaying(); }

// ---- classic core -------------------------------------------------------------

ssym2608_classic::ssym2608_classic(int timer_a_id, int timer_b_id, int real_chip, bool adpcm, bool slot_view,
                                   const ssChipSettings& settings)
    : ssClassicAdaptor(timer_a_id, timer_b_id, real_chip, adpcm, slot_view, settings), rhythm_rom_(new uint8_t[kRhythmRom]) {
  // As ADPCM, 0x80 is the smallest step down followed by the smallest step up. The pairs cancel
  // out, where a filling of zeros would climb steadily.
  std::fill(rhythm_rom_.get(), rhythm_rom_.get() + kRhythmRom, uint8_t(0x80));
  MakeSsg(ssAY8910::kSSG, SS_ENGINE_SETTING);
}

bool ssym2608_classic::Init(uint32_t clock, int output_rate, uint8_t* image, size_t length, bool preload,
                            bool eight_bit) {
  ssYM2608::Init(clock, output_rate);
  if (preload && HasAdpcmUnit()) ConvertToBitPlanes(image, length, eight_bit);
  // A missing ROM leaves the 0x80 filling: the rhythm keys play silence.
  ym2608_load_rhythm_rom(rhythm_rom_.get());
  // The core plays from the driver's memory and writes into it; without
  // one, from a memory of its own.
  uint8_t* memory = image;
  // A length without an image counts as 0, and an image of length 0 is treated like none: both
  // take the core's own memory.
  size_t size = image ? length : 0;
  if (!memory || !size) {
    // Allocated zeroed, once. A later Init finds the same memory with whatever was written into
    // it.
    if (!own_memory_) own_memory_.reset(new uint8_t[kAdpcmMemory]());
    memory = own_memory_.get();
    size = kAdpcmMemory;
  }
  // Init can run again, so the previous core is freed first. If the new one fails, core_ is null,
  // which the other methods test for.
  if (core_) sound_core_free(core_);
  core_ = ym2608_init(int(clock), output_rate, rhythm_rom_.get(), memory,
                      uint32_t(std::min<size_t>(size, UINT32_MAX)), nullptr, nullptr, nullptr);
  if (!core_) return false;
  ym2608_reset(core_);
  StartSsg(clock, output_rate);
  // Needs the new core: SetPartVolume returns without effect while core_ is null.
  SetPartVolumesFromSettings();
  SetClockDividers(6, 4);
  SetMuteMask(0);
  return true;
}

void ssym2608_classic::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!core_) {
    RenderSilence(outputs, frames, output_count);
    return;
  }
  // With no buffer for output 0 the core is not updated at all, but the SSG still renders to its
  // own outputs.
  if (output_count >= 1 && outputs[0]) {
    auto* out = static_cast<int32_t*>(outputs[0]);
    // Bounds the two stack buffers, whatever the request: 600 frames are rendered as 256, 256 and
    // 88.
    constexpr unsigned kChunk = 256;
    int32_t left[kChunk], right[kChunk];
    int32_t* sides[2] = {left, right};
    for (unsigned done = 0; done < frames;) {
      const unsigned n = std::min(kChunk, frames - done);
      ym2608_update(core_, sides, int(n));
      for (unsigned i = 0; i < n; ++i) {
        // The core writes each side to its own buffer; the output wants them interleaved, frame f
        // at 2f and 2f + 1.
        out[2 * (done + i)] = left[i];
        out[2 * (done + i) + 1] = right[i];
      }
      done += n;
    }
  }
  RenderSsg(outputs, frames, output_count);
  EndAdpcmNote();
}

void ssym2608_classic::WriteEngine(int reg, int data) {
  if (!core_) return;
  if (reg >= 16) {
    const int port = reg >= 0x100 ? 3 : 1;
    // The address goes to the even port, then the data to the odd one above it: register 0x110
    // writes 0x10 to port 2 and its data to port 3.
    ym2608_write(core_, port - 1, reg & 0xFF);
    ym2608_write(core_, port, data & 0xFF);
  } else {
    ssg_->Write(0, reg);
    ssg_->Write(1, data);
  }
}

uint8_t ssym2608_classic::ReadEngine(int port) {
  if (!core_) return 0;
  switch (port & 3) {
    case 1:
      if (Part1Latch() < 16) return ReadSsgPort();
      // The core's own latch may still hold the register of its last write, so it is set to the
      // front end's latch before the read.
      ym2608_write(core_, 0, Part1Latch());
      return ym2608_read(core_, 1);
    case 3:
      ym2608_write(core_, 2, Part2Latch());
      return ym2608_read(core_, 3);
    default: return ym2608_read(core_, port & 3);
  }
}

void ssym2608_classic::SetEngineMuteMask(uint32_t mask) {
  if (!core_) return;
  opn_set_mute_mask(core_, int32_t(mask));
  ssg_->SetMuteMask((mask >> kEngineSsgShift) & 7);
}

// Rhythm and ADPCM sit at twice the FM gain for the same level.
void ssym2608_classic::SetPartVolume(int part, int level) {
  if (!core_) return;
  // Caps the converted level for all parts, the SSG included; there is no lower limit here.
  const int v = std::min<int>(ssChipLevel(level), 20);
  const int gain = ClassicPartGain(v);
  switch (part) {
    case 0:
      part_gain_[0] = gain;
      ym2608_set_volume(core_, YM2608_VOLUME_FM, gain);
      break;
    case 1:
      ssg_->SetEngineGain(int16_t(v));
      SetSsgStreamVolume(v);
      break;
    case 2:
      // At unity the FM gain is 256 and this one 512, the values part_gain_ starts with.
      part_gain_[1] = 2 * gain;
      ym2608_set_volume(core_, YM2608_VOLUME_RHYTHM, 2 * gain);
      break;
    case 3:
      part_gain_[2] = 2 * gain;
      ym2608_set_volume(core_, YM2608_VOLUME_ADPCM, 2 * gain);
      break;
    default: break;
  }
}

void ssym2608_classic::TimerAOverflow() {
  // The timers run in the front end, so the core has to be told of the overflow that keys channel
  // 3 in CSM mode.
  if (core_) ym2608_timer_over(core_, 0);
}

bool ssym2608_classic::AdpcmBusy() { return core_ && (core_->deltat.busy & 1); }

// The YM2612 engine factory and its fmsyn and classic-core adaptors.
#include <algorithm>

#include "classic/sound/sound_core.h"
#include "classic/sound/ym2612.h"
#include "sound/fm/engines/fmsyn_opna.h"
#include "sound/fm/ym2612.h"
#include "sound/fm/ym2612_fmx.h"

namespace {

// The plain and the "_ex" class each keep a registry.
ssym2612_fmsyn::Registry& SlotsOf(bool ex) {
  // A function-local static is built on first use, so the registries are ready whenever the first
  // fmsyn chip is constructed.
  static ssym2612_fmsyn::Registry slots[2];
  return slots[ex ? 1 : 0];
}

// Counted from 0: channel 6 is bit 5 of the engine mute mask and entries 10 and 11 of the core's
// pan array.
constexpr int kDacChannel = 5;

}  // namespace

// The engine number alone picks the class; the model only sets the name. Engine 4 ignores the
// variant, so a caller that asked for the slot view must check IsSlotView before it uses the "_ex"
// channel order. The chip still needs its Init before it can sound.
ssYM2612* ssYM2612::Create(int timer_a_id, int timer_b_id, int model, int engine, const ssChipSettings& settings,
                           int variant) {
  if (engine == SS_ENGINE_SETTING) engine = settings.ym2612_type;
  const bool ex = variant == kSlotView;
  ssYM2612* chip;
  switch (engine) {
    case SS_ENGINE_CLASSIC:
      // The two arms of the conditional have different pointer types, so one is cast to the base
      // class and the other converts to match.
      chip = ex ? static_cast<ssYM2612*>(new ssym2612_classic_ex(timer_a_id, timer_b_id, settings))
                : new ssym2612_classic(timer_a_id, timer_b_id, settings);
      break;
    case SS_ENGINE_FMX: chip = new ssym2612_fmx(timer_a_id, timer_b_id, settings); break;
    default:
      chip = ex ? static_cast<ssYM2612*>(new ssym2612_fmsyn_ex(timer_a_id, timer_b_id, settings))
                : new ssym2612_fmsyn(timer_a_id, timer_b_id, settings);
      break;
  }
  chip->chip_name_ = model == kYM3438 ? "YM3438" : model == kYMF276 ? "YMF276" : "YM2612";
  return chip;
}

// ---- fmsyn ----------------------------------------------------------------------

ssym2612_fmsyn::ssym2612_fmsyn(int timer_a_id, int timer_b_id, bool slot_view, const ssChipSettings& settings)
    : ssFmsynOpnAdaptor(SlotsOf(slot_view), timer_a_id, timer_b_id, slot_view, settings) {}

bool ssym2612_fmsyn::Init(uint32_t clock, int output_rate) {
  ssYM2612::Init(clock, output_rate);
  const ssChipSettings& s = Settings();
  // The engine's Init runs only when TakeEngine succeeds, and an engine that fails it is given up
  // again. The tests of engine_ below thus cover both failures.
  if (TakeEngine() && !engine_->Init(clock, uint32_t(output_rate), s.ym2608_interpolation > 0, nullptr))
    DropEngine();
  if (engine_) {
    // The engine is an OPNA, so it takes its interpolation and FM volume from the YM2608 settings.
    engine_->SetVolume(s.ym2608_volume_fm);
    engine_->Reset();
    // The OPN2 always plays six channels.
    engine_->WriteRegister(0x29, 0x80);
  }
  SetMuteMask(0);
  return engine_ != nullptr;
}

void ssym2612_fmsyn::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  // The zeros are the output of a chip without an engine, and Mix starts from them. Each frame is
  // a left and right pair, so 256 frames clear 512 values.
  std::fill(out, out + 2 * size_t(frames), 0);
  if (engine_) engine_->Mix(out, int(frames));
}

void ssym2612_fmsyn::WriteEngine(int port, int data) {
  if (!engine_) return;
  // The front end holds the latches, so the address ports need nothing here. Part 2 registers
  // start at 0x100: latch 0xB4 becomes 0x1B4.
  if ((port & 3) == 1) engine_->WriteRegister(Part1Latch(), uint32_t(data & 0xFF));
  else if ((port & 3) == 3) engine_->WriteRegister(0x100u | Part2Latch(), uint32_t(data & 0xFF));
}

uint8_t ssym2612_fmsyn::ReadEngine(int port) {
  if (!engine_) return (port & 3) == 0 ? GetStatus() : 0;
  switch (port & 3) {
    case 0: return GetStatus();
    case 1:
      // Both limits are exclusive: latches 0x11 to 0xFE read the register back, the others give
      // the extended status.
      if (Part1Latch() > 0x10 && Part1Latch() < 0xFF) return engine_->ReadRegister(Part1Latch());
      return engine_->ReadStatusEx();
    case 2: return engine_->ReadStatusEx();
    default: return engine_->ReadRegister(Part2Latch());
  }
}

// ---- classic core -------------------------------------------------------------

bool ssym2612_classic::Init(uint32_t clock, int output_rate) {
  ssYM2612::Init(clock, output_rate);
  // Init may be called again: the old core is freed first, and core_ takes the new result at once,
  // so a failure leaves it null.
  if (core_) sound_core_free(core_);
  core_ = ym2612_init(int(clock), output_rate, nullptr, nullptr);
  if (!core_) return false;
  ym2612_reset(core_);
  SetMuteMask(0);
  return true;
}

// One sample at a time, with the DAC in channel 6's place while it is on.
void ssym2612_classic::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  if (!core_) {
    std::fill(out, out + 2 * size_t(frames), 0);
    return;
  }
  for (unsigned i = 0; i < frames; ++i) {
    int32_t left = 0, right = 0;
    // Both sides start at 0 for every sample, so nothing carries over from the one before.
    int32_t* sides[2] = {&left, &right};
    ym2612_update(core_, sides, 1);
    // The DAC is added outside the core's own update, so its mute bit has to be tested here.
    if (core_->dacen && !(core_->mute_mask & (1 << kDacChannel))) {
      // The pan entries act as bit masks: all ones passes the sample, 0 drops it. The unsigned
      // cast keeps the bits of a negative sample.
      left += int32_t(uint32_t(core_->dacout) & core_->opn.pan[2 * kDacChannel]);
      right += int32_t(uint32_t(core_->dacout) & core_->opn.pan[2 * kDacChannel + 1]);
    }
    out[2 * i] = left;
    out[2 * i + 1] = right;
  }
}

void ssym2612_classic::WriteEngine(int port, int data) {
  if (!core_) return;
  if ((port & 3) == 1) {
    // The address is sent again with each data byte, because ReadEngine also moves the core's
    // address.
    ym2612_write(core_, 0, Part1Latch());
    ym2612_write(core_, 1, data & 0xFF);
  } else if ((port & 3) == 3) {
    ym2612_write(core_, 2, Part2Latch());
    ym2612_write(core_, 3, data & 0xFF);
  }
}

uint8_t ssym2612_classic::ReadEngine(int port) {
  if (!core_) return (port & 3) == 0 ? GetStatus() : 0;
  switch (port & 3) {
    case 0: return GetStatus();
    case 1:
      if (Part1Latch() > 0x10 && Part1Latch() < 0xFF) {
        ym2612_write(core_, 0, Part1Latch());
        return ym2612_read(core_, 1);
      }
      return ReadEngine(2);
    // Bits 0 and 1 of the core's status are masked off, leaving them to GetStatus: core 0x83 with
    // GetStatus 0x01 gives 0x81.
    case 2: return uint8_t(GetStatus() | (ym2612_read(core_, 2) & 0xFC));
    default:
      ym2612_write(core_, 2, Part2Latch());
      return ym2612_read(core_, 3);
  }
}

// Bit 5 silences the DAC too, since Render tests the core's mute_mask before adding it.
void ssym2612_classic::SetEngineMuteMask(uint32_t mask) {
  if (core_) opn_set_mute_mask(core_, int32_t(mask));
}

void ssym2612_classic::TimerAOverflow() {
  if (core_) ym2612_timer_over(core_, 0);
}

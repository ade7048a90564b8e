/*
 * Turns phrases from a speech ROM into sound under the control of pin changes. A falling RST takes
 * speed, frame size and pitch offset from the data latch; a rising ST raises BSY, and its fall
 * picks the start address and sets the machine running, so the latch has to be written before the
 * edge that reads it. Render calls Clock at the chip's own rate; while a phrase runs, Synthesize
 * parses frames as they fall due, interpolates between them and excites Lattice, and output_
 * carries the result to the resampler.
 */
#include "sound/chips/vlm5030.h"

#include <algorithm>
#include <cstring>

#include "sound/chips/channel_view.h"

using namespace vlm5030;

ssVLM5030::ssVLM5030() { name_ = "VLM5030"; }

ssVLM5030::~ssVLM5030() { resampler_free(resampler_); }

bool ssVLM5030::Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size) {
  clock_ = clock;
  rate_ = uint32_t(output_rate);
  chip_rate_ = double(clock) / kClocksPerSample;
  accumulator_ = 0.0;
  resampler_free(resampler_);
  resampler_ = resampler_create(chip_rate_, double(rate_), 1);
  if (resampler_) resampler_reset(resampler_);
  rom_ = ssRomView(rom, rom_size);
  mask_ = chip_rom_mask(rom_.size);
  st_ = vcu_ = rst_ = 0;
  latch_ = 0;
  noise_ = 1;
  ResetSynthesis();
  phase_ = kIdle;
  chip_init_channel_label(info_, "VLM5030", 0, 0);
  info_.levels[0] = 64;
  info_.levels[1] = 64;
  SetMuteMask(0);
  return true;
}

void ssVLM5030::SetRom(const uint8_t* rom, size_t rom_size) { rom_ = ssRomView(rom, rom_size); }

uint8_t ssVLM5030::RomByte(uint32_t address) const { return rom_.At(address & mask_); }

int ssVLM5030::DumpRegisters(uint8_t* dest, int max_len, int start) {
  uint8_t image[kDumpSize];
  for (int i = 0; i < kDumpSize; ++i) image[i] = rom_.At(uint32_t(i));
  return chip_dump_image(image, kDumpSize, dest, max_len, start);
}

void ssVLM5030::ResetSynthesis() {
  vcu_address_ = 0;
  address_ = 0;
  bsy_ = 0;
  pitch_count_ = 0;
  sample_count_ = 0;
  interp_count_ = 0;
  old_ = target_ = new_ = Frame{};
  current_energy_ = 0;
  current_pitch_ = 0;
  std::fill(std::begin(current_k_), std::end(current_k_), 0);
  std::fill(std::begin(x_), std::end(x_), 0);
  interp_step_ = 1;
  frame_size_ = 40;
  pitch_offset_ = 0;
  info_.status &= ssChannelInfo::kKeyOnEvent;
}

void ssVLM5030::SetReset(int line) {
  const uint8_t v = line ? 1 : 0;
  if (v == rst_) return;
  rst_ = v;
  if (!v) {
    // The latch holds the speed and pitch parameters.
    parameter_ = latch_;
    // Bit 1 wins over bit 0 for the speed, and bit 7 over bit 6 for the pitch. Parameter 0x49
    // gives a step of 2, a frame size of 30 (index 1) and an offset of +8.
    interp_step_ = (parameter_ & 2) ? 4 : (parameter_ & 1) ? 2 : 1;
    frame_size_ = kFrameSizeTable[(parameter_ >> 3) & 7];
    pitch_offset_ = (parameter_ & 0x80) ? -8 : (parameter_ & 0x40) ? 8 : 0;
  } else if (bsy_) {
    ResetSynthesis();
  }
}

void ssVLM5030::SetStart(int line) {
  const uint8_t v = line ? 1 : 0;
  if (v == st_) return;
  st_ = v;
  if (v) {
    bsy_ = 1;
    phase_ = kSetup;
    sample_count_ = 1;
    return;
  }
  if (vcu_) {
    // VCU high: only the high byte of the start address is latched.
    vcu_address_ = uint16_t(latch_ * 256 + 1);
    return;
  }
  // The + 1 stored with the high byte keeps the value non-zero even for high byte 0, so this test
  // knows one is waiting. Latching 0x12 with VCU high and then 0x34 with it low gives 0x1201, then
  // address 0x1234.
  if (vcu_address_) {
    address_ = uint16_t((vcu_address_ & 0xFF00) + latch_);
    vcu_address_ = 0;
  } else {
    // The phrase table: a big-endian start address per phrase number.
    const uint32_t entry = (latch_ & 0xFEu) + ((latch_ & 1u) << 8);
    address_ = uint16_t(RomByte(entry) << 8 | RomByte(entry + 1));
  }
  // No frame is parsed yet: the machine first runs on the frames it already holds, which at step 1
  // and frame size 40 takes five sub-frames, or 200 samples.
  sample_count_ = uint8_t(frame_size_);
  interp_count_ = 4;
  phase_ = kRun;
  info_.KeyOn();
}

int ssVLM5030::ParseFrame() {
  const uint8_t first = RomByte(address_);
  if (first & 1) {
    new_ = Frame{};
    address_ = uint16_t(address_ + 1);
    if (first & 2) return 0;  // end of the phrase
    // The result counts sub-frames, four to a frame: byte 0x0D gives (3 + 1) x 8 = 32.
    return ((first >> 2) + 1) * 8;  // ((byte >> 2) + 1) x 2 silent frames
  }
  uint64_t v = 0;
  for (int i = 0; i < 6; ++i) v |= uint64_t(RomByte(uint32_t(address_ + i))) << (8 * i);
  address_ = uint16_t(address_ + 6);
  auto field = [v](int bit, int width) { return int((v >> bit) & ((1u << width) - 1)); };
  const int pitch = kPitchTable[field(1, 5)];
  // Pitch 0 marks noise and has to stay 0, so the offset skips it. Table values 21-125 shifted by
  // 8 stay within 13-133, which fits the byte and passes the > 1 test in Synthesize.
  new_.pitch = uint8_t(pitch ? pitch + pitch_offset_ : 0);
  new_.energy = kEnergyTable[field(6, 5)];
  new_.k[9] = kK5Table[field(11, 3)];
  new_.k[8] = kK5Table[field(14, 3)];
  new_.k[7] = kK5Table[field(17, 3)];
  new_.k[6] = kK5Table[field(20, 3)];
  new_.k[5] = kK5Table[field(23, 3)];
  new_.k[4] = kK5Table[field(26, 3)];
  new_.k[3] = kK3Table[field(29, 4)];
  new_.k[2] = kK3Table[field(33, 4)];
  new_.k[1] = kK2Table[field(37, 5)];
  new_.k[0] = kK1Table[field(42, 6)];
  return 4;
}

int32_t ssVLM5030::Lattice(int32_t excitation) {
  int32_t u[kCoefficients + 1];
  u[kCoefficients] = excitation;
  for (int i = kCoefficients - 1; i >= 0; --i)
    u[i] = int32_t(u[i + 1] + int64_t(current_k_[i]) * x_[i] / 512);
  // Runs downward because each x_[i + 1] is built from the previous sample's x_[i]; going upward
  // would overwrite that value before it is read.
  for (int i = kCoefficients - 2; i >= 0; --i)
    x_[i + 1] = int32_t(x_[i] - int64_t(current_k_[i]) * u[i] / 512);
  x_[0] = u[0];
  return u[0];
}

// A linear congruential generator per chip, so that two chips (or any other
// user of a process-wide generator) never disturb each other's noise.
uint32_t ssVLM5030::NextRandom() {
  noise_ = noise_ * 1103515245u + 12345u;
  return (noise_ >> 16) & 0x7FFF;
}

void ssVLM5030::Synthesize() {
  if (sample_count_ == 0) {
    // The fading sub-frame is done. This clock makes no new sample, and BSY drops on the next one,
    // in the kEnd case of Clock.
    if (phase_ == kStop) {
      phase_ = kEnd;
      sample_count_ = 1;
      return;
    }
    sample_count_ = uint8_t(frame_size_);
    if (interp_count_ == 0) {
      old_ = new_;
      const int sub_frames = ParseFrame();
      if (sub_frames == 0) {
        // The last sub-frame fades toward silence, then the chip stops.
        interp_count_ = 4;
        phase_ = kStop;
      } else {
        interp_count_ = sub_frames;
      }
      current_energy_ = old_.energy;
      current_pitch_ = old_.pitch;
      std::copy(std::begin(old_.k), std::end(old_.k), current_k_);
      if (old_.energy != 0) {
        target_ = new_;
      } else {
        target_.energy = 0;
        target_.pitch = old_.pitch;
        for (int i = 0; i < kCoefficients; ++i) target_.k[i] = int16_t(current_k_[i]);
      }
    }
    interp_count_ -= interp_step_;
    // In a voice frame at step 1 the count runs 3, 2, 1, 0, so e goes from 1 to 4 quarters. At
    // step 2, energy 5 heading for 13 becomes 9 and then 13; at step 4 it jumps straight to the
    // target.
    const int e = 4 - (interp_count_ & 3);
    current_energy_ = uint16_t(old_.energy + (target_.energy - old_.energy) * e / 4);
    if (old_.pitch > 1) current_pitch_ = old_.pitch + (target_.pitch - old_.pitch) * e / 4;
    for (int i = 0; i < kCoefficients; ++i) current_k_[i] = old_.k[i] + (target_.k[i] - old_.k[i]) * e / 4;
  }

  int32_t v = 0;
  if (old_.energy != 0) {
    if (old_.pitch > 1) v = pitch_count_ == 0 ? current_energy_ : 0;
    else v = (NextRandom() & 1) ? current_energy_ : -int32_t(current_energy_);
  }
  const int32_t u0 = Lattice(v);
  int32_t out = u0 >= 512 ? 32704 : u0 < -511 ? -32768 : u0 * 64;
  if (GetMuteMask() & 1) out = 0;
  output_ = out;

  pitch_count_ = uint8_t(pitch_count_ + 1);
  // A steady pitch of 45 gives a pulse every 45 samples. Noise has pitch 0, which holds the count
  // at 0, so a voiced frame after it starts with a pulse.
  if (pitch_count_ >= current_pitch_) pitch_count_ = 0;
  sample_count_--;
}

void ssVLM5030::Clock() {
  switch (phase_) {
    case kRun:
    case kStop:
      Synthesize();
      break;
    case kSetup:
      if (sample_count_) sample_count_--;
      if (!sample_count_) phase_ = kWait;
      break;
    case kEnd:
      if (sample_count_) sample_count_--;
      if (!sample_count_) {
        info_.status &= ssChannelInfo::kKeyOnEvent;
        bsy_ = 0;
        phase_ = kIdle;
      }
      break;
    default:
      break;
  }
}

void ssVLM5030::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count == 0 || !outputs[0]) return;
  auto* out = static_cast<int16_t*>(outputs[0]);
  // Phases other than kRun and kStop leave output_ alone; without this the last speech sample
  // would go on as a constant level in later calls.
  output_ = 0;
  const double rate = double(rate_);
  for (unsigned f = 0; f < frames; ++f) {
    // A chip sample adds rate_ and an output frame takes chip_rate_ away. With a 3520000 Hz clock
    // the chip makes 8000 samples a second, so at 48000 Hz one Clock serves six frames.
    while (chip_rate_ > accumulator_) {
      accumulator_ += rate;
      Clock();
      if (resampler_) resampler_push(resampler_, 0, output_);
    }
    accumulator_ -= chip_rate_;
    const int64_t s = resampler_ ? resampler_output(resampler_, 0) : 0;
    out[f] = int16_t(std::clamp<int64_t>(s, -32768, 32767));
  }
}

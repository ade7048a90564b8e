// Sample units of the fmsyn OPNA and OPNB: the ADPCM-B (delta-T) decoder
// with its memory access and interpolating mix, and the six ADPCM-A
// channels of the OPNB.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "sound/fm/engines/fmsyn_opna.h"

namespace FM {

namespace {

// ADPCM-B: value factor (x += factor x d / 8) and step factor (d = d x
// factor / 64) of each nibble.
constexpr int kValueFactor[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
// Used by DecodeADPCMB as sixty-fourths: 57 shrinks the step for the four smallest magnitudes,
// while 153 more than doubles it for the largest. The second half repeats the first because the
// sign bit has no effect on the step.
constexpr int kStepFactor[16] = {57, 57, 57, 57, 77, 102, 128, 153,
                                 57, 57, 57, 57, 77, 102, 128, 153};

// ADPCM-A: 49 step sizes trunc(16 x 1.1^k) times the value factors / 8,
// and the step index change of each nibble (in units of 16 entries).
int32_t adpcma_table[49 * 16];
// Kept premultiplied by the row width so that step + nibble indexes the table directly. For
// example 32 moves two step sizes up and 144 moves nine, while small nibbles move one down.
constexpr int kAdpcmAIndexChange[16] = {-16, -16, -16, -16, 32, 80, 112, 144,
                                        -16, -16, -16, -16, 32, 80, 112, 144};

void BuildAdpcmATable() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int k = 0; k <= 48; ++k) {
      // The product is formed before the division, which truncates toward zero, so positive and
      // negative nibbles mirror each other. Row 0 has s = 16 and runs from 2 to 30 for nibbles
      // 0-7, then from -2 to -30.
      const int s = int(16.0 * std::pow(1.1, k));
      for (int j = 0; j < 16; ++j) adpcma_table[k * 16 + j] = s * kValueFactor[j] / 8;
    }
  });
}

// Gives a 16.16 amplitude factor: dividing by 40 turns half decibels into a power of ten. 0 gives
// 65536, the cap of 20 (+10 dB) gives 207243, and anything below -191 is cut to exact silence.
int gain_from_half_db(int half_db) {
  half_db = std::min(half_db, 20);
  return half_db < -191 ? 0 : int(65536.0 * std::pow(10.0, half_db / 40.0));
}

// Half-decibel steps to the 0.75 dB attenuation steps of the rhythm and
// ADPCM-A levels (louder is negative).
int attenuation_steps(int half_db) { return -(std::min(half_db, 20) * 2 / 3); }

}  // namespace

// ---- ADPCM-B ------------------------------------------------------------------

void OPNABase::ResetADPCMB() {
  AdpcmB& b = adpcmb_;
  b.playing = false;
  b.x = 0;
  b.d = kStepMin;
  b.phase = 0;
  b.last = 0;
  b.point[0] = b.point[1] = 0;
  b.pipeline = 0;
  b.control1 = b.control2 = 0;
  b.start = b.stop = b.current = 0;
  b.level = 0;
  b.output_volume = 0;
  std::fill(std::begin(b.regs), std::end(b.regs), uint8_t(0));
  // Goes through the setter so that phase_step is recomputed as well. The base step, volume, limit
  // and addressing mode are not touched by this reset.
  SetDeltaN(256);
}

// Turns the rate register into the phase distance of one output frame, where 8192 stands for one
// decoded point. Rates below 256 are raised to 256, and the product is taken in 64 bits before the
// shift so it cannot overflow.
void OPNABase::SetDeltaN(uint32_t delta_n) {
  adpcmb_.delta_n = std::max<uint32_t>(256, delta_n);
  adpcmb_.phase_step = uint32_t((uint64_t(adpcmb_.delta_n) * adpcmb_.base_step) >> 16);
}

void OPNABase::StartADPCMB() {
  AdpcmB& b = adpcmb_;
  b.playing = true;
  b.current = b.start;
  b.x = 0;
  b.phase = 0;
  b.d = kStepMin;
}

// The value must be updated before the step, because a nibble is scaled by the step its
// predecessors left. With d = 1024, nibble 7 adds 15 x 1024 / 8 = 1920, then d becomes 1024 x 153
// / 64 = 2448 before clamping.
void OPNABase::DecodeADPCMB(int nibble) {
  AdpcmB& b = adpcmb_;
  b.x = std::clamp(b.x + kValueFactor[nibble] * b.d / 8, -32768, 32767);
  b.d = std::clamp(b.d * kStepFactor[nibble] / 64, int(kStepMin), int(kStepMax));
}

// One nibble at the current address, in the layout of the addressing mode;
// the address advances past it.
int OPNABase::FetchNibble() {
  AdpcmB& b = adpcmb_;
  const uint8_t* m = b.memory;
  int nibble = 0;
  if (b.mode == 1) {
    // Bit-plane layout: planes 4-7 give the high nibble, 0-3 the low one.
    const uint32_t pos = (b.current >> 4) & 0x7FFF;
    // Here the address counts nibbles: bit 0 picks the nibble, bits 1-3 the bit and bits 4-18 the
    // byte inside each plane. Address 0x13 reads bit 1 of byte 1 in planes 0-3.
    const uint32_t bit = (b.current >> 1) & 7;
    const int first = (b.current & 1) ? 0 : 4;
    if (m)
      for (int j = 0; j < 4; ++j) nibble |= ((m[(first + j) * 0x8000 + pos] >> bit) & 1) << j;
    b.current += 1;
  } else {
    // Mode 4 keeps the byte number from bit 4 up and the nibble in bit 3, hence the advance by 8:
    // 0x18 is the low nibble of byte 1. The other layout counts plain nibbles. Both take the high
    // nibble first.
    const bool low = b.mode == 4 ? (b.current & 8) != 0 : (b.current & 1) != 0;
    const size_t byte = b.mode == 4 ? (b.current >> 4) & 0x3FFFF : (b.current >> 1) & b.mask;
    // A ROM shorter than its mask reads 0 past its end.
    const uint8_t v = m && byte < b.size ? m[byte] : 0;
    nibble = low ? v & 15 : v >> 4;
    b.current += b.mode == 4 ? 8 : 1;
  }
  return nibble;
}

int OPNABase::ReadNibble() {
  AdpcmB& b = adpcmb_;
  DecodeADPCMB(FetchNibble());
  // The stop and limit addresses are checked after the byte's low nibble.
  const bool byte_done = b.mode == 4 ? (b.current & 8) == 0 : (b.current & 1) == 0;
  if (!byte_done) return b.x;
  // Saved because the repeat branch clears b.x, yet the nibble just decoded still has to be heard.
  const int x = b.x;
  // The comparison is for equality, so the address has to land exactly on the stop value. OPNA's
  // stop addresses are multiples of 64, which both of its modes reach at the end of a byte.
  if (b.current == b.stop) {
    if (b.control1 & 0x10) {  // repeat
      b.current = b.start;
      b.x = 0;
      b.d = kStepMin;
      return x;
    }
    b.current &= b.mask;
    RaiseStatus(b.end_flag);
    b.playing = false;
  }
  if (b.current == b.limit) b.current = 0;
  return x;
}

// Adds to an interleaved stereo buffer rather than overwriting it. Muting and panning act through
// all-ones or zero masks, so a muted channel still decodes, advances and raises its end status.
void OPNABase::MixADPCMB(int32_t* buffer, int frames) {
  AdpcmB& b = adpcmb_;
  const int32_t left = (!b.muted && (b.control2 & 0x80)) ? ~0 : 0;
  const int32_t right = (!b.muted && (b.control2 & 0x40)) ? ~0 : 0;
  // Each point is the sum of the two latest scaled samples, which smooths the signal: samples 100
  // and then 300 give a point of 400. The sample is therefore kept in last for the next call.
  auto next_point = [&b, this]() {
    const int n = int((int64_t(ReadNibble()) * b.output_volume) >> 13);
    b.point[1] = b.last + n;
    b.last = n;
  };
  int i = 0;
  if (b.playing && frames > 0) {
    if (b.phase_step <= 8192) {
      // Slower than the output: interpolate between two points.
      bool stopped = false;
      for (; i < frames && !stopped; ++i) {
        if (b.phase < 0) {
          b.phase += 8192;
          b.point[0] = b.point[1];
          next_point();
          // The break skips the loop's increment, so frame i has not been written yet and the fade
          // loop below starts with it.
          if (!b.playing) {
            stopped = true;
            break;
          }
        }
        // The phase falls from 8192 to 0 as the output moves from point[0] to point[1]. At 6144
        // the result is three quarters of the first and one quarter of the second.
        const int s = int((int64_t(b.phase) * b.point[0] + int64_t(8192 - b.phase) * b.point[1]) >> 13);
        buffer[2 * i] += s & left;
        buffer[2 * i + 1] += s & right;
        b.phase -= int(b.phase_step);
      }
      // After the stop the last point fades to 0.
      for (; stopped && i < frames && b.point[0] != 0; ++i) {
        if (b.phase < 0) {
          b.point[0] = b.point[1];
          b.point[1] = 0;
          b.phase += 8192;
        }
        const int s = int((int64_t(b.phase) * b.point[1]) >> 13);
        buffer[2 * i] += s & left;
        buffer[2 * i + 1] += s & right;
        b.phase -= int(b.phase_step);
      }
    } else {
      // Faster than the output: average the decoded points over each frame.
      const int t = int(-67108864LL / int64_t(b.phase_step));
      bool stopped = false;
      for (; i < frames && !stopped; ++i) {
        // Starts with the part of the previous point that reached over into this frame: the
        // leftover phase had 8192 subtracted at the end of the last pass, and adding it back gives
        // that point's weight.
        int64_t s = int64_t(b.phase + 8192) * b.point[0];
        while (b.phase < 0) {
          b.point[0] = b.point[1];
          next_point();
          if (!b.playing) {
            stopped = true;
            break;
          }
          // Subtracting a negative weight adds the point. The max cuts the last point to what is
          // left of the frame, and the excess stays in phase for the next one.
          s -= int64_t(b.point[0]) * std::max(b.phase, t);
          b.phase -= t;
        }
        if (stopped) break;
        b.phase -= 8192;
        const int v = int(s >> 13);
        buffer[2 * i] += v & left;
        buffer[2 * i + 1] += v & right;
      }
    }
  }
  // StartADPCMB leaves the points and the last sample alone, so they are cleared here to keep an
  // ended sound out of the next one.
  if (!b.playing) {
    b.point[0] = b.point[1] = 0;
    b.last = 0;
    b.phase = 0;
  }
}

// ---- OPNA: ADPCM-B registers and memory -----------------------------------------

void OPNA::WriteADPCMB(uint32_t r, uint32_t data) {
  AdpcmB& b = adpcmb_;
  switch (r) {
    case 0x00:
      // A start request while already playing does not restart the sound. The stop bit is tested
      // afterwards, so a write with both bits set ends up stopped.
      if ((data & 0x80) && !b.playing) StartADPCMB();
      if (data & 1) b.playing = false;
      b.control1 = uint8_t(data);
      break;
    case 0x01:
      b.control2 = uint8_t(data);
      b.mode = (data & 2) ? 1 : 4;
      break;
    case 0x02: case 0x03:
      b.regs[r - 2] = uint8_t(data);
      // Writing either byte also moves the current address, which sets the position for memory
      // transfers. One register unit is 64 address steps: 4 bytes in mode 4 and 32 bytes in mode
      // 1.
      b.start = b.current = (uint32_t(b.regs[1]) * 256 + b.regs[0]) << 6;
      break;
    case 0x04: case 0x05:
      b.regs[r - 2] = uint8_t(data);
      // The register names the last block to be played, so the added 1 puts the stop address just
      // behind it.
      b.stop = (uint32_t(b.regs[3]) * 256 + b.regs[2] + 1) << 6;
      break;
    case 0x08:
      if ((b.control1 & 0x60) == 0x60) WriteMemory(uint8_t(data));
      break;
    case 0x09: case 0x0A:
      b.regs[r - 5] = uint8_t(data);
      SetDeltaN(uint32_t(b.regs[5]) * 256 + b.regs[4]);
      break;
    case 0x0B:
      b.level = int(data);
      b.output_volume = int((int64_t(b.volume) * b.level) >> 12);
      break;
    case 0x0C: case 0x0D:
      b.regs[r - 6] = uint8_t(data);
      b.limit = (uint32_t(b.regs[7]) * 256 + b.regs[6] + 1) << 6;
      break;
    case 0x10:
      // With bit 7 set the write clears status flags and leaves the mask as it is. Otherwise each
      // set bit among the low five masks its flag.
      if (data & 0x80)
        ClearStatus(~0u);
      else
        status_mask_ = ~(data & 0x1F);
      break;
    default:
      break;
  }
}

void OPNA::StepMemoryAddress(bool writing) {
  AdpcmB& b = adpcmb_;
  if (b.current == b.stop) {
    RaiseStatus(b.end_flag);
    next_status_ = b.end_flag;
    b.current &= 0x3FFFFF;
  }
  if (b.current == b.limit) b.current = 0;
  if (writing || b.current < b.stop) RaiseStatus(8);  // ready for the next byte
}

// Without memory the write is dropped and the address stays put. Otherwise the byte is stored in
// the layout FetchNibble reads, and the address advances by two of that mode's nibble steps.
void OPNA::WriteMemory(uint8_t data) {
  AdpcmB& b = adpcmb_;
  uint8_t* m = memory_.get();
  if (!m) return;
  if (b.mode == 1) {
    const uint32_t pos = (b.current >> 4) & 0x7FFF;
    const uint32_t bit = (b.current >> 1) & 7;
    for (int k = 0; k < 8; ++k) {
      uint8_t& plane = m[k * 0x8000 + pos];
      plane = uint8_t((plane & ~(1u << bit)) | (((data >> k) & 1u) << bit));
    }
    b.current += 2;
  } else {
    m[(b.current >> 4) & 0x3FFFF] = data;
    b.current += 16;
  }
  StepMemoryAddress(true);
}

uint8_t OPNA::ReadMemory() {
  AdpcmB& b = adpcmb_;
  const uint8_t* m = memory_.get();
  if (!m) return 0;
  uint8_t v = 0;
  if (b.mode == 1) {
    const uint32_t pos = (b.current >> 4) & 0x7FFF;
    const uint32_t bit = (b.current >> 1) & 7;
    for (int k = 0; k < 8; ++k) v |= uint8_t(((m[k * 0x8000 + pos] >> bit) & 1) << k);
    b.current += 2;
  } else {
    v = m[(b.current >> 4) & 0x3FFFF];
    b.current += 16;
  }
  StepMemoryAddress(false);
  return v;
}

void OPNA::SetVolumeADPCM(int half_db) {
  adpcmb_.volume = gain_from_half_db(half_db);
  adpcmb_.output_volume = int((int64_t(adpcmb_.volume) * adpcmb_.level) >> 12);
}

void OPNA::SetVolumeRhythmTotal(int half_db) { rhythm_total_volume_ = attenuation_steps(half_db); }

void OPNA::SetVolumeRhythm(int instrument, int half_db) {
  if (instrument >= 0 && instrument < kInstruments)
    rhythm_[instrument].volume = attenuation_steps(half_db);
}

// ---- OPNB: ADPCM-B volume and ADPCM-A -------------------------------------------

// The new volume reaches the output at the next level register write.
void OPNB::SetVolumeADPCM(int half_db) { adpcmb_.volume = gain_from_half_db(half_db); }

// The extra 19 half decibels make the total louder than the channel scale: 0 gives -(19 x 2 / 3) =
// -12, and from 1 upward the cap holds it at -13.
void OPNB::SetVolumeADPCMATotal(int half_db) {
  adpcma_total_volume_ = -(std::min(half_db + 19, 20) * 2 / 3);
}

void OPNB::SetVolumeADPCMA(int channel, int half_db) {
  if (channel >= 0 && channel < kAdpcmAChannels) adpcma_[channel].volume = attenuation_steps(half_db);
}

// Bit 7 turns the selected channels off and keeps the others. Otherwise each selected channel
// restarts from its start address with a cleared decoder, even if it was already sounding, and its
// end flag is dropped.
void OPNB::KeyADPCMA(uint32_t data) {
  if (data & 0x80) {
    adpcma_keys_ &= uint8_t(~data & 0x3F);
    return;
  }
  adpcma_keys_ |= uint8_t(data & 0x3F);
  for (int c = 0; c < kAdpcmAChannels; ++c) {
    if (!(data & (1u << c))) continue;
    status_ex_ &= ~(0x100u << c);
    AdpcmA& a = adpcma_[c];
    a.address = a.start;
    a.phase = 0;
    a.x = 0;
    a.step = 0;
    a.byte = 0;
  }
}

void OPNB::MixADPCMA(int32_t* buffer, int frames) {
  // On this early return the channels do not advance either, so none of them reaches its end or
  // raises its status.
  if (adpcma_total_volume_ >= 128 || !adpcma_keys_) return;
  BuildAdpcmATable();
  for (int c = 0; c < kAdpcmAChannels; ++c) {
    if (!(adpcma_keys_ & (1u << c))) continue;
    AdpcmA& a = adpcma_[c];
    const int att = std::clamp(a.level + adpcma_total_level_ + a.volume + adpcma_total_volume_, -31, 127);
    const int v = AttenuationTable(att) >> 4;
    const bool muted = (sample_mute_ >> c) & 1;
    const int32_t left = (!muted && (a.pan & 2)) ? ~0 : 0;
    const int32_t right = (!muted && (a.pan & 1)) ? ~0 : 0;
    for (int i = 0; i < frames; ++i) {
      a.phase += adpcma_step_;
      bool ended = false;
      while (a.phase > 65536) {
        // Tested before each fetch, which also keeps the read inside the ROM. The address counts
        // nibbles, so halving it gives the byte, and only its low 20 bits are compared with the
        // stop.
        if ((a.address >> 1) >= adpcma_size_ || ((a.address ^ a.stop) & 0xFFFFF) == 0) {
          ended = true;
          break;
        }
        int nibble;
        // The byte is read on even addresses and held for the low nibble that follows, possibly in
        // a later call.
        if (!(a.address & 1)) {
          a.byte = adpcma_rom_[a.address >> 1];
          nibble = a.byte >> 4;
        } else {
          nibble = a.byte & 15;
        }
        a.address += 1;
        // The old step selects the row, then the index moves. From step 0, nibble 7 adds 30 and
        // moves the index to 144, which is row 9.
        a.x = std::clamp(a.x + adpcma_table[a.step + nibble], -6144, 6143);
        a.step = std::clamp(a.step + kAdpcmAIndexChange[nibble], 0, int(kAdpcmAStepMax));
        a.phase -= 65536;
      }
      if (ended) {
        RaiseStatus(0x100u << c);
        adpcma_keys_ &= uint8_t(~(1u << c));
        break;
      }
      const int s = (v * a.x) >> 10;
      buffer[2 * i] += s & left;
      buffer[2 * i + 1] += s & right;
    }
  }
}

}  // namespace FM

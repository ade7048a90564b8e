/*
 * Plays ADPCM samples through a state machine timed in chip clock cycles. A rising start line arms
 * it; Render then turns output frames into cycles and calls StepState each time the current
 * state's cycles run out. The states look up the sample's address, read block headers and decode
 * nibbles into adpcm_.sample, which Render writes to both sides. Data comes from the ROM when
 * there is one and otherwise from latch_, with drq_ raised to ask for more.
 */
#include "sound/chips/upd7759.h"

#include <algorithm>

#include "sound/chips/channel_view.h"

using namespace upd7759;

ssuPD7759::ssuPD7759(int mode) : mode_(mode == kSlave ? kSlave : kStandalone) {
  name_ = "uPD7759";
  register_area_size_ = 0;
}

bool ssuPD7759::Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size) {
  clock_ = clock;
  rom_ = ssRomView(rom, rom_size);
  bank_ = 0;
  rate_ = uint32_t(output_rate);
  // Clock cycles per output frame in fixed point, about 14.5 for 640,000 Hz at 44,100 Hz;
  // output_rate must not be zero.
  step_ = (uint64_t(clock) << kCycleShift) / rate_;
  reset_line_ = 1;
  // The start line begins high, so it has to go low before its first rising edge can start a
  // sample.
  start_line_ = 1;
  ClearState();
  chip_init_channel_label(info_, "uPD7759", 1, 0);
  SetMuteMask(0);
  return true;
}

void ssuPD7759::ClearState() {
  position_ = 0;
  drq_ = 0;
  machine_ = Machine{};
  adpcm_ = Adpcm{};
}

void ssuPD7759::SetStart(int line) {
  const uint8_t old = start_line_;
  start_line_ = line ? 1 : 0;
  // A rising edge during playback is ignored: only an idle machine out of reset starts.
  if (!old && start_line_ && machine_.state == kIdle && reset_line_) machine_.state = kStart;
}

void ssuPD7759::SetReset(int line) {
  const uint8_t old = reset_line_;
  reset_line_ = line ? 1 : 0;
  if (old && !reset_line_) {
    ClearState();
    info_.KeyOff();
  }
}

// The next data byte: from the ROM at the read position (17 bits inside the
// current bank), or the port in slave mode.
uint8_t ssuPD7759::ReadData() {
  if (!rom_.data) return latch_;
  // The mask applies to the offset alone, so reads past the end wrap to the start of the same
  // bank.
  const uint8_t b = rom_.At(uint64_t(bank_) + (machine_.offset & kOffsetMask));
  machine_.offset++;
  return b;
}

uint8_t ssuPD7759::ReadTable(uint32_t index) const {
  return rom_.data ? rom_.At(uint64_t(bank_) + index) : latch_;
}

void ssuPD7759::UpdateAdpcm(int nibble) {
  // The delta is looked up with the old step index; the index moves on only afterwards, for the
  // next nibble.
  adpcm_.sample = int16_t(adpcm_.sample + kStepDelta[adpcm_.step_index][nibble]);
  adpcm_.step_index = int8_t(std::clamp(adpcm_.step_index + kIndexChange[nibble], 0, 15));
}

void ssuPD7759::StepState() {
  Machine& m = machine_;
  bool request = false;
  switch (m.state) {
    case kIdle:
      m.cycles = 4;
      break;
    case kDropRequest:
      drq_ = 0;
      m.cycles = m.post_drq_cycles;
      m.state = m.post_drq_state;
      break;
    case kStart:
      // With a ROM the latch holds the wanted sample number; without one a fixed 0x10 is used.
      m.requested = rom_.data ? latch_ : 0x10;
      m.cycles = 70;
      m.state = kFirstRequest;
      info_.SetLevel(100);
      info_.KeyOn();
      break;
    case kFirstRequest:
      request = true;
      m.cycles = 44;
      m.state = kLastSample;
      break;
    case kLastSample:
      m.last_sample = ReadTable(0);
      request = true;
      // A number above the table's last one is refused, yet the machine goes idle only after the
      // request pulse has been raised and dropped.
      m.state = m.requested > m.last_sample ? kIdle : kDummy1;
      m.cycles = 28;
      break;
    case kDummy1:
      request = true;
      m.cycles = 32;
      m.state = kAddressHigh;
      break;
    case kAddressHigh:
      // The table holds addresses in units of two bytes: 0x01 and 0x80 give 0x200 + 0x100 = 0x300,
      // and kDummy2 then moves on to 0x301.
      m.offset = uint32_t(ReadTable(uint32_t(m.requested) * 2 + 5)) << 9;
      request = true;
      m.cycles = 44;
      m.state = kAddressLow;
      break;
    case kAddressLow:
      m.offset |= uint32_t(ReadTable(uint32_t(m.requested) * 2 + 6)) << 1;
      request = true;
      m.cycles = 36;
      m.state = kDummy2;
      break;
    case kDummy2:
      m.offset++;
      m.valid_header = false;
      request = true;
      m.cycles = 36;
      m.state = kBlockHeader;
      break;
    case kBlockHeader: {
      // Going back happens before the header is read, so after 0xC2, a count of 3, the next block
      // is played three times in all.
      if (m.repeat) {
        m.repeat--;
        m.offset = m.repeat_offset;
      }
      m.header = ReadData();
      request = true;
      const uint8_t h = m.header;
      switch (h & 0xC0) {
        case 0x00:  // silence of 1024 cycles per count; 0 after a block ends
          m.cycles = 1024 * ((h & 0x3F) + 1);
          // valid_header is updated after this test, so a zero ahead of the first non-zero header
          // is a pause of 1024 cycles and not the end.
          m.state = (h == 0 && m.valid_header) ? kIdle : kBlockHeader;
          adpcm_.sample = 0;
          adpcm_.step_index = 0;
          break;
        case 0x40:  // 256 nibbles
          m.divider = uint8_t((h & 0x3F) + 1);
          m.nibbles = 256;
          m.cycles = 36;
          m.state = kHighNibble;
          break;
        case 0x80:  // nibble count in the next byte
          m.divider = uint8_t((h & 0x3F) + 1);
          m.cycles = 36;
          m.state = kNibbleCount;
          break;
        default:  // repeat the following blocks
          m.repeat = uint8_t((h & 7) + 1);
          m.repeat_offset = m.offset;
          m.cycles = 36;
          m.state = kBlockHeader;
          break;
      }
      if (h) m.valid_header = true;
      break;
    }
    case kNibbleCount:
      m.nibbles = uint16_t(ReadData() + 1);
      request = true;
      m.cycles = 36;
      m.state = kHighNibble;
      break;
    case kHighNibble:
      adpcm_.data = ReadData();
      UpdateAdpcm(adpcm_.data >> 4);
      request = true;
      m.cycles = m.divider * 4;
      // An odd nibble count ends here, leaving the byte's low half unused. A header of 0x53 gives
      // divider 20, so a nibble lasts 80 cycles.
      m.state = --m.nibbles == 0 ? kBlockHeader : kLowNibble;
      break;
    case kLowNibble:
      UpdateAdpcm(adpcm_.data & 15);
      m.cycles = m.divider * 4;
      m.state = --m.nibbles == 0 ? kBlockHeader : kHighNibble;
      break;
    default:
      m.state = kIdle;
      m.cycles = 4;
      break;
  }
  if (request) {
    // The request pulse lasts 21 cycles, taken from the state that follows.
    drq_ = 1;
    m.post_drq_state = m.state;
    // This can go negative: divider 1 gives 4 - 21 = -17, and Render then runs the following state
    // without waiting.
    m.post_drq_cycles = m.cycles - kRequestCycles;
    m.state = kDropRequest;
    m.cycles = kRequestCycles;
  }
}

void ssuPD7759::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count == 0 || !outputs[0]) return;
  auto* out = static_cast<int16_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), int16_t(0));
  if (machine_.state == kIdle) return;

  const bool muted = (mute_mask_.load(std::memory_order_relaxed) & 1) != 0;
  constexpr uint64_t kCycle = uint64_t(1) << kCycleShift;
  for (unsigned f = 0; f < frames; ++f) {
    // Scaling by 128 keeps the low nine bits of the sample, so 255 comes out as 32640.
    const int16_t v = muted ? 0 : int16_t(adpcm_.sample * 128);
    out[2 * f] = v;
    out[2 * f + 1] = v;
    position_ += step_;
    while (position_ >= kCycle) {
      const int32_t whole = int32_t(position_ >> kCycleShift);
      // Takes no more cycles than the current state has left; the remainder stays in position_ for
      // the states after it.
      const int32_t n = std::min(whole, std::max(machine_.cycles, 0));
      position_ -= uint64_t(n) << kCycleShift;
      machine_.cycles -= n;
      if (machine_.cycles > 0) break;
      // A state shorter than the request pulse before it follows at once.
      do {
        const uint8_t drq_before = drq_;
        StepState();
        if (machine_.state == kIdle) {
          // The sample ended: the slice holds the last value.
          info_.KeyOff();
          for (unsigned g = f + 1; g < frames; ++g) out[2 * g] = out[2 * g + 1] = v;
          return;
        }
        // Called between states, so a driver told of a request here can supply the byte that a
        // later state reads from latch_.
        if (mode_ == kSlave && drq_ != drq_before && drq_callback_) drq_callback_(drq_);
      } while (machine_.cycles <= 0);
    }
  }
}

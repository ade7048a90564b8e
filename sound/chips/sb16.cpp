/*
 * Answers a program's port accesses as a DSP and mixer would, and turns direct-DAC bytes into
 * sound. Write gathers a command byte and its data bytes, and RunCommand carries the command out
 * once data_length is met, leaving answers in a queue that Read empties. The mixer ports work
 * through an index written beforehand. Render plays the DAC bytes that came in since the previous
 * call; the DMA commands only change the state, which leaves the output silent.
 */
#include "sound/chips/sb16.h"

#include <algorithm>
#include <cstring>

#include "sound/chips/channel_view.h"

namespace {

enum : uint32_t {
  kPortMixerIndex = 0x24,
  kPortMixerData = 0x25,
  kPortReset = 0x26,
  kPortReadData = 0x2A,
  kPortWrite = 0x2C,
  kPortReadStatus = 0x2E,
  kPortIrqSelect = 0x80,
  kPortDmaSelect = 0x81,
};

constexpr uint8_t kReady = 0xAA;   // the byte a DSP answers after reset
constexpr uint8_t kDataWaiting = 0xFF;
constexpr uint8_t kNoData = 0x7F;

// Our own 44-character maker text for command 0xE3 (the zero byte follows).
constexpr char kMakerText[] = "Copyright (C) mirl sound emulation, DSP 4.05";
// The zero byte is sent too, so the reply takes 45 of the queue's 64 places; Reply drops whatever
// goes beyond them.
static_assert(sizeof(kMakerText) == 45, "44 characters and the zero byte");

// Sound Blaster Pro aliases: a byte with left in the high nibble and right
// in the low one over a pair of CT1745 registers.
struct Alias {
  uint8_t index;
  uint8_t left;  // the right register follows it
};
constexpr Alias kAliases[] = {{0x04, 0x32}, {0x22, 0x30}, {0x26, 0x34}, {0x28, 0x36}, {0x2E, 0x38}};
constexpr uint8_t kMicAlias = 0x0A;
constexpr uint8_t kMicRegister = 0x3A;

// A result of 0 makes Write run the command at once. The longest answer is 3, which must stay
// within the four bytes of data_.
uint8_t data_length(uint8_t command) {
  switch (command) {
    case 0x10: case 0x38: case 0x40: case 0xE0: case 0xE2: case 0xE4: return 1;
    case 0x14: case 0x16: case 0x17: case 0x24: case 0x41: case 0x42: case 0x48: case 0x80: return 2;
    default: break;
  }
  if (command >= 0x74 && command <= 0x77) return 2;
  if (command >= 0xB0 && command <= 0xCF) return 3;
  return 0;
}

const Alias* find_alias(uint8_t index) {
  for (const Alias& a : kAliases)
    if (a.index == index) return &a;
  return nullptr;
}

}  // namespace

ssSB16::ssSB16(int timer_id, int mixer_type) : mixer_type_(mixer_type), timer_id_(timer_id) {}

int ssSB16::Init() {
  name_ = mixer_type_ ? "CT1341" : "CT1741";
  chip_init_channel_label(channel_, name_.c_str(), 1, 0);
  std::memset(dac_, 0, sizeof(dac_));
  dac_fill_ = 0;
  reply_count_ = 0;
  data_count_ = 0;
  SetMuteMask(0);
  ResetMixer();
  return 1;
}

void ssSB16::ResetMixer() {
  // The mixer returns to these values on Init and on any write to index 0; the IRQ and DMA
  // selections are kept elsewhere and stay as they are.
  std::memset(mixer_, 0, sizeof(mixer_));
  for (int r = 0x30; r <= 0x35; ++r) mixer_[r - kMixerFirst] = 0x18;
  mixer_[0x3C - kMixerFirst] = 0x1F;
  mixer_[0x3D - kMixerFirst] = 0x15;
  mixer_[0x3E - kMixerFirst] = 0x0B;
  for (int r = 0x44; r <= 0x47; ++r) mixer_[r - kMixerFirst] = 0x08;
}

void ssSB16::WriteMixer(uint8_t data) {
  const uint8_t i = mixer_index_;
  if (i >= kMixerFirst && i < kMixerFirst + kMixerCount) {
    mixer_[i - kMixerFirst] = data;
  } else if (i == 0x00) {
    ResetMixer();
  } else if (const Alias* a = find_alias(i)) {
    // Writing 0xC5 to index 0x22 puts 0xC0 in register 0x30 and 0x50 in 0x31; ReadMixer joins them
    // to 0xC5 again.
    mixer_[a->left - kMixerFirst] = data & 0xF0;
    mixer_[a->left + 1 - kMixerFirst] = uint8_t(data << 4);
  } else if (i == kMicAlias) {
    // The three low bits move to the top of the register: 5 is stored as 0xA0 and reads back as 5.
    mixer_[kMicRegister - kMixerFirst] = uint8_t(data << 5);
  } else if (i == 0x80) {
    irq_select_ = data;
  } else if (i == 0x81) {
    dma_select_ = data;
  }
}

uint8_t ssSB16::ReadMixer() const {
  const uint8_t i = mixer_index_;
  if (i >= kMixerFirst && i < kMixerFirst + kMixerCount) return mixer_[i - kMixerFirst];
  if (const Alias* a = find_alias(i))
    return uint8_t(mixer_[a->left - kMixerFirst] + (mixer_[a->left + 1 - kMixerFirst] >> 4));
  if (i == kMicAlias) return uint8_t(mixer_[kMicRegister - kMixerFirst] >> 5);
  if (i == 0x80) return irq_select_;
  if (i == 0x81) return dma_select_;
  return 0;
}

void ssSB16::Write(uint32_t port, uint8_t data) {
  switch (port) {
    case kPortMixerIndex: mixer_index_ = data; break;
    case kPortMixerData: WriteMixer(data); break;
    case kPortReset:
      if (data & 1) {
        // Dropping a half-entered command here lets the first byte after the reset count as a new
        // command.
        command_ = needed_ = data_count_ = 0;
        reset_state_ = 1;
      } else {
        // Old replies go first, so the ready byte is the next one a program reads.
        reply_count_ = 0;
        Reply(kReady);
        reset_state_ = 0;
      }
      break;
    case kPortWrite:
      // All three being zero means that no command is open, which is why RunCommand clears them at
      // its end.
      if (command_ == 0 && needed_ == 0 && data_count_ == 0) {
        command_ = data;
        needed_ = data_length(data);
        if (needed_ == 0) RunCommand();
      } else if (data_count_ < sizeof(data_)) {
        data_[data_count_++] = data;
        if (data_count_ >= needed_) RunCommand();
      }
      break;
    default: break;
  }
}

// The queue is read from its end, so a reply of several bytes goes in
// backwards.
void ssSB16::Reply(uint8_t byte) {
  if (reply_count_ >= kQueueSize) return;
  // New bytes enter at the front and Read takes from the back, so replies come out in the order of
  // the Reply calls.
  std::memmove(reply_ + 1, reply_, reply_count_);
  reply_[0] = byte;
  ++reply_count_;
}

void ssSB16::RunCommand() {
  // A new command discards replies that were not read. Clearing the count leaves the bytes in
  // data_, which the cases below still use.
  reply_count_ = 0;
  data_count_ = 0;
  switch (command_) {
    case 0x0E: Reply(0); break;
    case 0x10:
      channel_.status = 255;
      state_ = kDirectDac;
      dac_[dac_fill_] = data_[0];
      dac_fill_ = uint8_t(dac_fill_ + 1);
      break;
    case 0x14: state_ = kDmaRunning; break;
    // The time constant is a byte, so the divisor is at least 1: 211 gives 1000000 / 45 = 22222
    // Hz.
    case 0x40: sample_rate_ = 1000000 / (256 - data_[0]); break;
    case 0xD0:
      channel_.KeyOff();
      state_ = kDmaPaused;
      break;
    case 0xD3: channel_.KeyOff(); break;
    case 0xD4:
      // Continue works only after a pause; in another state it changes nothing.
      if (state_ == kDmaPaused) {
        channel_.status = 255;
        state_ = kDmaRunning;
      }
      break;
    case 0xE0: Reply(uint8_t(~data_[0])); break;
    case 0xE1:
      // The major version is read first, then the minor one.
      Reply(4);
      Reply(5);
      break;
    case 0xE3:
      for (char c : kMakerText) Reply(uint8_t(c));
      break;
    case 0xE4: test_register_ = data_[0]; break;
    case 0xE8: Reply(test_register_); break;
    default: break;
  }
  command_ = 0;
  needed_ = 0;
}

uint8_t ssSB16::Read(uint32_t port) {
  switch (port) {
    case kPortMixerIndex: return mixer_index_;
    case kPortMixerData: return ReadMixer();
    case kPortReset: return 0xFF;
    case kPortReadData: return reply_count_ ? reply_[--reply_count_] : 0;
    // Bit 7 set means busy, so the port shows busy from the reset write with bit 0 set until the
    // one with it clear.
    case kPortWrite: return reset_state_ ? 0xFF : 0x7F;
    case kPortReadStatus: return reply_count_ ? kDataWaiting : kNoData;
    case kPortIrqSelect:
    case kPortDmaSelect: return 1;
    default: return 0;
  }
}

void ssSB16::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int16_t* out = static_cast<int16_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), int16_t(0));
  // Leaving on zero frames keeps the waiting bytes; going on would cut them down to one.
  if (state_ != kDirectDac || frames == 0) return;
  // The bytes received since the last render, spread over the frames.
  const unsigned n = dac_fill_;
  unsigned last = 0;
  for (unsigned k = 0; k < frames; ++k) {
    // Three bytes over six frames play as 0, 0, 1, 1, 2, 2. The product is formed in 64 bits so
    // that it cannot overflow.
    last = unsigned(uint64_t(k) * n / frames);
    const int16_t v = dac_[last];
    out[2 * k] = out[2 * k + 1] = v;
  }
  // The byte played last becomes the first of the next block, so the level holds when no new byte
  // arrives.
  dac_[0] = dac_[last];
  dac_fill_ = 1;
}

// NEC uPD7759 ADPCM speech and sample chip. The chip is driven by pins: a
// data port (the sample number, or in slave mode the data bytes
// themselves), RESET, START and BUSY, and in slave mode a data-request
// output. A clocked state machine reads the sample table and the blocks of
// 4-bit ADPCM from the ROM (standalone mode) or takes one byte from the port
// for each data request (slave mode), and produces one value that goes to
// both sides of a 16-bit stereo output.
//
// Timing: the position accumulator counts chip clock cycles in fixed point
// (2^20 = one cycle); every state of the machine lasts a number of
// cycles, after which the next state step runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/sound_chip.h"
#include "sound/chips/chip_memory.h"
#include "sound/chips/one_output_chip.h"

namespace upd7759 {

// Value change of nibbles 0-7 at each step index; nibble n + 8 subtracts
// the value of nibble n.
inline constexpr int16_t kStepMagnitude[16][8] = {
    {0, 0, 1, 2, 3, 5, 7, 10},         {0, 1, 2, 3, 4, 6, 8, 13},
    {0, 1, 2, 4, 5, 7, 10, 15},        {0, 1, 3, 4, 6, 9, 13, 19},
    {0, 2, 3, 5, 8, 11, 15, 23},       {0, 2, 4, 7, 10, 14, 19, 29},
    {0, 3, 5, 8, 12, 16, 22, 33},      {1, 4, 7, 10, 15, 20, 29, 43},
    {1, 4, 8, 13, 18, 25, 35, 53},     {1, 6, 10, 16, 22, 31, 43, 64},
    {2, 7, 12, 19, 27, 37, 51, 76},    {2, 9, 16, 24, 34, 46, 64, 96},
    {3, 11, 19, 29, 41, 57, 79, 117},  {4, 13, 24, 36, 50, 69, 96, 143},
    {4, 16, 29, 44, 62, 85, 118, 175}, {6, 20, 36, 54, 76, 104, 144, 214},
};

// Value change of nibble n (0-15) at step index s (0-15): [s][n].
using StepTable = std::array<std::array<int16_t, 16>, 16>;
constexpr StepTable make_step_table() {
  StepTable t{};
  for (int s = 0; s < 16; ++s)
    for (int n = 0; n < 8; ++n) {
      t[s][n] = kStepMagnitude[s][n];
      t[s][n + 8] = int16_t(-kStepMagnitude[s][n]);
    }
  return t;
}
inline constexpr StepTable kStepDelta = make_step_table();

// Step index change of nibble n.
inline constexpr int8_t kIndexChange[16] = {-1, -1, 0, 0, 1, 2, 2, 3, -1, -1, 0, 0, 1, 2, 2, 3};

// States of the machine, in the order the chip takes them.
enum State : uint8_t {
  kIdle = 0,
  kDropRequest = 1,
  kStart = 2,
  kFirstRequest = 3,
  kLastSample = 4,
  kDummy1 = 5,
  kAddressHigh = 6,
  kAddressLow = 7,
  kDummy2 = 8,
  kBlockHeader = 9,
  kNibbleCount = 10,
  kHighNibble = 11,
  kLowNibble = 12,
};

constexpr int kCycleShift = 20;           // accumulator units per cycle: 2^20
constexpr int kRequestCycles = 21;        // length of a data-request pulse
constexpr uint32_t kOffsetMask = 0x1FFFF;  // 17 address bits per bank

}  // namespace upd7759

class ssuPD7759 : public ssOneOutputChip<SS_OUTPUT_STEREO16> {
 public:
  enum Mode : int { kSlave = 0, kStandalone = 1 };
  using DrqCallback = std::function<void(int flag)>;

  // 0 slave mode (data bytes through the port), 1 standalone with a ROM.
  explicit ssuPD7759(int mode);

  // upd7759.cpp
  // `rom` holds rom_size bytes (null in slave mode); every read stays inside.
  // Lines RESET and START high, the machine idle. Answers true.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size);
  // The data latch: the sample number in standalone mode, the next data
  // byte in slave mode.
  void WritePort(uint8_t value) { latch_ = value; }
  // A rising edge while idle and out of reset starts the latched sample.
  void SetStart(int line);
  // A falling edge resets the machine; the data latch keeps its value.
  void SetReset(int line);
  // 1 while idle, 0 while a sample plays.
  int ReadBusy() const { return machine_.state == upd7759::kIdle ? 1 : 0; }
  // Reads come from ROM + offset from now on (drivers use multiples of
  // 0x20000).
  void SetBank(size_t offset) { bank_ = offset; }
  size_t GetBank() const { return bank_; }
  // Slave mode: called from Render with the new data-request flag.
  void SetDrqCallback(DrqCallback callback) { drq_callback_ = std::move(callback); }

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &info_; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  int GetState() const { return machine_.state; }
  int16_t GetSample() const { return adpcm_.sample; }
  int GetDrq() const { return drq_; }

 private:
  // The state machine of the sample reader.
  struct Machine {
    uint8_t state = upd7759::kIdle;
    int32_t cycles = 0;          // cycles left in the state (<= 0: step now)
    uint16_t nibbles = 0;        // nibbles left in the block
    uint8_t repeat = 0;          // repeats of the blocks after a repeat header
    uint8_t post_drq_state = 0;  // taken after a data-request pulse
    int32_t post_drq_cycles = 0;
    uint8_t requested = 0;       // sample number
    uint8_t last_sample = 0;     // highest sample number of the ROM table
    uint8_t header = 0;
    uint8_t divider = 1;         // sample rate divider, 1-64
    bool valid_header = false;   // a non-zero header was seen
    uint32_t offset = 0;         // read position (17 bits used)
    uint32_t repeat_offset = 0;
  };
  struct Adpcm {
    int8_t step_index = 0;  // 0-15
    uint8_t data = 0;       // the byte whose low nibble comes next
    int16_t sample = 0;
  };

  void ClearState();
  uint8_t ReadData();
  uint8_t ReadTable(uint32_t index) const;
  void StepState();
  void UpdateAdpcm(int nibble);

  const int mode_;
  uint64_t position_ = 0;  // cycles in 20-bit fixed point (2^20 = one cycle)
  uint64_t step_ = 0;      // units per output frame: clock x 2^20 / rate
  uint8_t latch_ = 0;
  uint8_t reset_line_ = 1;
  uint8_t start_line_ = 1;
  uint8_t drq_ = 0;
  DrqCallback drq_callback_;
  Machine machine_;
  Adpcm adpcm_;
  ssRomView rom_;
  size_t bank_ = 0;
  uint32_t rate_ = 44100;
  ssChannelInfo info_;
};

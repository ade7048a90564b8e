// SCSP common registers: timers, interrupt levels and priorities, the MIDI
// FIFO, the slot monitor, the register map's reads and writes, reset, and
// the DMA through the CPU environment.
#include <vector>

#include "cpu/env/cpumem.h"
#include "tests/classic/sound/scsp/scsp_fixture.h"

namespace scsptest {
namespace {

std::vector<int> irq_levels;
void record_irq(int level) { irq_levels.push_back(level); }

class ScspRegisters : public ScspCore {
 protected:
  void SetUp() override {
    irq_levels.clear();
    Start(kRamBytes, &record_irq);
  }
  uint16_t Pending() { return R(0x420); }
  // Samples until the timer's pending bit shows, at most `limit`.
  int SamplesUntilPending(uint16_t bit, int limit) {
    for (int n = 1; n <= limit; ++n) {
      Render(1);
      if (Pending() & bit) return n;
    }
    return -1;
  }
};

TEST_F(ScspRegisters, TimerPeriodFollowsCounterAndPrescale) {
  const struct {
    uint32_t reg;
    uint16_t bit;
    int prescale, counter, samples;
  } cases[] = {
      {0x418, 0x40, 0, 0, 256},
      {0x418, 0x40, 7, 0, 32641},
      {0x41A, 0x80, 0, 0xF0, 16},
      {0x41C, 0x100, 1, 0x80, 255},
      {0x41A, 0x80, 3, 0xFE, 9},
  };
  for (const auto& c : cases) {
    // Timers that never ran count as expired: a reset of their bit sets it
    // again, so the timer is started first.
    W(c.reg, uint16_t((c.prescale << 8) | c.counter));
    W(0x422, c.bit);
    EXPECT_EQ(Pending() & c.bit, 0);
    EXPECT_EQ(SamplesUntilPending(c.bit, 40000), c.samples) << std::hex << c.reg << " " << c.prescale;
    EXPECT_EQ(R(c.reg) & 0xFF, 0xFF) << "the counter shows expired";
    EXPECT_EQ(chip_->timers.counter[(c.reg - 0x418) / 2], SCSP_TIMER_EXPIRED);
  }
}

TEST_F(ScspRegisters, TimerRegisterShowsTheCount) {
  W(0x418, 0x0010);
  Render(3);
  EXPECT_EQ(R(0x418), 0x0013);
}

TEST_F(ScspRegisters, ClearingAnExpiredTimerSetsItsBitAgain) {
  W(0x418, 0x00FF);
  Render(1);
  ASSERT_TRUE(Pending() & 0x40);
  W(0x422, 0x40);
  EXPECT_TRUE(Pending() & 0x40) << "counter still expired";
  W(0x418, 0x0000);  // running again
  W(0x422, 0x40);
  EXPECT_FALSE(Pending() & 0x40);
}

TEST_F(ScspRegisters, InterruptLevelsComeFromTheThreeLevelRegisters) {
  // Timer A level 5 (bit 6 in 0x424 and 0x428), timers B/C level 3 (bit 7
  // in 0x424 and 0x426), MIDI level 6 (bit 3 in 0x426 and 0x428).
  W(0x424, 0x00C0);
  W(0x426, 0x0088);
  W(0x428, 0x0048);
  W(0x41E, 0x00C8);  // timer C never runs: its bit stays set, not enabled
  W(0x41A, 0x00FF);
  W(0x418, 0x00FF);
  Render(1);
  ASSERT_FALSE(irq_levels.empty());
  EXPECT_EQ(irq_levels.back(), 5) << "timer A first";

  W(0x418, 0x0000);
  W(0x422, 0x40);
  EXPECT_EQ(irq_levels.back(), 3) << "then timers B and C";

  W(0x41A, 0x0000);
  W(0x422, 0x80);
  scsp_midi_in(0x90);
  Render(1);
  EXPECT_EQ(irq_levels.back(), 6) << "then MIDI";
  EXPECT_EQ(Pending() & 0x08, 0) << "the MIDI bit clears when it is taken";

  R(0x404);  // empties the FIFO and drops the line
  W(0x41E, 0);
  irq_levels.clear();
  W(0x420, 0x40);
  W(0x41E, 0);
  ASSERT_FALSE(irq_levels.empty());
  EXPECT_EQ(irq_levels.back(), 0) << "pending but not enabled";
}

TEST_F(ScspRegisters, NothingPendingCallsNothing) {
  W(0x41E, 0x1FF);
  Render(10);
  EXPECT_TRUE(irq_levels.empty());
}

TEST_F(ScspRegisters, EmptyMidiFifoReturnsTheSameByteWithoutMoving) {
  EXPECT_EQ(R(0x404) & 0xFF, 0);
  EXPECT_EQ(R(0x404) & 0xFF, 0);
  EXPECT_EQ(chip_->midi.read_position, 0);
  scsp_midi_in(0x5A);
  scsp_midi_in(0xA5);
  EXPECT_EQ(R(0x404) & 0xFF, 0x5A);
  EXPECT_EQ(R(0x404) & 0xFF, 0xA5);
  EXPECT_EQ(R(0x404) & 0xFF, 0);
  EXPECT_EQ(chip_->midi.read_position, 2);
  EXPECT_EQ(irq_levels, (std::vector<int>(5, 0))) << "each read drops the line";
}

TEST_F(ScspRegisters, MidiOutputLoopsIntoTheInput) {
  W(0x406, 0x1234);
  EXPECT_EQ(R(0x404) & 0xFF, 0x34);
}

TEST_F(ScspRegisters, MonitorShowsTheSelectedSlot) {
  SlotW(3, kPitch, pitch(7, 0));  // 128 samples per sample
  SlotW(3, kEnvelope1, 31);       // immediate attack, decay 1 at rate 0
  SlotW(3, kEnvelope2, uint16_t((15 << 10) | (31 << 5)));
  Play(3, 0, 1, 0, 0xFFFF);
  Render(33);  // sample 4224: address bits 12-15 = 1
  W(0x408, uint16_t((3 << 11) | 0x7FF));
  EXPECT_EQ(R(0x408), (3 << 11) | (1 << 7) | (SCSP_DECAY1 << 5) | 0);
  W(0x408, uint16_t(5 << 11));
  EXPECT_EQ(R(0x408), (5 << 11) | (SCSP_RELEASE << 5) | 31);
}

TEST_F(ScspRegisters, RegisterMapReadsAndWrites) {
  SlotW(9, kLfo, 0xBEEF);
  EXPECT_EQ(R(9 * 0x20 + kLfo), 0xBEEF);
  W(0x600 + 2 * 127, 0x8001);
  EXPECT_EQ(R(0x600 + 2 * 127), 0x8001);
  W(0x700 + 2 * 63, 0x1234);
  EXPECT_EQ(chip_->dsp.coefficients[63], 0x1234);
  W(0x780 + 2 * 3, 0x0101);
  W(0x7C0 + 2 * 4, 0x0202);
  EXPECT_EQ(chip_->dsp.memory_addresses[3], 0x0101);
  EXPECT_EQ(chip_->dsp.memory_addresses[4], 0x0202);
  W(0x800 + 8 * 5 + 2, 0x4321);
  EXPECT_EQ(chip_->dsp.program[5][1], 0x4321);
  W(0x402, uint16_t((2 << 7) | 0x15));
  EXPECT_EQ(chip_->dsp.ring_base, 0x15u);
  EXPECT_EQ(chip_->dsp.ring_length, 32768u);
  for (uint32_t a : {0x430u, 0x5FEu, 0x700u, 0x800u, 0xC00u}) EXPECT_EQ(R(a), 0) << std::hex << a;
  W(0x42A, 0x00FF);
  EXPECT_EQ(R(0x42A), 0x00FF);
}

TEST_F(ScspRegisters, ResetKeepsProgramAndCommonRegisters) {
  W(0x800 + 8 * 2, 0x1111);
  W(0xBF0, 0);
  W(0x41E, 0x40);
  W(0x420, 0x40);
  W(0x418, 0x10);
  W(0x600, 0x55);
  Play(0, 0, 1, 0, 16);
  sound_info_value v{};
  scsp_info(nullptr, SOUND_INFO_RESET, &v);
  sound_info_get_fn<sound_reset_fn>(v)(chip_);
  EXPECT_EQ(chip_->dsp.program[2][0], 0x1111);
  EXPECT_TRUE(chip_->dsp.stopped);
  EXPECT_EQ(R(0x41E), 0x40);
  EXPECT_EQ(Pending(), 0);
  EXPECT_EQ(chip_->timers.counter[0], SCSP_TIMER_EXPIRED);
  EXPECT_EQ(R(0x600), 0);
  EXPECT_FALSE(Slot(0).active);
  EXPECT_EQ(Slot(0).regs[0], 0);
  EXPECT_EQ(Slot(0).eg.state, SCSP_RELEASE);
}

TEST_F(ScspRegisters, InfoEntry) {
  const struct {
    uint32_t code;
    const char* text;
  } texts[] = {{SOUND_INFO_NAME, "SCSP"},
               {SOUND_INFO_FAMILY, "Sega/Yamaha custom"},
               {SOUND_INFO_VERSION, "2.1.1"},
               {SOUND_INFO_SOURCE_FILE, "classic\\sound\\scsp"}};
  for (const auto& t : texts) {
    sound_info_value v{};
    scsp_info(nullptr, t.code, &v);
    EXPECT_STREQ(v.text, t.text);
  }
  sound_info_value stop{};
  scsp_info(nullptr, SOUND_INFO_STOP, &stop);
  EXPECT_EQ(stop.raw, 0u) << "the core has no stop";
}

// Only the master runs the timers.
TEST_F(ScspRegisters, SecondInstanceRunsNoTimers) {
  chip_set_index(CHIP_TYPE_SCSP);
  const scsp_start_config cfg{0, 0, &record_irq};
  auto* second = static_cast<scsp_chip_state*>(scsp_start(1, 0, &cfg));
  ASSERT_EQ(chip_token(CHIP_TYPE_SCSP, 1), second);
  scsp_write_1(0x418 / 2, 0x00FF, 0);
  scsp_write_1(0x41E / 2, 0x0040, 0);
  std::vector<int32_t> out(2 * 300);
  int32_t* outs[1] = {out.data()};
  scsp_update_stream(second, 0, outs, 300);
  EXPECT_EQ(scsp_read_1(0x420 / 2) & 0x40, 0);
  EXPECT_TRUE(irq_levels.empty());
  chip_stream_unregister(CHIP_TYPE_SCSP, second);
}

TEST_F(ScspRegisters, MaskedWriteKeepsTheMaskedBits) {
  SlotW(2, kLevel, 0x12FF);
  scsp_write_0((2 * 0x20 + kLevel) / 2, 0x3400, 0x00FF);
  EXPECT_EQ(R(2 * 0x20 + kLevel), 0x34FF);
  scsp_write_0((2 * 0x20 + kLevel) / 2, 0x0056, 0xFF00);
  EXPECT_EQ(R(2 * 0x20 + kLevel), 0x3456);
}

// The DMA's bus: sound RAM at 0, the registers of instance 0 at 0x100000.
class ScspDma : public ScspCore {
 protected:
  void SetUp() override {
    ScspCore::SetUp();
    cpumem_select_cpu(0);
    cpumem_set_bus24_le();
    cpumem_map_read(0, kRamBytes - 1, ram_.data());
    cpumem_map_write(0, kRamBytes - 1, ram_.data());
    cpumem_install_read16(SCSP_DMA_REGISTERS, SCSP_DMA_REGISTERS + 0xFFF, &ReadRegister);
    cpumem_install_write16(SCSP_DMA_REGISTERS, SCSP_DMA_REGISTERS + 0xFFF, &WriteRegister);
    cpumem_finish_map();
  }
  void TearDown() override {
    cpumem_set_bus16_le();
    ScspCore::TearDown();
  }
  static uint32_t ReadRegister(uint32_t address) { return scsp_read_0((address & 0xFFF) / 2); }
  static void WriteRegister(uint32_t address, uint32_t value) {
    scsp_write_0((address & 0xFFF) / 2, uint16_t(value), 0);
  }
  void Dma(uint32_t memory, uint32_t reg, uint32_t bytes, bool to_memory) {
    scsp_write_0(0x412 / 2, uint16_t(memory), 0);
    scsp_write_0(0x414 / 2, uint16_t(((memory >> 16) << 12) | reg), 0);
    scsp_write_0(0x416 / 2, uint16_t((to_memory ? 0x2000 : 0) | 0x1000 | bytes), 0);
  }
};

TEST_F(ScspDma, MemoryToRegistersCopiesLengthBytes) {
  for (int i = 0; i < 8; ++i) ram_[0x12000 / 2 + i] = uint16_t(0x100 + i);
  Dma(0x12000, 0x600, 8, false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(R(0x600 + 2 * i), 0x100 + i) << i;
  EXPECT_EQ(R(0x608), 0) << "4 words for 8 bytes";
  EXPECT_EQ(R(0x416) & 0x1000, 0);
}

TEST_F(ScspDma, RegistersToMemory) {
  for (int i = 0; i < 6; ++i) W(0x620 + 2 * i, uint16_t(0xA00 + i));
  Dma(0x3000, 0x620, 12, true);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ram_[0x3000 / 2 + i], 0xA00 + i) << i;
  EXPECT_EQ(ram_[0x3000 / 2 + 6], 0);
  EXPECT_EQ(R(0x416) & 0x1000, 0);
}

// A copy into the DMA registers themselves, whose control word carries the
// execute bit, leaves them as they were and starts no second transfer.
TEST_F(ScspDma, CopyOverItsOwnRegistersStartsNoSecondTransfer) {
  // Words for 0x410-0x416: the last asks for a copy of registers 0-0xFFE
  // to memory 0.
  const uint16_t source[4] = {0x0000, 0x0000, 0x0000, 0x3FFE};
  for (int i = 0; i < 4; ++i) ram_[0x4000 / 2 + i] = source[i];
  SlotW(0, kStart, 0xBEEF);
  Dma(0x4000, 0x410, 8, false);
  EXPECT_EQ(R(0x412), 0x4000);
  EXPECT_EQ(R(0x414), 0x0410);
  EXPECT_EQ(R(0x416), 0x0008);
  EXPECT_EQ(ram_[1], 0) << "no second transfer";
}

}  // namespace
}  // namespace scsptest

// The X68000 player on stand-in images of our own: the mailbox and I/O
// block, the YM2151 interrupt with and without the MFP, DMA channel 3 with
// the MSM6258V, and the IOCS, DOS, PCM8 and MPCM services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "cpu/env/cpu_info.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/sharp/sharp_family.h"
#include "drivers/sharp/x68k_driver.h"
#include "sound/chips/msm6258.h"
#include "sound/chips/x68_mpcm.h"
#include "sound/chips/x68_pcm8.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sharp/x68k_fixture.h"
#include "tests/sound/chips/signal.h"
#include "titles/driver_config.h"

namespace {

using mirl_test::Member;
using x68ktest::Asm;

constexpr int kD0 = M68K_REG_D0, kD1 = M68K_REG_D0 + 1, kD2 = M68K_REG_D0 + 2, kD3 = M68K_REG_D0 + 3;
constexpr int kA0 = M68K_REG_A0, kA1 = M68K_REG_A0 + 1, kA2 = M68K_REG_A0 + 2;

struct X68kTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sharp); }
  bool Load(const std::vector<uint8_t>& program, const std::vector<std::pair<std::string, int>>& options = {},
            const std::string& type = "generic", std::vector<boardtest::Rom> extra = {},
            std::vector<Member> members = {}) {
    members.push_back({"prog.bin", program});
    MakeArchive("x68test", members);
    std::vector<boardtest::Rom> roms = {{"code", "prog.bin", 0}};
    roms.insert(roms.end(), extra.begin(), extra.end());
    Entry("x68k", type, "x68test", roms, options);
    return Start();
  }
  X68kDriver* d() { return driver<X68kDriver>(); }
  uint16_t Word(uint32_t a) { return uint16_t(d()->Peek(a) << 8 | d()->Peek(a + 1)); }
  static int64_t Reg(int n) { return cpu_get_int(&m68000_info, CPU_INFO_REGISTER + uint32_t(n)); }
  static void SetReg(int n, uint32_t v) { cpu_set_int(&m68000_info, CPU_INFO_REGISTER + uint32_t(n), v); }
  static void Call(uint8_t service) { X68kDriver::WriteHostPort(X68kDriver::kServiceCall, service); }
  static void Dma(uint32_t a, uint32_t v) { X68kDriver::WriteDma(a, v); }
};

// ---- Playing ---------------------------------------------------------------------

TEST_F(X68kTest, PlayKeysTheToneAtFourMegahertzAndStopSilencesIt) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram())) << task().GetDriverErrorText();
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetVariant(), X68kDriver::kGeneric);
  ASSERT_NE(d()->GetMsm(), nullptr);
  EXPECT_TRUE(InMixer(d()->GetOpm()));
  ASSERT_TRUE(d()->Play(1));
  const std::vector<double> tone = Render(1.0);
  EXPECT_EQ(d()->GetCommandFlag(), 0);  // the program took the command
  const std::vector<double> tail(tone.begin() + Rate() / 4, tone.end());
  EXPECT_GT(sigtest::AcRms(tail), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 50.0, 0.0), boardtest::OpmToneHz(4000000), 3.0);
  // The idle read ends every slice: a second of play runs a sliver of the
  // 20 MHz processor's cycles.
  EXPECT_LT(d()->GetCpu().ElapsedCycles(), 2000000u);

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetCommandCode(), 0);
  Render(0.5);
  EXPECT_LT(boardtest::TailPeak(Render(0.2)), 50.0);
}

TEST_F(X68kTest, StopSendsTheStopOption) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram(), {{"stop", 0x7F}}));
  d()->Stop();
  EXPECT_EQ(d()->GetCommandCode(), 0x7F);
  EXPECT_EQ(X68kDriver::ReadHostPort(X68kDriver::kCommandFlag), 1u);
  d()->Play(0x1234);
  EXPECT_EQ(X68kDriver::ReadHostPort(X68kDriver::kCommandLow), 0x34u);
  EXPECT_EQ(X68kDriver::ReadHostPort(X68kDriver::kCommandHigh), 0x12u);
}

// ---- Mailbox and I/O -------------------------------------------------------------

TEST_F(X68kTest, MidiStateAndModuleByType) {
  struct Case {
    int midiout, type, state, number;
  } cases[] = {{0, 0, 0, 2}, {1, 0, 1, 2}, {1, 3, 1, 3}, {1, 5, 1, 5}, {1, 6, 1, 4}, {1, 9, 1, 9}, {1, 42, 1, 2}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(x68ktest::GenericProgram(), {{"midiout", c.midiout}, {"midiout_type", c.type}}));
    EXPECT_EQ(X68kDriver::ReadHostPort(X68kDriver::kMidiState), uint32_t(c.state)) << c.type;
    EXPECT_EQ(X68kDriver::ReadHostPort(X68kDriver::kMidiModule), uint32_t(c.number)) << c.type;
    // The board answers 0 at 0x01 with MIDI, 0xFF without.
    EXPECT_EQ(X68kDriver::ReadMidiBoard(0xEAFA01), c.midiout ? 0u : 0xFFu);
  }
}

// Without MIDI the board is absent: with the MFP its accesses end in a bus
// error, without it reads answer and writes vanish.
TEST_F(X68kTest, MissingMidiBoardFaultsOnlyWithTheMfp) {
  for (int mfp : {0, 1}) {
    ASSERT_TRUE(Load(x68ktest::GenericProgram(), {{"mfp", mfp}}));
    Render(0.01);
    EXPECT_EQ(X68kDriver::ReadMidiBoard(0xEAFA01), 0xFFu);
    Render(0.01);
    EXPECT_EQ(Word(x68ktest::kBusErrorCount), mfp) << mfp;
    d()->Play(1);  // the program goes on after the fault
    Render(0.3);
    EXPECT_EQ(d()->GetCommandFlag(), 0) << mfp;
  }
}

// YM2151 register 0x1B bit 7 picks the MSM6258's 4 MHz clock: the same
// divider then gives half the rate.
TEST_F(X68kTest, Opm1BSelectsTheAdpcmClock) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram()));
  ssMSM6258V* msm = d()->GetMsm();
  const int rate = int(msm->GetOutputRate());
  struct Case {
    uint8_t ct;
    uint32_t hz;
  } cases[] = {{0x00, 15600}, {0x80, 7800}, {0x00, 15600}};
  for (const Case& c : cases) {
    X68kDriver::WriteIo(0xE90001, 0x1B);
    X68kDriver::WriteIo(0xE90003, c.ct);
    X68kDriver::WriteIo(0xE9A005, 0x08);  // divider /512
    EXPECT_EQ(msm->GetRateStep(0), int32_t(uint64_t(c.hz) * 4096 / rate)) << int(c.ct);
  }
  EXPECT_EQ(X68kDriver::ReadIo(0xE9A005), 0x08u);
  // Port C bit set/reset: bit 0 (right off) set, then cleared.
  X68kDriver::WriteIo(0xE9A007, 0x01);
  EXPECT_EQ(X68kDriver::ReadIo(0xE9A005), 0x09u);
  X68kDriver::WriteIo(0xE9A007, 0x00);
  EXPECT_EQ(X68kDriver::ReadIo(0xE9A005), 0x08u);
}

TEST_F(X68kTest, CopyStaysInsideTheImage) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram()));
  for (uint32_t i = 0; i < 4; ++i) d()->Poke(0x20000 + i, uint8_t(0xA0 + i));
  SetReg(kD0, 3);
  SetReg(kA0, 0x20000);
  SetReg(kA1, 0x21000);
  EXPECT_EQ(X68kDriver::ReadHostPort(X68kDriver::kCopy), 0u);
  EXPECT_EQ(d()->Peek(0x21000), 0xA0);
  EXPECT_EQ(d()->Peek(0x21002), 0xA2);
  EXPECT_EQ(d()->Peek(0x21003), 0x00);
  // A count past the end copies what fits; addresses outside copy nothing.
  SetReg(kD0, 0xFFFFFFFF);
  SetReg(kA0, 0xE7FFF0);
  SetReg(kA1, 0xF0FFF8);
  X68kDriver::ReadHostPort(X68kDriver::kCopy);
  SetReg(kA0, 0xE90000);
  X68kDriver::ReadHostPort(X68kDriver::kCopy);
}

// An X executable: header at T - 64, a long, a word and a 6-byte-form long
// relocated by T - base, and the bss over the table cleared.
std::vector<uint8_t> XFile(uint32_t base, uint32_t reloc_size, uint32_t bss) {
  std::vector<uint8_t> f(64 + 0x40, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  f[0] = 'H';
  f[1] = 'U';
  put32(0x04, base);
  put32(0x0C, 0x20);  // text
  put32(0x10, 0x00);  // data
  put32(0x14, bss);
  put32(0x18, reloc_size);
  put32(64 + 0x00, base + 0x10);
  f[64 + 6] = 0x00;
  f[64 + 7] = 0x20;
  put32(64 + 0x16, base + 0x18);
  // Table at text + 0x20: 0 (long at +0); 1 + long 7 (word at +6); 1 +
  // long 0x10 (long at +0x16).
  const uint8_t table[] = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00,
                           0x01, 0x00, 0x00, 0x00, 0x10, 0xEE, 0xEE};
  for (size_t i = 0; i < sizeof table; ++i) f[64 + 0x20 + i] = table[i];
  return f;
}

TEST_F(X68kTest, XItemIsRelocatedAndItsBssCleared) {
  const uint32_t text = 0x10040;
  ASSERT_TRUE(Load(x68ktest::GenericProgram(), {}, "generic", {{"x", "prog.x", int32_t(text)}},
                   {{"prog.x", XFile(0, 14, 16)}}));
  EXPECT_EQ(d()->PeekLong(text), 0x10u + text);
  EXPECT_EQ(Word(text + 6), uint16_t(0x20 + text));
  EXPECT_EQ(d()->PeekLong(text + 0x16), 0x18u + text);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(d()->Peek(text + 0x20 + i), 0) << i;
}

TEST_F(X68kTest, XItemWithHugeSizesOrBelowItsHeaderLoadsSafely) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram(), {}, "generic",
                   {{"x", "a.x", 0xE7FFE0}, {"x", "b.x", 0x20}, {"z", "c.z", 0x10}},
                   {{"a.x", XFile(0, 0xFFFFFFFF, 0xFFFFFFFF)}, {"b.x", XFile(0, 10, 0)}, {"c.z", {1, 2, 3}}}));
  d()->RelocateX(0xFFFFF0);
  EXPECT_EQ(d()->Peek(0), 0x00);  // the vectors are untouched
  EXPECT_EQ(d()->PeekLong(4), x68ktest::kEntry);
}

TEST_F(X68kTest, MissingItemFailsWithItsName) {
  MakeArchive("x68test", {{"prog.bin", x68ktest::GenericProgram()}});
  Entry("x68k", "generic", "x68test", {{"code", "prog.bin", 0}, {"code", "absent.bin", 0x20000}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "File open error: absent.bin");
}

// ---- Interrupts ------------------------------------------------------------------

// Timer A of the YM2151 at its longest period (16.384 ms at 4 MHz) with its
// interrupt on.
void OpmTimerA(Asm& a) { a.opm(0x10, 0x00).opm(0x11, 0x00).opm(0x14, 0x15); }

TEST_F(X68kTest, OpmInterruptIsLevelSixWithoutTheMfpAndChannelThreeWithIt) {
  struct Case {
    int mfp;
    uint32_t counted, idle;
  } cases[] = {{0, x68ktest::kLevel6Count, x68ktest::kMfpOpmCount}, {1, x68ktest::kMfpOpmCount, x68ktest::kLevel6Count}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(x68ktest::GenericProgram(OpmTimerA), {{"mfp", c.mfp}}));
    EXPECT_EQ(d()->GetMfp() != nullptr, c.mfp != 0);
    Render(1.0);
    // 61 expiries a second; the handler's restart of the timer may stretch
    // a period by the latency of the slice that runs it.
    EXPECT_GT(Word(c.counted), 50) << c.mfp;
    EXPECT_LE(Word(c.counted), 62) << c.mfp;
    EXPECT_EQ(Word(c.idle), 0) << c.mfp;
  }
}

TEST_F(X68kTest, MfpTimerAFiresThroughTheScheduler) {
  // Event mode (set by Open) with count 1, through IOCS 0x6C: 55.45 Hz.
  auto vdisp = [](Asm& a) {
    a.move_l_d(0, 0x6C).move_l_d(1, 1).move_l_a(1, 0x3080).move_b(0x2F, X68kDriver::kServiceCall);
  };
  ASSERT_TRUE(Load(x68ktest::GenericProgram(vdisp), {{"mfp", 1}}));
  Render(2.0);
  EXPECT_NEAR(Word(x68ktest::kTimerACount), 111, 2);
  // Delay mode through the registers: prescale 4, data 200: every 200 us.
  auto delay = [](Asm& a) {
    a.move_b(200, 0xE8801F).move_b(0x01, 0xE88019).move_b(0x20, 0xE88007).move_b(0x20, 0xE88013);
  };
  ASSERT_TRUE(Load(x68ktest::GenericProgram(delay), {{"mfp", 1}}));
  Render(0.1);
  ASSERT_NE(d()->GetMfp()->timer(Mfp68901::kTimerA), nullptr);
  EXPECT_DOUBLE_EQ(d()->GetMfp()->timer(Mfp68901::kTimerA)->period, 200e-6);
  // Expiries that fall in one output frame meet a processor that has not
  // yet run the last handler: the chip keeps one request pending.
  EXPECT_GT(Word(x68ktest::kTimerACount), 350);
  EXPECT_LE(Word(x68ktest::kTimerACount), 501);
  EXPECT_EQ(X68kDriver::ReadMfp(0xE88017), 0x40u);  // the vector register, through the map
}

// ---- DMA channel 3 ---------------------------------------------------------------

struct X68kDmaTest : X68kTest {
  static constexpr uint32_t kArray = 0x20000;
  static constexpr uint32_t kData = 0x30000;
  static constexpr uint16_t kBlock = 100;  // 200 samples at 15.6 kHz
  void Entry6(uint32_t at, uint32_t data, uint16_t length, uint32_t link = 0) {
    d()->PokeLong(at, data);
    d()->Poke(at + 4, uint8_t(length >> 8));
    d()->Poke(at + 5, uint8_t(length));
    d()->PokeLong(at + 6, link);
  }
  void Base(uint32_t base) {
    Dma(0xE840DC, base >> 16);
    Dma(0xE840DE, base & 0xFFFF);
  }
};

TEST_F(X68kDmaTest, ArrayChainingPlaysCountEntries) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram()));
  for (uint32_t i = 0; i < 4; ++i) Entry6(kArray + 6 * i, kData + 0x100 * i, kBlock);
  Dma(0xE840C5, 0x3A);
  Dma(0xE840DA, 3);
  Base(kArray);
  Dma(0xE840C7, 0x88);
  EXPECT_EQ(d()->GetDma().address, kData);
  Render(0.3);
  EXPECT_EQ(d()->GetDma().count, 0);
  EXPECT_EQ(d()->GetDma().base, kArray + 12);  // the fourth entry is never loaded
  EXPECT_EQ(d()->GetDma().address, kData + 0x200);
  EXPECT_EQ(d()->GetDma().status & 0x88, 0x80);
}

TEST_F(X68kDmaTest, LinkedArrayStopsAtALinkOfZero) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram()));
  Entry6(kArray, kData, kBlock, kArray + 0x100);
  Entry6(kArray + 0x100, kData + 0x100, kBlock, kArray + 0x200);
  Entry6(kArray + 0x200, kData + 0x200, kBlock, 0);
  Dma(0xE840C5, 0x3E);
  Base(kArray);
  Dma(0xE840C7, 0x88);
  Render(0.3);
  EXPECT_EQ(d()->GetDma().base, kArray + 0x200);
  EXPECT_EQ(d()->GetDma().address, kData + 0x200);
  EXPECT_FALSE(d()->GetMsm()->IsPlaying(0));
  // A link loop of empty blocks ends instead of recursing for ever.
  Entry6(kArray, kData, 0, kArray);
  Dma(0xE840C0, 0xFF);
  Dma(0xE840C7, 0x88);
  Render(0.05);
}

TEST_F(X68kDmaTest, ContinueModeReplaysFromTheBase) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram()));
  Dma(0xE840C5, 0x32);
  Base(kData);
  Dma(0xE840DA, kBlock);
  Dma(0xE840CC, (kData + 0x1000) >> 16);
  Dma(0xE840CE, (kData + 0x1000) & 0xFFFF);
  Dma(0xE840CA, kBlock);
  Dma(0xE840C7, 0x88);
  Dma(0xE840C7, 0x48);  // continue while active
  Render(0.3);
  EXPECT_TRUE(d()->GetMsm()->IsPlaying(0));
  EXPECT_EQ(d()->GetDma().address, kData);
  // An address outside the image plays nothing.
  Dma(0xE840C7, 0x10);
  Dma(0xE840CC, 0x00FF);
  Dma(0xE840CE, 0x0000);
  Dma(0xE840C7, 0x80);
  Render(0.05);
  EXPECT_FALSE(d()->GetMsm()->IsPlaying(0));
}

TEST_F(X68kDmaTest, BlockEndInterruptAnswersVector106) {
  struct Case {
    int mfp;
  } cases[] = {{0}, {1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(x68ktest::GenericProgram(), {{"dmaint", 1}, {"mfp", c.mfp}}));
    Render(0.01);  // the program reaches its idle loop with interrupts on
    Dma(0xE840C5, 0x32);
    Dma(0xE840CC, kData >> 16);
    Dma(0xE840CE, 0);
    Dma(0xE840CA, kBlock);
    Dma(0xE840C7, 0x88);
    Render(0.1);
    EXPECT_EQ(Word(x68ktest::kDmaEndCount), 1) << c.mfp;
    EXPECT_EQ(X68kDriver::AcknowledgeIrq(c.mfp ? 3 : 7), 0x6A);
  }
}

// IOCS 0x60 plays D2 bytes at A1 with the mode's pan and rate; 0x62 starts
// array chaining through DMA channel 3.
TEST_F(X68kDmaTest, IocsAdpcmOutputAndChainedOutput) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram()));
  ssMSM6258V* msm = d()->GetMsm();
  SetReg(kD0, 0x60);
  SetReg(kD1, 0x0401);  // 15.6 kHz, left only (right off)
  SetReg(kD2, kBlock);
  SetReg(kA1, kData);
  Call(0x2F);
  EXPECT_TRUE(msm->IsPlaying(0));
  EXPECT_EQ(msm->ReadStatus() & 0x0F, 0x08 | 0x02);
  Render(0.1);
  EXPECT_FALSE(msm->IsPlaying(0));

  for (uint32_t i = 0; i < 3; ++i) Entry6(kArray + 6 * i, kData + 0x100 * i, kBlock);
  SetReg(kD0, 0x62);
  SetReg(kD1, 0x0403);
  SetReg(kD2, 2);
  SetReg(kA1, kArray);
  Call(0x2F);
  EXPECT_EQ(d()->GetDma().operation, 0x3A);
  EXPECT_TRUE(msm->IsPlaying(0));
  Render(0.2);
  EXPECT_EQ(d()->GetDma().count, 0);
  EXPECT_EQ(d()->GetDma().base, kArray + 6);
  // 0x67 with D1 = 0 answers 0; codes above 2 answer -1.
  SetReg(kD0, 0x67);
  SetReg(kD1, 3);
  Call(0x2F);
  EXPECT_EQ(uint32_t(Reg(kD0)), 0xFFFFFFFFu);
}

// ---- IOCS ------------------------------------------------------------------------

TEST_F(X68kTest, IocsCalls) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram(), {{"mfp", 1}}));
  // 0x85 with D1 = 0 copies one byte and advances both pointers.
  d()->Poke(0x20000, 0x5A);
  d()->Poke(0x20001, 0x5B);
  SetReg(kD0, 0x85);
  SetReg(kD1, 0);
  SetReg(kA1, 0x20000);
  SetReg(kA2, 0x21000);
  Call(0x2F);
  EXPECT_EQ(d()->Peek(0x21000), 0x5A);
  EXPECT_EQ(d()->Peek(0x21001), 0x00);
  EXPECT_EQ(Reg(kA1), 0x20001);
  EXPECT_EQ(Reg(kA2), 0x21001);
  // 0x80 swaps a vector; D1 past the table changes nothing.
  SetReg(kD0, 0x80);
  SetReg(kD1, 0x43);
  SetReg(kA1, 0x5000);
  Call(0x2F);
  EXPECT_EQ(d()->PeekLong(0x10C), 0x5000u);
  EXPECT_EQ(uint32_t(Reg(kD0)), 0x3040u);
  // 0x86-0x88 store at A1 (outside the image: nothing).
  SetReg(kD0, 0x88);
  SetReg(kD1, 0x11223344);
  SetReg(kA1, 0x22000);
  Call(0x2F);
  EXPECT_EQ(d()->PeekLong(0x22000), 0x11223344u);
  SetReg(kA1, 0xFFFFFE);
  Call(0x2F);
}

TEST_F(X68kTest, IocsHandlerCallsSetVectorsAndMfpBits) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram(), {{"mfp", 1}}));
  Mfp68901& mfp = *d()->GetMfp();
  struct Case {
    int call;
    uint32_t a1, d1;
    uint32_t vector_at, vector;
    uint16_t bit;
    bool on;
  } cases[] = {
      {0x6A, 0x6000, 0, 0x10C, 0x6000, 0x0008, true},      {0x6A, 0, 0, 0x10C, 0x4005FF43, 0x0008, false},
      {0x6B, 0x6100, 0x0450, 0x110, 0x6100, 0x0010, true}, {0x6B, 0, 0, 0x110, 0x4005FF44, 0x0010, false},
      {0x6C, 0x6200, 0x0102, 0x134, 0x6200, 0x2000, true}, {0x6C, 0, 0, 0x134, 0x4005FF4D, 0x2000, false},
  };
  for (const Case& c : cases) {
    SetReg(kD0, uint32_t(c.call));
    SetReg(kD1, c.d1);
    SetReg(kA1, c.a1);
    Call(0x2F);
    EXPECT_EQ(Reg(kD0), 0) << c.call;
    EXPECT_EQ(d()->PeekLong(c.vector_at), c.vector) << c.call;
    EXPECT_EQ((mfp.enable() & c.bit) != 0, c.on) << c.call;
    EXPECT_EQ((mfp.mask() & c.bit) != 0, c.on) << c.call;
  }
  // 0x6B with D1 0x0450: timer D control 4, data 0x50.
  SetReg(kD0, 0x6B);
  SetReg(kD1, 0x0450);
  SetReg(kA1, 0x6100);
  Call(0x2F);
  EXPECT_EQ(mfp.ReadRegister(Mfp68901::kTimerCDControl), 0x74);
  EXPECT_DOUBLE_EQ(mfp.TimerPeriod(Mfp68901::kTimerD), 0x50 * 50 / 4e6);
}

TEST_F(X68kTest, IocsYm2151InterruptWithoutTheMfpSetsTheLevel6Vector) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram()));
  SetReg(kD0, 0x6A);
  SetReg(kA1, 0x7000);
  Call(0x2F);
  EXPECT_EQ(d()->PeekLong(0x78), 0x7000u);
  // The handler calls that need the MFP only answer 0.
  SetReg(kD0, 0x6B);
  Call(0x2F);
  EXPECT_EQ(Reg(kD0), 0);
  EXPECT_EQ(d()->PeekLong(0x110), 0u);
}

// ---- DOS -------------------------------------------------------------------------

struct X68kDosTest : X68kTest {
  static constexpr uint32_t kStackAt = 0x7FF00;
  static constexpr uint32_t kCallAt = 0x5000;
  // The F-line frame: SR, the PC of the call word, parameters from S + 6.
  void Frame(uint16_t call, std::vector<uint8_t> params = {}, uint32_t stack = kStackAt) {
    SetReg(M68K_REG_ISP, stack);
    d()->PokeLong(stack + 2, kCallAt);
    d()->Poke(kCallAt, uint8_t(call >> 8));
    d()->Poke(kCallAt + 1, uint8_t(call));
    for (size_t i = 0; i < params.size(); ++i) d()->Poke(stack + 6 + uint32_t(i), params[i]);
  }
};

TEST_F(X68kDosTest, DosCalls) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram()));
  Frame(0xFF30);
  Call(0xFF);
  EXPECT_EQ(uint32_t(Reg(kD0)), 0x36380203u);
  EXPECT_EQ(d()->PeekLong(kStackAt + 2), kCallAt + 2);
  // Vectors 0xFF00-0xFFFF live at 0x1800-0x1BFC.
  Frame(0xFF25, {0xFF, 0x20, 0x12, 0x34, 0x56, 0x78});
  d()->PokeLong(0x1880, 0xCAFE);
  Call(0xFF);
  EXPECT_EQ(uint32_t(Reg(kD0)), 0xCAFEu);
  EXPECT_EQ(d()->PeekLong(0x1880), 0x12345678u);
  Frame(0xFF35, {0xFF, 0x20});
  Call(0xFF);
  EXPECT_EQ(uint32_t(Reg(kD0)), 0x12345678u);
  Frame(0xFF35, {0x00, 0x43});
  Call(0xFF);
  EXPECT_EQ(uint32_t(Reg(kD0)), 0x3040u);
  // 0xFF31 returns to the caller: the stacked PC from S + 12.
  Frame(0xFF31);
  d()->PokeLong(kStackAt + 12, 0x4444);
  Call(0xFF);
  EXPECT_EQ(d()->PeekLong(kStackAt + 2), 0x4444u);
  // A stack outside memory is ignored; so is a PC above 0xC00000.
  SetReg(kD0, 0x99);
  Frame(0xFF30, {}, 0xE10000);
  Call(0xFF);
  EXPECT_EQ(Reg(kD0), 0x99);
  Frame(0xFF30, {}, 0xF00100);
  d()->PokeLong(0xF00102, 0xC00000);
  Call(0xFF);
  EXPECT_EQ(Reg(kD0), 0x99);
  d()->PokeLong(0xF00102, kCallAt);
  Call(0xFF);
  EXPECT_EQ(uint32_t(Reg(kD0)), 0x36380203u);
}

TEST_F(X68kDosTest, AddressTestReportsTheMissingMidiBoard) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram()));
  auto test = [&](uint32_t src, uint32_t dst, uint16_t size) {
    Frame(0xFFF7, {uint8_t(src >> 24), uint8_t(src >> 16), uint8_t(src >> 8), uint8_t(src), uint8_t(dst >> 24),
                   uint8_t(dst >> 16), uint8_t(dst >> 8), uint8_t(dst), uint8_t(size >> 8), uint8_t(size)});
    Call(0xFF);
    return uint32_t(Reg(kD0));
  };
  ASSERT_EQ(d()->GetMidi(), nullptr);
  EXPECT_EQ(test(0xEAFA01, 0x1000, 1), 1u);
  EXPECT_EQ(test(0x1000, 0xEAFA03, 1), 2u);
  EXPECT_EQ(test(0x1001, 0x2000, 2), 0xFFFFFFFFu);
  EXPECT_EQ(test(0x1001, 0x2000, 1), 0u);
}

// ---- PCM8 and MPCM ---------------------------------------------------------------

TEST_F(X68kTest, Pcm8RateCodesSetRateAndLevel) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram(), {{"pcm8", 1}, {"pcm_mix", 240}}));
  ssPCM8* pcm8 = d()->GetPcm8();
  ASSERT_NE(pcm8, nullptr);
  EXPECT_EQ(d()->GetMsm(), nullptr);
  const int rate = int(pcm8->GetOutputRate());
  // Format 0 ADPCM, 1 8-bit PCM, 2 16-bit PCM (the voice's status block
  // keeps it at byte 14).
  struct Case {
    uint32_t code, hz;
    int format, level;
  } cases[] = {{0, 3900, 0, 240},  {4, 15600, 0, 240}, {5, 15600, 2, 240},  {6, 15600, 1, 240},
               {8, 15600, 2, 30},  {13, 44100, 2, 30}, {15, 20000, 2, 30},  {16, 15600, 1, 30},
               {22, 48000, 1, 30}, {23, 20000, 1, 30}, {1, 5200, 0, 240}};
  for (const Case& c : cases) {
    SetReg(kD0, 0x0072);  // set only, voice 2
    SetReg(kD1, 0x080003 | c.code << 8);
    SetReg(kD3, 20000 << 8);
    Call(0x22);
    EXPECT_EQ(pcm8->GetRateStep(2), int32_t(uint64_t(c.hz) * 4096 / rate)) << c.code;
    EXPECT_EQ(pcm8->GetStatusBlock(2)[14], c.format) << c.code;
    EXPECT_EQ(pcm8->GetVolume(0, 0), c.level) << c.code;
  }
  // Codes 24-41 set only the level; a voice above 7 or another function
  // does nothing.
  SetReg(kD1, 0x080003 | 4 << 8);
  Call(0x22);
  SetReg(kD1, 0x080003 | 30 << 8);
  Call(0x22);
  EXPECT_EQ(pcm8->GetVolume(0, 0), 30);
  EXPECT_EQ(pcm8->GetRateStep(2), int32_t(15600 * 4096 / rate));
  EXPECT_EQ(pcm8->GetStatusBlock(2)[14], 0);
  SetReg(kD0, 0x0108);
  SetReg(kD1, 0x080003);
  Call(0x22);
  EXPECT_EQ(pcm8->GetVolume(0, 0), 30);
  // Play: D2 bytes from A1, bounded by the image.
  SetReg(kD0, 0x0001);
  SetReg(kD1, 0x000403);
  SetReg(kD2, 0x1000);
  SetReg(kA1, 0x30000);
  Call(0x22);
  EXPECT_TRUE(pcm8->IsPlaying(1));
  SetReg(kD2, 0);
  Call(0x22);
  EXPECT_FALSE(pcm8->IsPlaying(1));
  SetReg(kD2, 0xFFFFFFFF);
  SetReg(kA1, 0xF0FFF0);
  Call(0x22);
  Render(0.05);
}

TEST_F(X68kTest, MpcmReadsASampleDescriptor) {
  ASSERT_TRUE(Load(x68ktest::GenericProgram(), {}, "mu1o"));
  ssMPCM* mpcm = d()->GetMpcm();
  ASSERT_NE(mpcm, nullptr);
  ASSERT_NE(d()->GetOpn(0), nullptr);
  ASSERT_NE(d()->GetOpn(1), nullptr);
  // Type 2 (8-bit PCM), key 0x80 (none), 0x400 bytes at 0x40000.
  d()->Poke(0x30000, 2);
  d()->Poke(0x30001, 0x80);
  d()->PokeLong(0x30004, 0x40000);
  d()->PokeLong(0x30008, 0x400);
  for (uint32_t i = 0; i < 0x400; ++i) d()->Poke(0x40000 + i, uint8_t(i * 7));
  SetReg(kD0, 0x0203);
  SetReg(kA1, 0x30000);
  Call(0x21);
  SetReg(kD0, 0x0003);
  Call(0x21);
  EXPECT_TRUE(mpcm->IsActive(3));
  SetReg(kD0, 0x0103);
  Call(0x21);
  // A descriptor pointing outside the image gives a voice with no data.
  d()->PokeLong(0x30004, 0xE90000);
  SetReg(kD0, 0x0204);
  Call(0x21);
  SetReg(kD0, 0x0004);
  Call(0x21);
  Render(0.05);
  EXPECT_FALSE(mpcm->IsActive(4));
}

}  // namespace

namespace {

// The "mnd" subtype: a song file opened directly with the user's
// "mndrv.bin" (here the generic stand-in) from the current directory.
struct X68kMndTest : X68kTest {
  std::unique_ptr<x68ktest::InFolder> folder;
  x68ktest::FileTitle file;
  void SetUp() override {
    X68kTest::SetUp();
    folder = std::make_unique<x68ktest::InFolder>(user.root());
  }
  void TearDown() override {
    X68kTest::TearDown();
    folder.reset();
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    return x68ktest::WriteFile(user.file(name), bytes);
  }
  bool OpenFile(const std::string& path) { return file.Open("mnd", "mnd", path); }
};

std::vector<uint8_t> MndSong() {
  std::vector<uint8_t> s(0x50, 0);
  s[7] = 0x15;   // header word at 6: above 20, a PCM name follows
  s[0x0F] = 0x20;  // title offset
  s[0x17] = 0x30;  // PCM name offset
  const std::string title = "MND song\r";
  std::copy(title.begin(), title.end(), s.begin() + 0x20);
  s[0x31] = 0x01;
  const std::string pcm = "sub\\voice.pcm";
  std::copy(pcm.begin(), pcm.end(), s.begin() + 0x32);
  return s;
}

TEST_F(X68kMndTest, SongFileLoadsWithItsPcmAndStartsPlaying) {
  Write("mndrv.bin", x68ktest::GenericProgram());
  Write("voice.pcm", std::vector<uint8_t>(0x123, 0x77));
  const std::vector<uint8_t> song = MndSong();
  const std::string path = Write("tune.mnd", song);
  ASSERT_TRUE(OpenFile(path)) << task().GetDriverErrorText();
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetVariant(), X68kDriver::kMnd);
  EXPECT_NE(d()->GetMpcm(), nullptr);
  EXPECT_EQ(file.entry->name, "MND song");
  ASSERT_EQ(file.entry->titles.size(), 2u);
  EXPECT_EQ(d()->PeekLong(0xC0), 0x80000u);
  EXPECT_EQ(d()->PeekLong(0xC4), song.size());
  EXPECT_EQ(d()->Peek(0xD0), 1);
  EXPECT_EQ(d()->Peek(0x80000 + 0x28), 0);  // the CR after the title
  EXPECT_EQ(d()->PeekLong(0xC8), 0x200000u);
  EXPECT_EQ(d()->PeekLong(0xCC), 0x123u);
  EXPECT_EQ(d()->Peek(0xD1), 1);
  EXPECT_EQ(d()->Peek(0x200000), 0x77);
  EXPECT_EQ(d()->GetCommandFlag(), 1);  // play posted at load
  EXPECT_EQ(d()->GetCommandCode(), 1);
}

TEST_F(X68kMndTest, ShortSongsAndMissingFiles) {
  Write("mndrv.bin", x68ktest::GenericProgram());
  // A song too short for its header: no title, no PCM file.
  const std::string tiny = Write("tiny.mnd", {0x00, 0x01, 0x02});
  ASSERT_TRUE(OpenFile(tiny)) << task().GetDriverErrorText();
  EXPECT_EQ(file.entry->name, "[NO TITLE]" + tiny);
  EXPECT_EQ(d()->Peek(0xD1), 0);
  // Offsets past the song's end read nothing.
  std::vector<uint8_t> song = MndSong();
  song[0x0F] = 0xF0;
  song[0x17] = 0xF0;
  const std::string wild = Write("wild.mnd", song);
  ASSERT_TRUE(OpenFile(wild));
  EXPECT_EQ(file.entry->name, "[NO TITLE]" + wild);
  EXPECT_EQ(d()->PeekLong(0xC8), 0u);

  std::filesystem::remove(user.file("mndrv.bin"));
  EXPECT_FALSE(OpenFile(wild));
  EXPECT_EQ(task().GetDriverErrorText(), "File open error: mndrv.bin");
  Write("mndrv.bin", {});
  EXPECT_FALSE(OpenFile(wild));
  EXPECT_EQ(task().GetDriverErrorText(), "Invalid file format: mndrv.bin");
}

}  // namespace

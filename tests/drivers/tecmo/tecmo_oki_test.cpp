// The later Tecmo boards (two YM2203s, a YM3812, a YM2151 or a YMF262 with
// a YMZ280B, each beside an MSM6295) and Solomon, Tecmo Bowl and World Cup
// '90: their latches, register windows, bank windows, timers and the tones
// the sound program keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/tecmo/gaiden_driver.h"
#include "drivers/tecmo/solomon_driver.h"
#include "drivers/tecmo/spbactn_driver.h"
#include "drivers/tecmo/tbowl_driver.h"
#include "drivers/tecmo/tecmo16_driver.h"
#include "drivers/tecmo/tecmo_family.h"
#include "drivers/tecmo/tecmosys_driver.h"
#include "drivers/tecmo/wc90_driver.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/msm5205.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym3812.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/tecmo/tecmo_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr int kPc = 1;  // register number of the Z80's program counter

// Common base of the board tests: SetUp registers the Tecmo family before a title is opened, and
// Open returns the driver as its concrete type. The tests check that pointer for null before using
// it.
struct TecmoBoards : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_tecmo); }
  template <typename D>
  D* Open(const std::string& type, const std::vector<boardtest::Member>& members,
          const std::vector<boardtest::Rom>& roms) {
    return OpenTitle<D>("tecmo", type, "tecmofix", members, roms);
  }
  // Shorthand for boards that need no samples: the bytes become prog.bin, loaded at offset 0 of
  // the code item.
  template <typename D>
  D* Open(const std::string& type, const std::vector<uint8_t>& code) {
    return Open<D>(type, {{"prog.bin", code}}, {{"code", "prog.bin", 0}});
  }
};

TEST_F(TecmoBoards, GaidenLatchIsRamTheProgramCanOverwrite) {
  auto* d = Open<NinjaGaidenDriver>("gaiden", boardtest::Z80IdleProgram(0x100));
  ASSERT_NE(d, nullptr);
  // The latch is one byte wide, so 103h arrives as 03h.
  ASSERT_TRUE(d->Play(0x103));
  EXPECT_EQ(cpumem_read8(0xFC20), 3);
  cpumem_write8(0xFC20, 9);
  EXPECT_EQ(cpumem_read8(0xFC20), 9);
  cpumem_write8(0xF801, 0x5C);
  EXPECT_EQ(cpumem_read8(0xF801), 0x5C);
  // F800h reads the MSM6295 status while its neighbour F801h, just above, reads back as RAM.
  EXPECT_EQ(cpumem_read8(0xF800), d->GetPcm()->ReadStatus());
  EXPECT_EQ(cpumem_port_read(0x12), 0);
  ASSERT_TRUE(d->Stop());
  // Stop leaves code 255 in the same latch byte that Play writes.
  EXPECT_EQ(cpumem_read8(0xFC20), 255);
}

TEST_F(TecmoBoards, SpbactnLatchReadbackRegisterAndQuietWindow) {
  auto* d = Open<SpbactnDriver>("spbactn", boardtest::Z80IdleProgram(0x100));
  ASSERT_NE(d, nullptr);
  EXPECT_GE(d->GetCpu().ElapsedCycles(), uint64_t(SpbactnDriver::kBootCycles));
  EXPECT_EQ(cpumem_read8(0xFC20), 255) << "before the first Play";
  ASSERT_TRUE(d->Play(0x21));
  EXPECT_EQ(cpumem_read8(0xFC20), 0x21);
  cpumem_write8(0xFC00, 0x5A);
  EXPECT_EQ(cpumem_read8(0xFC00), 0x5A);
  EXPECT_EQ(cpumem_read8(0xF900), 0);
  // F810h selects the YM3812 register and F811h writes its data.
  cpumem_write8(0xF810, 0x20);
  cpumem_write8(0xF811, 0x21);
  EXPECT_EQ(d->GetOpl()->GetRegister(0x20), 0x21);
}

TEST_F(TecmoBoards, SpbactnCodeGoesToTheStartWhateverItsOffset) {
  auto* d =
      Open<SpbactnDriver>("spbactn", {{"prog.bin", boardtest::Z80IdleProgram(0x100)}}, {{"code", "prog.bin", 0x4000}});
  ASSERT_NE(d, nullptr);
  // F3h is the idle program's first opcode. It sits at 0 although the ROM entry asks for 4000h,
  // and the byte at 4000h stays empty.
  EXPECT_EQ(d->GetProgram()[0], 0xF3);
  EXPECT_EQ(d->GetProgram()[0x4000], 0x00);
}

TEST_F(TecmoBoards, Tecmo16ChipSelectIsWriteOnlyAndTheLatchIsRam) {
  auto* d = Open<Tecmo16Driver>("tecmo16", boardtest::Z80IdleProgram(0x100));
  ASSERT_NE(d, nullptr);
  cpumem_write8(0xFC04, 0x20);
  cpumem_write8(0xFC05, 0xC7);
  EXPECT_EQ(d->GetOpm()->GetRegister(0x20), 0xC7);
  EXPECT_EQ(cpumem_read8(0xFC04), 0) << "RAM, not the chip";
  cpumem_write8(0xFC06, 0x44);
  EXPECT_EQ(cpumem_read8(0xFC06), 0x44);
  ASSERT_TRUE(d->Play(0x77));
  EXPECT_EQ(cpumem_read8(0xFC08), 0x77);
}

using tecmotest::TecmoSysProgram;

TEST_F(TecmoBoards, TecmoSysBankWindowMirrorsPastTheArea) {
  std::vector<uint8_t> code = TecmoSysProgram();
  code.resize(TecmoSysDriver::kAreaSize);
  // Every bank gets its own mark at offset 10h. In bank 0 that byte lies between the idle loop at
  // 0004h and the NMI handler at 0066h, so the program still runs.
  for (int bank = 0; bank < TecmoSysDriver::kBanks; ++bank)
    code[bank * TecmoSysDriver::kBankSize + 0x10] = uint8_t(0xB0 + bank);
  auto* d = Open<TecmoSysDriver>("tecmosys", code);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x8010), 0xB2) << "bank 2 after Open";
  TecmoSysDriver::PortWrite(0x30, 0x05);
  EXPECT_EQ(cpumem_read8(0x8010), 0xB5);
  // Opcode fetches must follow the bank like data reads, or code in the window would still run
  // from the previous bank.
  EXPECT_EQ(cpumem_fetch_opcode8(0x8010), 0xB5);
  cpumem_write8(0x8010, 0x99);
  EXPECT_EQ(d->GetArea()[0x8010], 0x99) << "writes are not banked";
  // Bank 5 begins at 5 x 4000h = 14000h; its mark is intact, so the write went to the unbanked
  // address and not through the window.
  EXPECT_EQ(d->GetArea()[0x14010], 0xB5);
  for (int bank : {8, 13, 15}) {
    TecmoSysDriver::PortWrite(0x30, uint8_t(bank));
    // Only the low three bits select a bank: 8 gives bank 0, 13 gives bank 5 and 15 gives bank 7.
    EXPECT_EQ(cpumem_read8(0x8010), 0xB0 + (bank & 7)) << bank;
  }
  cpumem_write8(0xE000, 0x42);
  EXPECT_EQ(d->GetArea()[0x1E000], 0x42);
}

TEST_F(TecmoBoards, TecmoSysPhraseBanksAndTheLatchPort) {
  std::vector<uint8_t> oki(0x60000);
  // Phrase 1 in the bank at 20000h and phrase 65 in the one at 40000h: each
  // entry points at 256 bytes of its own bank.
  auto entry = [&](uint32_t at, uint32_t start) {
    // The end address is inclusive: a start of 1000h gives 10FFh, which makes 256 bytes. Both
    // addresses are stored high byte first.
    const uint32_t end = start + 0xFF;
    const uint8_t e[6] = {uint8_t(start >> 16), uint8_t(start >> 8), uint8_t(start),
                          uint8_t(end >> 16),   uint8_t(end >> 8),   uint8_t(end)};
    for (int i = 0; i < 6; ++i) oki[at + i] = e[i];
  };
  // A table entry takes 8 bytes, so phrase 1 is at offset 8 of its bank and phrase 65 at 65 x 8 =
  // 208h of the other.
  entry(0x20000 + 1 * 8, 0x1000);
  entry(0x40000 + 65 * 8, 0x1000);
  auto* d = Open<TecmoSysDriver>("tecmosys", {{"prog.bin", boardtest::Z80IdleProgram(0x100)}, {"oki.bin", oki}},
                                 {{"code", "prog.bin", 0}, {"pcm2", "oki.bin", 0}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(TecmoSysDriver::PortRead(0x40), 0xFF);
  ASSERT_TRUE(d->Play(0x33));
  EXPECT_EQ(TecmoSysDriver::PortRead(0x40), 0x33);

  auto plays = [&](int phrase) {
    // The chip numbers voices from bit 3 in a stop command but from bit 4 in the second byte of a
    // start, hence 20h here and 40h below for the same voice 2. Stopping first keeps a phrase from
    // an earlier call from being taken for the new one.
    TecmoSysDriver::PortWrite(0x10, 0x20);  // stop voice 2
    TecmoSysDriver::PortWrite(0x10, uint8_t(0x80 | phrase));
    TecmoSysDriver::PortWrite(0x10, 0x40);  // voice 2, full level
    return d->GetOki()->IsPlaying(2);
  };
  EXPECT_FALSE(plays(1)) << "bank 0 holds no table";
  // The low digit picks the 20000h-byte bank for phrase 1 and the high digit the one for phrase
  // 65: 21h means 20000h and 40000h. With 12h below they are swapped, and each phrase finds an
  // empty entry.
  TecmoSysDriver::PortWrite(0x20, 0x21);
  EXPECT_TRUE(plays(1));
  EXPECT_TRUE(plays(65));
  TecmoSysDriver::PortWrite(0x20, 0x12);
  EXPECT_FALSE(plays(1));
  EXPECT_FALSE(plays(65));
}

TEST_F(TecmoBoards, TecmoSysOpl3AndYmzBothSound) {
  auto* d = Open<TecmoSysDriver>("tecmosys", {{"prog.bin", TecmoSysProgram()}, {"ymz.bin", boardtest::Ymz280bSquarePcm()}},
                                 {{"code", "prog.bin", 0}, {"pcm", "ymz.bin", 0}});
  ASSERT_NE(d, nullptr);
  d->Play(tecmotest::kToneCode);
  // Gives the NMI handler time to take the first code before the second Play replaces it in the
  // latch.
  Render(0.05);
  d->Play(tecmotest::kYmzCode);
  const std::vector<double> out = Render(0.6);
  // The first tenth of a second is dropped, so the spectrum is taken from settled tones.
  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  const double opl3_hz = 512.0 * TecmoSysDriver::kOpl3Clock / 288.0 / 65536.0;
  // The square's nominal pitch belongs to a 16.9344 MHz clock and scales with the clock of this
  // board.
  const double ymz_hz = boardtest::kYmz280bSquareHz * TecmoSysDriver::kYmzClock / 16934400.0;
  // Both tones are in one signal, so each peak is searched in its own band; a search over the full
  // range would find only the stronger one.
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 370, 420), opl3_hz, opl3_hz * 0.02);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 300, 360), ymz_hz, ymz_hz * 0.02);
}

// Solomon: IM 2 with I = 10h; the vector-2 entry at 1002h leads to a
// handler that counts the interrupts in RAM 4000h.
TEST_F(TecmoBoards, SolomonTicksWithVectorTwoAndStopsWithZero) {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0x47, 0x3E, 0x10, 0xED, 0x47, 0xED, 0x5E, 0xFB, 0x18, 0xFE});
  // In IM 2 the Z80 joins I = 10h with the vector byte 02h and reads the handler's address, 0200h,
  // from 1002h.
  p.at(0x1002).word_le(0x0200);
  p.at(0x0200).emit({0xF5, 0x21, 0x00, 0x40, 0x34, 0xF1, 0xFB, 0xED, 0x4D});
  auto* d = Open<SolomonDriver>("solomon", p.bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(d->GetTick()->period, 1.0 / 120, 1e-12);
  Render(0.5);
  // Half a second at 120 ticks a second gives 60 interrupts; the margin of 2 covers the ends of
  // the interval.
  EXPECT_NEAR(d->GetMemory()[0x4000], 60, 2);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR) << "a pulse, not a level";
  ASSERT_TRUE(d->Play(0x25));
  EXPECT_EQ(d->GetMemory()[0x8000], 0x25);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetMemory()[0x8000], 0);
  for (int chip = 0; chip < 3; ++chip) {
    // The chips sit at ports 10h, 20h and 30h, each with its data port one higher. Every chip gets
    // a different value, so a mixed-up port would show.
    const uint8_t port = uint8_t(0x10 * (chip + 1));
    SolomonDriver::PortWrite(port, 7);
    SolomonDriver::PortWrite(port + 1, uint8_t(0x30 + chip));
    EXPECT_EQ(d->GetPsg(chip)->GetRegister(7), 0x30 + chip) << chip;
    EXPECT_EQ(SolomonDriver::PortRead(port + 1), 0x30 + chip);
  }
}

// Tecmo Bowl: NOPs over the program with JP 0000h at its end.
std::vector<uint8_t> NopProgram() {
  Image p(0x8000);
  // The three-byte jump fills 7FFDh to 7FFFh, so the CPU returns to 0 and does not run out of the
  // program.
  p.at(0x7FFD).emit({0xC3, 0x00, 0x00});
  return p.bytes;
}

TEST_F(TecmoBoards, TbowlSampleRegistersAndTheRoundedUpdate) {
  auto* d = Open<TbowlDriver>("tbowl", NopProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_GE(d->GetCpu().ElapsedCycles(), uint64_t(TbowlDriver::kBootCycles));
  // 4 MHz x 0.25 us + 0.5 asks for one cycle: one NOP; 4.6 + 0.5 for five:
  // two NOPs.
  uint64_t before = d->GetCpu().ElapsedCycles();
  d->Update(0.00000025, Rate());
  EXPECT_EQ(d->GetCpu().ElapsedCycles() - before, 4u);
  before = d->GetCpu().ElapsedCycles();
  // Cutting 4.6 down to 4 would run a single NOP, so the 8 cycles show that the half is added.
  d->Update(0.00000115, Rate());
  EXPECT_EQ(d->GetCpu().ElapsedCycles() - before, 8u);

  EXPECT_EQ(cpumem_read8(0xE010), 255);
  ASSERT_TRUE(d->Play(0x33));
  EXPECT_EQ(cpumem_read8(0xE010), 0x33);

  cpumem_write8(0xE000, 0xFF);
  EXPECT_EQ(d->GetPcmEnd(0), 0) << "(FFh + 1) x 256 kept in 16 bits";
  ssMSM5205 reference;
  // The expected levels fit a scale of 15/127: 7Fh gives 15, and 40h gives 64 x 15 / 127 = 7.56,
  // cut to 7. A shift by three bits would give 8 for the latter.
  cpumem_write8(0xE004, 0x7F);
  reference.SetVolume(15);
  EXPECT_EQ(d->GetPcm(0)->GetVoiceVolume(0), reference.GetVoiceVolume(0));
  cpumem_write8(0xE004, 0x40);
  reference.SetVolume(7);
  EXPECT_EQ(d->GetPcm(0)->GetVoiceVolume(0), reference.GetVoiceVolume(0));

  // The end block is inclusive, so 7 becomes (7 + 1) x 256 = 800h, while start block 2 becomes
  // 200h.
  cpumem_write8(0xE001, 0x07);  // second voice: blocks 2-7
  cpumem_write8(0xE003, 0x02);
  EXPECT_EQ(d->GetPcmStart(1), 0x200);
  EXPECT_EQ(d->GetPcmEnd(1), 0x800);
  EXPECT_TRUE(d->GetPcm(1)->IsPlaying(0));
  cpumem_write8(0xE001, 0x01);  // end 200h, start 500h: nothing to play
  cpumem_write8(0xE003, 0x05);
  // The voice was playing from the writes before, so this also shows that an empty range ends it.
  EXPECT_FALSE(d->GetPcm(1)->IsPlaying(0));

}

// World Cup '90: the boot bumps RAM F000h and jumps to an idle loop at 100h.
TEST_F(TecmoBoards, Wc90WindowPortsAndTheStopReset) {
  Image p(0x10000);
  p.emit({0x21, 0x00, 0xF0, 0x34, 0xC3, 0x00, 0x01});
  p.at(0x0100).emit({0x18, 0xFE});
  // A marker in the program image; the read of F900h further down has to return it.
  p.bytes[0xF900] = 0x6B;
  auto* d = Open<TecmoWC90Driver>("wc90", p.bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->IsDeferredStart(entry));
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetRam()[0], 1);
  EXPECT_EQ(d->GetCpu().GetRegister(kPc), 0x100);
  ASSERT_TRUE(d->Stop());
  // Stop puts the program counter back to 0 but neither clears the RAM nor runs any code. The
  // count therefore stays 1 until the next Update executes the boot again.
  EXPECT_EQ(d->GetCpu().GetRegister(kPc), 0);
  EXPECT_EQ(d->GetRam()[0], 1);
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetRam()[0], 2) << "the program ran again from its reset address";

  ASSERT_TRUE(d->Play(0x19));
  EXPECT_EQ(cpumem_read8(0xFC10), 0x19);
  EXPECT_EQ(cpumem_read8(0xF900), 0x6B);
  EXPECT_EQ(cpumem_port_read(0x00), 0xFF);
  EXPECT_EQ(cpumem_port_read(0x7F), 0xFF);
  // F800h selects the YM2608 register and F801h writes its data.
  cpumem_write8(0xF800, 0x07);
  cpumem_write8(0xF801, 0x3F);
  EXPECT_EQ(d->GetOpna()->GetRegister(0x07), 0x3F);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetLatch(), 0x19) << "the latch keeps the last code";
}

}  // namespace

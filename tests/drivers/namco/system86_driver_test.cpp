/*
 * Runs the System 86 and Sweet Land sound drivers on small hand-assembled programs and checks what
 * the board's memory and chips hold afterwards. Opening a title comes first, since the accessors
 * work on the driver it creates. A test then sends requests through Play and Stop, lets the CPU
 * run, or writes through the CPU's address map with cpumem calls, and reads the driver's own
 * memory array to see what was really stored.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/namco/namco_family.h"
#include "drivers/namco/sweetland_driver.h"
#include "drivers/namco/system86_driver.h"
#include "sound/chips/c30.h"
#include "sound/chips/n63701x.h"
#include "tests/drivers/namco/namco_fixture.h"
#include "tests/drivers/namco/system86_fixture.h"

namespace {

using boardtest::Image;

using system86test::System86Program;
using system86test::VoiceRom;

struct System86Test : boardtest::BoardTest {
  // `opm` only sets where the HD63701 program writes its tone; the board maps the chip by its
  // "opmaddr" option, so a test that moves one must move the other.
  void Open(const std::vector<std::pair<std::string, int>>& options = {}, uint16_t opm = 0x2800) {
    SetUpBoard(&ssRegisterFamily_namco);
    ASSERT_TRUE(StartTitle("namco", "system86", "s86fix",
                           {{"code.bin", System86Program(opm)}, {"voice.bin", VoiceRom()}},
                           {{"code", "code.bin", 0x4000}, {"pcm", "voice.bin", 0}}, options));
    ASSERT_NE(d(), nullptr);
  }
  System86Driver* d() { return driver<System86Driver>(); }
  uint8_t At(uint16_t a) { return d()->GetMemory()[a]; }
};

// The high byte of a code picks the kind of request: 0 stores the low byte at 0x1380, 2 starts a
// voice, and 1, 3 and 0xFF set the flag at 0x1285 plus the low byte, here 0x128C for 7.
TEST_F(System86Test, PlayRequestsSongsEffectsAndVoices) {
  Open();
  EXPECT_TRUE(d()->Play(0x0207));
  EXPECT_TRUE(d()->GetVoice()->IsPlaying(0));
  // Table entries are two bytes, high byte first, so sample 7 comes from offset (7 - 1) * 2 = 12,
  // where VoiceRom puts 01 00.
  EXPECT_EQ(d()->GetVoice()->GetPosition(0), 0x100u);  // sample 7 of bank 0
  EXPECT_EQ(At(0x1380), 0);
  EXPECT_EQ(At(0x128C), 0);
  for (int code : {0x0107, 0x0307, 0xFF07}) {
    SCOPED_TRACE(code);
    d()->Stop();
    EXPECT_EQ(At(0x12C6), 1);
    EXPECT_TRUE(d()->Play(code));
    EXPECT_EQ(At(0x128C), 1);
    EXPECT_EQ(At(0x12C6), 0);
  }
  EXPECT_TRUE(d()->Play(0x0033));
  EXPECT_EQ(At(0x1380), 0x33);
  EXPECT_TRUE(d()->Stop());
  EXPECT_EQ(At(0x12C6), 1);
  EXPECT_EQ(At(0x1380), 0);
}

// Loading at 0x4000 moves the vector from file offset 0xBFFE to 0xFFFE. The 0x5A is stored after
// the tone writes, so it shows that the start-up code got past them.
TEST_F(System86Test, TheProgramRunsFromItsOffset) {
  Open();
  d()->Update(0.01, Rate());
  EXPECT_EQ(At(0x2000), 0x5A);
  EXPECT_EQ(At(0x2800), 0);  // the chip's two bytes, not RAM
}

TEST_F(System86Test, MapWritesRamRomAndTheChips) {
  Open({{"opmaddr", 0x3000}}, 0x3000);
  EXPECT_EQ(d()->GetOpmAddress(), 0x3000);
  struct Case {
    uint16_t address;
    bool stored;
  } cases[] = {{0x0100, true}, {0x2FFF, true}, {0x3000, false}, {0x3001, false}, {0x3002, true},
               {0x5000, false}, {0xC000, true}, {0xEFFF, true},  {0xF000, false}, {0x1105, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // A refused write must leave the old byte, which need not be 0 because the code file fills
    // 0x4000-0xFFFF. That range is still writable from 0xC000 to 0xEFFF.
    const uint8_t before = At(c.address);
    cpumem_write8(c.address, 0x3C);
    EXPECT_EQ(At(c.address), c.stored ? 0x3C : before);
    if (c.stored) {
      EXPECT_EQ(cpumem_read8(c.address), 0x3C);
    }
  }
  // The C30 got the register write the RAM did not.
  uint8_t regs[ssC30::kRegisterSize] = {};
  d()->GetWave()->DumpRegisters(regs, sizeof regs, 0);
  EXPECT_EQ(regs[5], 0x3C);
  EXPECT_EQ(cpumem_read8(0x1105), 0);
}

// Sweet Land: Z80 program
//   0000  LD SP,F000h / LD A,0Fh / LD (8000h),A / LD A,(8001h) (SSG port B)
//         LD (C010h),A / LD HL,C011h / INC (HL)
//   0011  loop: LD (D081h),A / JR loop
std::vector<uint8_t> SweetLandProgram() {
  Image p(0x4000);
  p.emit({0x31, 0x00, 0xF0, 0x3E, 0x0F, 0x32, 0x00, 0x80, 0x3A, 0x01, 0x80, 0x32, 0x10, 0xC0});
  // The JR goes back five bytes to LD (D081h),A, past INC (HL), so C011h counts program starts and
  // not turns of the loop.
  p.emit({0x21, 0x11, 0xC0, 0x34, 0x32, 0x81, 0xD0, 0x18, 0xFB});
  return p.bytes;
}

struct SweetLandTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_namco);
    ASSERT_TRUE(
        StartTitle("namco", "sweetland", "swfix", {{"code.bin", SweetLandProgram()}}, {{"code", "code.bin", 0}}));
    ASSERT_NE(d(), nullptr);
  }
  SweetLandDriver* d() { return driver<SweetLandDriver>(); }
  uint8_t At(uint16_t a) { return d()->GetData()[a]; }
};

TEST_F(SweetLandTest, EachRequestRestartsTheProgramWithItsPortBValue) {
  EXPECT_EQ(At(0xC011), 1);  // the start-up ran once in Open
  EXPECT_EQ(At(0xC010), 0);
  const std::pair<int, uint8_t> cases[] = {{5, 3}, {1, 3}, {2, 7}, {0x13, 11}};
  // Codes 5 and 1 both request 3, so only this count tells their restarts apart. It goes from 1 to
  // 5 over the four Plays and to 6 on Stop, which needs data RAM to survive a restart.
  uint8_t runs = 1;
  for (const auto& [code, request] : cases) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(d()->Play(code));
    EXPECT_EQ(d()->GetRequest(), request);
    EXPECT_EQ(At(0xC010), request);
    EXPECT_EQ(At(0xC011), ++runs);
  }
  EXPECT_TRUE(d()->Stop());
  EXPECT_EQ(At(0xC010), 0);
  EXPECT_EQ(At(0xC011), ++runs);
}

TEST_F(SweetLandTest, TheYieldWriteIsStoredAndEndsTheSlice) {
  d()->Play(2);
  EXPECT_EQ(At(0xD081), 7);
  const uint64_t before = d()->GetCpu().ElapsedCycles();
  d()->Update(0.01, Rate());  // 40,000 cycles asked for
  // One turn of the loop is 13 + 12 = 25 cycles, so fewer than 40 means the slice ended at the
  // first yield write or so, far short of the request.
  EXPECT_LT(d()->GetCpu().ElapsedCycles() - before, 40u);
}

TEST_F(SweetLandTest, TheLowWindowShowsTheDataAtC000) {
  cpumem_write8(0x4005, 0x12);
  EXPECT_EQ(At(0xC005), 0x12);
  EXPECT_EQ(cpumem_read8(0xC005), 0x12);
  cpumem_write8(0xCFFF, 0x34);
  EXPECT_EQ(cpumem_read8(0x4FFF), 0x34);
  cpumem_write8(0x2000, 0x56);  // code: no write
  EXPECT_EQ(cpumem_read8(0x2000), 0x00);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "core/timer.h"
#include "drivers/toaplan/slapfight_driver.h"
#include "drivers/toaplan/snowbros_driver.h"
#include "drivers/toaplan/toaplan_family.h"
#include "drivers/toaplan/toaplan_z80_driver.h"
#include "drivers/toaplan/wardner_driver.h"
#include "sound/fm/ym3812.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/toaplan/toaplan_fixture.h"

namespace {

using boardtest::Image;
using toaplantest::kStopCode;
using toaplantest::kToneCode;
using toaplantest::OplToneWrites;

using toaplantest::GenericProgram;

struct ToaplanZ80Test : boardtest::BoardTest {
  void Open(const std::string& type, const std::vector<uint8_t>& code) {
    SetUpBoard(&ssRegisterFamily_toaplan);
    ASSERT_TRUE(StartTitle("toaplan", type, "toaz80", {{"sound.bin", code}}, {{"code", "sound.bin"}}));
  }
};

// The handshake reaches the program 4,000 cycles into the boot: 0xAA on the
// generic board, 0xFF on Pipi & Bibi's, whose YM3812 sits at 0xE000.
TEST_F(ToaplanZ80Test, BootHandshakeAndChipAddresses) {
  Open("generic", GenericProgram());
  ToaplanDriver* d = driver<ToaplanDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x8001], 0xAA);
  EXPECT_EQ(d->GetImage()[0x9000], 1);  // the program saw it
  // Port 0x61 reads back the byte written there, not the chip's data.
  ToaplanDriver::PortWrite(0x60, 0xA0);
  ToaplanDriver::PortWrite(0x61, 0x5C);
  EXPECT_EQ(ToaplanDriver::PortRead(0x61), 0x5C);
  EXPECT_EQ(d->GetOpl()->GetRegister(0xA0), 0x5C);
  EXPECT_EQ(ToaplanDriver::PortRead(0x70), d->GetOpl()->Read(0));  // the status
  ssSoundTask::DestroyInstance();

  Open("pipibibs", {0xF3, 0x3A, 0x00, 0xE0, 0x32, 0x00, 0x90, 0x18, 0xFE});  // LD A,(0E000h) / LD (9000h),A
  d = driver<ToaplanDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x8001], 0xFF);
  EXPECT_EQ(d->GetImage()[0x9000], d->GetOpl()->Read(0));
  ToaplanDriver::ChipWrite(0xE000, 0x20);
  ToaplanDriver::ChipWrite(0xE001, 0x21);
  EXPECT_EQ(d->GetOpl()->GetRegister(0x20), 0x21);
}

// Pipi & Bibi's work RAM above the chip, 0xE002-0xFFFF, is the image's own
// bytes at those addresses: what the program stores at 0xE002 and at the
// top of memory stands there, not two bytes further on.
TEST_F(ToaplanZ80Test, PipiBibisRamAboveTheChipIsTheImageAtItsAddresses) {
  // DI / LD A,5Ah / LD (0E002h),A / LD (0FFFFh),A / JR $
  Open("pipibibs", {0xF3, 0x3E, 0x5A, 0x32, 0x02, 0xE0, 0x32, 0xFF, 0xFF, 0x18, 0xFE});
  ToaplanDriver* d = driver<ToaplanDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0xE002], 0x5A);
  EXPECT_EQ(d->GetImage()[0xFFFF], 0x5A);
  EXPECT_EQ(d->GetImage()[0xE004], 0x00);
}

// With "s98enable" the log holds the YM3812's writes from the first Play;
// Stop closes it and posts 254.
TEST_F(ToaplanZ80Test, S98LogHoldsTheChipWritesUntilStop) {
  user.Config("s98enable", "1").Config("wave_dir", user.root()).UseAsProfile();
  ssInstallS98Hooks();
  Open("generic", GenericProgram());
  ToaplanDriver* d = driver<ToaplanDriver>();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetLog(), nullptr);
  ASSERT_TRUE(d->Play(kToneCode));
  Render(0.1);
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(d->GetLog()->IsOpen());
  EXPECT_EQ(d->GetImage()[0x8000], kStopCode);
  const std::vector<uint8_t> log = S98Log();
  ASSERT_FALSE(log.empty());
  const std::vector<uint8_t> key_on = {0x00, 0xB0, 0x32};
  EXPECT_NE(std::search(log.begin(), log.end(), key_on.begin(), key_on.end()), log.end());
}

// Snow Bros: Play latches the code on port 4 with one NMI; no boot run.
TEST_F(ToaplanZ80Test, SnowBrosLatchesTheCodeWithAnNmi) {
  // DI / LD SP,87F0h / JR $; 0066h: LD HL,8000h / INC (HL) / RETN
  Image p(0x100);
  p.emit({0xF3, 0x31, 0xF0, 0x87, 0x18, 0xFE});
  p.at(0x66).emit({0x21, 0x00, 0x80, 0x34, 0xED, 0x45});
  Open("snowbros", p.bytes);
  SnowBrosDriver* d = driver<SnowBrosDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // nothing ran in Open
  Render(0.01);
  ASSERT_TRUE(d->Play(9));
  EXPECT_EQ(SnowBrosDriver::PortRead(4), 9);
  Render(0.01);
  EXPECT_EQ(d->GetImage()[0x8000], 1);
  SnowBrosDriver::PortWrite(2, 0x20);
  SnowBrosDriver::PortWrite(3, 0x01);
  EXPECT_EQ(d->GetOpl()->GetRegister(0x20), 0x01);
}

// Wardner: the handshake at 0xC002, the patch byte at 0x0073 whatever the
// file held, and a Play that only stores the code.
TEST_F(ToaplanZ80Test, WardnerPatchesItsProgramAndStoresTheCode) {
  std::vector<uint8_t> code(0x8000, 0x00);
  code[0] = 0xF3;
  code[1] = 0x18;
  code[2] = 0xFE;
  code[0x73] = 0x11;
  Open("wardner", code);
  WardnerDriver* d = driver<WardnerDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetProgram()[0x0073], 0x45);
  EXPECT_EQ(d->GetRam()[0xC002], 0xAA);
  ASSERT_TRUE(d->Play(0x33));
  EXPECT_EQ(d->GetRam()[0xC000], 0x33);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(d->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetRam()[0xC000], 254);
}

// Slap Fight: a code with bit 8 restarts the program (its start count runs
// again), one without only posts it; Stop posts 254 and runs nothing. The
// program counts its starts in RAM 8100h.
TEST_F(ToaplanZ80Test, SlapFightRestartsOnBitEight) {
  // DI / LD SP,8FF0h / LD HL,8100h / INC (HL) / JR $
  Open("slapfght", {0xF3, 0x31, 0xF0, 0x8F, 0x21, 0x00, 0x81, 0x34, 0x18, 0xFE});
  SlapFightDriver* d = driver<SlapFightDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetMailbox(), 0xC800);
  EXPECT_EQ(d->GetImage()[0xC801], 0xAA);
  EXPECT_EQ(d->GetImage()[0x8100], 1);
  ASSERT_TRUE(d->Play(0x105));
  EXPECT_EQ(d->GetImage()[0x8100], 2);
  EXPECT_EQ(d->GetImage()[0xC800], 5);
  ASSERT_TRUE(d->Play(5));
  EXPECT_EQ(d->GetImage()[0x8100], 2);
  const uint64_t ran = d->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[0xC800], 254);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), ran);
}

// Tiger Heli's NMI every 1/360 s; reads of 0x2000-0x7FFF do not see the
// program (only fetches do), and the chips' handler keeps what was written.
TEST_F(ToaplanZ80Test, TigerHeliNmiRateAndReadOnlyWindows) {
  // DI / LD SP,8FF0h / LD A,(2000h) / LD (8200h),A / JR $; 2000h: 5Ah
  Image p(0x2001);
  p.emit({0xF3, 0x31, 0xF0, 0x8F, 0x3A, 0x00, 0x20, 0x32, 0x00, 0x82, 0x18, 0xFE});
  p.at(0x2000).emit({0x5A});
  Open("tigerh", p.bytes);
  SlapFightDriver* d = driver<SlapFightDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->GetNmiTimer()->period, 1.0 / 360.0);
  EXPECT_NE(d->GetImage()[0x8200], 0x5A);
  SlapFightDriver::WriteHandler(0xA090, 0x07);
  SlapFightDriver::WriteHandler(0xA092, 0x38);
  EXPECT_EQ(SlapFightDriver::ReadHandler(0xA091), 0x38u);
  EXPECT_EQ(d->GetImage()[0xA092], 0x38);
  EXPECT_EQ(SlapFightDriver::ReadHandler(0xA000), 0xFFu);
}

}  // namespace

/*
 * Opens the FG-2 and FG-3 boards with small made-up ROM images and checks how a song code reaches
 * the Z80 program and how banks, ports and sample data are mapped. On FG-2 a code travels as two
 * latch bytes, which the test program's NMI handler logs to RAM. On FG-3 it is stored in a RAM
 * mailbox that the program polls. The tests call Render to let the program act on a code, then
 * compare its RAM, the driver's buffers or the sound.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/fuuki/fuuki_family.h"
#include "drivers/fuuki/fuuki_fg2_driver.h"
#include "drivers/fuuki/fuuki_fg3_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ymf278b.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/fuuki/fuuki_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Pattern;

struct FuukiTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_fuuki); }
};

// Four 256 KB sample banks, bank n filled with 0x40 + n.
std::vector<uint8_t> SampleBanks() {
  std::vector<uint8_t> pcm(0x100000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(0x40 + i / 0x40000);
  return pcm;
}

TEST_F(FuukiTest, Fg2CodeArrivesAsTwoLatchBytesAThousandCyclesApart) {
  ASSERT_TRUE(StartTitle("fuuki", "fg2", "fg2fix",
                         {{"snd.bin", fuukitest::Fg2LatchLogger()}, {"pcm.bin", SampleBanks()}},
                         {{"code", "snd.bin"}, {"pcm", "pcm.bin"}}));
  FuukiFg2Driver* d = driver<FuukiFg2Driver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "FUUKI FG-2");
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 16000000.0, 30.0);
  EXPECT_TRUE(InMixer(d->GetOpn()) && InMixer(d->GetOpl2()) && InMixer(d->GetOki()));
  EXPECT_EQ(FuukiFg2Driver::PortRead(0x11), 0x00);  // the latch starts at 0
  EXPECT_EQ(FuukiFg2Driver::PortRead(0x12), 0xFF);  // other ports at 0xFF

  // The first byte holds bits 8 to 11 of the code in its upper half with the top bit flipped, the
  // second the low eight bits: 123h gives 1 xor 8 = 9, so 90h then 23h, and 800h gives 00h twice.
  struct Case {
    int code;
    uint8_t first, second;
  } cases[] = {{0x123, 0x90, 0x23}, {0x200, 0xA0, 0x00}, {0x800, 0x00, 0x00}, {0xF7F, 0x70, 0x7F}};
  int logged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const uint64_t before = d->GetCpu().ElapsedCycles();
    // The stop is code 200h, so that row goes through Stop and must follow the same rule as the
    // played codes.
    ASSERT_TRUE(c.code == 0x200 ? d->Stop() : d->Play(c.code));
    // Play itself runs the CPU for the gap, so the NMI handler can read the first byte before the
    // second replaces it in the latch.
    EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - before), 1000.0, 25.0);
    EXPECT_EQ(FuukiFg2Driver::PortRead(0x11), c.second);
    // The second byte is only waiting in the latch so far; this slice lets the handler log it.
    Render(0.05);
    ASSERT_EQ(cpumem_read8(fuukitest::kLogCount), logged + 2);
    EXPECT_EQ(cpumem_read8(fuukitest::kLog + logged), c.first);
    EXPECT_EQ(cpumem_read8(fuukitest::kLog + logged + 1), c.second);
    logged += 2;
  }
}

TEST_F(FuukiTest, Fg2BanksStayInsideTheirRegions) {
  const std::vector<uint8_t> code = Pattern(0x20000, 7);
  // The ROM is a byte pattern instead of the logger, as only its bytes seen through the bank
  // window are compared.
  ASSERT_TRUE(StartTitle("fuuki", "fg2", "fg2fix", {{"snd.bin", code}, {"pcm.bin", SampleBanks()}},
                         {{"code", "snd.bin"}, {"pcm", "pcm.bin"}}));
  FuukiFg2Driver* d = driver<FuukiFg2Driver>();
  ASSERT_NE(d, nullptr);
  // Program banks: bank n at region offset (n + 1) x 32 KB; the ROM wraps
  // for bank 3 instead of showing what follows it.
  const uint32_t offsets[] = {0x8000, 0x10000, 0x18000, 0x00000};
  // Bank 3 would start at (3 + 1) x 8000h = 20000h, exactly the image's size, so it comes out at
  // 0. Value 7 selects it too, since two bits count.
  for (uint8_t value : {0, 1, 2, 3, 7}) {
    FuukiFg2Driver::PortWrite(0x00, value);
    const uint32_t at = offsets[value & 3];
    EXPECT_EQ(d->GetBankOffset(), at) << int(value);
    EXPECT_EQ(cpumem_read8(0x8000), code[at]) << int(value);
    EXPECT_EQ(cpumem_read8(0xFFFF), code[at + 0x7FFF]) << int(value);
  }
  // Sample banks: bank (value >> 1) & 3 copied into the window; the region
  // behind it stays as loaded.
  EXPECT_EQ(d->GetWindow()[0], 0x40);  // bank 0 until the first write
  // Bit 0 takes no part and bits above 2 are dropped: 06h gives bank 3 (0x43), while 09h gives 4 &
  // 3 = 0 (0x40).
  for (uint8_t value : {0x02, 0x06, 0x04, 0x09, 0x00}) {
    FuukiFg2Driver::PortWrite(0x20, value);
    const uint8_t bank = static_cast<uint8_t>(0x40 + ((value >> 1) & 3));
    EXPECT_EQ(d->GetWindow()[0], bank) << int(value);
    EXPECT_EQ(d->GetWindow()[0x3FFFF], bank) << int(value);
    EXPECT_EQ(d->GetPcm()[0], 0x40);
  }
  EXPECT_EQ(d->GetOki()->GetRomMask(), 0xFFFFFu);
  // The chips' ports; every write is kept.
  FuukiFg2Driver::PortWrite(0x40, 0x07);
  // Port 40h has chosen register 07h, so this byte becomes that register's value.
  FuukiFg2Driver::PortWrite(0x41, 0x3E);
  EXPECT_EQ(d->GetOpn()->GetRegister(0x07), 0x3E);
  EXPECT_EQ(FuukiFg2Driver::PortRead(0x41), 0x3E);
  FuukiFg2Driver::PortWrite(0x33, 0x12);
  EXPECT_EQ(FuukiFg2Driver::PortRead(0x33), 0x12);
  EXPECT_EQ(FuukiFg2Driver::PortRead(0x60) & 0xF0, 0xF0);
}

struct Fg3Test : FuukiTest {
  // `slots` is how many wavetable slots the program keys on code 23h; `options` are passed on to
  // the driver, such as "stop" for the stop code.
  FuukiFg3Driver* Open(int slots = 1, std::vector<std::pair<std::string, int>> options = {}) {
    return OpenTitle<FuukiFg3Driver>(
        "fuuki", "fg3", "fg3fix",
        {{"snd.bin", fuukitest::Fg3MailboxProgram(slots)}, {"wave.bin", fuukitest::SineWaveRom()}},
        {{"code", "snd.bin", 0x100}, {"pcm", "wave.bin"}}, options);
  }
};

TEST_F(Fg3Test, MailboxCodeKeysAWavetableNoteAtItsPitch) {
  FuukiFg3Driver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "FUUKI FG-3");
  EXPECT_EQ(d->GetCode()[0], 0xF3);  // at the start whatever the offset
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // no boot slice
  EXPECT_EQ(cpumem_read8(0x7FF0), 0xAE);
  // The program is already polling in this slice, but keys nothing until 7FF1h holds 23h.
  EXPECT_EQ(sigtest::PeakToPeak(Render(0.1)), 0.0);

  ASSERT_TRUE(d->Play(0x0023));
  EXPECT_EQ(d->GetImage()[0x7FF0], 0xA0);
  EXPECT_EQ(d->GetImage()[0x7FF1], 0x23);
  Render(0.1);
  // The program's acknowledgement CDh reads back as AEh.
  EXPECT_EQ(cpumem_read8(0x7FF0), 0xAE);
  // The program clears this byte after keying, so its next poll does not key the note again.
  EXPECT_EQ(cpumem_read8(0x7FF1), 0x00);
  const std::vector<double> tone = Render(0.5);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50.0), fuukitest::kWaveHz, 3.0);
}

TEST_F(Fg3Test, MailboxSlotsBankAndStopCode) {
  FuukiFg3Driver* d = Open(1, {{"stop", 0x0305}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetStopCode(), 0x0305);
  // Bits 8 to 11 choose the slot, two bytes each from 7FF0h, and bit 12 adds 10h to the A0h in the
  // first byte: 1234h goes to 7FF0h + 2 x 2 = 7FF4h as B0h, 34h.
  ASSERT_TRUE(d->Play(0x1234));  // slot 2
  EXPECT_EQ(cpumem_read8(0x7FF4), 0xB0);
  EXPECT_EQ(cpumem_read8(0x7FF5), 0x34);
  ASSERT_TRUE(d->Stop());  // slot 3
  EXPECT_EQ(cpumem_read8(0x7FF6), 0xA0);
  EXPECT_EQ(cpumem_read8(0x7FF7), 0x05);
  // Slot 9 lands past 7FFFh, where the program sees its ROM bank instead.
  ASSERT_TRUE(d->Play(0x0955));
  EXPECT_EQ(d->GetImage()[0x8002], 0xA0);
  EXPECT_EQ(d->GetImage()[0x8003], 0x55);
  EXPECT_EQ(cpumem_read8(0x8003), d->GetCode()[0x8003]);
  // Only 0xCD at the first byte is turned into 0xAE.
  cpumem_write8(0x7FF0, 0xCD);
  EXPECT_EQ(cpumem_read8(0x7FF0), 0xAE);
  cpumem_write8(0x7FF0, 0x12);
  EXPECT_EQ(cpumem_read8(0x7FF0), 0x12);
  cpumem_write8(0x7FF2, 0xCD);
  EXPECT_EQ(cpumem_read8(0x7FF2), 0xCD);
  cpumem_write8(0x7FEF, 0x66);
  EXPECT_EQ(d->GetImage()[0x7FEF], 0x66);
  // Sixteen 32 KB banks at 8000h.
  for (uint8_t value : {0, 5, 15, 0x1F}) {
    // The bank uses the low four bits, so 1Fh selects bank 15, yet the port reads back the whole
    // value.
    FuukiFg3Driver::PortWrite(0x00, value);
    EXPECT_EQ(cpumem_read8(0x8000), d->GetCode()[(value & 0x0F) * 0x8000]) << int(value);
    EXPECT_EQ(FuukiFg3Driver::PortRead(0x00), value);
  }
  // The sample region is larger than wave.bin, and its unfilled end holds 80h.
  EXPECT_EQ(d->GetPcm()[0x3FFFFF], 0x80);
}

}  // namespace

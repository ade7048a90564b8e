/*
 * Checks the Irem M72 and R-Type sound board driver against small Z80 programs built in memory. A
 * test opens a title and then plays the part of the Z80 or the YM2151: the static handlers stand
 * for port access and interrupt acknowledge, and OnTimer for the chip's timer and interrupt
 * events. The handlers take no driver argument, so a title has to be open before they are called.
 * With the idle program a pending code or flag stays until the test clears it; the tone program
 * takes its codes itself once Render runs the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/player_link.h"
#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "cpu/env/cpu_info.h"
#include "drivers/irem/irem_family.h"
#include "drivers/irem/irem_m72_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/irem/irem_m72_fixture.h"

namespace {

using namespace iremm72test;

// The whole test program goes into the even ROM, which the Z80 runs directly on rtype, or on m72
// with transfer 0. A test that opens m72 here has to pass transfer 0, or the program would be
// interleaved with the odd ROM's AAh filler.
struct IremM72Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_irem); }
  IremM72Driver* Open(const std::string& type, const std::vector<uint8_t>& program,
                      const std::vector<std::pair<std::string, int>>& options = {}) {
    return OpenTitle<IremM72Driver>("irem", type, "m72fix",
                                    {{"even.bin", program}, {"odd.bin", std::vector<uint8_t>(0x100, 0xAA)}},
                                    {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, options);
  }
  int Line(IremM72Driver* d) { return d->GetCpu().GetLine(0); }
};

// With nothing pending the vector is FFh, and a pending source clears one bit of it: the YM2151
// bit 4, a code bit 5. Both together give CFh. The Z80 executes the byte as a restart whose
// address is bits 3 to 5, so CFh & 38h = 08h.
TEST_F(IremM72Test, VectorByteFollowsThePendingSources) {
  IremM72Driver* d = Open("rtype", IdleProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), IremM72Driver::kRType);
  EXPECT_EQ(d->GetVector(), 0xFF);
  EXPECT_EQ(Line(d), CPU_LINE_CLEAR);

  d->OnTimer(1);
  EXPECT_EQ(IremM72Driver::AcknowledgeIrq(0), 0xEF);  // RST 28h
  ASSERT_TRUE(d->Play(0x05));
  EXPECT_EQ(IremM72Driver::AcknowledgeIrq(0), 0xCF);  // RST 08h
  EXPECT_EQ(Line(d), CPU_LINE_ASSERT);                 // the acknowledge leaves the line alone
  for (uint8_t port : {0x02, 0x42, 0x80}) EXPECT_EQ(IremM72Driver::PortRead(port), 0x05);

  // Taking the code gives back only its own bit, CFh to EFh. The line is shared, so it stays
  // asserted until the YM2151 lets go as well.
  IremM72Driver::PortWrite(0x42, 0);  // the code taken
  EXPECT_EQ(d->GetVector(), 0xEF);
  EXPECT_EQ(Line(d), CPU_LINE_ASSERT);
  d->OnTimer(3);  // the YM2151 released its interrupt
  EXPECT_EQ(d->GetVector(), 0xFF);
  EXPECT_EQ(Line(d), CPU_LINE_CLEAR);

  // A second code before the acknowledge replaces the first.
  d->Play(0x11);
  d->Play(0x12);
  EXPECT_EQ(IremM72Driver::PortRead(0x02), 0x12);
  EXPECT_EQ(d->GetVector(), 0xDF);
  EXPECT_EQ(Line(d), CPU_LINE_ASSERT);
  // Each of these ports acknowledges a code too. The code is sent again on each pass because the
  // pass before left none pending.
  for (uint8_t port : {0x06, 0x83, 0x42}) {
    d->Play(0x13);
    IremM72Driver::PortWrite(port, 0);
    EXPECT_EQ(d->GetVector(), 0xFF) << int(port);
    EXPECT_EQ(Line(d), CPU_LINE_CLEAR) << int(port);
  }
}

TEST_F(IremM72Test, TimerStatusAndItsReset) {
  IremM72Driver* d = Open("rtype", IdleProgram());
  ASSERT_NE(d, nullptr);
  d->OnTimer(1);
  d->OnTimer(2);
  EXPECT_EQ(IremM72Driver::PortRead(0x01), 0x03);
  EXPECT_EQ(IremM72Driver::PortRead(0x41), 0x03);
  // Register 14h stays selected for both data writes, although the second goes through the mirror
  // port 41h. Bit 4 of the data resets timer A's flag and bit 5 timer B's, so the status goes from
  // 03h to 02h and then to 00h.
  IremM72Driver::PortWrite(0x00, 0x14);
  IremM72Driver::PortWrite(0x01, 0x10);
  EXPECT_EQ(d->GetStatus(), 0x02);
  IremM72Driver::PortWrite(0x41, 0x20);
  EXPECT_EQ(d->GetStatus(), 0x00);
  // Another register leaves the status alone.
  d->OnTimer(1);
  IremM72Driver::PortWrite(0x40, 0x10);
  IremM72Driver::PortWrite(0x41, 0x30);
  EXPECT_EQ(d->GetStatus(), 0x01);
  EXPECT_EQ(d->GetPorts()[0x41], 0x30);  // every write is kept
}

// The address ports hold a 16-bit number of 32-byte blocks: 1FFFh x 32 = 3FFE0h. A write to port
// 82h moves the pointer on by one byte.
TEST_F(IremM72Test, SamplePointerStepsAndWraps) {
  IremM72Driver* d = Open("rtype", IdleProgram());
  ASSERT_NE(d, nullptr);
  d->GetPcm()[0x3FFE0] = 0x5A;
  d->GetPcm()[0x3FFFF] = 0x6B;
  d->GetPcm()[0] = 0x7C;
  IremM72Driver::PortWrite(0x80, 0xFF);
  IremM72Driver::PortWrite(0x81, 0x1F);
  EXPECT_EQ(d->GetSamplePointer(), 0x3FFE0u);
  EXPECT_EQ(IremM72Driver::PortRead(0x84), 0x5A);
  // 31 steps from 3FFE0h reach 3FFFFh, the last byte of the 256 KB ROM, and the step after them
  // has to come back to 0.
  for (int i = 0; i < 31; ++i) IremM72Driver::PortWrite(0x82, 0);
  EXPECT_EQ(IremM72Driver::PortRead(0x84), 0x6B);
  IremM72Driver::PortWrite(0x82, 0);
  EXPECT_EQ(d->GetSamplePointer(), 0u);
  EXPECT_EQ(IremM72Driver::PortRead(0x84), 0x7C);
  // The other pair of address ports.
  IremM72Driver::PortWrite(0x10, 0x01);
  IremM72Driver::PortWrite(0x13, 0x00);
  EXPECT_EQ(d->GetSamplePointer(), 0x20u);
  // An address past the ROM reads it again from its start.
  IremM72Driver::PortWrite(0x80, 0xFF);
  IremM72Driver::PortWrite(0x81, 0x3F);  // 0x3FFF x 32 = 0x7FFE0
  EXPECT_EQ(d->GetSamplePointer(), 0x7FFE0u);
  EXPECT_EQ(IremM72Driver::PortRead(0x84), 0x5A);
  // Port 80h still supplies FFh as the low byte, so the block is FFFFh and the pointer 1FFFE0h. 64
  // steps later it is at 200020h, which is byte 20h of the ROM.
  IremM72Driver::PortWrite(0x81, 0xFF);
  for (int i = 0; i < 64; ++i) IremM72Driver::PortWrite(0x82, 0);
  EXPECT_EQ(IremM72Driver::PortRead(0x84), d->GetPcm()[(0x1FFFE0 + 64) % 0x40000]);
}

// The main program's copy: Z80 byte 2i from the even ROM and 2i + 1 from the
// odd ROM, from z80_offset / 2 on, z80_size / 2 words, never past either ROM
// or the Z80's 64 KB.
TEST_F(IremM72Test, M72ImageInterleavesTheHalvesWithinBounds) {
  // The two salts make the halves differ, so swapped or shifted bytes show. With offset 100h the
  // first source word is 80h: (128 * 5 + 128 / 7) % 16 = 2 picks 14h for the even byte, and index
  // 5 picks 2Ch for the odd one.
  const std::vector<uint8_t> even = HarmlessHalf(0), odd = HarmlessHalf(3);
  struct Case {
    int offset, size;
    int start, words;  // expected source word and count
  } cases[] = {
      {0x100, 0x200, 0x80, 0x100},
      {0x101, 0x201, 0x80, 0x100},        // halved toward zero
      {0, 65536, 0, 0x8000},
      {0, 0x40000, 0, 0x8000},            // no more than the Z80 holds
      {0x3FF00, 65536, 0x1FF80, 0x80},    // no further than the ROMs
      // Options outside the window are clamped to it (and said so).
      {0x40000, 65536, 0x1FFFF, 1},       // past the ROMs: their last word
      {-4, 65536, 0, 0x8000},             // before them: from the first
      {0, -2, 0, 1},                      // one word at the least
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StartTitle("irem", "m72", "m72img", {{"even.bin", even}, {"odd.bin", odd}},
                           {{"code", "even.bin", 0}, {"code", "odd.bin", 0x1001}},
                           {{"z80_offset", c.offset}, {"z80_size", c.size}}));
    IremM72Driver* d = driver<IremM72Driver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetVariant(), IremM72Driver::kM72);
    const uint8_t* m = d->GetMemory();
    bool same = true;
    // The loop covers the full 64 KB, not just the copied words, because memory past the copy has
    // to be zero.
    for (int i = 0; i < 0x8000; ++i) {
      const bool copied = i < c.words;
      const uint8_t want_even = copied ? even[size_t(c.start + i)] : 0;
      const uint8_t want_odd = copied ? odd[size_t(c.start + i)] : 0;
      if (m[2 * i] != want_even || m[2 * i + 1] != want_odd) {
        ADD_FAILURE() << "offset " << c.offset << " size " << c.size << ": word " << i;
        same = false;
        break;
      }
    }
    EXPECT_TRUE(same);
  }
}

// The offset and size would move the image if a transfer took place, so a plain copy of the even
// ROM's first 64 KB shows that they are ignored. R-Type ignores transfer 1 as well.
TEST_F(IremM72Test, RTypeAndTransferOffRunTheEvenRom) {
  const std::vector<uint8_t> even = HarmlessHalf(0), odd = HarmlessHalf(3);
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>> cases = {
      {"rtype", {{"transfer", 1}, {"z80_offset", 0x100}, {"z80_size", 0x200}}},
      {"m72", {{"transfer", 0}, {"z80_offset", 0x100}, {"z80_size", 0x200}}},
  };
  for (const auto& [type, options] : cases) {
    ASSERT_TRUE(StartTitle("irem", type, "m72img", {{"even.bin", even}, {"odd.bin", odd}},
                           {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, options));
    IremM72Driver* d = driver<IremM72Driver>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(std::equal(even.begin(), even.begin() + 0x10000, d->GetMemory())) << type;
  }
}

TEST_F(IremM72Test, StartupCodeOnlyWhenAByte) {
  const struct {
    int code;
    bool sent;
  } cases[] = {{-1, false}, {256, false}, {0, true}, {255, true}, {0x42, true}};
  // The idle program never takes the code, so the vector still tells whether one was sent. For
  // code 0 it is the only sign, since port 02h holds 0 either way.
  for (const auto& c : cases) {
    IremM72Driver* d = Open("m72", IdleProgram(), {{"transfer", 0}, {"startup_cd", c.code}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetVector(), c.sent ? 0xDF : 0xFF) << c.code;
    EXPECT_EQ(d->GetPorts()[0x02], c.sent ? uint8_t(c.code) : 0) << c.code;
  }
}

TEST_F(IremM72Test, ToneCodeSoundsAndStopSilencesIt) {
  IremM72Driver* d = Open("rtype", ToneProgram());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x10));
  const std::vector<double> tone = Render(0.5);
  EXPECT_EQ(d->GetVector(), 0xFF);  // the program took the code
  EXPECT_GT(boardtest::TailPeak(tone), 1000.0);
  // R-Type's stop is code 00h, which the program turns into a key off only when it runs again. The
  // second rendered next gives the note time to fade before its tail is measured.
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetPorts()[0x02], 0x00);
  EXPECT_LT(boardtest::TailPeak(Render(1.0)), 50.0);
}

TEST_F(IremM72Test, M72StopSendsCode20) {
  IremM72Driver* d = Open("m72", IdleProgram(), {{"transfer", 0}});
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetPorts()[0x80], 0x20);
}

TEST_F(IremM72Test, S98LogHoldsTheOpmWritesUntilStop) {
  RecordS98();
  IremM72Driver* d = Open("rtype", ToneProgram());
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetS98(), nullptr);
  EXPECT_TRUE(d->GetS98()->IsOpen());
  ASSERT_TRUE(d->Play(0x10));
  Render(0.2);
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(d->GetS98()->IsOpen());
  const std::vector<uint8_t> log = S98Log();
  ASSERT_FALSE(log.empty());
  // An S98 register write is the device byte, the register and the value. 78h in YM2151 register
  // 08h keys on all four operators of channel 0.
  const std::vector<uint8_t> key_on = {0x00, 0x08, 0x78};
  EXPECT_NE(std::search(log.begin(), log.end(), key_on.begin(), key_on.end()), log.end());
}

TEST(IremList, DriversXmlListsEveryBoard) {
  const std::string path = ::testing::TempDir() + "irem_drivers.xml";
  ASSERT_TRUE(app::link_write_driver_list(path));
  std::ifstream in(path);
  const std::string xml((std::istreambuf_iterator<char>(in)), {});
  const size_t driver = xml.find("<driver><name>irem</name>");
  ASSERT_NE(driver, std::string::npos);
  // Searching from the irem entry up to its closing tag keeps another driver's subtype from
  // counting. A missing subtype yields npos, the largest size_t, so the comparison fails.
  for (const char* type : {"m72", "rtype", "m92", "m62", "m63"})
    EXPECT_LT(xml.find(std::string("<subtype><name>") + type + "</name>", driver), xml.find("</driver>", driver))
        << type;
}

}  // namespace

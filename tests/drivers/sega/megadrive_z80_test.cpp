/*
 * Tests of the Mega Drive Z80 sound driver, run on small synthetic cartridges. A cartridge is
 * opened under a type name with options, which decide what cartridge bytes land in the Z80's sound
 * RAM and where Play and Stop write their requests. The tests then look at both ends: memory, bank
 * offset, interrupt line and timer on one side, the pitch and level of rendered audio on the
 * other. The I/O handler is static yet changes the opened driver, so a driver must be open before
 * it is called.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_registry.h"
#include "drivers/sega/megadrive_z80_driver.h"
#include "drivers/sega/sega_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/megadrive_fixture.h"
#include "tests/drivers/sega/megadrive_z80_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using Driver = MegaDriveZ80Driver;
using mdz80test::Options;

using mdz80test::Cartridge;
using mdz80test::GenericOptions;
using mdz80test::kRequest;
using mdz80test::kToneCode;
using mdz80test::kTop;
using mdz80test::Z80Program;

// The interleaved block format of a plain image (whole 16 KB blocks).
std::vector<uint8_t> Interleave(const std::vector<uint8_t>& plain) {
  // Only whole blocks are carried over: 0x8000 plain bytes give two blocks behind a 0x200-byte
  // header, and a shorter remainder is dropped.
  const size_t blocks = plain.size() / 0x4000;
  std::vector<uint8_t> out(0x200 + blocks * 0x4000);
  out[0] = uint8_t(blocks);
  // PlaceImage is given no format flag, so the header is what lets it tell this layout from a
  // plain image.
  out[8] = 0xAA, out[9] = 0xBB, out[10] = 0x06;
  for (size_t b = 0; b < blocks; ++b)
    for (size_t i = 0; i < 0x2000; ++i) {
      // The odd bytes of a block fill its first 8 KB and the even bytes its second. In block 0
      // with i = 2, plain byte 5 goes to 0x202 and plain byte 4 to 0x2202.
      out[0x200 + b * 0x4000 + 0x2000 + i] = plain[b * 0x4000 + 2 * i];
      out[0x200 + b * 0x4000 + i] = plain[b * 0x4000 + 2 * i + 1];
    }
  return out;
}

using mdz80test::MegaDriveZ80Test;

TEST_F(MegaDriveZ80Test, PlayKeysTheToneAndStopSilencesIt) {
  ASSERT_TRUE(Open("generic_z80", Cartridge(), GenericOptions())) << task().GetDriverErrorText();
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(0, std::memcmp(d()->GetZ80(), Z80Program().data(), Z80Program().size()));
  d()->Play(0x110);  // the low byte is the request
  const std::vector<double> tone = Render(0.5);
  EXPECT_EQ(Z80(kRequest), kToneCode);
  // The first 4000 samples are left out so that the start of the note does not blur the measured
  // peak.
  EXPECT_NEAR(sigtest::PeakFrequency(std::vector<double>(tone.begin() + 4000, tone.end()), Rate(), 16384, 50, 0),
              mdtest::ToneHz(), 3.0);
  d()->Stop();
  const std::vector<double> quiet = Render(0.5);
  EXPECT_EQ(Z80(kRequest), 0);
  // Only the second half is measured, which leaves the note a quarter of a second to die away
  // after Stop.
  const std::vector<double> tail(quiet.begin() + quiet.size() / 2, quiet.end());
  EXPECT_LT(sigtest::AcRms(tail), 50.0);
}

// The program's DAC samples reach the mix: the sawtooth's pitch.
TEST_F(MegaDriveZ80Test, DacSamplesThroughRegister2AAreHeard) {
  // Only 0x40 bytes starting at kTop are copied to Z80 address 0, so the program has to fit in
  // them.
  ASSERT_TRUE(Open("generic_z80", mdz80test::DacCartridge(kTop),
                   {{"topaddr", int(kTop)}, {"data1", 0}, {"size1", 0x40}, {"reqaddr", kRequest}}));
  const std::vector<double> out = Render(0.8);
  const std::vector<double> tail(out.begin() + out.size() / 4, out.end());
  EXPECT_GT(sigtest::AcRms(tail), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 32768, 50, 0), mdz80test::kDacSawHz, 3.0);
}

// ---- Records and factory ---------------------------------------------------

TEST_F(MegaDriveZ80Test, RecordsAndSubtypes) {
  const auto& records = ssDriverRegistry::GetInstance().GetRecords();
  const auto& family = records.at("megadrive");
  const ssDriverTypeRecord* g = family.at("generic_z80");
  EXPECT_STREQ(g->titles[0], "GENERIC TYPE (Genesis)");
  bool data1 = false, trig = false;
  for (const ssDriverOptionSlot& o : g->options) {
    // The option slots are a fixed array in which a null name marks the end of the used ones.
    if (!o.name) break;
    if (std::string(o.name) == "data1") {
      // The default of 8192 is 0x2000, the first address past sound RAM. A block left at its
      // default is therefore not placed at all, which the placement cases below rely on.
      data1 = o.value == 8192 && std::string(o.notes[0]) == "disable if $2000 over";
    }
    if (std::string(o.name) == "trigadr") trig = o.value == -1;
  }
  EXPECT_TRUE(data1);
  EXPECT_TRUE(trig);
  EXPECT_STREQ(family.at("seganet")->options[6].name, "rom_type");
  EXPECT_NE(family.find("incetorx"), family.end());
  // The registry and the variant table are separate lists and need not agree: this name has
  // variant number 25 but no record under the family.
  EXPECT_EQ(family.find("gouketsuji"), family.end());
  EXPECT_EQ(Driver::FindVariant("insectorx"), 35);
  EXPECT_EQ(Driver::FindVariant("gouketsuji"), 25);
  EXPECT_EQ(Driver::FindVariant("lemmings"), 63);
  // Create must turn down a spelling that only the registry has, a known type in the wrong case,
  // and a name from neither check above.
  for (const char* type : {"incetorx", "GENERIC_Z80", "aburner"}) {
    Entry("megadrive", type, "mdz80", {});
    EXPECT_EQ(Driver::Create(entry), nullptr) << type;
  }
}

TEST_F(MegaDriveZ80Test, ArchiveErrorsNameWhatIsMissing) {
  Entry("megadrive", "generic_z80", "nosuch", {{"code", "cart.bin"}});
  EXPECT_FALSE(Start());
  // rfind with position 0 is a starts-with test, so the rest of the message is left open.
  EXPECT_EQ(task().GetDriverErrorText().rfind("Archive open error: ", 0), 0u) << task().GetDriverErrorText();
  MakeArchive("mdz80", {{"other.bin", Cartridge()}});
  Entry("megadrive", "generic_z80", "mdz80", {{"code", "cart.bin"}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: cart.bin");
}

// ---- Placement -------------------------------------------------------------

TEST_F(MegaDriveZ80Test, GenericPlacementCases) {
  Image marked(0x20000);
  // Adding the page number keeps equal offsets in nearby pages apart. Cartridge byte 0x0100 is
  // 0x01 and byte 0x1100 is 0x11, so a block copied from the wrong page shows up.
  for (uint32_t a = 0; a < 0x20000; ++a) marked.bytes[a] = uint8_t(a * 7 + (a >> 8));
  struct Case {
    const char* name;
    bool interleave;
    Options options;
    uint32_t z80;   // a Z80 address checked
    int64_t rom;    // the cartridge byte it must hold, -1: zero
  } cases[] = {
      {"plain", false, {{"topaddr", 0x100}, {"data1", 0}, {"size1", 0x1000}}, 0x0FFF, 0x10FF},
      {"interleaved", true, {{"topaddr", 0x100}, {"data1", 0}, {"size1", 0x1000}}, 0x0FFF, 0x10FF},
      {"all at 0x2000", false, {{"topaddr", 0x100}, {"size1", 0x1000}}, 0x0010, -1},
      {"second block",
       false,
       {{"topaddr", 0x100}, {"data1", 0}, {"size1", 0x1000}, {"data2", 0x1000}, {"size2", 0x800}},
       0x1000,
       0x1100},
      {"skipped block does not advance",
       false,
       {{"topaddr", 0x100}, {"data2", 0x1000}, {"size2", 0x10}, {"size1", 0x500}},
       0x1000,
       0x100},
      {"cut at sound RAM's end", false, {{"topaddr", 0}, {"data1", 0x1F00}, {"size1", 0x4000}}, 0x1FFF, 0xFF},
      {"cut at the cartridge's end", false, {{"topaddr", 0x1FFFF0}, {"data1", 0}, {"size1", 0x100}}, 0x20, -1},
  };
  // The source address is topaddr plus the sizes of the blocks placed so far. In "second block",
  // 0x100 + 0x1000 gives 0x1100. In "skipped block" the first one stays at its default 0x2000, so
  // its size 0x500 is not added and the second still reads from 0x100. In the last case just 16
  // bytes remain before the 2 MB end, so Z80 address 0x20 stays zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Open("generic_z80", c.interleave ? Interleave(marked.bytes) : marked.bytes, c.options))
        << task().GetDriverErrorText();
    EXPECT_EQ(Z80(c.z80), c.rom < 0 ? 0 : marked.bytes[size_t(c.rom)]);
    // No case may spill over the end of the 8 KB sound RAM, even when size1 asks for 0x4000 bytes
    // at 0x1F00.
    EXPECT_EQ(Z80(0x2000), 0);
    task().OpenDriver(nullptr);
  }
}

TEST(MegaDriveZ80Image, InterleavedAndPlainGiveTheSameCartridge) {
  std::vector<uint8_t> plain(0x8000);
  // Neighbouring bytes differ in bit 0 and the two blocks differ in bit 6, so swapped halves or
  // swapped blocks would both break the comparison.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i ^ (i >> 8));
  std::vector<uint8_t> a(Driver::kCartSize), b(Driver::kCartSize);
  Driver::PlaceImage(plain.data(), plain.size(), a.data());
  const std::vector<uint8_t> inter = Interleave(plain);
  Driver::PlaceImage(inter.data(), inter.size(), b.data());
  // Whole cartridge buffers are compared, so the area past the 32 KB image has to match as well.
  EXPECT_EQ(a, b);
}

// ---- Requests --------------------------------------------------------------

TEST_F(MegaDriveZ80Test, RequestWritesStayInSoundRam) {
  // An all-zero image is a run of NOPs to the Z80, so the values found later come from the
  // driver's own writes.
  ASSERT_TRUE(Open("generic_z80", std::vector<uint8_t>(0x100),
                   {{"trigadr", 0x1F10}, {"trigvalue", 0x55}, {"trigsubadr", 0x2000}, {"trigsubval", 0x66},
                    {"subreqaddr", 0x1F12}, {"stop", 0x77}}));
  d()->Play(0x23);
  EXPECT_EQ(Z80(0x0000), 0x23);  // reqaddr left at 0
  EXPECT_EQ(Z80(0x1F10), 0x55);
  EXPECT_EQ(Z80(0x1F12), 0x23);
  // trigsubadr points one byte past sound RAM, so its value 0x66 must be dropped.
  EXPECT_EQ(Z80(0x2000), 0);
  d()->Stop();
  EXPECT_EQ(Z80(0x0000), 0x77);
  task().OpenDriver(nullptr);
  // These types are opened without options, so the request address comes from the type itself. For
  // iyinc it is the last byte of sound RAM.
  ASSERT_TRUE(Open("1c00", std::vector<uint8_t>(0x100)));
  d()->Play(0x42);
  EXPECT_EQ(Z80(0x1C09), 0x42);
  task().OpenDriver(nullptr);
  ASSERT_TRUE(Open("iyinc", std::vector<uint8_t>(0x100)));
  d()->Play(0x43);
  EXPECT_EQ(Z80(0x1FFF), 0x43);
}

// ---- Bank window and frame interrupt ---------------------------------------

TEST_F(MegaDriveZ80Test, BankRegisterTakesNineBitsAndStaysInsideTheCartridge) {
  ASSERT_TRUE(Open("generic_z80", std::vector<uint8_t>(0x100)));
  EXPECT_EQ(d()->GetBankOffset(), -2);  // the Z80 image to begin with
  // The bits arrive lowest first and count only once nine are in. A 1 followed by eight 0s selects
  // bank 1, at 1 x 0x8000; after eight writes the old bank still holds.
  Driver::WriteIo(0x6000, 1);
  for (int i = 0; i < 7; ++i) Driver::WriteIo(0x6000, 0);
  EXPECT_EQ(d()->GetBankOffset(), -2);
  Driver::WriteIo(0x6000, 0);
  EXPECT_EQ(d()->GetBankOffset(), 0x8000);
  Driver::WriteIo(0x6000, 1);  // a tenth write starts the next bank
  for (int i = 0; i < 5; ++i) Driver::WriteIo(0x6000, 0);
  Driver::WriteIo(0x6000, 1);  // bank 64 and on: past the 2 MB image
  Driver::WriteIo(0x6000, 0);
  EXPECT_EQ(d()->GetBankOffset(), 0x8000);
  Driver::WriteIo(0x6000, 0);
  // Bits 0 and 6 make bank 65, and 65 x 0x8000 = 0x208000 lies past 0x200000. The offset becomes
  // -1 and the window reads 0xFF.
  EXPECT_EQ(d()->GetBankOffset(), -1);
  EXPECT_EQ(cpumem_plain_read8(0x8000), 0xFFu);
}

TEST_F(MegaDriveZ80Test, FrameInterruptAlternatesAndKeysTheTimerByte) {
  // The first address is inside sound RAM and takes the timer byte; the second is just past it,
  // and the byte must be dropped.
  for (int timeradr : {0x1F20, 0x2000}) {
    ASSERT_TRUE(Open("generic_z80", std::vector<uint8_t>(0x100), {{"timeradr", timeradr}, {"timervalue", 0x99}}));
    EXPECT_DOUBLE_EQ(d()->GetFrameTimer()->period, Driver::kFramePeriod);
    // Calling the timer by hand steps through one frame: the first call raises the line and
    // shortens the period to the pulse length, the second lowers it and restores the frame period.
    d()->OnTimer(Driver::kFrameTimerId);
    EXPECT_TRUE(d()->IsLineAsserted());
    EXPECT_DOUBLE_EQ(d()->GetFrameTimer()->period, Driver::kLinePeriod);
    d()->OnTimer(Driver::kFrameTimerId);
    EXPECT_FALSE(d()->IsLineAsserted());
    EXPECT_DOUBLE_EQ(d()->GetFrameTimer()->period, Driver::kFramePeriod);
    EXPECT_EQ(Z80(0x1F20), timeradr == 0x1F20 ? 0x99 : 0);
    EXPECT_EQ(Z80(0x2000), 0);
    task().OpenDriver(nullptr);
  }
}

}  // namespace

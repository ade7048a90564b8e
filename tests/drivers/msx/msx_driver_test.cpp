// The MSX machine opened through the registry and the sound task: its test
// program plays and stops a PSG and a YM2413 tone; Z80 programs switch
// slots and mapper banks, run from each cartridge kind and call the BIOS;
// the loading rules, the ports and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/message_log.h"
#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/msx/msx_driver.h"
#include "drivers/msx/msx_family.h"
#include "sound/chips/k051649.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ymf278b.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/msx/msx_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using boardtest::Member;
using boardtest::Rom;
using Options = std::vector<std::pair<std::string, int>>;

constexpr uint16_t kResults = 0xC000;  // where the test programs store what they saw

struct MsxTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_msx); }
  MsxDriver* d() { return driver<MsxDriver>(); }
  // A program for 0x0400 (and beyond) in RAM; the rest of the entry as given.
  void Load(const std::string& type, const std::vector<uint8_t>& program, std::vector<Member> members = {},
            std::vector<Rom> roms = {}, const Options& options = {}) {
    members.push_back({"prog.bin", program});
    roms.insert(roms.begin(), {"code", "prog.bin", msxtest::kInitPc});
    MakeArchive("msxfix", members);
    Entry("msx", type, "msxfix", roms, options);
  }
  uint8_t Ram(uint32_t at) { return d()->GetRam()[at]; }
  uint8_t Read(uint16_t at) { return static_cast<uint8_t>(MsxDriver::ReadMemory(at)); }
  static uint8_t Fetch(uint16_t at) { return cpumem_fetch_opcode8(at); }
  std::vector<double> After(const std::vector<double>& out, double seconds) {
    return std::vector<double>(out.begin() + static_cast<std::ptrdiff_t>(seconds * Rate()), out.end());
  }
};

// A program that halts at once: the machine only idles.
const std::vector<uint8_t> kHalt = {0xF3, 0x76};

// ---- End to end ---------------------------------------------------------------------

TEST_F(MsxTest, PsgAndFmTonesPlayAndStop) {
  Load("generic", msxtest::ToneProgram(), {}, {}, {{"use_opll", 1}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  ASSERT_NE(d(), nullptr);
  EXPECT_TRUE(d()->NoPlayTimeLimit());
  EXPECT_TRUE(InMixer(d()->GetPsg()));
  EXPECT_TRUE(InMixer(d()->GetOpll()));

  ASSERT_TRUE(d()->Play(0xFE));
  std::vector<double> out = Render(1.0);
  EXPECT_EQ(d()->GetPortLatch(0x02), 0);  // the program took the command
  std::vector<double> tone = After(out, 0.2);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(tone, Rate(), 32768, 100, 4000), msxtest::kPsgHz), 0.0, 5.0);

  ASSERT_TRUE(d()->Stop());
  out = Render(0.5);
  EXPECT_LT(sigtest::AcRms(After(out, 0.2)), 1.0);

  ASSERT_TRUE(d()->Play(msxtest::kFmCode));
  out = Render(1.0);
  tone = After(out, 0.2);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(tone, Rate(), 32768, 100, 4000), msxtest::kFmHz), 0.0, 5.0);
  ASSERT_TRUE(d()->Stop());
  out = Render(1.0);
  EXPECT_LT(sigtest::AcRms(After(out, 0.8)), 20.0);
}

// The program in RAM switches page 2 to the RAM and back through ENASLT,
// selects the cartridge's bank and calls the routine there, which sets the
// PSG tone through WRTPSG: heard only when the bank's code is what the Z80
// fetches.
TEST_F(MsxTest, EveryCartridgeKindRunsItsBankedRoutine) {
  struct Case {
    const char* type;
    uint16_t bank_register;
    uint8_t bank;
    uint32_t routine;  // image offset of the code at 0x8000
  } cases[] = {
      {"rom", 0x8000, 5, 0x8000},       {"konami4", 0x8000, 5, 0xA000}, {"konami5", 0x9000, 5, 0xA000},
      {"ascii8", 0x7000, 5, 0xA000},    {"ascii16", 0x7000, 3, 0xC000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Image cart(0x10000, 0xC9);
    cart.at(c.routine)
        .emit({0x1E, 0x80, 0xAF, 0xCD, 0x93, 0x00})   // period low 0x80
        .emit({0x1E, 0x00, 0x3E, 0x01, 0xCD, 0x93, 0x00})
        .emit({0x1E, 0x0F, 0x3E, 0x08, 0xCD, 0x93, 0x00, 0xC9});
    Image prog(0x100);
    prog.emit({0xED, 0x56})                                   // IM 1
        .emit({0x3E, 0x03, 0x21, 0x00, 0x80, 0xCD, 0x24, 0x00})  // ENASLT slot 3, page 2
        .emit({0x3E, 0x01, 0x21, 0x00, 0x80, 0xCD, 0x24, 0x00})  // ENASLT slot 1, page 2
        .emit({0xDB, 0xA8, 0x32, 0x00, 0xC0})                 // the slot register to C000h
        .emit({0x3E, c.bank, 0x32})
        .word_le(c.bank_register)                             // LD A,bank / LD (register),A
        .emit({0xFB})                                         // EI (ENASLT left DI)
        .emit({0xDB, 0x02, 0xFE, 0x01, 0x20, 0xFA})            // wait: IN A,(02h) / CP 1 / JR NZ,wait
        .emit({0xCD, 0x00, 0x80, 0xAF, 0xD3, 0x02, 0x18, 0xF2});  // CALL 8000h / clear / JR wait
    const std::vector<uint8_t> program(prog.bytes.begin(), prog.bytes.begin() + static_cast<std::ptrdiff_t>(prog.pc));
    Load(c.type, program, {{"cart.rom", cart.bytes}}, {{"rom", "cart.rom", 0}}, {{"use_scc", 2}});
    ASSERT_TRUE(Start()) << task().GetDriverErrorText();
    EXPECT_EQ(Ram(kResults), 0xD7);  // pages 1 and 2 on slot 1
    ASSERT_TRUE(d()->Play(1));
    const std::vector<double> tone = After(Render(0.8), 0.2);
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(tone, Rate(), 16384, 100, 4000), 1789772.0 / (16 * 0x80)), 0.0,
                10.0);
    task().ChangeDriver(nullptr, nullptr);
  }
}

// ---- Slots -----------------------------------------------------------------------------

TEST_F(MsxTest, PrimarySlotsAndTheSubSlotRegister) {
  Load("generic", kHalt, {}, {}, {{"use_opll", 1}});
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetPortLatch(0xA8), 0xFF);
  MsxDriver::WriteMemory(0x4000, 0x55);  // RAM, to tell it from the BIOS image

  // Slot 2 is empty: every page stays on slot 3; the latch keeps the value.
  MsxDriver::WritePort(0xA8, 0xFB);
  for (int page = 0; page < 4; ++page) EXPECT_EQ(d()->GetSlotOfPage(page), 3) << page;
  EXPECT_EQ(MsxDriver::ReadPort(0xA8), 0xFB);
  EXPECT_EQ(Read(0x4000), 0x55);

  // Page 1 on slot 0: the BIOS image (sub-slot 0) reads and fetches.
  MsxDriver::WritePort(0xA8, 0xF3);
  EXPECT_EQ(d()->GetSlotOfPage(1), 0);
  EXPECT_EQ(Read(0x4000), d()->GetBiosImage()[0x4000]);
  EXPECT_EQ(Fetch(0x4000), d()->GetBiosImage()[0x4000]);

  // Page 3 on slot 0 as well: 0xFFFF is the sub-slot register, complemented.
  MsxDriver::WritePort(0xA8, 0x33);
  EXPECT_EQ(Read(0xFFFF), 0xFF);
  MsxDriver::WriteMemory(0xFFFF, 0x04);  // page 1: sub-slot 1, the FM BIOS
  EXPECT_EQ(Read(0xFFFF), 0xFB);
  std::string read, fetched;
  for (uint16_t a = 0x4018; a < 0x4020; ++a) read += static_cast<char>(Read(a));
  EXPECT_EQ(read, "PAC2OPLL");
  EXPECT_EQ(Fetch(0x4018), d()->GetBiosImage()[0x4018]);  // fetches wait for a primary change
  MsxDriver::WritePort(0xA8, 0x3F);
  MsxDriver::WritePort(0xA8, 0x33);
  for (uint16_t a = 0x4018; a < 0x4020; ++a) fetched += static_cast<char>(Fetch(a));
  EXPECT_EQ(fetched, "PAC2OPLL");
}

TEST_F(MsxTest, RamPageRegistersWrapAndFollowOnlyWhereTheRamShows) {
  Load("konami4", kHalt, {{"cart.rom", std::vector<uint8_t>(0x8000, 0x77)}}, {{"rom", "cart.rom", 0}});
  ASSERT_TRUE(Start());
  d()->GetRam()[5 * 0x4000 + 0x10] = 0x5E;
  d()->GetRam()[5 * 0x4000 + 0x20] = 0x3C;
  // Page 3 on segment 0x15: segment 5 of the 16.
  MsxDriver::WritePort(0xFF, 0x15);
  EXPECT_EQ(Read(0xC020), 0x3C);
  EXPECT_EQ(Fetch(0xC020), 0x3C);
  // Page 1 shows the cartridge: reads and fetches stay there.
  MsxDriver::WritePort(0xFD, 5);
  EXPECT_EQ(Read(0x4010), 0x77);
  EXPECT_EQ(Fetch(0x4010), 0x77);
  MsxDriver::WritePort(0xA8, 0xDF);  // page 1 to the RAM
  EXPECT_EQ(Read(0x4010), 0x5E);
  EXPECT_EQ(Fetch(0x4010), 0x5E);
}

// An ASCII 8 KB bank write in page 1 for a window of page 2 changes what
// page 2 fetches only while page 2 shows the cartridge.
TEST_F(MsxTest, BankWritesLeaveThePagesOfOtherSlots) {
  std::vector<uint8_t> cart(0x10000);
  for (size_t i = 0; i < cart.size(); ++i) cart[i] = static_cast<uint8_t>(0x40 + (i >> 13));
  Load("ascii8", kHalt, {{"cart.rom", cart}}, {{"rom", "cart.rom", 0}});
  ASSERT_TRUE(Start());
  d()->GetRam()[2 * 0x4000] = 0x2E;  // RAM segment 2, shown at 0x8000
  MsxDriver::WritePort(0xA8, 0xF7);  // page 1 on slot 1, page 2 on the RAM
  MsxDriver::WriteMemory(0x7000, 6);
  EXPECT_EQ(Read(0x8000), 0x2E);
  EXPECT_EQ(Fetch(0x8000), 0x2E);
  MsxDriver::WritePort(0xA8, 0xD7);  // page 2 back on the cartridge: bank 6
  EXPECT_EQ(Read(0x8000), 0x46);
  EXPECT_EQ(Fetch(0x8000), 0x46);
}

// ---- BIOS slot-call trap --------------------------------------------------------------------

TEST_F(MsxTest, BiosSlotEntriesCalledByAProgram) {
  // A cartridge whose bank 5 starts with 0x5A; the program stores the
  // results from C000h and the stack pointer after each call from C010h.
  Image cart(0x10000, 0xFF);
  for (int bank = 0; bank < 8; ++bank) cart.bytes[bank * 0x2000] = static_cast<uint8_t>(0x50 + bank);
  Image prog(0x4C10);
  prog.emit({0x31, 0x00, 0xF0})                                     // LD SP,F000h
      .emit({0x3E, 0x04, 0x21, 0x18, 0x40, 0xCD, 0x0C, 0x00})       // RDSLT slot 0-1, 4018h
      .emit({0x32, 0x00, 0xC0, 0xED, 0x73, 0x10, 0xC0})             // (C000h) := A, (C010h) := SP
      .emit({0x3E, 0x01, 0x21, 0x00, 0x40, 0xCD, 0x0C, 0x00})       // RDSLT slot 1, 4000h
      .emit({0x32, 0x01, 0xC0})
      .emit({0x3E, 0xFF, 0xD3, 0xA8})                               // every page on the RAM
      .emit({0x3E, 0x01, 0x21, 0x00, 0x60, 0x1E, 0x05, 0xCD, 0x14, 0x00})  // WRSLT slot 1, 6000h := 5
      .emit({0xED, 0x73, 0x12, 0xC0, 0xDB, 0xA8, 0x32, 0x02, 0xC0})
      .emit({0xCD, 0x00, 0x50})                                     // CALL 5000h: RAM code, not the cartridge
      .emit({0x3E, 0x01, 0x21, 0x00, 0x00, 0xCD, 0x24, 0x00})       // ENASLT page 0: nothing
      .emit({0xED, 0x73, 0x14, 0xC0, 0xDB, 0xA8, 0x32, 0x04, 0xC0})
      .emit({0x3E, 0x01, 0x21, 0x00, 0x80, 0xCD, 0x24, 0x00})       // ENASLT slot 1, page 2
      .emit({0xED, 0x73, 0x16, 0xC0, 0xDB, 0xA8, 0x32, 0x05, 0xC0})
      .emit({0x3A, 0x00, 0x80, 0x32, 0x06, 0xC0})                   // the cartridge's bank 2 at 8000h
      .emit({0x21, 0x30, 0x00, 0x36, 0xCD, 0x23, 0x36, 0x63, 0x23, 0x36, 0x02})  // 0030h: CALL 0263h
      .emit({0xCD, 0x30, 0x00, 0x11, 0x22, 0x33})                   // CALLF with three inline bytes
      .emit({0xED, 0x73, 0x18, 0xC0, 0x3E, 0xCF, 0x32, 0x07, 0xC0})
      .emit({0xCD, 0x63, 0x02, 0xED, 0x73, 0x1A, 0xC0})             // the trap from elsewhere: SP stays
      .emit({0xF3, 0x76});
  prog.at(0x5000 - msxtest::kInitPc).emit({0x3E, 0x99, 0x32, 0x03, 0xC0, 0xC9});  // RAM 5000h: (C003h) := 99h
  Load("konami4", prog.bytes, {{"cart.rom", cart.bytes}}, {{"rom", "cart.rom", 0}}, {{"use_opll", 1}});
  ASSERT_TRUE(Start());
  EXPECT_EQ(Ram(kResults + 0), 'P');   // RDSLT from the FM BIOS
  EXPECT_EQ(Ram(kResults + 1), 0x50);  // RDSLT from the cartridge's bank 0
  // WRSLT set bank 1 and left page 1 on the RAM, for reads and fetches.
  auto* cart_slot = dynamic_cast<Konami4Slot*>(d()->GetCartridgeSlot());
  ASSERT_NE(cart_slot, nullptr);
  EXPECT_EQ(cart_slot->GetBank(1), 5);
  EXPECT_EQ(Ram(kResults + 2), 0xFF);
  EXPECT_EQ(Ram(kResults + 3), 0x99);
  EXPECT_EQ(Ram(kResults + 4), 0xFF);  // ENASLT in page 0 changed nothing
  EXPECT_EQ(Ram(kResults + 5), 0xDF);  // page 2 on slot 1
  EXPECT_EQ(Ram(kResults + 6), 0x52);
  EXPECT_EQ(Ram(kResults + 7), 0xCF);  // CALLF returned past its bytes
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Ram(kResults + 0x10 + 2 * i) | Ram(kResults + 0x11 + 2 * i) << 8, 0xF000);
  }
  EXPECT_EQ(d()->GetSlotOfPage(1), 3);
  EXPECT_EQ(d()->GetSlotOfPage(2), 1);
}

// ---- Loading and ports ----------------------------------------------------------------------

TEST_F(MsxTest, RomImagesAndBinaryText) {
  std::vector<uint8_t> file(0x8000);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + 1);
  Load("rom", kHalt, {{"cart.rom", file}},
       {{"rom", "cart.rom", 0x4000}, {"binary", "3E01 C9", 0x100}, {"binary", "ABC", 0x200}});
  ASSERT_TRUE(Start());
  ASSERT_EQ(d()->GetRomSize(), 0xC000u);
  const uint8_t* rom = d()->GetRomImage();
  EXPECT_TRUE(std::all_of(rom + 0x0300, rom + 0x4000, [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(std::vector<uint8_t>(rom + 0x100, rom + 0x103), (std::vector<uint8_t>{0x3E, 0x01, 0xC9}));
  EXPECT_EQ(std::vector<uint8_t>(rom + 0x200, rom + 0x202), (std::vector<uint8_t>{0xAB, 0x0C}));
  EXPECT_EQ(rom[0x4000], file[0]);
  EXPECT_EQ(rom[0xBFFF], file[0x7FFF]);
  EXPECT_EQ(Read(0x4000), file[0]);  // the cartridge shows in pages 1 and 2
}

TEST_F(MsxTest, MusicDataPortsAndTheTimerCounter) {
  std::vector<uint8_t> bgm(0x2000);
  for (size_t i = 0; i < bgm.size(); ++i) bgm[i] = static_cast<uint8_t>(i + 3);
  Load("generic", kHalt, {{"song.bin", bgm}, {"voice.bin", std::vector<uint8_t>(0x200, 0x6B)}},
       {{"bgm", "song.bin", 0}, {"voice", "voice.bin", 2}},
       {{"mdata_addr", 0x3F000}, {"mdata_size", 0x2000}, {"mfile_size", 0x2000}});
  ASSERT_TRUE(Start());
  // 0xFF clears the command and copies nothing.
  ASSERT_TRUE(d()->Play(7));
  MsxDriver::WritePort(0x03, 0xFF);
  EXPECT_EQ(d()->GetPortLatch(0x02), 0);
  EXPECT_EQ(Ram(0x3F000), 0);
  // A number not loaded leaves the command.
  ASSERT_TRUE(d()->Play(7));
  EXPECT_EQ(MsxDriver::ReadPort(0x03), 7);
  MsxDriver::WritePort(0x03, 1);
  EXPECT_EQ(d()->GetPortLatch(0x02), 1);
  // BGM 0: cut at the end of the RAM, 0x1000 of its 0x2000 bytes.
  MsxDriver::WritePort(0x03, 0);
  EXPECT_EQ(d()->GetPortLatch(0x02), 0);
  EXPECT_TRUE(std::equal(bgm.begin(), bgm.begin() + 0x1000, d()->GetRam() + 0x3F000));
  EXPECT_EQ(Ram(0x3EFFF), 0);
  // Voice 2 to 0x6000.
  MsxDriver::WritePort(0x04, 2);
  EXPECT_EQ(Ram(0x6000), 0x6B);
  EXPECT_EQ(Ram(0x61FF), 0x6B);
  EXPECT_EQ(Ram(0x6200), 0);

  EXPECT_EQ(MsxDriver::ReadPort(0xE6), 0x10);
  EXPECT_EQ(MsxDriver::ReadPort(0xE6), 0x20);
  EXPECT_EQ(MsxDriver::ReadPort(0xE7), 0x00);
  EXPECT_EQ(MsxDriver::ReadPort(0x55), 0xFF);
  MsxDriver::WritePort(0x55, 0x12);
  EXPECT_EQ(MsxDriver::ReadPort(0x55), 0x12);
}

TEST_F(MsxTest, ChipsPresentAndTheirRates) {
  struct Case {
    Options options;
    uint8_t present;
    int sccs;
  } cases[] = {
      {{}, 0x00, 0},
      {{{"use_opll", 1}}, 0x01, 0},
      {{{"use_msxa", 1}}, 0x02, 0},
      {{{"use_scc", 1}}, 0x04, 1},
      {{{"use_scc", 2}, {"video_pal", 1}}, 0x04, 1},
      {{{"use_scc", 3}}, 0x0C, 2},
      {{{"use_scc", 4}}, 0x00, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.present));
    Load("generic", kHalt, {}, {}, c.options);
    ASSERT_TRUE(Start());
    EXPECT_EQ(MsxDriver::ReadPort(0x07), c.present);
    const bool pal = c.options.size() > 1;
    EXPECT_NEAR(d()->GetFrameTimer()->period, 1.0 / (pal ? 50.214 : 59.9885), 1e-12);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(d()->GetScc(i) != nullptr && InMixer(d()->GetScc(i)), i < c.sccs);
    // Slot 1 holds the SCC+ cartridge only when there is an SCC.
    EXPECT_EQ(d()->GetCartridgeSlot() != nullptr, c.sccs > 0);
    if (c.sccs == 2) {
      // Only the first is reachable: SCC mode, bank register 2 = 0x3F.
      MsxDriver::WritePort(0xA8, 0xDF);  // page 2 on slot 1
      MsxDriver::WriteMemory(0x9000, 0x3F);
      MsxDriver::WriteMemory(0x9800, 0x21);
      EXPECT_EQ(d()->GetScc(0)->Read(0x00), 0x21);
      EXPECT_EQ(Read(0x9800), 0x21);
      EXPECT_EQ(d()->GetScc(1)->Read(0x00), 0x00);
    }
    task().ChangeDriver(nullptr, nullptr);
  }
}

// The Moon Sound: its ROM read from the folder the player starts in into
// the first 2 MB of the wave memory; the second 2 MB take the OPL4's writes.
TEST_F(MsxTest, MoonSoundWaveMemoryAndTheFmPorts) {
  // The player starts in the user's folder, which holds the ROM (and no
  // other test's folder does).
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(user.root());
  {
    std::ofstream out("MOONSOUND.rom", std::ios::binary);
    for (int i = 0; i < 256; ++i) out.put(static_cast<char>(i ^ 0x5A));
  }
  Load("generic", kHalt, {}, {}, {{"use_opl4", 1}, {"use_msxa", 1}, {"use_dac", 1}});
  const bool opened = Start();
  std::filesystem::current_path(was);
  ASSERT_TRUE(opened) << task().GetDriverErrorText();
  EXPECT_TRUE(InMixer(d()->GetOpl4()));
  EXPECT_TRUE(InMixer(d()->GetMsxAudio()));
  EXPECT_TRUE(InMixer(d()->GetDac()));
  EXPECT_EQ(MsxDriver::ReadPort(0x07), 0x02);
  EXPECT_EQ(MsxDriver::ReadWaveMemory(0x10), 0x10 ^ 0x5A);
  MsxDriver::WriteWaveMemory(0x10, 0x00);  // ROM: stays
  EXPECT_EQ(MsxDriver::ReadWaveMemory(0x10), 0x10 ^ 0x5A);
  MsxDriver::WriteWaveMemory(0x200010, 0x77);
  EXPECT_EQ(MsxDriver::ReadWaveMemory(0x200010), 0x77);
  MsxDriver::WriteWaveMemory(0x400000, 0x77);
  EXPECT_EQ(MsxDriver::ReadWaveMemory(0x400000), 0);
  // The FM part's status port and the Y8950's answer instead of the latch.
  MsxDriver::WritePort(0xC4, 0x04);
  EXPECT_EQ(MsxDriver::ReadPort(0xC4), d()->GetOpl4()->Read(0));
  EXPECT_EQ(MsxDriver::ReadPort(0xC0), d()->GetMsxAudio()->Read(0));
}

TEST_F(MsxTest, RegisterLogOfTheOpllAlone) {
  user.Config("s98enable", "2413").Config("wave_dir", user.root()).UseAsProfile();
  ssSoundTask::DestroyInstance();
  ssInstallS98Hooks();
  Load("generic", msxtest::ToneProgram(), {}, {}, {{"use_opll", 1}});
  ASSERT_TRUE(Start());
  ASSERT_NE(d()->GetS98(), nullptr);
  EXPECT_EQ(d()->GetS98()->DeviceCount(), 1);

  user.Config("s98enable", "1").UseAsProfile();
  ssSoundTask::DestroyInstance();
  Load("generic", msxtest::ToneProgram(), {}, {}, {{"use_opll", 1}});
  ASSERT_TRUE(Start());
  ASSERT_NE(d()->GetS98(), nullptr);
  EXPECT_EQ(d()->GetS98()->DeviceCount(), 2);
}

// ---- Errors and bounds ----------------------------------------------------------------------------

TEST_F(MsxTest, OpenErrorsNameWhatIsMissing) {
  MakeArchive("msxfix", {{"prog.bin", kHalt}});
  struct Case {
    const char* archive;
    std::vector<Rom> roms;
    Options options;
    const char* text;
  } cases[] = {
      {"nosuch", {{"code", "prog.bin", 0x400}}, {}, "Archive open error: nosuch"},
      {"msxfix", {{"code", "missing.bin", 0x400}}, {}, "File open error: missing.bin"},
      {"msxfix", {{"code", "prog.bin", 0x400}, {"bgm", "nobgm.bin", 1}}, {}, "File open error: nobgm.bin"},
      {"msxfix", {{"rom", "norom.bin", 0}}, {}, "File open error: norom.bin"},
      {"msxfix", {{"code", "prog.bin", 0x400}}, {{"use_opl4", 1}}, "File open error: MOONSOUND.ROM"},
      // Past what the 8-bit bank registers of an 8 KB mapper reach.
      {"msxfix", {{"rom", "prog.bin", 0x200000}}, {}, "Invalid file format: prog.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Entry("msx", "konami4", c.archive, c.roms, c.options);
    EXPECT_FALSE(Start());
    ASSERT_NE(d(), nullptr);
    EXPECT_EQ(d()->GetErrorText(), c.text);
    d()->Update(0.1, Rate());  // nothing runs
  }
  // The 16 KB mapper reaches that far.
  Entry("msx", "ascii16", "msxfix", {{"rom", "prog.bin", 0x200000}});
  EXPECT_TRUE(Start());
  EXPECT_EQ(d()->GetRomSize(), 0x204000u);
}

TEST_F(MsxTest, ItemsStayInsideTheirTargets) {
  const std::vector<uint8_t> block(0x2000, 0xA5);
  Load("konami4", kHalt, {{"cart.rom", std::vector<uint8_t>(0x4000, 0x11)}, {"block.bin", block}},
       {{"code", "block.bin", 0x3F800}, {"code", "block.bin", 0x50000}, {"rom", "cart.rom", 0},
        {"rom", "block.bin", 0x3000}, {"binary", "112233", 0x3FFE}, {"binary", "44", 0x8000}});
  ASSERT_TRUE(Start());
  EXPECT_EQ(Ram(0x3FFFF), 0xA5);
  EXPECT_EQ(Ram(0x3F7FF), 0);
  ASSERT_EQ(d()->GetRomSize(), 0x4000u);
  EXPECT_EQ(d()->GetRomImage()[0x2FFF], 0x11);
  EXPECT_EQ(d()->GetRomImage()[0x3000], 0xA5);
  EXPECT_EQ(d()->GetRomImage()[0x3FFE], 0x11);
  EXPECT_EQ(d()->GetRomImage()[0x3FFF], 0x22);
}

TEST_F(MsxTest, BanksPastAShortImageWrapInsideIt) {
  std::vector<uint8_t> cart(0x8000);
  for (size_t i = 0; i < cart.size(); ++i) cart[i] = static_cast<uint8_t>(0x40 + (i >> 13));
  struct Case {
    const char* type;
    uint16_t bank_register;
    uint8_t bank;
    uint16_t at;
    uint8_t expected;
  } cases[] = {
      {"konami4", 0x8000, 6, 0x8000, 0x42},  // bank 6 of 4: bank 2
      {"konami5", 0xB000, 0xFD, 0xA000, 0x41},
      {"ascii8", 0x6000, 9, 0x4000, 0x41},
      {"ascii16", 0x7000, 5, 0x8000, 0x42},  // 16 KB bank 5 of 2: bank 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Load(c.type, kHalt, {{"cart.rom", cart}}, {{"rom", "cart.rom", 0}});
    ASSERT_TRUE(Start());
    MsxDriver::WriteMemory(c.bank_register, c.bank);
    EXPECT_EQ(Read(c.at), c.expected);
    EXPECT_EQ(Fetch(c.at), c.expected);
    task().ChangeDriver(nullptr, nullptr);
  }
}

TEST_F(MsxTest, CartridgeSlotWithoutItsImageOrSccAnswers0xFF) {
  for (const char* type : {"rom", "konami4", "konami5", "ascii8", "ascii16"}) {
    SCOPED_TRACE(type);
    Load(type, kHalt);
    ASSERT_TRUE(Start());
    for (uint16_t register_at : {0x5000, 0x6000, 0x7000, 0x8000, 0x9000, 0xB000}) MsxDriver::WriteMemory(register_at, 3);
    for (uint16_t at : {0x4000, 0x7FFF, 0x9800, 0xBFFF}) {
      EXPECT_EQ(Read(at), 0xFF) << at;
      EXPECT_EQ(Fetch(at), 0xFF) << at;
    }
    task().ChangeDriver(nullptr, nullptr);
  }
  // Konami with SCC but no SCC chip: the SCC window answers 0xFF, writes vanish.
  Load("konami5", kHalt, {{"cart.rom", std::vector<uint8_t>(0x10000, 0x12)}}, {{"rom", "cart.rom", 0}});
  ASSERT_TRUE(Start());
  MsxDriver::WriteMemory(0x9000, 0x3F);
  MsxDriver::WriteMemory(0x9800, 0x55);
  EXPECT_EQ(Read(0x9800), 0xFF);
  EXPECT_EQ(Read(0x8000), 0x12);
}

// clock_mul multiplies the Z80's work per step: outside 1..16 it is brought
// inside with a line in the message log, so that a program that never idles
// (here DI and a jump to itself) still renders.
TEST_F(MsxTest, ClockMultiplierIsBoundedAndSaysSo) {
  struct Case {
    int option;
    uint32_t used;
    bool logged;
  } cases[] = {{1, 1, false}, {3, 3, false}, {16, 16, false}, {0, 1, true}, {17, 16, true}, {-1, 16, true},
               {0x7FFFFFFF, 16, true}};
  std::vector<std::string> log;
  ssSetMessageLog([&log](const std::string& text) { log.push_back(text); });
  struct Unset {
    ~Unset() { ssSetMessageLog(nullptr); }
  } unset;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    log.clear();
    Load("generic", {0xF3, 0x18, 0xFE}, {}, {}, {{"clock_mul", c.option}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(d()->GetClockMul(), c.used);
    ASSERT_EQ(log.size(), c.logged ? 1u : 0u);
    if (c.logged) {
      EXPECT_NE(log[0].find("clock_mul=" + std::to_string(static_cast<uint32_t>(c.option))), std::string::npos);
      EXPECT_NE(log[0].find("; " + std::to_string(c.used) + " is used"), std::string::npos);
    }
    EXPECT_EQ(Render(0.25).size(), static_cast<size_t>(0.25 * Rate()));
    task().ChangeDriver(nullptr, nullptr);
  }
}

TEST_F(MsxTest, RegistryRowAndFactory) {
  const ssDriverTypeRecord* record = ssDriverRegistry::GetInstance().FindRecord("msx", "generic");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->titles[0], "MSX");
  EXPECT_STREQ(record->files[3].name, "fmbios");
  EXPECT_STREQ(record->options[18].name, "init_pc");
  EXPECT_EQ(record->options[18].value, 1024);
  EXPECT_STREQ(record->options[18].notes[0], "if 0, disable");
  struct Case {
    const char* type;
    int variant;
  } cases[] = {{"generic", 0}, {"rom", 1}, {"konami4", 2}, {"konami5", 3}, {"ascii8", 4}, {"ascii16", 5}};
  for (const Case& c : cases) {
    Entry("msx", c.type, "x", {});
    ssSoundDriver* made = MsxDriver::Create(entry);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<MsxDriver*>(made)->GetVariant(), c.variant);
    delete made;
    EXPECT_EQ(MsxDriver::GetInstance(), nullptr);
  }
  Entry("msx", "kss", "x", {});
  EXPECT_EQ(MsxDriver::Create(entry), nullptr);
}

}  // namespace

// The DOS players through the registry and the sound task: a resident .COM
// (programs/dos_tone.s) run from a "shell" line reads its chip's ports and
// voice from a data file open as handle 5, hooks INT 7Fh and keys the tone
// its song's "conin" text names, on the PC-9801 and the PC-88VA; the
// factories' words; the init code, the default request handler and the
// archive error; and the PC-88VA DOS's differences. The titles chosen in
// the catalogue are rows of the family tone table.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/pcmachines/dos_items.h"
#include "drivers/pcmachines/pc88vados_driver.h"
#include "drivers/pcmachines/pc9821dos_driver.h"
#include "drivers/pcmachines/pc98dos_driver.h"
#include "drivers/pcmachines/pcatdos_driver.h"
#include "drivers/pcmachines/pcmachines_family.h"
#include "cpu/kit/ia32/ia32.h"
#include "machines/cpu286/i286.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/pcmachines/dos_tone_fixture.h"
#include "tests/drivers/pcmachines/player_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;

// An empty result stands for a missing program. Each fixture's SetUp turns that into a fatal
// failure, so googletest skips the test body instead of playing a title with nothing in it.
std::vector<uint8_t> Program() { return dostone::Program(PCMACHINES_PROGRAMS_DIR); }
using dostone::OpnKeyText;
using dostone::OpnHz;
using dostone::OplHz;

using pcplayertest::DosAdLibItems;
using pcplayertest::DosAdLibMembers;
using pcplayertest::DosOpnItems;
using pcplayertest::DosOpnMembers;

// Shared by the PC-98 and PC-9821 cases. SetUp builds one archive holding the tone program and its
// data file, and a test that needs another program makes an archive under its own name.
struct PC98DOSTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_pcmachines);
    ASSERT_FALSE(Program().empty()) << "the assembled DOS program is missing";
    MakeArchive("pc98dos", DosOpnMembers());
  }
  // The archive is fixed to the one SetUp made; family, type, items and options vary. A failed
  // start gives nullptr, so callers must assert on the result before using it and print the task's
  // error text to show the cause.
  PC98DOS* Open(const std::string& family, const std::string& type, const std::vector<Rom>& roms,
                const std::vector<std::pair<std::string, int>>& options = {}) {
    Entry(family, type, "pc98dos", roms, options);
    if (!Start()) return nullptr;
    return driver<PC98DOS>();
  }
  // The program's select count: the word after its first jump, in the
  // segment its INT 7Fh points at.
  uint16_t Selects(PC98DOS* d) {
    // The vector's segment word lies at 0x7F * 4 + 2 = 0x1FE. A .COM is loaded at offset 100h of
    // its PSP segment, so a segment of 0x1234 would put the program's first byte at 0x12340 +
    // 0x100 = 0x12440. This holds only once the program has hooked the vector.
    const uint32_t psp = d->Read16(0x7F * 4 + 2);
    const uint32_t base = psp * 16 + 0x100;
    // The count follows the opening jump, whose length depends on how it was assembled: a short
    // jump (EB) takes two bytes, a near one three.
    return d->Read16(base + (d->Read8(base) == 0xEB ? 2 : 3));
  }
  double Pitch(const std::vector<double>& heard) {
    return sigtest::PeakFrequency(heard, Rate(), 16384, 50, 4000);
  }
};

TEST_F(PC98DOSTest, ConsoleTextOfTheSongKeysTheToneAndStopSilences) {
  PC98DOS* d = Open("pc98dos", "opn", DosOpnItems());
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "PC-9801VX(DOS)");
  EXPECT_EQ(d->Board(), 1);
  Render(0.2);  // the shell line runs the program, which stays resident
  // Before a program hooks INT 7Fh, its segment word is 0xFFFF, the default handler's. Selects()
  // would read a meaningless address in that state, so the test stops here.
  ASSERT_NE(d->Read16(0x7F * 4 + 2), 0xFFFF) << "the program did not hook its vector";

  // Play only queues the request; the program sees it while the following Render runs the machine.
  ASSERT_TRUE(d->Play(2));
  std::vector<double> heard = Render(0.8);
  // The first quarter second is dropped so that the request's delay and the note's attack stay out
  // of the measurement. Of the 0.8 s rendered, 0.55 s is left to measure.
  std::vector<double> tone(heard.begin() + Rate() / 4, heard.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(Pitch(tone), OpnHz(5), 3.0);
  EXPECT_EQ(Selects(d), 1);

  // No text under code 3: standard input stays the spent text of code 2,
  // the program is still called and keys nothing new.
  ASSERT_TRUE(d->Play(3));
  heard = Render(0.8);
  // The count went from 1 to 2, so the handler was called although the song has no text. An
  // unchanged pitch alone could not tell that from a lost request.
  EXPECT_EQ(Selects(d), 2);
  // The whole buffer is measured here, since the note of code 2 is still sounding and there is no
  // change of pitch to skip.
  EXPECT_NEAR(Pitch(heard), OpnHz(5), 3.0);

  // Going back to a song that has text must replace the spent input: the pitch drops from OpnHz(5)
  // to OpnHz(4).
  ASSERT_TRUE(d->Play(1));
  heard = Render(0.8);
  tone.assign(heard.begin() + Rate() / 4, heard.end());
  EXPECT_NEAR(Pitch(tone), OpnHz(4), 3.0);

  ASSERT_TRUE(d->Stop());
  // This half second is thrown away to let the note die down; only the 0.2 s after it is held to
  // the silence limit.
  Render(0.5);
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 5.0);
}

// Board numbers belong to the family as well as to the word: "86" is 12 on pc98dos and 8 on
// pc9821dos, and "amd98opn" is board 5 on the first and refused on the second. "amd" and "amd98"
// both give 4.
TEST_F(PC98DOSTest, TypeWordsAndTheirBoards) {
  struct Case {
    const char* family;
    const char* type;
    int board;  // -1: no driver
  };
  for (const Case c : {Case{"pc98dos", "amd98opn", 5}, Case{"pc98dos", "amd98", 4}, Case{"pc98dos", "opn3l", 14},
                       Case{"pc98dos", "86", 12}, Case{"pc98dos", "amd", 4}, Case{"pc98dos", "opnx", -1},
                       Case{"pc98vx", "amd98opn", -1}, Case{"pc9821dos", "opn3l", 10}, Case{"pc9821dos", "86", 8},
                       Case{"pc9821dos", "asb", 9}, Case{"pc9821dos", "amd98opn", -1}}) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    // The previous case's task is ended first, so that the driver examined below comes from this
    // case's entry.
    ssSoundTask::DestroyInstance();
    Entry(c.family, c.type, "pc98dos", DosOpnItems());
    const bool opened = Start();
    if (c.board < 0) {
      // A refused word passes whether the start fails or yields a driver that is not a PCH; only a
      // PC machine here is an error.
      EXPECT_FALSE(opened && dynamic_cast<PCH*>(task().GetDriver()));
      continue;
    }
    ASSERT_TRUE(opened) << task().GetDriverErrorText();
    // The table mixes two families, so the driver is taken as their common PCH base and not
    // through Open, which returns a PC98DOS.
    PCH* machine = dynamic_cast<PCH*>(task().GetDriver());
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->Board(), c.board);
  }
}

TEST_F(PC98DOSTest, InitCodeRunsFirstAndReturnsIntoTheDosStartUp) {
  // RETF at 1000:0000.
  PC98DOS* d = Open("pc98dos", "opn", {{"binary", "CB", 0x10000}, {"file", "OPN.DAT", 5}},
                    {{"initseg", 0x1000}, {"initoff", 0}});
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  // Nothing has been rendered yet, so the processor still stands at the first init instruction:
  // 1000:0000, linear 0x10000, where the binary item was loaded.
  EXPECT_EQ(i286_state.sregs[I286_CS], 0x1000);
  EXPECT_EQ(i286_state.ip, 0x0000);
  EXPECT_EQ(i286_state.bases[I286_CS], 0x10000u);
  // A far return pops the offset first and the segment second. The words at SS:SP must therefore
  // be 0x0000 and then 0xFFF0, which sends the RETF to FFF0:0000.
  const uint32_t top = i286_state.bases[I286_SS] + i286_state.sp;
  EXPECT_EQ(d->Read16(top), 0x0000);
  EXPECT_EQ(d->Read16(top + 2), 0xFFF0) << "the far return leads to the DOS start-up";
  Render(0.1);
  EXPECT_EQ(i286_state.sregs[I286_CS], 0xFFF0) << "the start-up ran and idles";
}

// The items have no shell line, so no program is run and INT 7Fh keeps its default handler for the
// whole test.
TEST_F(PC98DOSTest, RequestBeforeTheProgramHooksItsVectorReturnsAtOnce) {
  PC98DOS* d = Open("pc98dos", "opn", {{"file", "OPN.DAT", 5}, {"conin", OpnKeyText(4), 1}});
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  // 0xCF is IRET: the default handler does nothing but return to the caller.
  EXPECT_EQ(d->Read8(dositems::kDefaultHandler), 0xCF);
  // The default vector is FFFF:000C, which is linear 0xFFFF0 + 0x0C = 0xFFFFC.
  EXPECT_EQ(d->Read16(0x7F * 4), 0x000C);
  EXPECT_EQ(d->Read16(0x7F * 4 + 2), 0xFFFF);
  ASSERT_TRUE(d->Play(1));
  EXPECT_EQ(d->Mailbox().pending, 1) << "Play queues the select alone";
  Render(0.3);
  // The request must be consumed and the busy flag cleared even with nobody to serve it; otherwise
  // a title that hooks late would hang on its first request.
  EXPECT_EQ(d->Mailbox().pending, 0);
  EXPECT_EQ(d->Mailbox().status & PCH::kStatusBusy, 0);
  EXPECT_EQ(i286_state.sregs[I286_CS], 0xFFF0) << "back in the DOS idle loop";
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 5.0);
}

TEST_F(PC98DOSTest, FileItemsAreOpenAsTheirHandlesAndMissingOnesAreSkipped) {
  PC98DOS* d = Open("pc98dos", "opn",
                    {{"file", "OPN.DAT", 5}, {"file", "MISSING.DAT", 6}, {"file", "TONE.COM", 200}},
                    {{"files", 128}});
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  uint8_t got[4] = {};
  uint32_t n = 0;
  // Handle 5 is read straight through the handle table, with no program running, so this checks
  // what the start-up opened. Zero is success.
  ASSERT_EQ(d->Dos().Handles().Read(5, got, sizeof got, n), 0);
  EXPECT_EQ(n, 4u);
  // The word is little-endian: bytes 0x88 and 0x01 give 0x188.
  EXPECT_EQ(got[0] | got[1] << 8, 0x188);
  EXPECT_EQ(d->Dos().Files().FindByPreset(6), nullptr) << "a member not in the archive makes no entry";
  EXPECT_NE(d->Dos().Handles().Read(6, got, sizeof got, n), 0);
  // The two failures differ. MISSING.DAT has no file entry at all, while TONE.COM has its entry
  // but gets no handle, because the files option allows 128 and 200 lies beyond that.
  EXPECT_NE(d->Dos().Files().FindByPreset(200), nullptr);
  EXPECT_NE(d->Dos().Handles().Read(200, got, sizeof got, n), 0) << "preset 200 is past the handle count";
}

TEST_F(PC98DOSTest, NoArchiveFailsOpen) {
  Entry("pc98dos", "opn", "", DosOpnItems());
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: ");
}

// ---- The PC-88VA ------------------------------------------------------------------

struct PC88VADOSTest : boardtest::BoardTest {
  // The program is the same as on the PC-98; only the data file changes, naming ports 0x44 and
  // 0x45, which the program reads at run time.
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_pcmachines);
    ASSERT_FALSE(Program().empty()) << "the assembled DOS program is missing";
    MakeArchive("vados", DosOpnMembers(0x44, 0x45));
  }
  // The archive can be overridden so that a test can name one that was never made.
  PC88VADOS* Open(const std::string& type, const std::vector<Rom>& roms,
                  const std::vector<std::pair<std::string, int>>& options = {}, const std::string& archive = "vados") {
    Entry("pc88vados", type, archive, roms, options);
    if (!Start()) return nullptr;
    return driver<PC88VADOS>();
  }
};

TEST_F(PC88VADOSTest, BothChipsKeyTheSongsToneAtThePortsOfTheMachine) {
  for (const char* type : {"opn", "opna"}) {
    SCOPED_TRACE(type);
    ssSoundTask::DestroyInstance();
    PC88VADOS* d = Open(type, DosOpnItems());
    ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "PC-88VA(DOS)");
    EXPECT_TRUE(d->UsesV30());
    Render(0.2);
    ASSERT_TRUE(d->Play(2));
    const std::vector<double> heard = Render(0.8);
    const std::vector<double> tone(heard.begin() + Rate() / 4, heard.end());
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50, 4000), OpnHz(5), 3.0);
    ASSERT_TRUE(d->Stop());
    Render(0.5);
    EXPECT_LT(sigtest::AcRms(Render(0.2)), 5.0);
  }
}

TEST_F(PC88VADOSTest, FactoryWords) {
  for (const auto& [family, type, opens] : {std::tuple{"pc88vados", "opn", true}, std::tuple{"pc88vados", "opna", true},
                                           std::tuple{"pc88vados", "opn3l", false},
                                           std::tuple{"pc88vadosx", "opn", false}}) {
    SCOPED_TRACE(std::string(family) + "/" + type);
    ssSoundTask::DestroyInstance();
    Entry(family, type, "vados", DosOpnItems());
    // The driver is asked for only after a successful start. The misspelt family "pc88vadosx"
    // shows that the family name must match in full.
    EXPECT_EQ(Start() && driver<PC88VADOS>(), opens);
  }
}

// MOV AX,1234h; MOV CS:[0100h],AX; RETF at 1000:0000.
constexpr const char* kMarkAndReturn = "B834122EA30001CB";

TEST_F(PC88VADOSTest, ATitleOfImmediateItemsNeedsNoArchive) {
  // A file item needs the archive that is not there.
  EXPECT_EQ(Open("opn", {{"binary", kMarkAndReturn, 0x10000}, {"file", "OPN.DAT", 5}}, {{"initseg", 0x1000}},
                 "absent"),
            nullptr);
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: absent");
  ssSoundTask::DestroyInstance();
  // With the file item gone, the same absent archive no longer matters, since the binary item
  // carries its bytes in the entry itself.
  PC88VADOS* d = Open("opn", {{"binary", kMarkAndReturn, 0x10000}}, {{"initseg", 0x1000}}, "absent");
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  Render(0.1);
  // The code runs with CS = 0x1000, so its store to CS:0100 lands at 0x10000 + 0x100 = 0x10100.
  // Finding the mark there proves that the init code ran before the DOS start-up.
  EXPECT_EQ(d->Read16(0x10100), 0x1234);
  EXPECT_EQ(i286_state.sregs[I286_CS], 0xFFF0) << "the far return led into the DOS start-up";
}

TEST_F(PC88VADOSTest, TheMachinesVectorsClockAndSoundMask) {
  PC88VADOS* d = Open("opn", DosOpnItems(), {{"clockmul", 40}});
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  // A clockmul of 40 is brought down to 32, which gives 32 * 3993600 = 127795200 clocks a second.
  EXPECT_EQ(d->ClockMultiplier(), 32u);
  EXPECT_EQ(d->ClocksPerSecond(), 32u * 3993600);
  Render(0.2);
  {
    // The guard lives only in this block, so it is released before the next Render and taken again
    // afterwards.
    auto guard = d->LockGuard();
    // INT 80h-8Fh stay the machine's; the display's line 2 (vector 0Ah) has
    // run the low-vector routine, which only acknowledged it.
    EXPECT_NE(d->Read16(0x85 * 4 + 2), DosLayer::kStubSegment);
    EXPECT_EQ(d->Read16(0x0A * 4), 0x0000);
    EXPECT_EQ(d->Read16(0x0A * 4 + 2), 0xF000);
    // No interrupt may be left in service, or the controller would hold back lines of equal and
    // lower priority.
    EXPECT_EQ(d->Pics().master.isr, 0);
    // Every PSP holds the current CS at 2Eh: the shell's is the first block's.
    EXPECT_EQ(d->Read16(0x0565 * 16 + 0x2E), DosLayer::kStubSegment);

    // Timer A (count 1023) overflows within the render below; its flag stays.
    d->WritePort(0x44, 0x24);
    // Register 24h holds the upper eight bits of timer A and 25h the lower two: 0xFF * 4 + 3 =
    // 1023, one step short of overflow.
    d->WritePort(0x45, 0xFF);
    d->WritePort(0x44, 0x25);
    d->WritePort(0x45, 0x03);
    d->WritePort(0x44, 0x27);
    // 0x05 in register 27h starts timer A (bit 0) and lets its overflow set the status flag (bit
    // 2).
    d->WritePort(0x45, 0x05);
  }
  Render(0.01);
  auto guard = d->LockGuard();
  constexpr uint8_t kLine12 = 1u << 4;  // slave line 4
  // The last check below depends on this flag: with no overflow pending, clearing the mask would
  // have nothing to raise.
  ASSERT_NE(d->ReadPort(0x44) & 0x01, 0) << "timer A has not overflowed";
  d->WritePort(0x32, 0x80);
  EXPECT_EQ(d->Pics().slave.irr & kLine12, 0) << "setting the mask withdraws line 12";
  EXPECT_EQ(d->ReadPort(0x32), 0x80);
  // The expiry is delivered by hand, so that it falls exactly while the mask is set.
  d->OnTimer(PCH::kTimerFmA);
  EXPECT_EQ(d->Pics().slave.irr & kLine12, 0) << "an expiry under the mask is lost";
  d->WritePort(0x32, 0x00);
  EXPECT_NE(d->Pics().slave.irr & kLine12, 0) << "clearing the mask re-raises the line while the flag is set";
}

// The lower end of the range, tested on a bare machine without the sound task; the upper end, 32,
// is checked through the driver above.
TEST(PC88VAClock, MultiplierZeroBecomesOne) {
  PCHVA va;
  va.Initialize(110);
  ssDriverConfig config;
  config.SetOption("clockmul", 0);
  va.LoadOptions(&config);
  EXPECT_EQ(va.ClockMultiplier(), 1u);
}

// The DOS layers' differences on one program: INT 21h 33h, then a mark.
TEST_F(PC98DOSTest, DosVariantsOfEachMachine) {
  struct Case {
    const char* family;
    const char* type;
    bool halts;           // 33h is not provided
    bool machine_vector;  // INT 85h is not the DOS's
    uint16_t psp_cs;      // the shell's PSP word at 2Eh
  };
  // MOV AX,3300h; INT 21h; MOV [0600h],AX (DS = the PSP); RET.
  const std::vector<uint8_t> program = {0xB8, 0x00, 0x33, 0xCD, 0x21, 0xA3, 0x00, 0x06, 0xC3};
  for (const Case c : {Case{"pc98dos", "opn", false, false, 0}, Case{"pc88vados", "opn", true, true, 0xFFF0},
                       Case{"pc9821dos", "opn", false, false, 0}, Case{"pcatdos", "adlib", false, false, 0}}) {
    SCOPED_TRACE(c.family);
    ssSoundTask::DestroyInstance();
    MakeArchive("variant", {{"BRK.COM", program}});
    Entry(c.family, c.type, "variant", {{"file", "BRK.COM", 0x1000}, {"shell", "brk", 0}});
    ASSERT_TRUE(Start()) << task().GetDriverErrorText();
    Render(0.2);
    PCH* machine = dynamic_cast<PCH*>(task().GetDriver());
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->Core().segment(PcCore::CS), DosLayer::kStubSegment);
    // Masking the two low bits accepts an address anywhere in the four bytes of a stub, so the
    // check does not depend on which of its instructions the render stopped at.
    EXPECT_EQ(machine->Core().ip() & 0xFFFC, c.halts ? DosLayer::kHalt : DosLayer::kIdle);
    // INT 85h stands for the range 80h-8Fh. Both words must match, since a machine vector could
    // share one of them by chance.
    const bool dos_vector =
        machine->Read16(0x85 * 4) == DosLayer::kVectorHalt && machine->Read16(0x85 * 4 + 2) == DosLayer::kStubSegment;
    EXPECT_EQ(!dos_vector, c.machine_vector);
    EXPECT_EQ(machine->Read16(0x0565 * 16 + 0x2E), c.psp_cs);
  }
}

// MOV AX,A000h; MOV ES,AX; ESP, EBP, ESI and EDI to ES:0000-000F; RET.
const std::vector<uint8_t> kStoreWideRegisters = {0xB8, 0x00, 0xA0, 0x8E, 0xC0, 0x26, 0x66, 0x89, 0x26, 0x00, 0x00,
                                                  0x26, 0x66, 0x89, 0x2E, 0x04, 0x00, 0x26, 0x66, 0x89, 0x36, 0x08,
                                                  0x00, 0x26, 0x66, 0x89, 0x3E, 0x0C, 0x00, 0xC3};

TEST_F(PC98DOSTest, ComStartOnTheIa32CoreWritesOnlyTheLowHalves) {
  MakeArchive("wide", {{"WIDE.COM", kStoreWideRegisters}});
  Entry("pc9821dos", "opn", "wide", {{"file", "WIDE.COM", 0x1000}, {"shell", "wide", 0}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  PC9821DOS* d = driver<PC9821DOS>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "PC-9821(DOS)");
  {
    auto guard = d->LockGuard();
    // The high halves are planted after the start but before the first Render, which is when the
    // shell line runs the program. A 32-bit write to any of these registers at program start would
    // wipe its mark.
    ia32_state.esp_high = 0x1111;
    ia32_state.ebp_high = 0x2222;
    ia32_state.esi_high = 0x3333;
    ia32_state.edi_high = 0x4444;
  }
  Render(0.2);
  auto guard = d->LockGuard();
  // ESP was stored at A000:0000, so its high half is at 0xA0002. Its low half is not compared,
  // because SP, unlike BP, SI and DI, does not start at 0.
  EXPECT_EQ(d->Read16(0xA0002), 0x1111);
  for (const auto& [at, high] : {std::pair{0xA0004u, 0x2222}, std::pair{0xA0008u, 0x3333}, std::pair{0xA000Cu, 0x4444}}) {
    EXPECT_EQ(d->Read16(at), 0x0000) << "BP, SI and DI start at 0";
    EXPECT_EQ(d->Read16(at + 2), high) << "the high half is kept";
  }
  EXPECT_EQ(ia32_state.cs, DosLayer::kStubSegment) << "the program returned into the DOS";
}

// ---- The PC/AT ------------------------------------------------------------------------

struct PCATDOSTest : boardtest::BoardTest {
  // The data file and items are the AdLib ones, so the expected pitches below come from OplHz and
  // not OpnHz.
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_pcmachines);
    ASSERT_FALSE(Program().empty()) << "the assembled DOS program is missing";
    MakeArchive("atdos", DosAdLibMembers());
  }
};

TEST_F(PCATDOSTest, TheAdLibToneOfTheSongAndTheFirmwaresHook) {
  Entry("pcatdos", "adlib", "atdos", DosAdLibItems());
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  PCATDOS* d = driver<PCATDOS>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "PC/AT(DOS)");
  Render(0.2);
  ASSERT_TRUE(d->Play(2));
  std::vector<double> heard = Render(0.8);
  std::vector<double> tone(heard.begin() + Rate() / 4, heard.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50, 4000), OplHz(5), 3.0);
  ASSERT_TRUE(d->Play(1));
  heard = Render(0.8);
  tone.assign(heard.begin() + Rate() / 4, heard.end());
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50, 4000), OplHz(4), 3.0);
  ASSERT_TRUE(d->Stop());
  Render(0.5);
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 5.0);

  auto guard = d->LockGuard();
  // The hook takes a linear address and tells whether the firmware answers there; the two
  // addresses check one of each outcome.
  EXPECT_TRUE(PCATDOS::BiosHook(0xFD8AC)) << "not the DOS's: the firmware's answer";
  EXPECT_FALSE(PCATDOS::BiosHook(0xFD880));
  EXPECT_EQ(d->Read16(0x85 * 4 + 2), DosLayer::kStubSegment) << "INT 80h-8Fh are the DOS's";
}

TEST_F(PCATDOSTest, TypeWords) {
  for (const auto& [family, type, board] : {std::tuple{"pcatdos", "adlib", 1}, std::tuple{"pcatdos", "ps1", 5},
                                           std::tuple{"pcatdos", "soundblaster", -1}, std::tuple{"pcat", "ps1x", -1}}) {
    SCOPED_TRACE(std::string(family) + "/" + type);
    ssSoundTask::DestroyInstance();
    Entry(family, type, "atdos", DosAdLibItems());
    const bool opened = Start() && driver<PCATDOS>();
    // A board of -1 marks a word that must be refused, so the sign of the number doubles as the
    // expected result of the start.
    ASSERT_EQ(opened, board >= 0) << task().GetDriverErrorText();
    if (opened) {
      EXPECT_EQ(driver<PCATDOS>()->Board(), board);
    }
  }
}

}  // namespace

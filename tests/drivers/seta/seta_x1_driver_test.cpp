// The Seta X1-010 boards: the patch table, a synthetic atehate program keyed
// by Play and heard through the catalogue, the boards without a record, the
// fix-ups, the PCM banks and the interrupt sources.
#include <gtest/gtest.h>

#include <cstring>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/seta/interval_timer_8253.h"
#include "drivers/seta/seta_family.h"
#include "drivers/seta/seta_x1_driver.h"
#include "drivers/seta/tmp68301.h"
#include "sound/chips/x1_010.h"
#include "tests/drivers/seta/atehate_fixture.h"

namespace {

using boardtest::Image;
using boardtest::Rom;

using setatest::AtehateMembers;
using setatest::kFrequency;
// Exercises the board driver from its static patch table up to rendered sound. The table test
// needs no running task; the others open a synthetic title through the SetaBoard fixture and then
// inspect the driver's memory, chip and interrupt models. Register access goes through the
// driver's static handlers, which act on the title that is currently open. A test that opens
// several titles therefore destroys the sound task and sets the board up again before each further
// one.
const std::vector<Rom>& kAtehateRoms = setatest::AtehateRoms();

// Reads a big-endian word as the 68000 sees it. There is no bounds check, so a + 1 must lie inside
// the buffer.
uint16_t WordAt(const uint8_t* p, uint32_t a) { return uint16_t(p[a] << 8 | p[a + 1]); }

TEST(SetaX1Tables, EveryCommandRoutineEndsInRteAndKeepsItsOperandAtE0000C) {
  ASSERT_EQ(seta::kBoardCount, 26u);
  ASSERT_EQ(seta::kPatchListCount, 26u);
  for (size_t i = 0; i < seta::kBoardCount; ++i) {
    const seta::Board& b = seta::kBoards[i];
    SCOPED_TRACE(b.subtype);
    const seta::PatchList* list = seta::FindPatches(b.subtype);
    ASSERT_NE(list, nullptr);
    const seta::Patch* command = nullptr;
    for (size_t k = 0; k < list->count; ++k)
      if (list->patches[k].address == SetaX1Driver::kCommandBase) command = &list->patches[k];
    ASSERT_NE(command, nullptr);
    // Guards the fixed indexes below, which read words 5 and 6 and the last word.
    ASSERT_GT(command->count, 7u);
    // 0x4E73 is RTE, which the routine needs because it is entered as an interrupt.
    EXPECT_EQ(command->words[command->count - 1], 0x4E73);
    // Word 6 lies 12 bytes into the routine, which is 0xE0000C.
    EXPECT_EQ(command->words[6], 0x0000) << "the operand Play replaces";
    const uint16_t op = command->words[5];  // the instruction at 0xE0000A
    EXPECT_TRUE(op == 0x303C || op == 0x33C0 || op == 0x323C || op == 0x4878) << std::hex << op;
    // The TMP68301 flag has to agree with the other fields: no fixed vertical blank level, and a
    // bank register that exists and is not the single one at 0x500002.
    EXPECT_EQ(b.tmp68301, b.vbl_level < 0 && b.bank_first >= 0 && b.bank_first != 0x500002);
  }
}

struct SetaBoard : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_seta); }
  SetaX1Driver* d() { return driver<SetaX1Driver>(); }
  bool Open(const std::string& family, const std::string& type, const std::vector<boardtest::Member>& members,
            const std::vector<Rom>& roms) {
    // A title of no files still names an archive that opens.
    MakeArchive(type, members.empty() ? std::vector<boardtest::Member>{{"readme.txt", {0}}} : members);
    // The archive carries the title's own name, so it must have been made above before Start looks
    // for it.
    Entry(family, type, type, roms);
    return Start() && d() != nullptr;
  }
};

TEST_F(SetaBoard, AtehatePlaysTheCodeThroughTheCommandRoutineAndStopsWithCodeZero) {
  ASSERT_TRUE(Open("athena", "atehate", AtehateMembers(), kAtehateRoms));
  // 0x74 is the 68000's level 5 autovector; its two words form 0x00E00000, the start of the
  // command routine.
  EXPECT_EQ(WordAt(d()->GetMain(), 0x74), 0x00E0);
  EXPECT_EQ(WordAt(d()->GetMain(), 0x76), 0x0000);
  // 0x4A comes from the even file and 0x40 from the odd one, so files in the wrong lanes would
  // give 0x404A.
  EXPECT_EQ(WordAt(d()->GetMain(), 0x60012), 0x4A40) << "the two code items interleave";
  EXPECT_EQ(WordAt(d()->GetMain(), 0x60014), 0x6600);
  EXPECT_EQ(WordAt(d()->GetMain(), 0x43C), 0x027C) << "patched";
  EXPECT_FALSE(d()->GetChip()->IsPlaying(0));
  // Only the low byte of the code is kept: 0x1FF arrives as 0x00FF.
  ASSERT_TRUE(d()->Play(0x1FF));
  EXPECT_EQ(WordAt(d()->GetCommandPage(), 0xC), 0x00FF);
  // The processor has to run before the chip changes, since Play itself only places the code and
  // the program does the keying.
  Render(0.05);
  EXPECT_TRUE(d()->GetChip()->IsPlaying(0));
  EXPECT_EQ(d()->GetChip()->Read(2), kFrequency);
  EXPECT_EQ(SetaX1Driver::ChipRead16(0x100002), 0x00FF) << "word reads give back the upper byte";
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(WordAt(d()->GetCommandPage(), 0xC), 0x0000);
  Render(0.05);
  EXPECT_FALSE(d()->GetChip()->IsPlaying(0));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "ATHENA NO HATENA");
}

TEST_F(SetaBoard, BoardsWithoutARecordOpenAndTheirFixUpsRun) {
  Image code(0x100000);
  code.at(0x000000).long_be(0x11223344);
  code.at(0x0FFFFC).long_be(0x55667788);
  ASSERT_TRUE(Open("athena", "jjsquawk", {{"jj.bin", code.bytes}}, {{"code", "jj.bin", 0}}));
  // One lane of an interleaved pair: file byte k at 2k.
  EXPECT_EQ(d()->GetMain()[0x100000], 0x11);
  // The start of the member ends up at 0x100000, while its byte 0xFFFFC stays at twice its offset,
  // 0x1FFFF8. The two checks together show that only part of the data is moved.
  EXPECT_EQ(d()->GetMain()[0x100002], 0x22);
  EXPECT_EQ(d()->GetMain()[0x080000], 0x00) << "cleared";
  EXPECT_EQ(d()->GetMain()[0x1FFFF8], 0x55) << "a 1 MB member fills 2 MB of lanes";
  ssSoundTask::DestroyInstance();
  SetUpBoard(&ssRegisterFamily_seta);
  ASSERT_TRUE(Open("athena", "kiwame", {}, {}));
  EXPECT_EQ(d()->GetBoard().x1_base, 0xC00000u);
  ssSoundTask::DestroyInstance();
  SetUpBoard(&ssRegisterFamily_seta);
  std::vector<uint8_t> pcm(0x100000);
  std::fill(pcm.begin(), pcm.begin() + 0x80000, 0xA1);
  std::fill(pcm.begin() + 0x80000, pcm.end(), 0xB2);
  ASSERT_TRUE(Open("banpresto", "gundhara", {{"g.bin", pcm}}, {{"pcm", "g.bin", 0}}));
  // The two 512 KB halves change places, so the fill of the second half is found at the start.
  EXPECT_EQ(d()->GetPcm()[0x00000], 0xB2);
  EXPECT_EQ(d()->GetPcm()[0x80000], 0xA1);
  EXPECT_TRUE(task().GetDriverInfo()->GetCpuText().find("TMP68301") == std::string::npos);
}

TEST_F(SetaBoard, SwappedAndBoundedCodeItems) {
  // The first file holds its words low byte first and must come out swapped. The second is aimed
  // at 0x600000, and an item placed there must not make the start fail.
  ASSERT_TRUE(Open("banpresto", "kamenrid", {{"k.bin", {0x34, 0x12, 0x78, 0x56}}, {"far.bin", {1, 2, 3, 4}}},
                   {{"code", "k.bin", 0x100}, {"code", "far.bin", 0x5FFFFF + 1}}));
  EXPECT_EQ(WordAt(d()->GetMain(), 0x100), 0x1234);
  EXPECT_EQ(WordAt(d()->GetMain(), 0x102), 0x5678);
}

TEST_F(SetaBoard, TheBankRegisterAt500002CopiesOnlyANewBank) {
  std::vector<uint8_t> pcm(0x240000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i >> 18);  // 0x40000 blocks numbered
  ASSERT_TRUE(Open("tecmo", "eightfrc", {{"p.bin", pcm}}, {{"pcm", "p.bin", 0}}));
  const uint8_t* p = d()->GetPcm();
  EXPECT_EQ(p[0x100000], 3) << "the fix-up moved 0xC0000-0xFFFFF up";
  EXPECT_EQ(p[0xC0000], 0) << "and cleared it";
  EXPECT_EQ(SetaX1Driver::PitRead8(0xD00000), 0xFFu) << "a decoded window without a timer";
  EXPECT_EQ(SetaX1Driver::PitRead16(0xD00002), 0x00FFu);
  // The bank number sits from bit 3 upwards. Banks 3 and 7 select 0x100000 and 0x200000, which is
  // 0x100000 + (bank - 3) * 0x40000.
  SetaX1Driver::ChipWrite16(0x500002, 7 << 3);
  EXPECT_EQ(p[0xC0000], 8) << "bank 7 selects 0x200000";
  SetaX1Driver::ChipWrite16(0x500002, 0);
  EXPECT_EQ(p[0xC0000], 0);
  EXPECT_EQ(p[0xFFFFF], 0);
  // Paints the whole window, so that a copy made by the next write would show.
  std::memset(const_cast<uint8_t*>(p) + 0xC0000, 0x5A, 0x40000);
  SetaX1Driver::ChipWrite16(0x500002, 0);
  EXPECT_EQ(p[0xC0000], 0x5A) << "the same bank again copies nothing";
  SetaX1Driver::ChipWrite16(0x500002, 3 << 3);
  // Block 3 is read here, not block 4, because the fix-up has already put the old 0xC0000 block at
  // 0x100000.
  EXPECT_EQ(p[0xC0000], 3) << "bank 3 selects 0x100000";
  EXPECT_EQ(d()->GetCurrentBank(), 3);
}

TEST_F(SetaBoard, Tmp68301BanksCopyEveryWriteBelowTheLimit) {
  std::vector<uint8_t> pcm(0x300000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i >> 17);  // 0x20000 blocks numbered
  ASSERT_TRUE(Open("namco", "myangel", {{"p.bin", pcm}}, {{"pcm", "p.bin", 0}}));
  EXPECT_EQ(task().GetDriverInfo()->GetCpuText(), "TMP68301");
  uint8_t* p = const_cast<uint8_t*>(d()->GetPcm());
  SetaX1Driver::ChipWrite16(0x700312, 16);  // (0x300000 - 0x100000) / 0x20000 = 16
  EXPECT_EQ(p[0x20000], 1) << "16 or more changes nothing";
  SetaX1Driver::ChipWrite16(0x700312, 15);
  // Value 15 selects 0x100000 + 15 * 0x20000 = 0x2E0000, which is block 23.
  EXPECT_EQ(p[0x20000], 8 + 15);
  // Wiping the byte makes the second copy visible; unlike the register at 0x500002, this one does
  // not skip a repeated value.
  p[0x20000] = 0;
  SetaX1Driver::ChipWrite16(0x700312, 15);
  EXPECT_EQ(p[0x20000], 8 + 15) << "a repeated value copies again";
  // This register is six words after 0x700312, and its window is six blocks of 0x20000 after
  // 0x20000.
  SetaX1Driver::ChipWrite16(0x70031E, 0);
  EXPECT_EQ(p[0xE0000], 8);
}

TEST_F(SetaBoard, BlandiaPrototypeSplitsItsPcmMember) {
  std::vector<uint8_t> pcm(0x40000);
  std::fill(pcm.begin(), pcm.begin() + 0x20000, 0x11);
  std::fill(pcm.begin() + 0x20000, pcm.end(), 0x22);
  ASSERT_TRUE(Open("allumer", "blandiap", {{"p.bin", pcm}, {"far.bin", pcm}},
                   {{"pcm", "p.bin", 0x40000}, {"pcm", "far.bin", 0x4F0000}}));
  EXPECT_EQ(d()->GetPcm()[0x40000], 0x11);
  EXPECT_EQ(d()->GetPcm()[0x5FFFF], 0x11);
  EXPECT_EQ(d()->GetPcm()[0x60000], 0x00);
  EXPECT_EQ(d()->GetPcm()[0x180000], 0x22);
  EXPECT_EQ(d()->GetPcm()[0x19FFFF], 0x22);
}

TEST_F(SetaBoard, InterruptSourcesFollowTheirModels) {
  ASSERT_TRUE(Open("banpresto", "kamenrid", {}, {}));
  IntervalTimer8253* pit = d()->GetPit();
  ASSERT_NE(pit, nullptr);
  EXPECT_EQ(pit->GetTimer(0)->id, SetaX1Driver::kPitTimerId);
  SetaX1Driver::PitWrite(0xC00006, 0x36);  // counter 0, two bytes, mode 3
  // The counter's registers are two bytes apart, so 0xC00000 is counter 0 and 0xC00006 the control
  // register. The bytes make 0x03E8, or 1000 counts at 1 MHz.
  SetaX1Driver::PitWrite(0xC00000, 0xE8);
  SetaX1Driver::PitWrite(0xC00000, 0x03);
  EXPECT_DOUBLE_EQ(pit->GetTimer(0)->period, 1000 / 1e6);
  EXPECT_EQ(SetaX1Driver::PitRead16(0xC00000), 0xE8u);
  ssSoundTask::DestroyInstance();
  SetUpBoard(&ssRegisterFamily_seta);
  Image idle(0x1000);  // reset into a loop that leaves the controller alone
  idle.at(0).long_be(0x00400000).long_be(0x00000400);
  // 0x60FE is a BRA to itself, so no program write can disturb the mask checked below.
  idle.at(0x400).words({0x60FE});
  ASSERT_TRUE(Open("banpresto", "grdians", {{"even.bin", idle.Half(true, 0x800)}, {"odd.bin", idle.Half(false, 0x800)}},
                   {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}));
  Tmp68301* tmp = d()->GetTmp();
  ASSERT_NE(tmp, nullptr);
  EXPECT_EQ(tmp->ReadWord(Tmp68301::kImr), 0x07F7);
  d()->OnTimer(SetaX1Driver::kVblTimerId);
  EXPECT_TRUE(tmp->External0Pending()) << "masked until the program unmasks it";
  // Clears bit 0 alone, the mask of the vertical blank.
  SetaX1Driver::TmpWrite16(Tmp68301::kImr, 0x07F6);
  d()->OnTimer(SetaX1Driver::kVblTimerId);
  EXPECT_FALSE(tmp->External0Pending());
  EXPECT_EQ(task().GetDriverInfo()->GetCpuText(), "TMP68301");
}

}  // namespace

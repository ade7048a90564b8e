// The PC-98 sound boards opened through the PC-9801 player: the chips and
// names of each board, the default SSG level, the port routing of the
// OTOMICHAN pair and the 86 board's mask, the status merge, the beep type,
// the MIDI interfaces and the S98 device lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/s98_writer.h"
#include "drivers/base/driver_info.h"
#include "drivers/pcmachines/pc98vx_driver.h"
#include "drivers/pcmachines/pcmachines_family.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2612.h"
#include "tests/drivers/board_fixture.h"

namespace {

const std::vector<uint8_t> kIdle = {0xFB, 0xF4, 0xEB, 0xFD};  // sti; hlt; jmp $-1

struct PC98Boards : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_pcmachines);
    MakeArchive("pc98idle", {{"idle.bin", kIdle}});
  }
  PC98VX* Open(const std::string& type, const std::vector<std::pair<std::string, int>>& options = {}) {
    ssSoundTask::DestroyInstance();
    Entry("pc98vx", type, "pc98idle", {{"code", "idle.bin", 0x600}}, options);
    if (!Start()) return nullptr;
    return driver<PC98VX>();
  }
  std::vector<std::string> Names() {
    ssDriverInfo* info = task().GetDriverInfo();
    return {info->GetChipName(0), info->GetChipName(1), info->GetChipName(2)};
  }
};

// Which chips a board has, as letters: o OPN, A main OPNA, a main OPNA
// without ADPCM, 2/3 second/third OPNA, c/d/e OPN2C 1/2/3, l OPN3-L,
// s stereo OPN, p OPL2, y Y8950, 8 86 PCM, m AMD-98, b beep, x OPL3 and SB16.
std::string Letters(const PCH::SoundChips& c) {
  std::string s;
  if (c.opn) s += 'o';
  if (c.main_opna) s += c.main_opna->HasAdpcmUnit() ? 'A' : 'a';
  if (c.second_opna) s += '2';
  if (c.third_opna) s += '3';
  if (c.opn2c[0]) s += 'c';
  if (c.opn2c[1]) s += 'd';
  if (c.opn2c[2]) s += 'e';
  if (c.opn3l) s += 'l';
  if (c.stereo_opn) s += 's';
  if (c.opl2) s += 'p';
  if (c.y8950) s += 'y';
  if (c.pcm86) s += '8';
  if (c.amd98) s += 'm';
  if (c.beep) s += 'b';
  if (c.opl3 && c.sb16) s += 'x';
  return s;
}

TEST_F(PC98Boards, ChipsNamesAndLevelsOfEachBoard) {
  struct Case {
    const char* type;
    int board;
    const char* chips;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"beep", 0, "b", {"BEEP", "", ""}},
      {"opn", 1, "o", {"PC-9801-26K", "", ""}},
      {"opna", 2, "A", {"SPEAK BOARD", "", ""}},
      {"86chibioto", 3, "A8", {"PC-9801-86(ADPCM)", "", ""}},
      {"amd98", 4, "m", {"AMD-98", "", ""}},
      {"soundorchestra", 6, "sp", {"SOUND ORCHESTRA", "", ""}},
      {"soundorchestrav", 7, "sy", {"SOUND ORCHESTRA V", "", ""}},
      {"otomichan", 8, "Ac", {"OTOMICHAN", "", ""}},
      {"otomix2", 9, "A2cd", {"OTOMICHAN #1", "OTOMICHAN #2", ""}},
      {"86+otomix2", 10, "A23cde8", {"PC-9801-86", "OTOMICHAN #1", "OTOMICHAN #2"}},
      {"soundblaster16", 11, "x", {"SOUND BLASTER16", "", ""}},
      {"86", 12, "a8", {"PC-9801-86", "", ""}},
      {"asb", 13, "a", {"ASB-01", "", ""}},
      {"opn3l", 14, "l", {"SXM-F", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    PC98VX* d = Open(c.type);
    ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
    EXPECT_EQ(d->Board(), c.board);
    EXPECT_EQ(Letters(d->Chips()), c.chips);
    EXPECT_EQ(Names(), c.names);
    const bool low = c.board == 2 || c.board == 3 || c.board == 12 || c.board == 13 || c.board == 14;
    EXPECT_EQ(PCH::DefaultSsgMix(c.board), low ? -18 : -13);
  }
}

TEST_F(PC98Boards, BoardTenSoundsOnTheDefaultEngines) {
  PC98VX* d = Open("86+otomix2");
  ASSERT_NE(d, nullptr);
  const PCH::SoundChips c = d->Chips();
  for (ssYM2608* opna : {c.main_opna, c.second_opna, c.third_opna}) {
    ASSERT_NE(opna, nullptr);
    EXPECT_TRUE(opna->HasEngine());
    EXPECT_TRUE(InMixer(opna));
  }
  for (ssYM2612* opn2c : c.opn2c) {
    ASSERT_NE(opn2c, nullptr);
    EXPECT_TRUE(opn2c->HasEngine());
    EXPECT_TRUE(InMixer(opn2c));
  }
}

TEST_F(PC98Boards, OtomichanPairRouting) {
  PC98VX* d = Open("otomix2", {{"romeo_ym2608_gain_fm", 7}, {"romeo_ym2608_gain_rhythm", 5}});
  ASSERT_NE(d, nullptr);
  const PCH::SoundChips c = d->Chips();
  std::lock_guard<plat::CriticalSection> guard(d->GetLock());
  d->WritePort(0x188, 0xA0);
  d->WritePort(0x18A, 0x12);
  d->WritePort(0x088, 0xA1);
  d->WritePort(0x08A, 0x34);
  EXPECT_EQ(c.main_opna->GetRegister(0xA0), 0x12);
  EXPECT_EQ(c.main_opna->GetRegister(0xA1), 0x00);
  EXPECT_EQ(c.second_opna->GetRegister(0xA1), 0x34);
  EXPECT_EQ(c.second_opna->GetRegister(0xA0), 0x00);
  EXPECT_EQ(c.second_opna->GetRealChipFmGain(), 7);
  EXPECT_EQ(c.second_opna->GetRealChipRhythmGain(), 5);
  EXPECT_NE(c.main_opna->GetRealChipFmGain(), 7);
}

TEST_F(PC98Boards, EightySixMaskAndStatusPorts) {
  PC98VX* d = Open("86");
  ASSERT_NE(d, nullptr);
  const PCH::SoundChips c = d->Chips();
  std::lock_guard<plat::CriticalSection> guard(d->GetLock());
  // Bit 0 of 0xA460 clear: the extended ports are cut off.
  EXPECT_EQ(d->ReadPort(0xA460) & 1, 0);
  EXPECT_EQ(d->ReadPort(0x18C), 0xFF);
  EXPECT_EQ(d->ReadPort(0x18E), 0xFF);
  d->WritePort(0x18C, 0xA0);
  d->WritePort(0x18E, 0x55);
  EXPECT_EQ(c.main_opna->GetRegister(0x1A0), 0x00);
  d->WritePort(0xA460, 0x01);
  d->WritePort(0x18C, 0xA0);
  d->WritePort(0x18E, 0x55);
  EXPECT_EQ(c.main_opna->GetRegister(0x1A0), 0x55);
  EXPECT_NE(d->ReadPort(0x18C), 0xFF);
  // Register 0x0E/0x0F selected: the data port reads 0xFF.
  d->WritePort(0x188, 0x0E);
  EXPECT_EQ(d->ReadPort(0x18A), 0xFF);
}

// The ADPCM flags read on the extended status port 0x18C show once more on
// the next read of 0x188, which then shows the chip's own bits again.
TEST_F(PC98Boards, ExtendedStatusShowsOnceOnTheBasicStatusPort) {
  PC98VX* d = Open("opna");
  ASSERT_NE(d, nullptr);
  ssYM2608* opna = d->Chips().main_opna;
  std::lock_guard<plat::CriticalSection> guard(d->GetLock());
  d->WritePort(0x18C, 0x10);  // flag control: no flag masked
  d->WritePort(0x18E, 0x00);
  const uint8_t own = opna->Read(0);
  const uint8_t extended = d->ReadPort(0x18C);
  ASSERT_NE(extended & 0x7C, own & 0x7C) << "the ADPCM unit shows a flag the basic status lacks";
  EXPECT_EQ(d->ReadPort(0x188), (own & ~0x7C) | (extended & 0x7C));
  EXPECT_EQ(d->ReadPort(0x188), own);
  EXPECT_EQ(d->ReadPort(0x188), own);
}

TEST_F(PC98Boards, BeepTypeZeroLoadsCounterOne) {
  PC98VX* d = Open("beep", {{"beep_type", 0}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Counter(1).count, 0x04CD);
  PC98VX* vm = Open("beep");
  ASSERT_NE(vm, nullptr);
  EXPECT_NE(vm->Counter(1).count, 0x04CD);
}

TEST_F(PC98Boards, SerialMidiThatFailsDropsOnlyTheMidi) {
  PC98VX* d = Open("opn", {{"midiout", 2}});
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  const PCH::SoundChips c = d->Chips();
  EXPECT_NE(c.opn, nullptr);
  EXPECT_EQ(c.mpu, nullptr);
  std::lock_guard<plat::CriticalSection> guard(d->GetLock());
  d->WritePort(0x30, 0x90);  // to the serial MIDI when it opened, else dropped
  if (!c.serial_midi) {
    EXPECT_EQ(Names()[1], "");
  }
}

TEST_F(PC98Boards, S98DeviceLists) {
  struct Case {
    int board;
    std::vector<int32_t> types;
  };
  const Case cases[] = {{0, {}},  {1, {2}},  {2, {4}},          {3, {4}},          {4, {}},
                        {5, {}},  {6, {2, 8}}, {7, {2, 10}},    {8, {4, 3}},       {9, {4, 3, 4, 3}},
                        {10, {4, 3, 4, 3, 4}}, {11, {9}},       {12, {4}},         {13, {}},
                        {14, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    const PCH::S98Device* devices = nullptr;
    const int n = PCH::S98Devices(c.board, &devices);
    std::vector<int32_t> types;
    for (int i = 0; i < n; ++i) types.push_back(devices[i].type);
    EXPECT_EQ(types, c.types);
  }
}

}  // namespace

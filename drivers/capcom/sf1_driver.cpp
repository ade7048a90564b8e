/*
 * Sends sound codes down one of two paths. Codes below kFirstSampleCode go through a latch in RAM
 * and an NMI to the Z80 program, which drives the YM2151 through WriteHandler; the others bypass
 * the CPU and start an MSM5205 sample held in the code2 ROM. Open recognizes the ROM version to
 * pick the sample table, and without a match leaves the MSM5205 out. When S98 logging is enabled,
 * WriteHandler also copies the YM2151 writes to the log.
 */
#include "drivers/capcom/sf1_driver.h"

#include <array>
#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "capcom";
constexpr const char* kSubtypes[] = {"sf1"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "sf1",
        {"STREET FIGHTER"},
        {{"code", "program code"}, {"code2", "program code 2"}},
        {{"opm_mix", 256, "YM2151 mixing level"}, {"pcm_mix", 256, "MSM5205 mixing level"}},
    },
    {},
};

constexpr int kS98TickId = 4;
constexpr uint32_t kViewSize = 512;  // register view: program bytes 0x0000-0x01FF

using Sample = Sf1Driver::Sample;
using Table64 = std::array<Sample, 64>;

// The sample boundaries of the first "code2" ROM version.
constexpr Table64 kTableA = {{
    {0, 0},           {593, 1811},      {593, 1811},      {1811, 3061},     {1811, 3061},
    {3061, 5383},     {5383, 6409},     {6409, 9675},     {9675, 12445},    {12445, 14751},
    {14751, 16545},   {16545, 19619},   {19619, 21749},   {21749, 25007},   {3061, 5383},
    {25007, 27520},   {32792, 35994},   {35994, 38284},   {38284, 39934},   {39934, 42432},
    {42432, 44402},   {44402, 47860},   {47860, 49558},   {49558, 51784},   {51784, 54434},
    {54434, 57060},   {57060, 59734},   {59734, 62464},   {65542, 69816},   {69816, 83898},
    {83898, 92928},   {98324, 102774},  {102774, 108920}, {108920, 110114}, {110114, 112052},
    {112052, 113590}, {113590, 115288}, {115288, 118266}, {118266, 120244}, {120244, 123830},
    {123830, 126704}, {131090, 137236}, {137236, 139030}, {139030, 141848}, {141848, 144154},
    {144154, 149436}, {149436, 150974}, {150974, 153952}, {153952, 156186}, {156186, 161792},
    {163856, 166418}, {166418, 171796}, {171796, 173654}, {173654, 178936}, {178936, 180730},
    {180730, 185852}, {185852, 188158}, {188158, 193024}, {196616, 205066}, {205066, 209676},
    {209676, 211214}, {211214, 221312}, {229380, 238208}, {229380, 238208},
}};

// The second version differs from the first in a few voices only.
constexpr Table64 MakeTableB() {
  // Starts from a copy, so entries not named here keep the first version's bounds. Entries 12, 13
  // and 15 are moved down by 256, while 9 to 11 are divided at other places. Entry 14 is left
  // alone because it repeats entry 5, which lies before the change; entry 40 only ends 16 later.
  Table64 t = kTableA;
  t[9] = {12445, 14495};
  t[10] = {14495, 16801};
  t[11] = {16801, 19363};
  t[12] = {19363, 21493};
  t[13] = {21493, 24751};
  t[15] = {24751, 27264};
  t[40] = {123830, 126720};
  return t;
}
constexpr Table64 kTableB = MakeTableB();

// Several indexes can share one sample: entries 7 to 11 all hold 5222 to 7625.
constexpr Sample kTableC[] = {
    {0, 0},         {290, 1189},    {290, 1189},    {1189, 2112},   {1189, 2112},   {2112, 4531},
    {4531, 5222},   {5222, 7625},   {5222, 7625},   {5222, 7625},   {5222, 7625},   {5222, 7625},
    {7625, 9100},   {9100, 11351},  {2112, 4531},   {11351, 12802}, {12802, 20262}, {12802, 20262},
    {12802, 20262}, {12802, 20262}, {20262, 21625}, {21625, 24140}, {24140, 25775}, {24140, 25775},
    {24140, 25775}, {24140, 25775}, {24140, 25775}, {24140, 25775}, {24140, 25775}, {24140, 25775},
    {24140, 25775}, {25775, 29952}, {32796, 38111}, {38111, 38778}, {38778, 40061}, {40061, 40816},
    {40816, 41515}, {41515, 43406}, {43406, 44433}, {44433, 47124}, {47124, 49055}, {49055, 53386},
    {53386, 54925}, {54925, 56960}, {56960, 58419}, {58419, 62976},
};
static_assert(std::size(kTableC) == 46);

// The "code2" ROM version is told by its bytes at 0x246 and 0x248.
struct TableKey {
  uint8_t at_246, at_248;
  const Sample* samples;
  int count;
};
// The rows differ from one another in both bytes, so at most one can match. table_ holds the index
// of the matching row.
constexpr TableKey kTableKeys[] = {
    {0x39, 0x40, kTableA.data(), 64},
    {0x38, 0x41, kTableB.data(), 64},
    {0xA6, 0x9A, kTableC, static_cast<int>(std::size(kTableC))},
};

}  // namespace

SS_BOARD_FACTORY(Sf1Driver, kTag, kSubtypes, kRecords);

Sf1Driver::Sf1Driver() : Z80VectorBoard(kCpuClock) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  adpcm_ = Own(new ssMSM5205());
  view_ = Own(new ssMemoryDump(kViewSize));
}

bool Sf1Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "STREET FIGHTER", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM5205");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", 256);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);

  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), true},
      {"code2", code2_, sizeof(code2_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const Z80MapRow rows[] = {
      {0x0000, 0xBFFF, Z80MapRow::kRom, code_},
      {0xC000, 0xCFFF, Z80MapRow::kRam, ram_},
      {0xD000, 0xFFFF, Z80MapRow::kNone, nullptr, &Sf1Driver::ReadHandler, &Sf1Driver::WriteHandler},
  };
  StartZ80(rows);

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  task.AddChip(opm_);

  if (settings.s98enable) {
    s98_ = Own(new S98Writer(kS98TickId, 10, 1000));
    s98_->AddDevice(S98Writer::kYM2151, static_cast<int32_t>(kOpmClock), 0, 0);
    // The cast yields null when config is null or of another type; the log then gets the name sf1.
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    s98_->Open(entry ? entry->archive : std::string("sf1"));
  }

  // Reset first, so that an unknown ROM does not keep the table of an earlier Open.
  table_ = kNoTable;
  for (size_t i = 0; i < std::size(kTableKeys); ++i)
    if (code2_[0x246] == kTableKeys[i].at_246 && code2_[0x248] == kTableKeys[i].at_248) table_ = static_cast<int>(i);
  // An unknown ROM is not an error: Open still succeeds, and PlaySample returns at once while
  // table_ is kNoTable, so the chip is not played without its Init.
  if (table_ != kNoTable) {
    adpcm_->Init(kAdpcmRate, task.GetSettings().effective_sampling_rate(), code2_, sizeof(code2_));
    adpcm_->SetVolume(15);
    adpcm_->SetVolume(0, 0, pcm_mix);
    task.AddChip(adpcm_);
  }

  view_->SetMemory(code_, kViewSize);
  task.AddChip(view_);

  // Runs after the YM2151 and the log are set up, because WriteHandler passes the program's
  // start-up writes to both.
  cpu_.Execute(static_cast<int>(kCpuClock));  // one second of start-up
  return true;
}

void Sf1Driver::OnTimer(int id) {
  // Set before the relay gets the timer id, so the vector is ready if the relay raises the
  // interrupt.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, opm_, id);
}

bool Sf1Driver::Play(int code) {
  if (code < kFirstSampleCode) {
    // ram_ is mapped from 0xC000, so subtracting that turns the latch's Z80 address into an index.
    // The store comes before the NMI so that the program reads the new code.
    ram_[kLatch - 0xC000] = static_cast<uint8_t>(code & 0xFF);
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  } else {
    // The low six bits give an index from 0 to 63, the full range of the two longer tables.
    PlaySample(code & 0x3F);
  }
  if (s98_) s98_->Start();
  return true;
}

void Sf1Driver::PlaySample(int index) {
  if (table_ == kNoTable) return;
  const TableKey& key = kTableKeys[table_];
  // With the 46 entries of the third table, indexes 46 to 63 pass the mask in Play but have no
  // sample.
  if (index >= key.count) return;
  const Sample& s = key.samples[index];
  if (s.start == 0) return;  // an empty entry
  // The chip takes a start and a length: entry 1 of the first table, 593 to 1811, becomes start
  // 593 and length 1218.
  adpcm_->Play(s.start, s.end - s.start);
}

bool Sf1Driver::Stop() {
  if (s98_) s98_->Close();
  return Play(0);
}

uint32_t Sf1Driver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  // Bit 0 tells the two YM2151 ports apart; the rest of 0xD000-0xFFFF reads 0xFF.
  if (a == 0xE000 || a == 0xE001) return instance_->opm_->Read(a & 1);
  return 0xFF;
}

void Sf1Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a != 0xE000 && a != 0xE001) return;
  instance_->opm_->Write(a & 1, static_cast<uint8_t>(value));
  // The log gets the same port bit and byte as the chip, in the same order, so each data write
  // follows its register select.
  if (instance_->s98_) instance_->s98_->Write(0, a & 1, static_cast<uint8_t>(value));
}

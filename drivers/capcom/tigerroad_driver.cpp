/*
 * Runs the Z80 sound program with two YM2203 chips and plays its voice samples from a table. Open
 * loads the ROMs, maps the bus, starts the chips and lets the program run through its start-up;
 * after that Update gives it CPU time. A code goes from Play into the latch and is announced by an
 * NMI, and the program answers through HandlerWrite and PortWrite. A write to port 0 ends in
 * StartSample, which drives the MSM5205 directly.
 */
#include "drivers/capcom/tigerroad_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "capcom";
constexpr const char* kSubtypes[] = {"tigerroad"};
constexpr int kOpnMix = 128;
constexpr int kPcmMix = 384;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "tigerroad",
     {"TIGER ROAD", "TORA HE NO MICHI"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"pcm_mix", kPcmMix, "MSM5205 mixing level"}}},
    {},
};

// Sample positions in the "pcm" ROM, by the number written to port 0.
constexpr TigerRoadDriver::Sample kSampleTable[TigerRoadDriver::kSamples] = {
    {0, 0},         {272, 771},     {1043, 1795},   {2838, 1027},   {3865, 1539},   {3865, 1539},
    {3865, 1539},   {5404, 1027},   {6431, 1539},   {7970, 3331},   {11301, 1539},  {12840, 1779},
    {14619, 1283},  {15902, 3587},  {15902, 3587},  {19489, 3331},  {22820, 2307},  {25127, 2755},
    {27882, 3862},  {27882, 3862},  {32806, 1539},  {34345, 3075},  {37420, 1283},  {38703, 2275},
    {40978, 2307},  {43285, 771},   {44056, 3075},  {44056, 3075},  {47131, 771},   {47902, 771},
    {48673, 3587},  {52260, 1539},  {52260, 1539},  {53799, 1507},  {55306, 2307},  {57613, 2035},
    {57613, 2035},  {59648, 2307},  {61955, 2172},
};

constexpr int kOpnTimerA = 1;
constexpr int kOpnTimerB = 2;
// Not one of the chip's two timers: this id is handed to SetIrqTarget, and OnTimer clears the
// interrupt line when it arrives.
constexpr int kOpnRelease = 3;
constexpr int kVectorFF = 0xFF;
constexpr uint32_t kAdpcmRate = 4000;
// About 2.2 seconds of board time at 3579545 Hz.
constexpr int kBootCycles = 8000000;
constexpr uint16_t kLatchAddress = 0xE000;

}  // namespace

SS_BOARD_FACTORY(TigerRoadDriver, kTag, kSubtypes, kRecords);

// n indexes the table directly and must lie in 0 to 38.
const TigerRoadDriver::Sample& TigerRoadDriver::GetSample(int n) { return kSampleTable[n]; }

TigerRoadDriver::TigerRoadDriver() : Z80VectorBoard(kCpuClock) {
  opn_[0] = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  // Both timer ids are 0, which OnTimer has no case for, so the second chip's timers do not
  // interrupt the Z80.
  opn_[1] = Own(ssYM2203::Create(0, 0, 2, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  adpcm_ = Own(new ssMSM5205());
}

bool TigerRoadDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetTitle("TIGER ROAD");
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->SetChipNames("YM2203 x2", "", "");
  }
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // The Japanese version, with its voice samples.
  if (const auto* entry = dynamic_cast<const ssDriverConfig*>(config)) {
    for (const ssRomEntry& item : entry->roms) {
      if (item.type != "pcm") continue;
      title_ = "TORA HE NO MICHI";
      if (info) {
        info->SetTitle(title_);
        info->AddChipName("MSM5205");
      }
      // One "pcm" item is enough; going on would add the chip name again for a second one.
      break;
    }
  }

  // The handler window spans both chips, and HandlerRead and HandlerWrite pick out the register
  // addresses inside it. The latch gets a read handler and no write handler.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, code_},
      {0x8000, 0xA001, Z80MapRow::kNone, nullptr, &TigerRoadDriver::HandlerRead, &TigerRoadDriver::HandlerWrite},
      {0xC000, 0xC7FF, Z80MapRow::kData, ram_},
      {kLatchAddress, kLatchAddress, Z80MapRow::kNone, nullptr, &TigerRoadDriver::HandlerRead},
  };
  StartZ80(rows, kVectorFF, &TigerRoadDriver::PortRead, &TigerRoadDriver::PortWrite);

  opn_[0]->Init(static_cast<uint32_t>(kCpuClock), task.GetSettings().effective_sampling_rate());
  opn_[0]->SetIrqTarget(this, kOpnRelease);
  opn_[1]->Init(static_cast<uint32_t>(kCpuClock), task.GetSettings().effective_sampling_rate());
  for (ssYM2203* opn : opn_) {
    opn->SetVolume(0, 0, opn_mix);
    opn->SetVolume(1, 0, opn_mix);
    task.AddChip(opn);
  }
  task.StartChip(adpcm_, pcm_mix, kAdpcmRate, pcm_, kPcmSize);
  // This comes last because the program's start-up code may write to the chips, which must be
  // initialised by then.
  cpu_.Execute(kBootCycles);
  return true;
}

void TigerRoadDriver::Update(double step_seconds, double) {
  // The cast drops the fraction: a 1 ms step is 3579.545 cycles and runs 3579.
  cpu_.Execute(static_cast<int>(step_seconds * kCpuClock));
}

void TigerRoadDriver::OnTimer(int id) {
  switch (id) {
    case kOpnTimerA:
      vector_ = kVectorFF;
      // Unlike the NMI pulse in Play, this line stays asserted until kOpnRelease arrives.
      cpu_.SetLine(0, CPU_LINE_ASSERT);
      break;
    case kOpnRelease:
      cpu_.SetLine(0, CPU_LINE_CLEAR);
      break;
    default:
      break;  // timer B raises nothing
  }
}

bool TigerRoadDriver::Play(int code) {
  latch_ = static_cast<uint8_t>(code & 0xFF);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool TigerRoadDriver::Stop() {
  Play(0);
  // The driver plays the samples itself, so it stops them here without waiting for the program to
  // act on code 0.
  adpcm_->Stop();
  return true;
}

void TigerRoadDriver::StartSample(uint8_t value) {
  // Bit 7 is ignored: 0x81 and 0x01 both select sample 1, which runs 771 bytes from offset 272 and
  // ends at 1043, where sample 2 begins. Numbers 39 to 127 do nothing and leave a running sample
  // alone.
  const int n = value & 0x7F;
  if (n == 0) {
    adpcm_->Stop();
  } else if (n < kSamples) {
    // Reads of 0xE000 give 0 from here until the next Play.
    latch_ = 0;
    ram_[0x0001] = 0;  // 0xC001
    adpcm_->SetVolume(15);
    adpcm_->Play(kSampleTable[n].offset, kSampleTable[n].length);
  }
}

uint32_t TigerRoadDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  TigerRoadDriver& d = *instance_;
  switch (address & 0xFFFF) {
    case 0x8000:
      return d.opn_[0]->Read(0);
    case 0xA000:
      return d.opn_[1]->Read(0);
    case kLatchAddress:
      return d.latch_;
    default:
      return 0;
  }
}

void TigerRoadDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  TigerRoadDriver& d = *instance_;
  const uint32_t a = address & 0xFFFF;
  if (a == 0x8000 || a == 0x8001)
    d.opn_[0]->Write(static_cast<int>(a & 1), static_cast<int>(value & 0xFF));
  else if (a == 0xA000 || a == 0xA001)
    d.opn_[1]->Write(static_cast<int>(a & 1), static_cast<int>(value & 0xFF));
}

// A port reads back the last byte written to it, or 0 before the first write. The upper half of
// the address is dropped because the Z80 puts a register's contents there during port access.
uint8_t TigerRoadDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void TigerRoadDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  if ((port & 0xFF) == 0) instance_->StartSample(value);
  instance_->ports_[port & 0xFF] = value;
}

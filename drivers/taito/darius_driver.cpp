/*
 * Emulates the Darius sound board: a Z80 program takes codes from a mailbox and drives two YM2203s
 * and a sample player. Play posts a code to comm_, and Update offers it as an NMI before running
 * the CPU. The program's writes then come back through HandlerWrite, which sets registers, pan,
 * sample and program page. Volume changes take another path, from each YM2203's port callback to
 * SetChipLevels. The callbacks are static and reach the board through instance_.
 */
#include "drivers/taito/darius_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_opm.h"
#include "drivers/taito/taito_opn.h"
#include "drivers/taito/taito_opnb.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"darius"};
constexpr int kOpnMix = 176;
constexpr int kPcmMix = 256;

// One opn_mix option serves both FM and SSG; Open copies it into fm_scale_ and ssg_scale_.
const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "darius",
     {"DARIUS"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"pcm_mix", kPcmMix, "MSM5205 mixing level"}}},
    {},
};

// Sample ranges of the PCM ROM, first and last byte (entries 1-23).
constexpr uint32_t kSampleRanges[DariusDriver::kSampleCount][2] = {
    {43671, 60151}, {1280, 4704},   {4705, 6609},   {6610, 9225},   {9226, 11082},  {11083, 14075},
    {14076, 16596}, {16597, 19429}, {19430, 21982}, {21983, 24095}, {24128, 25664}, {25729, 27265},
    {27330, 28866}, {28899, 30211}, {30212, 31362}, {31363, 32195}, {32196, 33412}, {33413, 34757},
    {34758, 36870}, {36871, 38747}, {38748, 40596}, {40581, 43221}, {43222, 43670},
};

// Level of an SSG port A nibble, 0-255.
constexpr const int (&kVolumeTable)[16] = kTaitoVolumeTable;

}  // namespace


SS_BOARD_FACTORY(DariusDriver, "taito", kSubtypes, kRecords);

DariusDriver::DariusDriver() : Z80VectorBoard(kCpuClock) {
  opn_[0] = Own(new ssStereo2203(kBoardFmTimerA, kBoardFmTimerB, 1, ssTaskChipSettings()));
  opn_[1] = Own(new ssStereo2203(0, 0, 2, ssTaskChipSettings()));  // its timers reach no interrupt
  pcm_ = Own(new ssMSM5205());
  comm_ = Own(new TaitoSoundComm(0));
  // OnTimer ignores it: it keeps each Update within four output samples.
  timer_ = Own(new ssTimer(kPacingTimerId));
}

// Both ends of a range are inclusive, hence the + 1: entry 2 runs from 1280 to 4704 and has 3425
// bytes. The index must be at least 1, as SampleCommand makes sure; above 23 it wraps, so 24 gives
// entry 1.
DariusDriver::Sample DariusDriver::TableSample(int index) {
  const uint32_t* r = kSampleRanges[(index - 1) % kSampleCount];
  return {r[0], r[1] - r[0] + 1};
}

bool DariusDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "DARIUS", driver_cpu::kZ80, driver_cpu::kNone, "YM2203 x2", "MSM5205");
  fm_scale_ = ssg_scale_ = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), true},
      {"pcm", pcm_rom_, sizeof(pcm_rom_), true},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &DariusDriver::AcknowledgeIrq);
  // 0x4000-0x7FFF is left out of the rows, and the program page is set by MapPage right after
  // them, before the CPU is reset.
  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kRom, program_},
      {0x8000, 0x8FFF, Z80MapRow::kData, ram_},
      {0x9000, 0xDFFF, Z80MapRow::kNone, nullptr, &DariusDriver::HandlerRead, &DariusDriver::HandlerWrite},
  };
  MapZ80(rows, std::size(rows));
  MapPage(1);
  cpu_.Reset();
  opened_ = true;

  for (int k = 0; k < 2; ++k) {
    ssStereo2203* opn = opn_[k];
    opn->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    // Chip 0 alone gets an interrupt target, in step with the constructor, where it alone was
    // given the board's timer ids.
    if (k == 0) opn->SetIrqTarget(this, kBoardFmIrqRelease);
    opn->SetVolume(0, 0, fm_scale_);
    opn->SetVolume(1, 0, ssg_scale_);
    // The callback receives a data byte and no chip number, so each chip needs its own function to
    // say whose levels change. Writes to the second port are dropped.
    opn->SetPortWriteHandler(0, k == 0 ? &DariusDriver::VolumePort0 : &DariusDriver::VolumePort1);
    opn->SetPortWriteHandler(1, &DariusDriver::IgnorePort);
    task.AddChip(opn);
  }
  task.StartChip(pcm_, pcm_mix, kPcmRate, pcm_rom_, sizeof(pcm_rom_));
  // At an output rate of 48000 Hz this is about 83 microseconds, or some 333 CPU cycles.
  ssBoardArmTimer(*timer_, 4.0 / task.GetSettings().effective_sampling_rate());

  // The program gets 600000 cycles, 0.15 s at 4 MHz, to start up before the first code is posted.
  // That code then waits in the mailbox for the CPU to run again.
  cpu_.Execute(kBootCycles);
  comm_->MasterWrite(TaitoOpnbBoard::kFirstCode, 0);
  return true;
}

// Takes the page as given; a caller must keep it within 0-3.
void DariusDriver::MapPage(int page) {
  page_ = page;
  TaitoMapProgramPage(program_, page);
}

// The NMI check comes before the run, so a waiting code can be taken within the same step.
void DariusDriver::Update(double step_seconds, double) {
  TaitoArrivalNmi(*comm_, cpu_);
  cpu_.RunFor(step_seconds, kCpuClock);
}

void DariusDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, id);
}

bool DariusDriver::Play(int code) { return TaitoMailboxPlay(*this, *comm_, code); }

// The sample is cut here directly, without relying on the program to do it in answer to code 0.
bool DariusDriver::Stop() {
  Play(0);
  pcm_->Stop();
  return true;
}

// Bit 7 is ignored: 0x00 and 0x80 both stop the sample, and 0x82 plays entry 2. Indexes 24-127 do
// nothing, so a sample already playing goes on.
void DariusDriver::SampleCommand(uint8_t data) {
  const int index = data & 0x7F;
  if (index == 0) {
    pcm_->Stop();
  } else if (index <= kSampleCount) {
    last_sample_ = TableSample(index);
    pcm_->Play(last_sample_.start, last_sample_.length);
  }
}

// The low nibble sets FM and the high nibble SSG. Table levels run to 255, which keeps the full
// option level; with a scale of 176, a table level of 128 gives 128 * 176 / 255 = 88, rounded
// down.
void DariusDriver::SetChipLevels(int k, uint8_t data) {
  opn_[k]->SetVolume(0, 0, kVolumeTable[data & 0x0F] * fm_scale_ / 255);
  opn_[k]->SetVolume(1, 0, kVolumeTable[data >> 4] * ssg_scale_ / 255);
}

void DariusDriver::VolumePort0(uint8_t data) {
  if (instance_) instance_->SetChipLevels(0, data);
}

void DariusDriver::VolumePort1(uint8_t data) {
  if (instance_) instance_->SetChipLevels(1, data);
}

// Answers for the two chips and the mailbox data port; other addresses in the range read as 0.
uint32_t DariusDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == 0x9000 || a == 0x9001) return instance_->opn_[0]->Read(a & 1);
  if (a == 0xA000 || a == 0xA001) return instance_->opn_[1]->Read(a & 1);
  if (a == 0xB001) return instance_->comm_->SlaveRead();
  return 0;
}

void DariusDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  DariusDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  switch (a) {
    case 0x9000:
    case 0x9001: d.opn_[0]->Write(a & 1, data); break;
    case 0xA000:
    case 0xA001: d.opn_[1]->Write(a & 1, data); break;
    case 0xB000: d.comm_->SlaveSelect(data); break;
    case 0xC000: d.opn_[0]->SetPan(std::min<int>(data, 255)); break;
    case 0xC400: d.opn_[1]->SetPan(std::min<int>(data, 255)); break;
    // Two 4-bit volumes in one byte: 0xF3 passes 15 and 3.
    case 0xD000: d.pcm_->SetVolumeLR(data >> 4, data & 0x0F); break;
    case 0xD400: d.SampleCommand(data); break;
    // The register takes any byte; the image has four pages.
    case 0xDC00: d.MapPage(data % kPageCount); break;
    default: break;
  }
}

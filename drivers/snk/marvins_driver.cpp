#include "drivers/snk/marvins_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/snkwave.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
constexpr const char* kSubtypes[] = {"vangrd2", "marvins", "tangramq"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "vangrd2",
     {"VANGUARD II", "MAD CRASHER"},
     {{"code", "program code"}},
     {{"psg_mix", 128, "AY-3-8910 mixing level"}, {"wsg_mix", 128, "Custom mixing level"}}},
    {kTag,
     "marvins",
     {"MARVIN'S MAZE"},
     {{"code", "program code"}},
     {{"psg_mix", 128, "AY-3-8910 mixing level"}, {"wsg_mix", 128, "Custom mixing level"}}},
    {kTag,
     "tangramq",
     {"TANGRAM Q"},
     {{"code", "program code"}},
     {{"psg_mix", 128, "AY-3-8910 mixing level"}, {"wsg_mix", 128, "Custom mixing level"}}},
    {},
};

constexpr int kMix = 128;
constexpr int kTimerId = 1;
constexpr int kVectorFF = 0xFF;
constexpr int kRealChip = 1;

struct VariantInfo {
  const char* title;
  uint8_t stop_code;
};
// Indexed by variant_, so the rows must keep the order of the Variant enum: kMarvins is 1 and gets
// stop code 3.
constexpr VariantInfo kVariants[] = {{"VANGUARD2", 4}, {"MARVIN'S MAZE", 3}, {"TANGRAM Q", 0xFF}};

}  // namespace

SS_BOARD_FACTORY_INDEXED(MarvinsDriver, kTag, kSubtypes, kRecords, 0);

MarvinsDriver::MarvinsDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) {}

bool MarvinsDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
  // Without one archive of the list the board does not open; the error is
  // left as it stands.
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  const VariantInfo& v = kVariants[variant_];
  stop_code_ = v.stop_code;
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle(v.title);
    info->SetChipNames("AY-3-8910 x2", "CUSTOM", "");
  }
  // The option replaces the variant's code and is cut to a byte. A value of 260 becomes 4, which
  // also switches on the lead code in Play.
  stop_code_ = static_cast<uint8_t>(ssBoardOptionOr(config, "stop", stop_code_));
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kMix);
  const int wsg_mix = ssBoardOptionOr(config, "wsg_mix", kMix);

  // The chips must exist before the first Execute, because WriteHandler uses psg_ and wave_
  // without a null check.
  for (ssAY8910*& psg : psg_) {
    psg = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, kRealChip, task.GetChipSettings()));
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  wave_ = Own(new ssSNKWave());
  task.StartChip(wave_, wsg_mix, kWaveClock);
  timer_ = OwnTimer(kTimerId, kTimerPeriod);

  // The acknowledge answers 0xFF.
  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kRom, memory_},
      {0x4000, 0xA000, Z80MapRow::kNone, nullptr, &MarvinsDriver::ReadHandler, &MarvinsDriver::WriteHandler},
      {0xE000, 0xE7FF, Z80MapRow::kData, memory_ + 0xE000},
  };
  StartZ80(rows, kVectorFF, &MarvinsDriver::PortRead);
  // 100000 cycles are 25 ms at 4 MHz, time for the program to set itself up before a code arrives.
  cpu_.Execute(kStartCycles);
  if (variant_ == kVanguard2) {
    // Left standing: the first Play turns it into a held line.
    latch_ = kLeadCode;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
    cpu_.Execute(kVanguardBootCycles);
  }
  return true;
}

void MarvinsDriver::OnTimer(int id) {
  if (id == kTimerId) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

void MarvinsDriver::SendCode(uint8_t code) {
  // The latch is filled before the line goes up, so the interrupt routine finds the new code.
  latch_ = code;
  cpu_.SetLine(0, CPU_LINE_HOLD);
}

bool MarvinsDriver::Play(int code) {
  // With stop code 4, Play(20) sends 3, runs 100000 cycles, then sends 20. Without the run between
  // them, 20 would overwrite 3 in the latch before the program could read it.
  if (stop_code_ == kLeadingStopCode) {
    SendCode(kLeadCode);
    cpu_.Execute(kLeadCycles);
  }
  SendCode(static_cast<uint8_t>(code));
  return true;
}

bool MarvinsDriver::Stop() { return Play(stop_code_); }

uint32_t MarvinsDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  return (address & 0xFFFF) == 0x4000 ? (instance_->latch_ & 0xFF) : 0xFF;
}

void MarvinsDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFF;
  const uint8_t data = static_cast<uint8_t>(value);
  // Bit 0 picks the AY port, so 0x8008 is port 0 and 0x8009 port 1 of the second chip. The wave
  // registers count from 0x8002, so 0x8005 is register 3.
  if (a == 0x8000 || a == 0x8001) {
    instance_->psg_[0]->Write(static_cast<int>(a & 1), data);
  } else if (a >= 0x8002 && a <= 0x8007) {
    instance_->wave_->Write(static_cast<int>(a - 0x8002), data);
  } else if (a == 0x8008 || a == 0x8009) {
    instance_->psg_[1]->Write(static_cast<int>(a & 1), data);
  }
}

uint8_t MarvinsDriver::PortRead(uint16_t) { return 0; }

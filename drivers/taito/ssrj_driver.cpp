#include "drivers/taito/ssrj_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"ssrj"};
constexpr int kPsgMix = 64;

const ssDriverTypeRecord kRecords[] = {
    {"taito", "ssrj", {"SUPER SPEED RACE Jr."}, {{"code", "program code"}},
     {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

// The interrupt entry: DI, save AF HL DE BC IX IY, CALL 0933h, restore,
// EI, RET.
constexpr uint16_t kIrqPatchAt = 0x0038;
// Interrupt mode 1 enters at 0038h, hence the address. The registers are popped in the reverse of
// the push order, and EI takes effect after the RET that follows it, so a waiting interrupt cannot
// nest before the return.
constexpr uint8_t kIrqPatch[] = {0xF3, 0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5, 0xFD, 0xE5, 0xCD, 0x33,
                                 0x09, 0xFD, 0xE1, 0xDD, 0xE1, 0xC1, 0xD1, 0xE1, 0xF1, 0xFB, 0xC9};
// The start: DI, IM 1, SP EFFFh, CALL 42A2h, CALL 4271h with A = EFh; then
// the loop on the flag: 1 sends the code through 4271h, anything else sends
// 1, runs 0933h and sends 2; the flag is cleared either way.
constexpr uint16_t kLoopPatchAt = 0x0075;
// The loop proper starts at 0083h, where the flag is read. Its jumps are relative, so inserting a
// byte means recomputing them: 28h FAh at 0087h goes from 0089h back 6 to 0083h. The play path
// disables interrupts around its call and the clearing of the flag, then enables them again.
constexpr uint8_t kLoopPatch[] = {
    0xF3, 0xED, 0x56, 0x31, 0xFF, 0xEF, 0xCD, 0xA2, 0x42, 0x3E, 0xEF, 0xCD, 0x71, 0x42, 0x3A,
    0xF0, 0xFF, 0xB7, 0x28, 0xFA, 0xFE, 0x01, 0x20, 0x0E, 0x3A, 0xF1, 0xFF, 0xF3, 0xCD, 0x71,
    0x42, 0xAF, 0x32, 0xF0, 0xFF, 0xFB, 0x18, 0xE8, 0x3E, 0x01, 0xCD, 0x71, 0x42, 0xCD, 0x33,
    0x09, 0x3E, 0x02, 0xCD, 0x71, 0x42, 0xAF, 0x32, 0xF0, 0xFF, 0x18, 0xD5};
// Nine bytes into the routine at 0933h. Zero is NOP, so the three cleared bytes do nothing and the
// code after them keeps its address.
constexpr uint16_t kClearAt = 0x093C;
constexpr size_t kClearCount = 3;

constexpr uint16_t kBoardId = 0xF002;
constexpr uint8_t kBoardIdValue = 0xF2;
constexpr uint16_t kPsgSelect = 0xF400;
constexpr uint16_t kPsgData = 0xF401;

}  // namespace

SS_BOARD_FACTORY(SuperSpeedRaceJuniorDriver, "taito", kSubtypes, kRecords);

SuperSpeedRaceJuniorDriver::SuperSpeedRaceJuniorDriver()
    : ssBoardDriver(kCpuClock),
      psg_(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, ssTaskChipSettings())), tick_(std::make_unique<ssTimer>(kTickId)) {}

// Must follow the load, which would otherwise overwrite the patches, and come before the program
// first runs.
void SuperSpeedRaceJuniorDriver::Patch() {
  std::memcpy(program_ + kIrqPatchAt, kIrqPatch, sizeof(kIrqPatch));
  std::memcpy(program_ + kLoopPatchAt, kLoopPatch, sizeof(kLoopPatch));
  std::memset(program_ + kClearAt, 0, kClearCount);
}

bool SuperSpeedRaceJuniorDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SS RACE JUNIOR", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&z80_info, &z80_irq_ack_clear);
  // data_ is indexed by the Z80 address itself. The patched stack pointer, EFFFh, keeps the stack
  // at the top of the RAM row, below the handler area that holds the mailbox.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, program_},
      {0xC000, 0xEFFF, Z80MapRow::kRam, data_ + 0xC000},
      {0xF000, 0xFFFF, Z80MapRow::kNone, nullptr, &SuperSpeedRaceJuniorDriver::ReadHandler, &SuperSpeedRaceJuniorDriver::WriteHandler},
  };
  MapZ80(rows, std::size(rows));
  opened_ = true;
  Patch();
  cpu_.Reset();
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a held line across titles

  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  for (int output = 0; output < 3; ++output) psg_->SetVolume(output, 0, psg_mix);
  task.AddChip(psg_.get());
  // Armed last, so a failed load leaves no tick running.
  ssBoardArmTimer(*tick_, kTickPeriod);
  return true;
}

void SuperSpeedRaceJuniorDriver::OnTimer(int id) {
  // The driver itself lowers the line just once, in Open; afterwards that is left to the
  // acknowledge callback given to cpu_.Init.
  if (id == kTickId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

// The mailbox holds one request: a call made before the loop polls replaces the earlier one. The
// code is cut to 8 bits.
bool SuperSpeedRaceJuniorDriver::Play(int code) {
  mailbox_[0] = kFlagPlay;
  mailbox_[1] = static_cast<uint8_t>(code);
  return true;
}

bool SuperSpeedRaceJuniorDriver::Stop() {
  // The loop compares the flag with 1, so 2 takes its other branch, and the code byte is not read.
  mailbox_[0] = kFlagStop;
  mailbox_[1] = 0;
  return true;
}

uint32_t SuperSpeedRaceJuniorDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0;
  SuperSpeedRaceJuniorDriver& d = *instance_;
  switch (address & 0xFFFF) {
    case kBoardId:
      return kBoardIdValue;
    case kPsgData:
      return d.psg_->Read();
    case kFlagAddress:
      // The loop has nothing to do until the flag changes or an interrupt comes, so the rest of
      // the slice would go on polling.
      d.cpu_.EndSlice();
      return d.mailbox_[0];
    case kCodeAddress:
      return d.mailbox_[1];
    default:
      return 0;
  }
}

void SuperSpeedRaceJuniorDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  SuperSpeedRaceJuniorDriver& d = *instance_;
  switch (address & 0xFFFF) {
    case kPsgSelect:
    case kPsgData:
      // The low address bit is the chip port: 0xF400 gives 0 for select, 0xF401 gives 1 for data.
      d.psg_->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
      break;
    case kFlagAddress:
    case kCodeAddress:
      d.mailbox_[0] = static_cast<uint8_t>(value);
      break;
    default:
      break;
  }
}

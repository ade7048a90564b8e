#include "drivers/nmk/double_dealer_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/nmk/m68k_patch.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "nmk";
constexpr const char* kSubtypes[] = {"ddealer"};

constexpr int kOpnMix = 232;
constexpr int kSsgMix = 160;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "ddealer", {"DOUBLE DEALER"}, {{"code", "main memory"}, {"pcm", "PCM data"}},
     {{"opn_mix", kOpnMix, "YM2203(FM) mixing level"}, {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"}}},
    {},
};

// Main loop: JSR 0x030000 (sound initialisation); MOVE #0x2000,SR; LEA
// 0x085000,A6; idle: CLR.W (A6); BRA idle.
constexpr uint16_t kMainLoop[] = {0x4EB9, 0x0003, 0x0000, 0x46FC, 0x2000, 0x4DF9, 0x0008, 0x5000, 0x4256, 0x60FC};
// Level-1 routine: save D0-D7/A0-A6; JSR 0x030056 (sound update); restore;
// CLR.B 0x085002 (releases the line); RTE.
constexpr uint16_t kTick[] = {0x48E7, 0xFFFE, 0x4EB9, 0x0003, 0x0056, 0x4CDF,
                              0x7FFF, 0x4239, 0x0008, 0x5002, 0x4E73};
// The main loop is 10 words and fills 0x000400-0x000413; its closing branch goes back 4 bytes from
// 0x000414 to the CLR.W at 0x000410. The interrupt routine is 11 words, 0x000796-0x0007AB. The
// vector table is not patched, so the loaded program's own vectors have to lead to these two
// addresses.
constexpr ssNmkCodeBlock kBlocks[] = {{0x000400, kMainLoop, std::size(kMainLoop)},
                                      {0x000796, kTick, std::size(kTick)}};

constexpr uint32_t kProgramEnd = 0x03FFFF;
constexpr uint32_t kWorkBase = 0x0F0000;
constexpr uint32_t kWorkEnd = 0x0FFFFF;
constexpr uint32_t kHandlers = 0x084000;
constexpr uint32_t kHandlersEnd = 0x085FFF;
constexpr uint32_t kOpnAddress = 0x084000;
constexpr uint32_t kOpnData = 0x084002;
constexpr uint32_t kIdle = 0x085000;
constexpr uint32_t kRelease = 0x085002;
constexpr int kIrqLine = 1;
constexpr uint8_t kOpenBus = 0xFF;

}  // namespace

SS_BOARD_FACTORY(DoubleDealerDriver, kTag, kSubtypes, kRecords);

DoubleDealerDriver::DoubleDealerDriver() : ssBoardDriver(kCpuClock) {
  opn_ = Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

bool DoubleDealerDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "DOUBLE DEALER", driver_cpu::kM68000, driver_cpu::kNone, "YM2203");
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);

  // Each program item is one byte lane of the 16-bit ROM: offset 0 the even
  // bytes, 1 the odd ones. Sample items are not read.
  ssBoardRegion lanes = {"code", main_, sizeof(main_), false};
  lanes.spread = ssBoardSpread::kAlternate;
  if (!ssBoardLoadRegions(*this, config, &lanes, 1, ssBoardErrorStyle::kQuiet)) return false;
  // Must follow the load, which fills the same array and would overwrite the blocks.
  for (const ssNmkCodeBlock& block : kBlocks) ssNmkWriteBlock(main_, sizeof(main_), block);

  cpu_.Init(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  // Memory and handlers are in place before StartCpu because a 68000 takes its first stack pointer
  // and program counter from addresses 0 and 4 on reset.
  cpumem_map_rom(0x000000, kProgramEnd, main_);
  cpumem_map_code_ram(kWorkBase, kWorkEnd, work_);
  cpumem_install_read(kHandlers, kHandlersEnd, &DoubleDealerDriver::HandlerRead);
  cpumem_install_write(kHandlers, kHandlersEnd, &DoubleDealerDriver::HandlerWrite);
  StartCpu();

  irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, ssg_mix);
  opn_->SetRealChipFmGain(gain_fm);
  task.AddChip(opn_);

  // Boot comes last because the main loop starts with the sound initialisation, whose chip writes
  // need the YM2203 set up above. The budget of 10,000,000 cycles, 1.25 s at 8 MHz, is a ceiling.
  cpu_.Execute(kBootCycles);  // ends at the first idle turn
  return true;
}

// The YM2203's timers and interrupt reach nothing.
void DoubleDealerDriver::OnTimer(int id) {
  // The line stays asserted until the interrupt routine writes to 0x085002; without that write the
  // interrupt would be taken again after RTE.
  if (id == kIrqTimerId) cpu_.SetLine(kIrqLine, CPU_LINE_ASSERT);
}

bool DoubleDealerDriver::Play(int code) {
  // Stores straight into the array at 0x0FC881 - 0x0F0000 = 0xC881, bypassing the bus. Code 0x123
  // is stored as 0x23, and a second call before the program looks replaces the first code.
  work_[kCodeAddress - kWorkBase] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool DoubleDealerDriver::Stop() { return Play(0); }

uint32_t DoubleDealerDriver::HandlerRead(uint32_t address) {
  if (!instance_) return kOpenBus;
  const uint32_t a = address & 0xFFFFFF;
  if (a == kOpnAddress) return instance_->opn_->Read(0);
  if (a == kOpnData) return instance_->opn_->Read(1);
  return kOpenBus;
}

void DoubleDealerDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  DoubleDealerDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (a == kOpnAddress) {
    d.opn_->Write(0, static_cast<uint8_t>(value));
  } else if (a == kOpnData) {
    d.opn_->Write(1, static_cast<uint8_t>(value));
  } else if (a == kIdle) {
    // The written value does not matter here or at kRelease; the access alone is the signal.
    d.cpu_.EndSlice();
  } else if (a == kRelease) {
    d.cpu_.SetLine(kIrqLine, CPU_LINE_CLEAR);
  }
}

#include "drivers/taito/chaknpop_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"chaknpop"};
constexpr int kPsgMix = 64;

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "chaknpop",
     {"CHACK'N POP"},
     {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 #1 mixing level"}, {"psg2_mix", kPsgMix, "AY-3-8910 #2 mixing level"}}},
    {},
};

// IM 0; EI; LD (880Fh),A; JR back to the EI.
constexpr uint16_t kIdlePatchAt = 0x0695;
// The JR ends at 0x069D and its 0xFB is a displacement of -5, so the loop closes on the store at
// 0x0698. The EI therefore runs once, on entry to the patch.
constexpr uint8_t kIdlePatch[] = {0xED, 0x46, 0xFB, 0x32, 0x0F, 0x88, 0x18, 0xFB};

constexpr uint16_t kIdle = 0x880F;
constexpr uint16_t kPsgBase[2] = {0x8804, 0x8806};

}  // namespace

SS_BOARD_FACTORY(ChacknPopDriver, "taito", kSubtypes, kRecords);

ChacknPopDriver::ChacknPopDriver() : Z80VectorBoard(kCpuClock), tick_(std::make_unique<ssTimer>(kTickId)) {
  for (auto& psg : psg_) psg.reset(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_CLASSIC, 1, ssTaskChipSettings()));
}

bool ChacknPopDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "CHAKNPOP", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  const int psg_mix[2] = {ssBoardOptionOr(config, "psg1_mix", kPsgMix), ssBoardOptionOr(config, "psg2_mix", kPsgMix)};
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The two RAM windows are packed together in data_: 0x8000 to 0x87FF uses the first 0x800 bytes,
  // and 0x9000 to 0x98FF follows from 0x800 up to 0x10FF.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, program_},
      {0x8000, 0x87FF, Z80MapRow::kData, data_},
      {0x8800, 0x880F, Z80MapRow::kNone, nullptr, &ChacknPopDriver::ReadHandler, &ChacknPopDriver::WriteHandler},
      {0x9000, 0x98FF, Z80MapRow::kData, data_ + 0x800},
      {0xA000, 0xBFFF, Z80MapRow::kRom, program_ + 0xA000},
      {0xC000, 0xFFFF, Z80MapRow::kRead, program_ + 0xC000},
  };
  StartZ80(rows, kTickVector);
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles

  state_ = std::make_unique<uint8_t[]>(cpumem_state_size());
  std::memset(state_.get(), 0, cpumem_state_size());
  // The patch goes into the buffer that is mapped as ROM, so the processor sees it at 0x0695
  // without a new mapping.
  std::memcpy(program_ + kIdlePatchAt, kIdlePatch, sizeof(kIdlePatch));
  for (int n = 0; n < 2; ++n) {
    psg_[n]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    psg_[n]->SetVolume(0, 0, psg_mix[n]);
    task.AddChip(psg_[n].get());
  }
  ssBoardArmTimer(*tick_, kTickPeriod);

  // At 3.072 MHz this is one second of processor time for the game to start up and settle in the
  // idle loop.
  cpu_.Execute(kBootCycles);
  return true;
}

// Through the core's own register codes, as a debugger sets them.
void ChacknPopDriver::SetRegister(int reg, int64_t value) {
  cpu_set_int(cpu_.Info(), CPU_INFO_REGISTER + static_cast<uint32_t>(reg), value);
}

void ChacknPopDriver::OnTimer(int id) {
  if (id != kTickId) return;
  // The idle loop does not execute EI again, so the interrupt flip-flop is set by hand; with it
  // clear, the pulse would be ignored.
  SetRegister(Z80_IFF1, 1);
  vector_ = kTickVector;
  cpu_.PulseLine(0);
}

bool ChacknPopDriver::Play(int code) {
  // Until Open has allocated the buffer there is nowhere to save the memory state, so the code is
  // dropped and the call still reports success.
  if (!state_) return true;
  // The state is saved before the forced call and put back after it, so what the game's routine
  // changes in the saved memory does not build up from one code to the next. The 100,000 cycles
  // come to about 33 ms.
  cpumem_save_state(state_.get());
  SetRegister(Z80_A, code & 0xFF);
  vector_ = kCodeVector;
  cpu_.PulseLine(0);
  cpu_.Execute(kCodeCycles);
  cpumem_load_state(state_.get());
  return true;
}

uint32_t ChacknPopDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  address &= 0xFFFF;
  // Reads answer at the odd address of each pair, 0x8805 and 0x8807; the rest of the range gives
  // 0xFF.
  for (int n = 0; n < 2; ++n)
    if (address == kPsgBase[n] + 1u) return instance_->psg_[n]->Read();
  return 0xFF;
}

void ChacknPopDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  ChacknPopDriver& d = *instance_;
  address &= 0xFFFF;
  // The program has nothing to do once it reaches this store, so the rest of the slice is given up
  // instead of being spent in the loop.
  if (address == kIdle) {
    d.cpu_.EndSlice();
    return;
  }
  // Clearing the low bit finds the chip and the bit itself picks the port: 0x8807 becomes base
  // 0x8806, the second chip, port 1.
  for (int n = 0; n < 2; ++n)
    if ((address & ~1u) == kPsgBase[n]) d.psg_[n]->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
}

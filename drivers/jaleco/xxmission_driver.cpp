#include "drivers/jaleco/xxmission_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"xxmissio"};
constexpr int kOpnMix = 256;
constexpr int kSsgMix = -4;  // half-decibel steps
constexpr int kClassicEngine = 1;

const ssDriverTypeRecord kRecords[] = {
    {"upl",
     "xxmissio",
     {"XX MISSION"},
     {{"code", "program code"}, {"code2", "bank code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"}}},
    {},
};

constexpr double kTickPeriod = 1.0 / 120.0;
constexpr uint16_t kBankWindow = 0x4000;
constexpr uint16_t kBankSelect = 0x8006;
// The chips' timer ids.
constexpr int kTimerIds[2][2] = {{2, 3}, {4, 5}};

}  // namespace

SS_BOARD_FACTORY(XXMissionDriver, "upl", kSubtypes, kRecords);


bool XXMissionDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "XX MISSION", driver_cpu::kZ80, driver_cpu::kNone, "YM2203 x2");
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}, {"code2", banks_, sizeof(banks_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &XXMissionDriver::AcknowledgeIrq);
  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kRom, code_},
      {0x8000, 0xAFFF, Z80MapRow::kNone, nullptr, &XXMissionDriver::HandlerRead, &XXMissionDriver::HandlerWrite},
      {0xC000, 0xFFFF, Z80MapRow::kData, work_},
  };
  MapZ80(rows, std::size(rows));
  // The rows leave 0x4000-0x7FFF unmapped, so bank 0 has to be put there before the program runs;
  // later changes come from its writes to kBankSelect.
  SelectBank(0);
  cpu_.Reset();
  opened_ = true;

  tick_ = OwnTimer(kTickId, kTickPeriod);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  for (int k = 0; k < 2; ++k) {
    opn_[k] = Own(ssYM2203::Create(kTimerIds[k][0], kTimerIds[k][1], k + 1, true, false, kClassicEngine, task.GetChipSettings()));
    opn_[k]->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn_[k]->SetVolume(0, 0, opn_mix);
    opn_[k]->SetVolume(1, 0, opn_mix);
    opn_[k]->SetPartVolume(1, ssg_mix);
    task.AddChip(opn_[k]);
  }

  // Two seconds of processor time at 3 MHz. This comes last because the booting program may
  // already access the chips, which the handlers would ignore while opn_ is null.
  cpu_.Execute(kBootCycles);
  return true;
}

// Only the board's tick reaches the processor; the chips' timers raise nothing.
void XXMissionDriver::OnTimer(int id) {
  if (id == kTickId) cpu_.PulseLine(0);
}

bool XXMissionDriver::Play(int code) {
  // The mask turns a Z80 address into an offset in work_: 0xE086 becomes 0x2086. The request byte
  // tells the program what is wanted, 1 for a new code and 2 for a stop, which leaves the code
  // byte alone.
  work_[kCodeAddress & (kWorkSize - 1)] = static_cast<uint8_t>(code);
  work_[kRequestAddress & (kWorkSize - 1)] = 1;
  return true;
}

bool XXMissionDriver::Stop() {
  work_[kRequestAddress & (kWorkSize - 1)] = 2;
  return true;
}

// Only the low three bits of the select reach the bank lines.
void XXMissionDriver::SelectBank(int bank) {
  // The mask works because kBanks is a power of two: a select of 0x0B gives bank 3, at offset
  // 0xC000 of banks_.
  bank_ = bank & (kBanks - 1);
  uint8_t* base = banks_ + bank_ * kBankSize;
  cpumem_map_rom(kBankWindow, kBankWindow + kBankSize - 1, base);
}

uint32_t XXMissionDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  // The handler is mapped from 0x8000 up, so no lower bound is needed. Bit 1 picks the chip and
  // bit 0 its port: 0x8003 is port 1 of opn_[1].
  if (a <= 0x8003) {
    ssYM2203* chip = instance_->opn_[(a >> 1) & 1];
    return chip ? chip->Read(a & 1) : 0xFF;
  }
  if (a >= 0xA000 && a <= 0xA002) return 0;
  return 0xFF;
}

void XXMissionDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a <= 0x8003) {
    if (ssYM2203* chip = instance_->opn_[(a >> 1) & 1]) chip->Write(a & 1, static_cast<uint8_t>(value));
  } else if (a == kBankSelect) {
    instance_->SelectBank(static_cast<int>(value));
  }
}

#include "drivers/sega/sega_bankp_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"bankp", "combh"};  // indexed by variant

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "bankp",
     {"BANK PANIC"},
     {{"code", "program code"}},
     {{"psg1_mix", BankPanicDriver::kPsgMix, "SN76489 #1 mixing level"},
      {"psg2_mix", BankPanicDriver::kPsgMix, "SN76489 #2 mixing level"},
      {"psg3_mix", BankPanicDriver::kPsgMix, "SN76489 #3 mixing level"}}},
    {kTag,
     "combh",
     {"COMBAT HAWK"},
     {{"code", "program code"}},
     {{"psg1_mix", BankPanicDriver::kPsgMix, "SN76489 #1 mixing level"},
      {"psg2_mix", BankPanicDriver::kPsgMix, "SN76489 #2 mixing level"},
      {"psg3_mix", BankPanicDriver::kPsgMix, "SN76489 #3 mixing level"}}},
    {},
};

constexpr const char* kMixOptions[BankPanicDriver::kPsgCount] = {"psg1_mix", "psg2_mix", "psg3_mix"};

// The NMI handler at 0066h: PUSH AF, BC, DE, HL, IX, IY / CALL the game's
// sound routine (0DB6Bh on Bank Panic, 4C84h on Combat Hawk) / POP IY, IX,
// HL, DE, BC, AF / RETN.
constexpr uint16_t kNmiHandler = 0x0066;
constexpr uint8_t kNmiBankPanic[] = {0xF5, 0xC5, 0xD5, 0xE5, 0xDD, 0xE5, 0xFD, 0xE5, 0xCD, 0x6B, 0xDB,
                                     0xFD, 0xE1, 0xDD, 0xE1, 0xE1, 0xD1, 0xC1, 0xF1, 0xED, 0x45};
constexpr uint8_t kNmiCombatHawk[] = {0xF5, 0xC5, 0xD5, 0xE5, 0xDD, 0xE5, 0xFD, 0xE5, 0xCD, 0x84, 0x4C,
                                      0xFD, 0xE1, 0xDD, 0xE1, 0xE1, 0xD1, 0xC1, 0xF1, 0xED, 0x45};

// Bank Panic's idle loop at 0ABC0h:
//   loop  IN A,(10h) / OR A / JR NZ,cmd / OUT (10h),A / JR loop
//   cmd   IN A,(12h) / LD D,A / IN A,(11h) / CALL 0DD9h / JR loop
constexpr uint16_t kLoopBankPanic = 0xABC0;
constexpr uint8_t kIdleBankPanic[] = {0xDB, 0x10, 0xB7, 0x20, 0x04, 0xD3, 0x10, 0x18, 0xF7, 0xDB,
                                      0x12, 0x57, 0xDB, 0x11, 0xCD, 0xD9, 0x0D, 0x18, 0xED};
// One byte of Bank Panic's work RAM the game expects set.
constexpr uint16_t kWorkByteBankPanic = 0xE001;
constexpr uint8_t kWorkValueBankPanic = 0x10;

// Combat Hawk's idle loop at 01F0h:
//   loop  IN A,(10h) / OR A / JR NZ,cmd / OUT (10h),A / JR loop
//   cmd   IN A,(11h) / CALL 0518h / JR loop
constexpr uint16_t kLoopCombatHawk = 0x01F0;
constexpr uint8_t kIdleCombatHawk[] = {0xDB, 0x10, 0xB7, 0x20, 0x04, 0xD3, 0x10, 0x18,
                                       0xF7, 0xDB, 0x11, 0xCD, 0x18, 0x05, 0x18, 0xF0};

}  // namespace

SS_BOARD_FACTORY_INDEXED(BankPanicDriver, kTag, kSubtypes, kRecords, 0);

BankPanicDriver::BankPanicDriver(int variant)
    : ssBoardDriver(kCpuClock), variant_(variant), nmi_timer_(OwnTimer(kNmiTimerId, kNmiPeriod)) {
  for (ssSN76496*& psg : psg_) psg = Own(new ssSN76496(ssSN76496::kSN76489));
}

bool BankPanicDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "BANK PANIC", driver_cpu::kZ80, driver_cpu::kNone, "SN76489 x3");
  int mixes[kPsgCount];
  for (int i = 0; i < kPsgCount; ++i) mixes[i] = ssBoardOptionOr(config, kMixOptions[i], kPsgMix);
  // Whatever could be read is played; items go to their offset.
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &BankPanicDriver::AcknowledgeIrq);
  const Z80MapRow rows[] = {
      {0x0000, kRomEnd, Z80MapRow::kRom, memory_},
      {kRamStart, kRamEnd, Z80MapRow::kData, memory_ + kRamStart},
  };
  MapZ80(rows, std::size(rows), &BankPanicDriver::PortRead, &BankPanicDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;
  WriteDriverCode();

  for (int i = 0; i < kPsgCount; ++i) {
    task.StartChip(psg_[i], mixes[i], kPsgClock);
  }
  return true;
}

// The handler and the idle loop over the game's own code; the game reaches
// the loop from its start-up.
void BankPanicDriver::WriteDriverCode() {
  if (variant_ == kCombatHawk) {
    std::memcpy(memory_ + kNmiHandler, kNmiCombatHawk, sizeof(kNmiCombatHawk));
    std::memcpy(memory_ + kLoopCombatHawk, kIdleCombatHawk, sizeof(kIdleCombatHawk));
    return;
  }
  std::memcpy(memory_ + kNmiHandler, kNmiBankPanic, sizeof(kNmiBankPanic));
  std::memcpy(memory_ + kLoopBankPanic, kIdleBankPanic, sizeof(kIdleBankPanic));
  memory_[kWorkByteBankPanic] = kWorkValueBankPanic;
}

void BankPanicDriver::OnTimer(int id) {
  if (id == kNmiTimerId) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// The code waits on the command ports for the idle loop.
bool BankPanicDriver::Play(int code) {
  ports_[kPendingPort] = 1;
  ports_[kCodePort] = static_cast<uint8_t>(code);
  ports_[kHighPort] = code >= kHighCode ? 0xFF : 0x00;
  return true;
}

// Whatever plays goes on.
bool BankPanicDriver::Stop() { return true; }

// Reading the pending flag takes it.
uint8_t BankPanicDriver::PortRead(uint16_t port) {
  BankPanicDriver* d = instance_;
  if (!d) return 0xFF;
  const int p = port & 0xFF;
  const uint8_t value = d->ports_[p];
  if (p == kPendingPort) d->ports_[p] = 0;
  return value;
}

void BankPanicDriver::PortWrite(uint16_t port, uint8_t value) {
  BankPanicDriver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  d->ports_[p] = value;
  if (p < kPsgCount) d->psg_[p]->Write(value);
  else if (p == kPendingPort) d->cpu_.EndSlice();
}

int BankPanicDriver::AcknowledgeIrq(int) { return 0; }

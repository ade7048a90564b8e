#include "drivers/kiwako/mrjong_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "kiwako";
constexpr const char* kSubtypes[] = {"mrjong"};
constexpr int kPsgMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "mrjong",
     {"MR.JONG"},
     {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "SN76489 #1 mixing level"}, {"psg2_mix", kPsgMix, "SN76489 #2 mixing level"}}},
    {},
};

// Written over the program's start:
//   DI / IM 1 / LD SP,0A7FFh / EI
//   loop: IN A,(0F2h) / OR A / JR Z,loop / CP 1 / JP NZ,stop
//         DI / IN A,(0F3h) / CALL 4B0Fh / XOR A / OUT (0F2h),A / EI / JR loop
//   stop: DI / CALL 3BD2h / XOR A / OUT (0F2h),A / EI / JR loop
constexpr uint8_t kCommandLoop[] = {
    0xF3, 0xED, 0x56, 0x31, 0xFF, 0xA7, 0xFB, 0xDB, 0xF2, 0xB7, 0x28, 0xFB, 0xFE, 0x01, 0xC2, 0x1D, 0x00, 0xF3, 0xDB, 0xF3,
    0xCD, 0x0F, 0x4B, 0xAF, 0xD3, 0xF2, 0xFB, 0x18, 0xEA, 0xF3, 0xCD, 0xD2, 0x3B, 0xAF, 0xD3, 0xF2, 0xFB, 0x18, 0xE0,
};
// Written over the interrupt entry (0038h): the registers saved around a
// call of the game's sound tick at 3C27h.
constexpr uint16_t kIrqEntry = 0x0038;
constexpr uint8_t kIrqHandler[] = {
    0xF3, 0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5, 0xFD, 0xE5, 0xCD, 0x27,
    0x3C, 0xFD, 0xE1, 0xDD, 0xE1, 0xC1, 0xD1, 0xE1, 0xF1, 0xFB, 0xC9,
};
// A work byte the game's sound code expects set.
constexpr uint16_t kWorkByte = 0xA001;
constexpr uint8_t kWorkValue = 0x81;

constexpr int kPsgPorts[2] = {1, 2};

}  // namespace

SS_BOARD_FACTORY(MrJongDriver, kTag, kSubtypes, kRecords);

MrJongDriver::MrJongDriver() : ssBoardDriver(kCpuClock) {
  tick_ = OwnTimer(kTickTimerId, kTickPeriod);
  for (ssSN76496*& psg : psg_) psg = Own(new ssSN76496(ssSN76496::kSN76489));
}

bool MrJongDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MR.JONG", driver_cpu::kZ80, driver_cpu::kNone, "SN76489 x2");
  const int mixes[2] = {ssBoardOptionOr(config, "psg1_mix", kPsgMix), ssBoardOptionOr(config, "psg2_mix", kPsgMix)};
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &mrjong_irq_ack);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, memory_);
  cpumem_map_ram(0x8000, 0xFFFF, memory_ + 0x8000);
  cpumem_set_port_read(&mrjong_port_read);
  cpumem_set_port_write(&mrjong_port_write);
  cpumem_finish_map();

  std::memcpy(memory_, kCommandLoop, sizeof(kCommandLoop));
  std::memcpy(memory_ + kIrqEntry, kIrqHandler, sizeof(kIrqHandler));
  memory_[kWorkByte] = kWorkValue;
  cpu_.Reset();
  opened_ = true;

  for (int i = 0; i < 2; ++i) {
    task.StartChip(psg_[i], mixes[i], kPsgClock);
  }
  return true;  // no boot run: the loop starts with the first Update
}

void MrJongDriver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

// The loop takes the command at its next poll; a command not yet taken is
// replaced (a stop followed by a play leaves the play).
bool MrJongDriver::Play(int code) {
  latches_[kCommandPort] = kCommandPlay;
  latches_[kCodePort] = static_cast<uint8_t>(code);
  return true;
}

bool MrJongDriver::Stop() {
  latches_[kCommandPort] = kCommandStop;
  return true;
}

// The acknowledge clears the tick's request.
int mrjong_irq_ack(int line) {
  MrJongDriver* d = MrJongDriver::instance_;
  if (d) d->cpu_.SetLine(line, CPU_LINE_CLEAR);
  return 0xFF;
}

// A poll of the command port ends the slice: the loop waits one short turn
// per Update.
uint8_t mrjong_port_read(uint16_t port) {
  MrJongDriver* d = MrJongDriver::instance_;
  if (!d) return 0xFF;
  const int p = port & 0xFF;
  if (p == MrJongDriver::kCommandPort) d->cpu_.EndSlice();
  return d->latches_[p];
}

void mrjong_port_write(uint16_t port, uint8_t value) {
  MrJongDriver* d = MrJongDriver::instance_;
  if (!d) return;
  const int p = port & 0xFF;
  d->latches_[p] = value;
  for (int i = 0; i < 2; ++i)
    if (p == kPsgPorts[i]) d->psg_[i]->Write(value);
}

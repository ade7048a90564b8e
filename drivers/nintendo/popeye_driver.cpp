#include "drivers/nintendo/popeye_driver.h"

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

constexpr const char* kTag = "nintendo";
constexpr const char* kSubtypes[] = {"popeye"};
constexpr int kPsgMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "popeye", {"POPEYE"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

// The main program at 0x9000:
//   9000  DI / IM 1 / LD SP,8F00h
//         LD B,10 / LD HL,90E6h / CALL 4AE6h      the five AY pairs at 90E6h
//         LD A,80h / LD (88C0h),A / LD A,0FFh / LD (8FDFh),A / EI
//   9019  IN A,(0F2h) / OR A / JR Z,9019h       wait for a request
//         CP 1 / JR NZ,903Eh
//         IN A,(0F3h) / CP 27h / JR NC,9019h    codes 39 and up: ignored
//         DI / ADD A,A / ADD A,A / LD HL,904Ah / LD B,0 / LD C,A / ADD HL,BC
//         LD C,(HL) / INC HL / LD B,(HL) / INC HL / LD A,(HL) / LD (BC),A
//         XOR A / OUT (0F2h),A / EI / JR 9019h
//   903E  DI / XOR A / OUT (0F2h),A / LD A,80h / LD (88C0h),A / EI / JR 9019h
//   904A  the request table: address low, address high, mask, 0 per code
//   90E6  AY register/value pairs
constexpr uint8_t kMainProgram[] = {
    0xF3, 0xED, 0x56, 0x31, 0x00, 0x8F, 0x06, 0x0A, 0x21, 0xE6, 0x90, 0xCD, 0xE6, 0x4A, 0x3E, 0x80,
    0x32, 0xC0, 0x88, 0x3E, 0xFF, 0x32, 0xDF, 0x8F, 0xFB, 0xDB, 0xF2, 0xB7, 0x28, 0xFB, 0xFE, 0x01,
    0x20, 0x1C, 0xDB, 0xF3, 0xFE, 0x27, 0x30, 0xF1, 0xF3, 0x87, 0x87, 0x21, 0x4A, 0x90, 0x06, 0x00,
    0x4F, 0x09, 0x4E, 0x23, 0x46, 0x23, 0x7E, 0x02, 0xAF, 0xD3, 0xF2, 0xFB, 0x18, 0xDB, 0xF3, 0xAF,
    0xD3, 0xF2, 0x3E, 0x80, 0x32, 0xC0, 0x88, 0xFB, 0x18, 0xCF,
    // Codes 0-6: 88C0h.
    0xC0, 0x88, 0x40, 0x00, 0xC0, 0x88, 0x10, 0x00, 0xC0, 0x88, 0x20, 0x00, 0xC0, 0x88, 0x01, 0x00,
    0xC0, 0x88, 0x02, 0x00, 0xC0, 0x88, 0x04, 0x00, 0xC0, 0x88, 0x08, 0x00,
    // Codes 7-13: 88C5h.
    0xC5, 0x88, 0x10, 0x00, 0xC5, 0x88, 0x20, 0x00, 0xC5, 0x88, 0x40, 0x00, 0xC5, 0x88, 0x80, 0x00,
    0xC5, 0x88, 0x02, 0x00, 0xC5, 0x88, 0x04, 0x00, 0xC5, 0x88, 0x08, 0x00,
    // Codes 14-20: 88C1h.
    0xC1, 0x88, 0x10, 0x00, 0xC1, 0x88, 0x20, 0x00, 0xC1, 0x88, 0x40, 0x00, 0xC1, 0x88, 0x80, 0x00,
    0xC1, 0x88, 0x02, 0x00, 0xC1, 0x88, 0x04, 0x00, 0xC1, 0x88, 0x08, 0x00,
    // Codes 21-27: 88C2h.
    0xC2, 0x88, 0x10, 0x00, 0xC2, 0x88, 0x20, 0x00, 0xC2, 0x88, 0x40, 0x00, 0xC2, 0x88, 0x80, 0x00,
    0xC2, 0x88, 0x02, 0x00, 0xC2, 0x88, 0x04, 0x00, 0xC2, 0x88, 0x08, 0x00,
    // Codes 28-34: 88C3h.
    0xC3, 0x88, 0x10, 0x00, 0xC3, 0x88, 0x20, 0x00, 0xC3, 0x88, 0x40, 0x00, 0xC3, 0x88, 0x80, 0x00,
    0xC3, 0x88, 0x02, 0x00, 0xC3, 0x88, 0x04, 0x00, 0xC3, 0x88, 0x08, 0x00,
    // Codes 35-38: 88C4h.
    0xC4, 0x88, 0x10, 0x00, 0xC4, 0x88, 0x20, 0x00, 0xC4, 0x88, 0x40, 0x00, 0xC4, 0x88, 0x80, 0x00,
    // AY set-up: mixer B8h, the three levels and port B cleared.
    0x07, 0xB8, 0x08, 0x00, 0x09, 0x00, 0x0A, 0x00, 0x0F, 0x00,
};
static_assert(sizeof(kMainProgram) == 240);
static_assert(sizeof(kMainProgram) - 10 - 4 * PopEyeDriver::kRequestCount == 0x904A - 0x9000);

// 0038  DI / CALL 0066h / EI / RET: the game's interrupt routine, on its own
// stack frame.
constexpr uint8_t kInterruptCode[] = {0xF3, 0xCD, 0x66, 0x00, 0xFB, 0xC9};

}  // namespace

SS_BOARD_FACTORY(PopEyeDriver, kTag, kSubtypes, kRecords);

PopEyeDriver::PopEyeDriver()
    : Z80VectorBoard(kCpuClock),
      psg_(Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_CLASSIC, 1, ssTaskChipSettings()))),
      timer_(OwnTimer(kTimerId, kTimerPeriod)) {}

bool PopEyeDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "POPEYE", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  // Whatever could be read is played; items go to their offset.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const Z80MapRow rows[] = {
      {0x0000, kRomEnd, Z80MapRow::kRom, image_},
      {kProgramStart, kProgramEnd, Z80MapRow::kRom, image_ + kProgramStart},
      {kRamStart, kRamEnd, Z80MapRow::kData, image_ + kRamStart},
  };
  StartZ80(rows, 0xFF, &PopEyeDriver::PortRead, &PopEyeDriver::PortWrite);

  task.StartChip(psg_, psg_mix, kPsgClock, 0, 0);

  // The driver's program in place of the game's main loop; it starts at the
  // first Update.
  std::memcpy(image_ + kProgramStart, kMainProgram, sizeof(kMainProgram));
  std::memcpy(image_ + kInterruptAddress, kInterruptCode, sizeof(kInterruptCode));
  cpu_.Reset();
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, kProgramStart);
  return true;
}

void PopEyeDriver::OnTimer(int id) {
  if (id != kTimerId) return;
  vector_ = 0xFF;
  cpu_.PulseLine(0);
}

bool PopEyeDriver::Play(int code) {
  ports_[kFlagPort] = kFlagPlay;
  ports_[kCodePort] = static_cast<uint8_t>(code);
  return true;
}

bool PopEyeDriver::Stop() {
  ports_[kFlagPort] = kFlagStop;
  return true;
}

// The flag port is the program's idle poll: each read gives the rest of the
// slice back.
uint8_t PopEyeDriver::PortRead(uint16_t port) {
  PopEyeDriver* d = instance_;
  if (!d) return 0xFF;
  const int p = port & 0xFF;
  switch (p) {
    case 0x03: return d->psg_->Read();
    case kFlagPort: d->cpu_.EndSlice(); return d->ports_[p];
    default: return d->ports_[p];
  }
}

void PopEyeDriver::PortWrite(uint16_t port, uint8_t value) {
  PopEyeDriver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  d->ports_[p] = value;
  switch (p) {
    case 0x00:
    case 0x01:
    case 0x03: d->psg_->Write(p, value); break;
    default: break;
  }
}

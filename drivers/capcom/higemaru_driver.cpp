#include "drivers/capcom/higemaru_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "capcom";
constexpr const char* kSubtypes[] = {"higemaru"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "higemaru", {"HIGEMARU"}, {{"code", "program code"}}, {{"psg_mix", 128, "AY-3-8910 mixing level"}}},
    {},
};

constexpr int kIrqTimerId = 0;

// The player, at 0x8000:
//   8000  DI / IM 1 / LD SP,0F000h / EI
//   8007  wait: IN A,(2) / OR A / JR Z,wait / CP 1 / JR NZ,stop
//   8010  IN A,(3) / CP 1Fh / JR NC,wait / DI
//   8017  routine = table[code] (8070h, little-endian words) / CALL jump (803F: JP (HL))
//   8027  IN A,(3): 0Ah and 0Dh one extra pair, 0Bh and 0Eh two extra pairs
//         of CALL 0217h / CALL 6015h
//   8039  XOR A / OUT (2),A / EI / JR wait
//   8056  stop: DI / XOR A / OUT (2),A / CALL 6226h / CALL 6000h /
//         clear RAM 0E000h-0EFFFh (LDIR) / EI / JR wait
//   8070  the 31 routine addresses of the tunes and effects
constexpr uint8_t kPlayer[] = {
    0xF3, 0xED, 0x56, 0x31, 0x00, 0xF0, 0xFB, 0xDB, 0x02, 0xB7, 0x28, 0xFB, 0xFE, 0x01, 0x20, 0x46,
    0xDB, 0x03, 0xFE, 0x1F, 0x30, 0xF1, 0xF3, 0x87, 0x21, 0x70, 0x80, 0x06, 0x00, 0x4F, 0x09, 0x4E,
    0x23, 0x46, 0x69, 0x60, 0xCD, 0x3F, 0x80, 0xDB, 0x03, 0xFE, 0x0A, 0x28, 0x13, 0xFE, 0x0D, 0x28,
    0x0F, 0xFE, 0x0B, 0x28, 0x13, 0xFE, 0x0E, 0x28, 0x0F, 0xAF, 0xD3, 0x02, 0xFB, 0x18, 0xC8, 0xE9,
    0xCD, 0x17, 0x02, 0xCD, 0x15, 0x60, 0x18, 0xF1, 0xCD, 0x17, 0x02, 0xCD, 0x15, 0x60, 0xCD, 0x17,
    0x02, 0xCD, 0x15, 0x60, 0x18, 0xE3, 0xF3, 0xAF, 0xD3, 0x02, 0xCD, 0x26, 0x62, 0xCD, 0x00, 0x60,
    0x21, 0x00, 0xE0, 0x11, 0x01, 0xE0, 0x36, 0x00, 0x01, 0xFF, 0x0F, 0xED, 0xB0, 0xFB, 0x18, 0x97,
    0x38, 0x61, 0x51, 0x61, 0x5D, 0x61, 0x66, 0x61, 0x6F, 0x61, 0x78, 0x61, 0x81, 0x61, 0x8A, 0x61,
    0x93, 0x61, 0x9C, 0x61, 0x9C, 0x61, 0x9C, 0x61, 0xA8, 0x61, 0xA8, 0x61, 0xA8, 0x61, 0xB4, 0x61,
    0xC0, 0x61, 0xCC, 0x61, 0xDB, 0x61, 0xE7, 0x61, 0xF6, 0x61, 0x02, 0x62, 0x1A, 0x62, 0xA9, 0x60,
    0xB8, 0x60, 0xC7, 0x60, 0xD6, 0x60, 0xE5, 0x60, 0xF4, 0x60, 0x03, 0x61, 0x12, 0x61,
};
static_assert(std::size(kPlayer) == 174);

// The ROM's interrupt entry calls the game's sound update and returns with
// interrupts left off (the player enables them); the NMI returns at once.
constexpr uint8_t kIrqEntry[] = {0xF3, 0xCD, 0x17, 0x02, 0xC9};  // DI / CALL 0217h / RET
constexpr uint8_t kNmiEntry[] = {0xED, 0x45};                    // RETN

// AY register 7 after a stop: tones enabled, noise off; the zero levels keep
// every channel silent.
constexpr uint8_t kSilentMixer = 0x38;

void SilencePsg(ssAY8910* psg) {
  for (int reg = 0; reg < 16; ++reg) {
    psg->Write(0, reg);
    psg->Write(1, reg == 7 ? kSilentMixer : 0);
  }
}

}  // namespace

SS_BOARD_FACTORY(HigeMaruDriver, kTag, kSubtypes, kRecords);

HigeMaruDriver::HigeMaruDriver() : Z80VectorBoard(kCpuClock) {
  psg_a_ = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 1, ssTaskChipSettings()));
  psg_b_ = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 2, ssTaskChipSettings()));
  timer_ = OwnTimer(kIrqTimerId, 1.0 / kIrqRate);
}

bool HigeMaruDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "HIGEMARU", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 128);

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const Z80MapRow rows[] = {
      {0x0000, 0x8FFF, Z80MapRow::kRom, image_},
      {0xE000, 0xFFFF, Z80MapRow::kRam, image_ + 0xE000},
      {0xC000, 0xCFFF, Z80MapRow::kNone, nullptr, &HigeMaruDriver::ReadHandler, &HigeMaruDriver::WriteHandler},
  };
  StartZ80(rows, 0xFF, &HigeMaruDriver::PortRead, &HigeMaruDriver::PortWrite);

  for (ssAY8910* psg : {psg_b_, psg_a_}) {
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  InstallPlayer();
  cpu_.Reset();
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, kPlayerStart);
  return true;
}

void HigeMaruDriver::InstallPlayer() {
  std::memcpy(image_ + kPlayerStart, kPlayer, sizeof(kPlayer));
  std::memcpy(image_ + 0x0038, kIrqEntry, sizeof(kIrqEntry));
  std::memcpy(image_ + 0x0066, kNmiEntry, sizeof(kNmiEntry));
}

void HigeMaruDriver::OnTimer(int id) {
  if (id != kIrqTimerId) return;
  cpu_.PulseLine(0);
}

bool HigeMaruDriver::Play(int code) {
  ports_[kStatePort] = kPlay;
  ports_[kCodePort] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool HigeMaruDriver::Stop() {
  ports_[kStatePort] = kStopCommand;
  cpu_.Execute(kStopCycles);
  SilencePsg(psg_b_);
  SilencePsg(psg_a_);
  return true;
}

uint32_t HigeMaruDriver::ReadHandler(uint32_t address) {
  return instance_ ? instance_->image_[address & 0xFFFF] : 0xFF;
}

void HigeMaruDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  HigeMaruDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const int data = static_cast<int>(value & 0xFF);
  d.image_[a] = static_cast<uint8_t>(data);
  switch (a) {
    case 0xC801: d.psg_b_->Write(0, data); break;
    case 0xC802: d.psg_b_->Write(1, data); break;
    case 0xC803: d.psg_a_->Write(0, data); break;
    case 0xC804: d.psg_a_->Write(1, data); break;
    default: break;
  }
}

uint8_t HigeMaruDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = port & 0xFF;
  if (p == kStatePort) {
    // The player's wait loop ends the execute call, so that waiting costs
    // one instruction per Update.
    if (int32_t* icount = cpu_get_info(&z80_info, CPU_INFO_CYCLE_COUNTER).icount) *icount = 0;
  }
  return instance_->ports_[p];
}

void HigeMaruDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

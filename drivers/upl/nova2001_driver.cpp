#include "drivers/upl/nova2001_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "upl";
constexpr const char* kSubtypes[] = {"nova2001"};
constexpr int kPsgMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "nova2001", {"NOVA 2001"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

// DI / IM 1 / LD SP,E7FFh / CALL 1A7Ch (sound set-up) / EI / idle: IN A,(F4h)
// / JR idle.
constexpr uint8_t kBoot[] = {0xF3, 0xED, 0x56, 0x31, 0xFF, 0xE7, 0xCD, 0x7C, 0x1A, 0xFB, 0xDB, 0xF4, 0x18, 0xFC};
// 0038h: PUSH AF / DI / CALL 30D0h (sound update) / EI / POP AF / RETI.
constexpr uint8_t kTick[] = {0xF5, 0xF3, 0xCD, 0xD0, 0x30, 0xFB, 0xF1, 0xED, 0x4D};
// 0066h: RETN.
constexpr uint8_t kNmi[] = {0xED, 0x45};

}  // namespace

SS_BOARD_FACTORY(Nova2001Driver, kTag, kSubtypes, kRecords);

Nova2001Driver::Nova2001Driver() : UplHostBoardOf(2, 1) {}

bool Nova2001Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "NOVA 2001", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  const int mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  std::memcpy(image_ + 0x7000, image_ + 0x6000, 0x1000);

  StartZ80();
  cpumem_map_fetch(0x0000, 0x7FFF, image_);
  cpumem_map_read(0x0000, 0x7FFF, image_);
  cpumem_map_fetch(0xE000, 0xFFFF, image_ + 0xE000);
  cpumem_map_read(0xE000, 0xFFFF, image_ + 0xE000);
  cpumem_map_write(0xE000, 0xFFFF, image_ + 0xE000);
  FinishMap(0xC000, 0xCFFF);

  AddPsgsAndBoot(task, kPsgClock, 1, mix);
  return true;
}

void Nova2001Driver::WriteBootProgram() {
  std::memcpy(image_ + 0x0000, kBoot, sizeof(kBoot));
  std::memcpy(image_ + 0x0038, kTick, sizeof(kTick));
  std::memcpy(image_ + 0x0066, kNmi, sizeof(kNmi));
}

void Nova2001Driver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.PulseLine(0);
}

bool Nova2001Driver::Play(int code) {
  image_[kCodeAddress] = static_cast<uint8_t>(code);
  return true;
}

bool Nova2001Driver::Stop() { return Play(0); }

uint32_t Nova2001Driver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  switch (static_cast<uint16_t>(address)) {
    case 0xC000:
      return instance_->psg_[0]->Read();
    case 0xC001:
      return instance_->psg_[1]->Read();
    default:
      return 0xFF;
  }
}

// 0xC000/0xC001 write the data of PSG A/B, 0xC002/0xC003 select their
// registers; the image keeps every byte written.
void Nova2001Driver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  if (a <= 0xC003) instance_->psg_[a & 1]->Write(a & 2 ? 0 : 1, v);
  instance_->image_[a] = v;
}

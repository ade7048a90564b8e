#include "drivers/upl/nova2001_driver.h"

#include <iterator>

#include "core/timer.h"
#include "drivers/base/driver_registry.h"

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
constexpr UplHostPatch kBootProgram[] = {
    {0x0000, kBoot, sizeof(kBoot)},
    {0x0038, kTick, sizeof(kTick)},
    {0x0066, kNmi, sizeof(kNmi)},
};

constexpr Z80MapRow kMap[] = {
    {0x0000, 0x7FFF, Z80MapRow::kRom},
    {0xE000, 0xFFFF, Z80MapRow::kRam},
};

// PSG A's and B's data at 0xC000/0xC001, their register selects at
// 0xC002/0xC003; 0x7000-0x7FFF mirrors 0x6000-0x6FFF.
constexpr UplHostSpec kSpec = {
    "NOVA 2001", {2, 1}, Nova2001Driver::kPsgClock, 1, kPsgMix, ssBoardErrorStyle::kLenient,
    {0x7000, 0x6000, 0x1000}, kMap, std::size(kMap), 0xC000, 0xCFFF,
    {{0, 1}, {1, 1}, {0, 0}, {1, 0}}, Nova2001Driver::kIdlePort, kBootProgram, std::size(kBootProgram),
};

}  // namespace

SS_BOARD_FACTORY(Nova2001Driver, kTag, kSubtypes, kRecords);

Nova2001Driver::Nova2001Driver() : UplHostBoardOf(kSpec) {}

void Nova2001Driver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.PulseLine(0);
}

bool Nova2001Driver::Play(int code) {
  image_[kCodeAddress] = static_cast<uint8_t>(code);
  return true;
}

bool Nova2001Driver::Stop() { return Play(0); }

#include "drivers/nichibutsu/nbmj_single_opl2_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "nichibutsu";
constexpr const char* kSubtypes[] = {"mjsikaku"};
constexpr int kOplMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "mjsikaku", {"MAHJONG SHIKAKU"}, {{"code", "program code"}}, {{"opl_mix", kOplMix, "YM3812 mixing level"}}},
    {},
};

constexpr int kFmTimerA = 1;
constexpr int kFmTimerB = 2;
constexpr int kBothSides = 0x100;
constexpr int kOplRealChip = 1;

// The program is read-only up to 0xF5FF; the RAM holds the rest.
constexpr NbmjSingleBoard::Range kProgramMap[] = {{0x0000, 0xF5FF}};
constexpr NbmjSingleBoard::Range kRamMap = {0xF600, 0xFFFF};

constexpr NbmjSingleOpl2Driver::Version kVersions[] = {
    {0x0A1D3E61, 150, true},
    {0x6B64C96A, 130, false},
    {0xBDA76C24, NbmjSingleOpl2Driver::kDefaultIrqHz, true},
    {0xECE14E07, NbmjSingleOpl2Driver::kDefaultIrqHz, true},
    {0xEDDFF33E, NbmjSingleOpl2Driver::kDefaultIrqHz, true},
    {0xF8148BA5, NbmjSingleOpl2Driver::kDefaultIrqHz, true},
};

// The stub at 0x0000:
//   DI / IM 1 / LD SP,0FFFFh / CALL 0A003h (the game's sound initialisation)
//   loop: IN A,(0F0h) / OR A / JR Z,loop / CP 1 / JR NZ,stop
//         IN A,(0F1h) / DI / LD (0FE00h),A / XOR A / OUT (0F0h),A / EI / JR loop
//   stop: LD A,3Fh / LD (0FE00h),A / XOR A / OUT (0F0h),A / JR loop
constexpr uint8_t kStub[] = {
    0xF3, 0xED, 0x56, 0x31, 0xFF, 0xFF, 0xCD, 0x03, 0xA0, 0xDB, 0xF0, 0xB7, 0x28, 0xFB, 0xFE, 0x01, 0x20, 0x0C, 0xDB, 0xF1,
    0xF3, 0x32, 0x00, 0xFE, 0xAF, 0xD3, 0xF0, 0xFB, 0x18, 0xEB, 0x3E, 0x3F, 0x32, 0x00, 0xFE, 0xAF, 0xD3, 0xF0, 0x18, 0xE1,
};
// The high bytes of the two request-byte addresses.
constexpr uint16_t kRequestHigh[] = {0x17, 0x22};
constexpr uint8_t kRequestPageF6 = 0xF6;
// The interrupt at 0x0038: DI, every register saved, CALL 0A006h (the
// game's sound tick), restored, EI / RET.
constexpr uint8_t kIrq[] = {0xF3, 0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5, 0xFD, 0xE5, 0xCD, 0x06,
                            0xA0, 0xFD, 0xE1, 0xDD, 0xE1, 0xC1, 0xD1, 0xE1, 0xF1, 0xFB, 0xC9};

static_assert(sizeof(kStub) == 40 && sizeof(kIrq) == 22);

}  // namespace

SS_BOARD_FACTORY(NbmjSingleOpl2Driver, kTag, kSubtypes, kRecords);

const NbmjSingleOpl2Driver::Version* NbmjSingleOpl2Driver::FindVersion(uint32_t crc) {
  for (const Version& v : kVersions)
    if (v.crc == crc) return &v;
  return nullptr;
}

NbmjSingleOpl2Driver::NbmjSingleOpl2Driver()
    : NbmjSingleBoard(kCpuClock), opl_(Own(new ssYM3812(kFmTimerA, kFmTimerB, kBothSides))) {}

bool NbmjSingleOpl2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MAHJONG SHIKAKU", driver_cpu::kZ80, driver_cpu::kNone, "YM3812");
  if (!LoadProgram(config, kImageSize)) return false;
  const Version* version = FindVersion(GetChecksum());

  StartCpu(kProgramMap, std::size(kProgramMap), kRamMap, &PortRead, &PortWrite);
  PlaceStub(version && version->request_at_f600);
  cpu_.Reset();

  ssBoardArmTimer(*irq_timer_, 1.0 / (version ? version->irq_hz : kDefaultIrqHz));
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", kOplMix);
  task.StartChip(opl_, opl_mix, kFmClock, kOplRealChip);
  return true;
}

void NbmjSingleOpl2Driver::PlaceStub(bool request_at_f600) {
  Place(0x0000, kStub, sizeof(kStub));
  if (request_at_f600)
    for (uint16_t at : kRequestHigh) Place(at, &kRequestPageF6, 1);
  Place(kIrqEntry, kIrq, sizeof(kIrq));
}

uint8_t NbmjSingleOpl2Driver::ReadChip(uint8_t port) {
  return port == 0x80 || port == 0x81 ? opl_->Read(port) : 0xFF;
}

void NbmjSingleOpl2Driver::WriteChip(uint8_t port, uint8_t value) {
  if (port == 0x80 || port == 0x81) opl_->Write(port, value);
}

void NbmjSingleOpl2Driver::OnChipTimer(int id) {
  if (id == kFmTimerA) opl_->OnTimerA();
  if (id == kFmTimerB) opl_->OnTimerB();
}

uint8_t NbmjSingleOpl2Driver::PortRead(uint16_t port) { return instance_ ? instance_->ReadPort(port) : 0xFF; }

void NbmjSingleOpl2Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(port, value);
}

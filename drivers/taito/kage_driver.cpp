/*
 * Runs a Z80 sound program out of a single image that serves as both its ROM and its RAM, so the
 * host passes a code by writing a byte the program can read. Open loads the image, picks a memory
 * map by variant, starts the CPU, sets up the chips, runs the start-up and sends the first code
 * through Play. Timer events of the first YM2203 come back through OnTimer to the CPU. The chip
 * handlers are static and find their driver through instance_.
 */
#include "drivers/taito/kage_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"kage", "volfied"};  // variants 1, 2
constexpr int kFmMix = 0;     // half-decibel steps
constexpr int kSsgMix = -20;  // half-decibel steps
constexpr int kOutputLevel = 256;

#define KAGE_RECORD(subtype, title)                                                           \
  {"taito",                                                                                    \
   subtype,                                                                                    \
   {title},                                                                                    \
   {{"code", "program code"}},                                                                 \
   {{"fm_mix", kFmMix, "FM volume (1/2dB)"}, {"ssg_mix", kSsgMix, "SSG volume (1/2dB)"}}}

const ssDriverTypeRecord kRecords[] = {
    KAGE_RECORD("kage", "LEGEND OF KAGE"),
    KAGE_RECORD("volfied", "VOLFIED"),
    {},
};
#undef KAGE_RECORD

constexpr int kSecondOpnTimer = 0;  // the second YM2203's timers interrupt nothing

}  // namespace

// The last argument is the variant of the first subtype: "kage" at index 0 becomes 1 and "volfied"
// 2, as in the enum.
SS_BOARD_FACTORY_INDEXED(LegendKageDriver, "taito", kSubtypes, kRecords, 1);

LegendKageDriver::LegendKageDriver(int variant)
    : Z80VectorBoard(kCpuClock),
      variant_(variant), opn_(Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()))) {
  // On Volfied opn2_ stays null, so the loop in Open and both handlers test the pointer before
  // use.
  if (variant_ == kKage)
    opn2_ = Own(ssYM2203::Create(kSecondOpnTimer, kSecondOpnTimer, 2, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

bool LegendKageDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool kage = variant_ == kKage;
  ssBoardDescribe(task.GetDriverInfo(), kage ? "LEGEND OF KAGE" : "VOLFIED", driver_cpu::kZ80, driver_cpu::kNone,
                  kage ? "YM2203 x2" : "YM2203");
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", kFmMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // A row's pointer is the host byte for its first address, so image_ + 0x8000 keeps index and Z80
  // address equal. Play relies on this when it stores by Z80 address.
  const Z80MapRow common[] = {
      {0x0000, 0xFFFF, Z80MapRow::kFetch, image_},
      {0x0000, 0x7FFF, Z80MapRow::kRead, image_},
      {0x8000, 0x87FF, Z80MapRow::kData, image_ + 0x8000},
  };
  const Z80MapRow opn = {0x9000, 0x9001, Z80MapRow::kNone, nullptr, &LegendKageDriver::OpnRead,
                         &LegendKageDriver::OpnWrite};
  const Z80MapRow kage_rows[] = {
      common[0], common[1], common[2], opn,
      {0xA000, 0xA001, Z80MapRow::kNone, nullptr, &LegendKageDriver::OpnRead, &LegendKageDriver::OpnWrite},
      {0xB000, 0xB003, Z80MapRow::kData, image_ + 0xB000},
      {0xE000, 0xFFFF, Z80MapRow::kData, image_ + 0xE000},
  };
  const Z80MapRow volfied[] = {
      common[0], common[1], common[2],
      {0x8800, 0x8801, Z80MapRow::kData, image_ + 0x8800},
      opn,
      {0x9800, 0x9800, Z80MapRow::kWrite, image_ + 0x9800},
  };
  // The arrays hold 7 and 6 rows; a conditional expression would decay them to pointers and lose
  // the length, hence two calls.
  if (kage)
    StartZ80(kage_rows);
  else
    StartZ80(volfied);

  for (ssYM2203* chip : {opn_, opn2_}) {
    if (!chip) continue;
    chip->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    if (chip == opn_) chip->SetIrqTarget(this, kBoardFmIrqRelease);
    chip->SetPartVolume(0, fm_mix);
    chip->SetPartVolume(1, ssg_mix);
    chip->SetVolume(0, 0, kOutputLevel);
    chip->SetVolume(1, 0, kOutputLevel);
    task.AddChip(chip);
  }

  // 250000 cycles are 62.5 ms at 4 MHz, run first so that the program has had its start-up before
  // the NMI arrives.
  cpu_.Execute(kBootCycles);
  Play(kFirstCode);
  return true;
}

void LegendKageDriver::OnTimer(int id) {
  // Set before the relay, so the vector is in place when the interrupt is raised. 0xFF is RST 38h
  // when the Z80 takes it as an opcode in interrupt mode 0.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, id);
}

bool LegendKageDriver::Play(int code) {
  if (variant_ == kKage) {
    image_[kKageLatch] = static_cast<uint8_t>(code);
  } else {
    // The counter is one byte and wraps from 255 to 0. It and the latch are written before the
    // NMI, whose handler may read them at once.
    ++image_[kVolfiedCounter];
    image_[kVolfiedLatch] = static_cast<uint8_t>(code);
  }
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

uint32_t LegendKageDriver::OpnRead(uint32_t address) {
  if (!instance_) return 0xFF;
  // The top four address bits choose the chip and bit 0 its port: 0xA001 is port 1 of the second,
  // 0x9000 port 0 of the first.
  ssYM2203* chip = (address & 0xF000) == 0xA000 ? instance_->opn2_ : instance_->opn_;
  return chip ? chip->Read(static_cast<int>(address & 1)) : 0xFF;
}

void LegendKageDriver::OpnWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  ssYM2203* chip = (address & 0xF000) == 0xA000 ? instance_->opn2_ : instance_->opn_;
  if (chip) chip->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
}

#include "drivers/sunsoft/shanghai3_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/msm6295.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sunsoft";
constexpr const char* kSubtypes[] = {"shangha3"};
constexpr int kPcmMix = 256;
constexpr int kPsgMix = 128;
constexpr int kClassicEngine = 1;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "shangha3",
     {"SHANGHAI III"},
     {{"code", "main memory"}, {"pcm", "PCM data"}},
     {{"pcm_mix", kPcmMix, "PCM mixing level"}, {"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

// At 0658AAh, where the game's start-up goes: JSR 70000h (sound set-up);
// MOVE.L #1,307BE2h; MOVE.W #0,307BE6h; MOVE.W #0,307BE8h; MOVE.W #1,307BEAh;
// MOVE.W #2,307BECh; MOVE.W #0,307902h; MOVE #2000h,SR; LEA 210000h,A6;
// idle: CLR.W (A6); BRA idle.
constexpr uint16_t kStartup[] = {
    0x4EB9, 0x0007, 0x0000, 0x23FC, 0x0000, 0x0001, 0x0030, 0x7BE2, 0x33FC, 0x0000, 0x0030, 0x7BE6,
    0x33FC, 0x0000, 0x0030, 0x7BE8, 0x33FC, 0x0001, 0x0030, 0x7BEA, 0x33FC, 0x0002, 0x0030, 0x7BEC,
    0x33FC, 0x0000, 0x0030, 0x7902, 0x46FC, 0x2000, 0x4DF9, 0x0021, 0x0000, 0x4256, 0x60FC,
};
constexpr uint32_t kStartupAt = 0x0658AA;
// At 0017E4h, the level-4 routine: MOVEM.L D0-D7/A0-A6,-(SP); JSR 1B22h;
// JSR 70004h; MOVEM.L (SP)+,D0-D7/A0-A6; CLR.B 210001h; RTE.
constexpr uint16_t kTick[] = {0x48E7, 0xFFFE, 0x4EB9, 0x0000, 0x1B22, 0x4EB9, 0x0007, 0x0004,
                              0x4CDF, 0x7FFF, 0x4239, 0x0021, 0x0001, 0x4E73};
constexpr uint32_t kTickAt = 0x0017E4;

constexpr uint32_t kIdlePort = 0x210000;
constexpr uint32_t kTickAck = 0x210001;
// The game's request bytes.
constexpr uint32_t kTune = 0x308000;
constexpr uint32_t kTuneFlag = 0x308001;
constexpr uint32_t kEffect = 0x307C8F;
constexpr uint32_t kEffect2 = 0x307C91;
constexpr uint8_t kOkiStopVoice0 = 0x08;

void WriteWords(uint8_t* at, const uint16_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    at[2 * i] = static_cast<uint8_t>(words[i] >> 8);
    at[2 * i + 1] = static_cast<uint8_t>(words[i]);
  }
}

}  // namespace

SS_BOARD_FACTORY(Shanghai3Driver, kTag, kSubtypes, kRecords);

Shanghai3Driver::Shanghai3Driver() : ssBoardDriver(kCpuClock) {
  psg_ = Own(ssAY8910::Create(ssAY8910::kAY8910, kClassicEngine, 1, ssTaskChipSettings()));
  oki_ = Own(new ssMSM6295());
  tick_ = OwnTimer(kTickTimerId, kTickPeriod);
}

bool Shanghai3Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SHANGHAI III", driver_cpu::kM68000, driver_cpu::kNone, "AY-3-8910", "MSM6295");
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  // A code item is one byte lane: byte i at offset + 2i, so offset 0 fills
  // the even addresses and 1 the odd ones, up to the end of the image.
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false, false, ssBoardSpread::kAlternate},
      {"pcm", pcm_, sizeof(pcm_), true},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  WriteStubs();

  cpu_.Init(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kProgramWindow - 1, program_);
  cpumem_map_ram(kRamBase, kRamBase + kRamSize - 1, ram_);
  cpumem_install_read8(0x200000, 0x21FFFF, &Shanghai3Driver::HandlerRead);
  cpumem_install_read16(0x200000, 0x21FFFF, &Shanghai3Driver::HandlerRead);
  cpumem_install_write8(0x200000, 0x21FFFF, &Shanghai3Driver::HandlerWrite);
  cpumem_install_write16(0x200000, 0x21FFFF, &Shanghai3Driver::HandlerWrite);
  StartCpu();

  task.StartChip(psg_, psg_mix, kPsgClock, 0, 0);
  task.StartChip(oki_, pcm_mix, kOkiRate, pcm_, sizeof(pcm_));

  cpu_.Execute(kBootCycles);  // from the first idle turn on, each run ends there

  // Keeps the program's chip writes within four output samples of their time.
  slice_timer_ = OwnTimer(kSliceTimerId, double(kSliceSamples) / task.GetSettings().effective_sampling_rate());
  return true;
}

void Shanghai3Driver::WriteStubs() {
  WriteWords(program_ + kStartupAt, kStartup, std::size(kStartup));
  WriteWords(program_ + kTickAt, kTick, std::size(kTick));
}

void Shanghai3Driver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.SetLine(kTickLevel, CPU_LINE_ASSERT);  // until the routine's 210001h
}

bool Shanghai3Driver::Play(int code) {
  int b = code & 0xFF;
  if (b > kLastCode) b = 0;
  if (b < kFirstEffect) {
    Ram(kTune) = static_cast<uint8_t>(b);
    Ram(kTuneFlag) = 1;
  } else {
    Ram(kEffect) = static_cast<uint8_t>(b - (kFirstEffect - 1));
    Ram(kEffect2) = static_cast<uint8_t>(b - (kFirstEffect - 1));
  }
  return true;
}

bool Shanghai3Driver::Stop() {
  Ram(kTune) = 0;
  Ram(kTuneFlag) = 1;
  Ram(kEffect) = 0;
  oki_->Write(0, kOkiStopVoice0);
  return true;
}

uint32_t Shanghai3Driver::HandlerRead(uint32_t address) {
  if (!instance_) return 0;
  switch (address & 0xFFFFFE) {
    case 0x20001E:
      return instance_->psg_->Read();
    case 0x20006E:
      return instance_->oki_->ReadStatus();
    default:
      return 0;
  }
}

void Shanghai3Driver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint8_t v = static_cast<uint8_t>(value);
  if (address == kIdlePort) {
    instance_->cpu_.EndSlice();
    return;
  }
  if (address == kTickAck) {
    instance_->cpu_.SetLine(kTickLevel, CPU_LINE_CLEAR);
    return;
  }
  switch (address & 0xFFFFFE) {
    case 0x20002E:
      instance_->psg_->Write(1, v);
      break;
    case 0x20003E:
      instance_->psg_->Write(0, v);
      break;
    case 0x20006E:
      instance_->oki_->Write(0, v);
      break;
    default:
      break;
  }
}

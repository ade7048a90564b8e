/*
 * Runs a Z80 sound program with a YM3812 and an MSM6295 for three boards that differ in memory map
 * and sample banking. The constructor makes the chips, Open loads and starts everything, and
 * ports_ then holds the state both sides share: Play puts the code there and WritePort stores what
 * the program sends. Timer events reach the Z80 through OnTimer, and the static port callbacks
 * find the driver through instance_.
 */
#include "drivers/yunsung/yunsun16_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "yunsung";
// Factory variants 1-3, in this order.
constexpr const char* kSubtypes[] = {"yunsun16", "nmg5", "pclubys"};

#define YUNSUN16_ROW(subtype, title)                                                                       \
  {kTag,                                                                                                   \
   subtype,                                                                                                \
   {title},                                                                                                \
   {{"code", "program code"}, {"pcm", "ADPCM data"}},                                                      \
   {{"opl_mix", 256, "YM3812 mixing level"}, {"pcm_mix", 256, "MSM6295 mixing level"}}}
const ssDriverTypeRecord kRecords[] = {
    YUNSUN16_ROW("yunsun16", "MAGIC BUBBLE"),
    YUNSUN16_ROW("nmg5", "MULTI 5"),
    YUNSUN16_ROW("pclubys", "PUZZLE CLUB"),
    {},
};
#undef YUNSUN16_ROW

// Indexed by variant, which starts at 1, so slot 0 is a filler.
constexpr const char* kTitles[] = {"", "YUNSUNG 16", "YUNSUNG NMG5", "YUNSUNG PCLUBYS"};
constexpr int kOplMix = 256;
constexpr int kPcmMix = 256;
constexpr int kMemoryView = 512;

}  // namespace

SS_BOARD_FACTORY_INDEXED(Yunsun16Driver, kTag, kSubtypes, kRecords, 1);

Yunsun16Driver::Yunsun16Driver(int variant)
    : Z80VectorBoard(kCpuClock),
      variant_(variant),
      opl_(Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, 0))),
      pcm_(Own(new ssMSM6295())),
      view_(new ssMemoryDump(kMemoryView)),
      samples_(new uint8_t[kSampleSize]) {
  // Sample bytes that no file covers keep 0x80 instead of leftover heap contents; Open loads over
  // this fill.
  std::memset(samples_.get(), 0x80, kSampleSize);
}

bool Yunsun16Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "YM3812", "MSM6295");
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", kOplMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", samples_.get(), kSampleSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // RAM starts right above the ROM: 0xF800-0xFFFF on Puzzle Club, 0xE000-0xE7FF on the others. The
  // bytes of code_ from ram_start up are not mapped.
  const uint16_t code_end = variant_ == kPclubys ? 0xF7FF : 0xDFFF;
  const uint16_t ram_start = code_end + 1;
  const Z80MapRow rows[] = {
      {0x0000, code_end, Z80MapRow::kRom, code_},
      {ram_start, static_cast<uint16_t>(ram_start + kRamSize - 1), Z80MapRow::kRam, ram_},
  };
  StartZ80(rows, 0xFF, &Yunsun16Driver::PortRead, &Yunsun16Driver::PortWrite);

  opl_->Init(kOplClock, task.GetSettings().effective_sampling_rate(), 1);
  opl_->SetIrqTarget(this, kBoardFmIrqRelease);
  opl_->SetVolume(0, 0, opl_mix);
  task.AddChip(opl_);
  task.StartChip(pcm_, pcm_mix, kPcmRate, samples_.get(), kSampleSize);
  pace_ = OwnTimer(kPaceTimerId, kPacePeriod);
  task.AddChip(view_.get());

  // 1000 cycles at 6 MHz are about 0.17 ms of start-up, run last so that chips and memory are
  // ready for the program's first port writes.
  cpu_.Execute(kBootCycles);
  return true;
}

void Yunsun16Driver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opl_, id);
}

bool Yunsun16Driver::Play(int code) {
  // The latch is simply cell 0x18 of ports_, which ReadPort returns by its default case. It is
  // filled before the NMI so that the handler finds the new code; 0x101 is cut to 0x01.
  ports_[kLatchPort] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

uint8_t Yunsun16Driver::ReadPort(uint8_t port) {
  switch (port) {
    case 0x10:
    case 0x11:
      return opl_->Read(port);
    case 0x1C:
      return pcm_->ReadStatus();
    default:
      return ports_[port];
  }
}

void Yunsun16Driver::WritePort(uint8_t port, uint8_t value) {
  switch (port) {
    case 0x00:
      // Bit 0 alone picks the bank, for all phrases at once: 3 gives offset 0x40000, 2 gives 0.
      if (variant_ == kPclubys) pcm_->SetBank(0, ssMSM6295::kPhrases - 1, (value & 1) * kSampleBank);
      break;
    case 0x10:
    case 0x11:
      opl_->Write(port, value);
      break;
    case 0x1C:
      pcm_->Write(port, value);
      break;
    default:
      break;
  }
  // Chip writes are stored too, but reads of 0x10, 0x11 and 0x1C go to the chips. Other ports read
  // back the last value stored, or 0 before the first.
  ports_[port] = value;
}

uint8_t Yunsun16Driver::PortRead(uint16_t port) {
  return instance_ ? instance_->ReadPort(static_cast<uint8_t>(port)) : 0xFF;
}

void Yunsun16Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

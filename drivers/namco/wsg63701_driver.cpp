/*
 * Runs a game's sound program on an emulated HD63701 whose whole address space is one array,
 * image_. Open loads and maps that array, starts the processor, timer and chip, and lets the
 * program boot. Play and Stop never touch the chip: they only change request bytes in image_,
 * which the program picks up when it next runs. Sound comes from the program's own register
 * writes, which WaveWrite forwards.
 */
#include "drivers/namco/wsg63701_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6800/m6800.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/c30.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "namco";
constexpr const char* kSubtypes[] = {"wsg63701"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "wsg63701",
     {"PAC LAND", "METRO CROSS", "etc..."},
     {{"code", "program code"}, {"pcm", "C30 wave data"}},
     {{"baraduke", 0, "if non-zero, for BARADUKE"},
      {"seq_type", 0, "sequence type", {"0x00000000 : default", "0x5041434c : PACLAND"}}}},
    {},
};

constexpr size_t kWaveAreaSize = 0x1000;
constexpr int kWaveMix = 384;
constexpr uint16_t kBaradukeFlag = 0x1183;

}  // namespace

SS_BOARD_FACTORY(WSG63701Driver, kTag, kSubtypes, kRecords);

WSG63701Driver::WSG63701Driver() : ssBoardDriver(kCpuClock) { wave_ = Own(new ssC30(ssC30::kC30Mono)); }

bool WSG63701Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "NAMCO 63701", driver_cpu::kHD63701, driver_cpu::kNone, "C30");
  const int baraduke = ssBoardOptionOr(config, "baraduke", 0);
  if (config) seq_type_ = config->GetOption("seq_type", 0);
  // The wave data lives in the program's own memory: "pcm" items are not read.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.InitWithAck(&hd63701_info, &WSG63701Driver::Acknowledge);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0xFFFF, image_);
  // Writes stop at 0xEFFF, so the program cannot alter its top 4 KB, where the HD63701 keeps its
  // vectors.
  cpumem_map_write(0x0000, 0xEFFF, image_);
  cpumem_install_read(0x0000, 0x001F, &m6803_internal_registers_r);
  cpumem_install_write(0x0000, 0x001F, &m6803_internal_registers_w);
  cpumem_install_write(kWaveRegisters, kWaveRegisters + 0x3F, &WSG63701Driver::WaveWrite);
  StartCpu();

  timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);
  task.StartChip(wave_, kWaveMix, kWaveClock, image_ + kWaveArea, kWaveAreaSize);

  cpu_.Execute(kBootCycles);
  // The flag is set again before each of the 256 runs, since the program may change it in between.
  // Together they give up to 2,560,000 cycles, about 1.66 seconds of processor time.
  if (baraduke) {
    for (int i = 0; i < kBaradukeRuns; ++i) {
      image_[kBaradukeFlag] = 1;
      cpu_.Execute(kBootCycles);
    }
  }
  return true;
}

void WSG63701Driver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.PulseLine(0);
}

bool WSG63701Driver::Play(int code) {
  // Only the low byte counts: codes 5 and 0x105 both set 0x128A.
  image_[kRequestFlags + static_cast<uint8_t>(code)] = 1;
  return true;
}

bool WSG63701Driver::Stop() {
  const uint8_t partner = seq_type_ == kSeqDragon || seq_type_ == kSeqPacLand ? 0 : 1;
  for (int k = 0; k < kStopFlags; ++k) {
    // A flag that is already clear is skipped, so its partner byte keeps what the program left
    // there.
    if (image_[kRequestFlags + k] == 0) continue;
    image_[kRequestFlags + k] = 0;
    image_[kRequestPartners + k] = partner;
  }
  return true;
}

void WSG63701Driver::WaveWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  // Stored as well as forwarded, because the handler stands in for the plain memory write.
  instance_->image_[a] = static_cast<uint8_t>(value);
  instance_->wave_->Write(a - kWaveRegisters, static_cast<uint8_t>(value));
}

// An on-chip timer interrupt ends the slice.
int WSG63701Driver::Acknowledge(int line) {
  if (instance_ && line == 1) instance_->cpu_.EndSlice();
  return 0;
}

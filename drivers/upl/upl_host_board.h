// The UPL titles with no sound processor (Nova 2001, Penguin-Kun Wars): the
// game's own main Z80 program runs at 3 MHz with two AY-3-8910s under a
// small boot program written over its image. A 60 Hz tick drives the
// program's sound update; a read of the board's idle port ends the execute
// call; the ports keep every byte written. The base opens the board from its
// row (UplHostSpec: map, chip registers, boot program); each board keeps its
// tick interrupt and its requests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/z80_board.h"
#include "drivers/upl/upl_board.h"
#include "sound/chips/ay8910.h"
#include "titles/driver_config.h"

// Bytes written over the image at `at`.
struct UplHostPatch {
  uint16_t at;
  const uint8_t* bytes;
  size_t size;
};

// One of the four chip registers at the start of the handlers' window: the
// PSG it reaches and its port (0 selects the register, 1 is its data; the
// data ports read back the chip).
struct UplHostPsgPort {
  uint8_t psg;
  uint8_t port;
};

// What one board names: its panel, PSGs, map, chip registers and boot program.
struct UplHostSpec {
  const char* title;
  int psg_numbers[2];  // the chip numbers of PSG A and B
  uint32_t psg_clock;
  int psg_outputs;  // the outputs of each PSG at the mix
  int psg_mix;      // the "psg_mix" default
  ssBoardErrorStyle errors;
  // The image's copy over [to, to + size) from `from`, made once loaded
  // (size 0: none).
  struct {
    uint16_t to, from, size;
  } mirror;
  // The program's and RAM's rows (each row's memory is the image at its start).
  const Z80MapRow* map;
  size_t map_count;
  uint16_t window_start;  // the handlers over window_start-window_end
  uint16_t window_end;
  UplHostPsgPort registers[4];
  uint8_t idle_port;
  const UplHostPatch* boot;
  size_t boot_count;
};

template <typename Driver>
class UplHostBoardOf : public UplBoardOf<Driver> {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr int kTickTimerId = 0;
  static constexpr double kTickPeriod = 1.0 / 60;

  bool Open(ssIfDriverConfig* config) override {
    ssSoundTask& task = ssSoundTask::GetInstance();
    ssBoardDescribe(task.GetDriverInfo(), spec_.title, driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
    const int mix = ssBoardOptionOr(config, "psg_mix", spec_.psg_mix);
    const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
    if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), spec_.errors)) return false;
    if (spec_.mirror.size) std::memcpy(image_ + spec_.mirror.to, image_ + spec_.mirror.from, spec_.mirror.size);

    std::vector<Z80MapRow> rows(spec_.map, spec_.map + spec_.map_count);
    for (Z80MapRow& row : rows) row.memory = image_ + row.start;
    rows.push_back({spec_.window_start, spec_.window_end, Z80MapRow::kNone, nullptr, &HandlerRead, &HandlerWrite});
    this->cpu_.Init(&z80_info, &UplBoardOf<Driver>::AcknowledgeIrq);
    MapZ80(rows.data(), rows.size(), &PortRead, &PortWrite);
    this->StartCpu();

    for (ssAY8910* psg : psg_) {
      psg->Init(spec_.psg_clock, task.GetSettings().effective_sampling_rate(), 0, 0);
      for (int output = 0; output < spec_.psg_outputs; ++output) psg->SetVolume(output, 0, mix);
      task.AddChip(psg);
    }
    for (size_t i = 0; i < spec_.boot_count; ++i) {
      const UplHostPatch& patch = spec_.boot[i];
      std::memcpy(image_ + patch.at, patch.bytes, patch.size);
    }
    this->cpu_.Reset();
    return true;
  }

  // The data ports of the chip registers read the PSGs; the rest of the
  // window reads 0xFF.
  static uint32_t HandlerRead(uint32_t address) {
    Driver* d = UplBoardOf<Driver>::instance_;
    if (!d) return 0xFF;
    const uint16_t offset = static_cast<uint16_t>(static_cast<uint16_t>(address) - d->spec_.window_start);
    if (offset >= std::size(d->spec_.registers) || d->spec_.registers[offset].port != 1) return 0xFF;
    return d->psg_[d->spec_.registers[offset].psg]->Read();
  }
  // The chip registers write the PSGs; the image keeps every byte written.
  static void HandlerWrite(uint32_t address, uint32_t value) {
    Driver* d = UplBoardOf<Driver>::instance_;
    if (!d) return;
    const uint16_t a = static_cast<uint16_t>(address);
    const uint8_t v = static_cast<uint8_t>(value);
    const uint16_t offset = static_cast<uint16_t>(a - d->spec_.window_start);
    if (offset < std::size(d->spec_.registers)) {
      const UplHostPsgPort& r = d->spec_.registers[offset];
      d->psg_[r.psg]->Write(r.port, v);
    }
    d->image_[a] = v;
  }
  static uint8_t PortRead(uint16_t port) {
    Driver* d = UplBoardOf<Driver>::instance_;
    if (!d) return 0xFF;
    const uint8_t p = static_cast<uint8_t>(port);
    if (p == d->spec_.idle_port) d->cpu_.EndSlice();
    return d->ports_[p];
  }
  static void PortWrite(uint16_t port, uint8_t value) {
    if (Driver* d = UplBoardOf<Driver>::instance_) d->ports_[static_cast<uint8_t>(port)] = value;
  }

  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssAY8910* GetPsg(int i) const { return psg_[i & 1]; }

 protected:
  // The two PSGs with their chip numbers, then the tick.
  explicit UplHostBoardOf(const UplHostSpec& spec) : UplBoardOf<Driver>(kCpuClock), spec_(spec) {
    for (int n = 0; n < 2; ++n)
      psg_[n] = this->Own(ssAY8910::Create(ssAY8910::kAY8910, kClassicEngine, spec.psg_numbers[n], ssTaskChipSettings()));
    tick_ = this->OwnTimer(kTickTimerId, kTickPeriod);
  }

  const UplHostSpec& spec_;
  ssAY8910* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t ports_[256] = {};
  uint8_t image_[kMemorySize] = {};

 private:
  static constexpr int kClassicEngine = 1;
};

// The UPL titles with no sound processor (Nova 2001, Penguin-Kun Wars): the
// game's own main Z80 program runs at 3 MHz with two AY-3-8910s under a
// small boot program written over its image. A 60 Hz tick drives the
// program's sound update; a read of the board's idle port (Driver::kIdlePort)
// ends the execute call; the ports keep every byte written. Each board
// keeps its map, its chip registers, its boot program and its requests.
#pragma once
#include <cstdint>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "sound/chips/ay8910.h"
#include "drivers/upl/upl_board.h"

template <typename Driver>
class UplHostBoardOf : public UplBoardOf<Driver> {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr int kTickTimerId = 0;
  static constexpr double kTickPeriod = 1.0 / 60;

  static uint8_t PortRead(uint16_t port) {
    Driver* d = UplBoardOf<Driver>::instance_;
    if (!d) return 0xFF;
    const uint8_t p = static_cast<uint8_t>(port);
    if (p == Driver::kIdlePort) d->cpu_.EndSlice();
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
  UplHostBoardOf(int chip_a, int chip_b) : UplBoardOf<Driver>(kCpuClock) {
    psg_[0] = this->Own(ssAY8910::Create(ssAY8910::kAY8910, kClassicEngine, chip_a, ssTaskChipSettings()));
    psg_[1] = this->Own(ssAY8910::Create(ssAY8910::kAY8910, kClassicEngine, chip_b, ssTaskChipSettings()));
    tick_ = this->Own(new ssTimer(kTickTimerId));
    ssBoardArmTimer(*tick_, kTickPeriod);
  }

  // The Z80 with the held-line acknowledge on a 16-bit big-endian bus.
  void StartZ80() {
    this->cpu_.Init(&z80_info, &UplBoardOf<Driver>::AcknowledgeIrq);
    cpumem_set_bus16_be();
  }
  // The board's handlers over first-last and the ports, then the map is
  // closed and the Z80 reset.
  void FinishMap(uint32_t first, uint32_t last) {
    cpumem_install_read(first, last, &Driver::HandlerRead);
    cpumem_install_write(first, last, &Driver::HandlerWrite);
    cpumem_set_port_read(&UplHostBoardOf::PortRead);
    cpumem_set_port_write(&UplHostBoardOf::PortWrite);
    this->StartCpu();
  }
  // Both PSGs at `clock` into the mixer, `outputs` of their outputs at `mix`;
  // then the boot program over the image and the Z80 back at its start.
  void AddPsgsAndBoot(ssSoundTask& task, uint32_t clock, int outputs, int mix) {
    for (ssAY8910* psg : psg_) {
      psg->Init(clock, task.GetSettings().effective_sampling_rate(), 0, 0);
      for (int output = 0; output < outputs; ++output) psg->SetVolume(output, 0, mix);
      task.AddChip(psg);
    }
    static_cast<Driver*>(this)->WriteBootProgram();
    this->cpu_.Reset();
  }

  ssAY8910* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t ports_[256] = {};
  uint8_t image_[kMemorySize] = {};

 private:
  static constexpr int kClassicEngine = 1;
};

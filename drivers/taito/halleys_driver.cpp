/*
 * Keeps the whole Z80 address space in one array, image_, and runs a sound program in it. Play
 * drops a code into that array and pulses the NMI, while a periodic tick supplies the maskable
 * interrupt. Addresses in the handler rows pass through ReadHandler and WriteHandler, which divert
 * a small range to the three PSGs. Open ends by running the program through two commands, so the
 * chips have to be initialised before that.
 */
#include "drivers/taito/halleys_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"halleysc"};
constexpr int kSsgMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {"taito", "halleysc", {"HALLEY'S COMET"}, {{"code", "program code"}},
     {{"ssg_mix", kSsgMix, "AY-3-8910 mixing level"}}},
    {},
};

constexpr uint16_t kPsgFirst = 0x4800;
constexpr uint16_t kPsgLast = 0x4805;

}  // namespace

SS_BOARD_FACTORY(HalleysCometDriver, "taito", kSubtypes, kRecords);

HalleysCometDriver::HalleysCometDriver() : Z80VectorBoard(kCpuClock), tick_(std::make_unique<ssTimer>(kTickId)) {
  for (int i = 0; i < kPsgs; ++i) psg_[i].reset(ssAY8910::Create(ssAY8910::kYM2149, SS_ENGINE_FMSYN, i + 1, ssTaskChipSettings()));
}

bool HalleysCometDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "HALLEY'S COMET", driver_cpu::kZ80, driver_cpu::kNone, "YM2149 x3");
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kRom, image_},
      {0x4000, 0x47FF, Z80MapRow::kData, image_ + 0x4000},
      {0x4800, 0x7FFF, Z80MapRow::kNone, nullptr, &HalleysCometDriver::ReadHandler, &HalleysCometDriver::WriteHandler},
      {0x8000, 0xDFFF, Z80MapRow::kData, image_ + 0x8000},
      {0xE000, 0xFFFF, Z80MapRow::kNone, nullptr, &HalleysCometDriver::ReadHandler, &HalleysCometDriver::WriteHandler},
  };
  StartZ80(rows, 0xFF, &HalleysCometDriver::PortRead, &HalleysCometDriver::PortWrite);
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles

  for (auto& psg : psg_) {
    psg->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    psg->SetVolume(0, 0, ssg_mix);
    task.AddChip(psg.get());
  }
  ssBoardArmTimer(*tick_, kTickPeriod);

  // 80,000 cycles are about 27 ms at 3 MHz, time for the program to set itself up before the first
  // NMI. The second run lets it take 0xEF before 0 overwrites the single-byte latch.
  cpu_.Execute(kBootCycles);
  Play(0xEF);
  cpu_.Execute(kBootCycles);
  Play(0);
  return true;
}

void HalleysCometDriver::OnTimer(int id) {
  if (id != kTickId) return;
  ++ticks_;
  vector_ = 0xFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  // The processor is run from inside the callback, so the program gets 5,000 of the tick's roughly
  // 81,920 cycles with the line asserted. If it enables interrupts later than that, it misses this
  // tick.
  cpu_.Execute(kTickCycles);
  cpu_.SetLine(0, CPU_LINE_CLEAR);
}

bool HalleysCometDriver::Play(int code) {
  // The latch is filled before the NMI so that the program finds the new code when it reads
  // 0x5000.
  image_[kLatch] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

uint32_t HalleysCometDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  address &= 0xFFFF;
  // Each chip has two addresses, so 0x4803 belongs to chip 1 (3 >> 1). Odd addresses read the
  // chip; an even one returns the byte held in image_.
  if (address >= kPsgFirst && address <= kPsgLast && (address & 1))
    return instance_->psg_[(address - kPsgFirst) >> 1]->Read();
  return instance_->image_[address];
}

void HalleysCometDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  address &= 0xFFFF;
  instance_->image_[address] = static_cast<uint8_t>(value);
  // Address bit 0 is passed on as the chip's port number: 0x4804 is chip 2, port 0.
  if (address >= kPsgFirst && address <= kPsgLast)
    instance_->psg_[(address - kPsgFirst) >> 1]->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
}

uint8_t HalleysCometDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void HalleysCometDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

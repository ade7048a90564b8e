/*
 * Emulates a 6803 program that works two AY-3-8910s through the processor's own ports 1 and 2.
 * Port 1 carries the data, and StrobePort2 decides from port 2 which chip receives it. Play stores
 * the code and raises the interrupt; the program collects it through port A of the first chip,
 * where PsgPortA calls TakeCode and drops the line. Memory and port callbacks both end in Read and
 * Write, so the registers behave alike on either path.
 */
#include "drivers/irem/irem_m62_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6800/m6800.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "irem";
constexpr const char* kSubtypes[] = {"m62"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "m62",
        {"IREM M-62 SYSTEM"},
        {{"code", "program code"}},
        {
            {"psg_mix", 80, "AY-3-8910 mixing level"},
        },
    },
    {},
};

// The psg_mix row above holds the same default as a plain number; keep the two equal.
constexpr int kPsgMix = 80;
// Port-2 bits.
constexpr uint8_t kStrobe = 0x01;
constexpr uint8_t kRegisterSelect = 0x04;
constexpr uint8_t kSelectA = 0x08;
constexpr uint8_t kSelectB = 0x10;

// The acknowledge callback has no line to release: TakeCode or a write to kAcknowledge does that.
int ReturnZero(int) { return 0; }

}  // namespace

SS_BOARD_FACTORY(IremM62Driver, kTag, kSubtypes, kRecords);

IremM62Driver::IremM62Driver() : ssBoardDriver(kCpuClock) {
  psg_a_ = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_CLASSIC, 2, ssTaskChipSettings()));
  psg_b_ = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_CLASSIC, 1, ssTaskChipSettings()));
  nmi_timer_ = OwnTimer(kNmiTimerId, kNmiPeriod);
}

bool IremM62Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "IREM M62", driver_cpu::kM6803, driver_cpu::kNone, "AY-3-8910 x2");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);

  // The file is loaded at processor addresses: its offset 4000h is what the program sees at 4000h.
  // Read and Write use the same array for the low range.
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.InitWithAck(&m6803_info, &ReturnZero);
  cpumem_set_bus16_be();
  cpumem_install_read(0x0000, 0x1FFF, &IremM62Driver::ReadHandler);
  cpumem_install_write(0x0000, 0x1FFF, &IremM62Driver::WriteHandler);
  cpumem_map_rom(0x4000, 0xFFFF, memory_ + 0x4000);
  cpumem_set_port_read(&IremM62Driver::PortRead);
  cpumem_set_port_write(&IremM62Driver::PortWrite);
  StartCpu();

  psg_a_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_a_->SetVolume(0, 0, psg_mix);
  // Only the first chip gets a port handler, as it is the one that delivers the sound code.
  psg_a_->SetPortReadHandler(0, &IremM62Driver::PsgPortA);
  task.AddChip(psg_a_);
  task.StartChip(psg_b_, psg_mix, kPsgClock, 0, 0);
  return true;
}

void IremM62Driver::Update(double step_seconds, double) {
  // The step is cut into equal runs with an NMI after each, so the program gets its NMIs spread
  // over the step instead of bunched at its end.
  const SliceParts parts = SplitSlice(static_cast<int>(step_seconds * kCpuClock));
  for (int i = 0; i < parts.count; ++i) {
    cpu_.Execute(parts.part);
    PulseNmi();
  }
}

void IremM62Driver::OnTimer(int id) {
  if (id == kNmiTimerId) PulseNmi();
}

bool IremM62Driver::Play(int code) {
  // The line stays raised until the program takes the code or acknowledges it. A second code
  // before then overwrites the first.
  code_ = static_cast<uint8_t>(code);
  cpu_.SetLine(M6800_IRQ_LINE, CPU_LINE_ASSERT);
  return true;
}

bool IremM62Driver::Stop() { return Play(0); }

void IremM62Driver::PulseNmi() {
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  ++nmi_pulses_;
}

uint8_t IremM62Driver::TakeCode() {
  cpu_.SetLine(M6800_IRQ_LINE, CPU_LINE_CLEAR);
  return code_;
}

uint8_t IremM62Driver::Read(uint32_t address) {
  switch (address) {
    case kPort1Ddr:
      return port1_ddr_;
    case kPort2Ddr:
      return port2_ddr_;
    case kPort1: {
      uint8_t psg = 0;
      // The first chip wins when both select bits are set, and with neither set the input bits
      // read 0. Reading the first chip may also fetch the sound code and so clear the interrupt.
      if (port2_latch_ & kSelectA)
        psg = psg_a_->Read();
      else if (port2_latch_ & kSelectB)
        psg = psg_b_->Read();
      // Output bits return the latch and input bits the chip. With direction F0h, latch A5h and
      // chip byte 3Ch the result is A0h + 0Ch = ACh.
      return static_cast<uint8_t>((port1_ddr_ & port1_latch_) | (~port1_ddr_ & psg));
    }
    default:
      return memory_[address & 0xFFFF];
  }
}

void IremM62Driver::Write(uint32_t address, uint8_t value) {
  switch (address) {
    case kPort1Ddr:
      port1_ddr_ = value;
      break;
    case kPort2Ddr:
      port2_ddr_ = value;
      break;
    case kPort1:
      // Bits set as inputs keep their old latch value: writing 3Ch with direction F0h over A5h
      // leaves 35h.
      port1_latch_ = static_cast<uint8_t>((value & port1_ddr_) | (port1_latch_ & ~port1_ddr_));
      break;
    case kPort2:
      StrobePort2(value);
      break;
    case kAcknowledge:
      cpu_.SetLine(M6800_IRQ_LINE, CPU_LINE_CLEAR);
      break;
    default:
      // Writes elsewhere are dropped, so the loaded program cannot be altered from here.
      if (address >= 0x0080 && address <= 0x00FF) memory_[address] = value;  // internal RAM
      break;
  }
}

void IremM62Driver::StrobePort2(uint8_t value) {
  const uint8_t old = port2_latch_;
  // Bit 0 can fall only while the direction register marks it as an output; as an input it keeps
  // its old state and no write happens.
  port2_latch_ = static_cast<uint8_t>((value & port2_ddr_) | (old & ~port2_ddr_));
  // Only the falling edge of bit 0 writes, with the selects that stood
  // before it.
  if (!(old & kStrobe) || (port2_latch_ & kStrobe)) return;
  // With all bits as outputs, going from 0Dh to 0Ch sends the port 1 latch to port 0 of the first
  // chip, and 09h to 08h sends it to port 1. If both selects were set, both chips receive the
  // byte.
  const int port = (old & kRegisterSelect) ? 0 : 1;
  if (old & kSelectA) psg_a_->Write(port, port1_latch_);
  if (old & kSelectB) psg_b_->Write(port, port1_latch_);
}

uint32_t IremM62Driver::ReadHandler(uint32_t address) { return instance_ ? instance_->Read(address) : 0; }

void IremM62Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(address, static_cast<uint8_t>(value));
}

uint8_t IremM62Driver::PortRead(uint16_t port) { return instance_ ? instance_->Read(port) : 0; }

void IremM62Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->Write(port, value);
}

uint8_t IremM62Driver::PsgPortA() { return instance_ ? instance_->TakeCode() : 0; }

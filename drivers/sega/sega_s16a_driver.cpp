/*
 * Runs a Z80 with a YM2151 and, when a second program is loaded, an 8039 that feeds a DAC. Play
 * latches a code and raises an NMI; the Z80 program then writes the FM chip and the control port,
 * and the FM chip's output port resets or interrupts the 8039. The 8039 answers by reading the
 * command and sample bytes and writing the DAC. Both processors build sample_address_, each owning
 * its own bits. The bus handlers are static and reach the board through instance_, so they return
 * defaults or do nothing without one.
 */
#include "drivers/sega/sega_s16a_driver.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/i8039/i8039.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/sega/sega_opm.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"system16a"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "system16a",
     {"SEGA SYSTEM-16A"},
     {{"code", "program code (main)"}, {"sub", "program code (sub)"}, {"adpcm", "ADPCM data for N7751"}},
     {{"opm_mix", 256, "YM2151 mixing level"},
      {"adpcm_mix", 256, "ADPCM mixing level"},
      {"pcm_size", SegaS16ADriver::kDefaultPcmSize, "ADPCM data size"}}},
    {},
};

// To a Z80 in interrupt mode 0 this byte is RST 0x38, the same address that mode 1 calls.
constexpr int kVectorFF = 0xFF;
constexpr uint8_t kControlPort = 0x80;
constexpr uint8_t kLatchPort = 0x40;
constexpr uint8_t kLatchMirror = 0xC0;

// 8039 pins (its port numbers, masked to 10 bits).
constexpr uint16_t kSubPortMask = 0x3FF;
constexpr uint16_t kSubDac = I8039_PORT_P1;
constexpr uint16_t kSubCommand = I8039_PORT_P2;
constexpr uint16_t kSubExpanderFirst = I8039_PORT_P4;
constexpr uint16_t kSubExpanderLast = I8039_PORT_P4 + 3;
constexpr uint16_t kSubTest1 = I8039_PORT_T1;
constexpr uint16_t kSubBus = I8039_PORT_BUS;

// The sample address: the 8039 sets bits 0-13 through the expander, the Z80
// the bank bits above them through its control port.
constexpr uint32_t kExpanderBits = 0x3FFF;

int SubAcknowledge(int) { return 0; }

}  // namespace

SS_BOARD_FACTORY(SegaS16ADriver, kTag, kSubtypes, kRecords);

SegaS16ADriver::SegaS16ADriver() : opm_(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings())) {}

SegaS16ADriver::~SegaS16ADriver() {
  // Set only after the processors are initialised, so a failed Open leaves none to exit.
  if (opened_) {
    if (has_sub_) sub_.Exit();
    z80_.Exit();
    cpumem_select_cpu(0);
  }
  if (s98_) s98_->Close();
  instance_ = nullptr;
}

bool SegaS16ADriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int adpcm_mix = ssBoardOptionOr(config, "adpcm_mix", 256);
  // The sample address reaches 128 KB (bits 0-16 from the expander and the
  // control port).
  const int pcm_size = ssBoardOption(*this, config, "pcm_size", kDefaultPcmSize, 0, kMaxPcmSize);
  // Zeroed first, so the part of the area that a shorter sample file leaves unfilled reads as 0.
  pcm_.assign(static_cast<size_t>(pcm_size), 0);

  size_t sub_loaded = 0;
  const ssBoardRegion regions[] = {
      {"code", memory_, sizeof(memory_), false},
      {"sub", sub_program_, sizeof(sub_program_), false, false, ssBoardSpread::kContiguous, 0, &sub_loaded},
      {"adpcm", pcm_.data(), pcm_.size(), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // The file's presence decides the board's shape: without it there is no second processor, DAC or
  // slice timer, and control port writes are merely stored.
  has_sub_ = sub_loaded > 0;

  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("SEGA SYSTEM16A");
    if (has_sub_) {
      info->SetCpus(driver_cpu::kZ80, driver_cpu::kUPD7751);
      info->SetChipNames("YM2151", "uPD7751", "");
    } else {
      info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
      info->SetChipNames("YM2151", "", "");
    }
  }

  vector_ = kVectorFF;
  z80_.SetSlot(0);
  z80_.Init(&z80_info, &SegaS16ADriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0xFFFF, memory_);
  // The same array as the ROM mapping above, so what the program stores in the top 2 KB reads
  // back. Writes below 0xF800 get no mapping here.
  cpumem_map_write(0xF800, 0xFFFF, memory_ + 0xF800);
  cpumem_finish_map();
  cpumem_set_port_read(&SegaS16ADriver::Z80PortRead);
  cpumem_set_port_write(&SegaS16ADriver::Z80PortWrite);
  z80_.Reset();

  if (has_sub_) {
    sub_.SetSlot(1);
    sub_.InitWithAck(&i8039_info, &SubAcknowledge);
    cpumem_set_bus16_be();
    cpumem_map_rom(0x000, kSubProgramSize - 1, sub_program_);
    cpumem_finish_map();
    cpumem_set_port_read(&SegaS16ADriver::SubPortRead);
    cpumem_set_port_write(&SegaS16ADriver::SubPortWrite);
    sub_.Reset();
    // The map calls act on the active processor's map, so the Z80's is made current again after
    // the 8039's setup.
    cpumem_select_cpu(0);
  }
  opened_ = true;

  opm_->SetPortWriteHandler(&SegaS16ADriver::OpmPortWrite);
  SegaOpmStart(opm_.get(), config, 256);
  s98_ = SegaOpmOpenLog(config, "system16a");

  if (has_sub_) {
    dac_ = std::make_unique<ssDAC>();
    dac_->Init();
    dac_->SetVolume(0, 0, adpcm_mix);
    task.AddChip(dac_.get());
    slice_timer_ = std::make_unique<ssTimer>(kSliceTimerId);
    ssBoardArmTimer(*slice_timer_, kSlicePeriod);
  }
  return true;
}

void SegaS16ADriver::Update(double step_seconds, double) {
  // The two processors take turns in quarters of the step, so that the
  // 8039 sees the Z80's commands close to when they were given.
  int64_t z = static_cast<int64_t>(step_seconds * kZ80Clock);
  int64_t s = static_cast<int64_t>(step_seconds * kSubCycles);
  // At least 1, since a step of fewer than 4 cycles would otherwise give a quarter of 0 and the
  // loop would never end. For a step of 1/5500 s, s is 72 and qs is 18.
  const int qz = static_cast<int>(std::max<int64_t>(z / 4, 1));
  const int qs = static_cast<int>(std::max<int64_t>(s / 4, 1));
  while (z > 0 || s > 0) {
    if (z > 0) {
      z80_.Execute(qz);
      z -= qz;
    }
    if (s > 0) {
      if (has_sub_ && !sub_held_) sub_.Execute(qs);
      // Counted down even while the 8039 is absent or held in reset: its time passes unused, and
      // the loop still ends.
      s -= qs;
    }
  }
}

void SegaS16ADriver::OnTimer(int id) {
  // The slice timer (id 3) only bounds the scheduler's steps.
  if (id == kBoardFmTimerA)
    opm_->OnTimerA();
  else if (id == kBoardFmTimerB)
    opm_->OnTimerB();
}

bool SegaS16ADriver::Play(int code) {
  // Both port numbers get the code, so the program may read either; only its low 8 bits are kept.
  ports_[kLatchPort] = ports_[kLatchMirror] = static_cast<uint8_t>(code);
  // Play can be called while another processor's map is active, so the slot is put back after the
  // Z80 has run. The 3000 cycles are 0.75 ms in which the NMI routine can fetch the code before a
  // later Play replaces it.
  const int slot = cpumem_current_cpu();
  z80_.PulseLine(CPU_INPUT_LINE_NMI);
  z80_.Execute(kPlayCycles);
  cpumem_select_cpu(slot);
  if (s98_) s98_->Start();
  return true;
}

bool SegaS16ADriver::Stop() {
  if (s98_) s98_->Close();
  return Play(0);
}

std::vector<uint8_t> SegaS16ADriver::DacLog() const {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(dac_writes_, kDacLog));
  std::vector<uint8_t> out(n);
  // The log is a ring indexed by the running count. After 70 writes n is 64, so the copy starts at
  // slot 6, the oldest, and wraps round to end at slot 5.
  for (size_t i = 0; i < n; ++i) out[i] = dac_log_[(dac_writes_ - n + i) % kDacLog];
  return out;
}

// Z80 port 0x80: bit 0 is sample-address bit 14; bits 2-4, low, add the
// banks of the larger ROM sizes; bits 5-7 are the 8039's command.
void SegaS16ADriver::WriteControl(uint8_t v) {
  const size_t size = pcm_.size();
  // Keeps the 8039's 14 bits and drops the previous bank, which is rebuilt from this value alone.
  uint32_t address = (sample_address_ & kExpanderBits) | (uint32_t(v & 1) << 14);
  // Each test requires the 32 KB bank it selects to end inside the area: 0x8000 needs 64 KB,
  // 0x10000 needs 96 KB and 0x18000 needs 128 KB. With a 128 KB area and expander bits of 0, a
  // value of 0xA1 gives 0x4000 | 0x18000 = 0x1C000 and command 5.
  if (!(v & 0x04) && size > 0xFFFF) address |= 0x8000;
  if (!(v & 0x08) && size > 0x17FFF) address |= 0x10000;
  if (!(v & 0x10) && size > 0x1FFFF) address |= 0x18000;
  sample_address_ = address;
  sub_command_ = (v >> 5) & 7;
}

// YM2151 register 0x1B: bit 6 low holds the 8039 in reset, bit 7 low
// asserts its interrupt. The Z80's slice ends so that the 8039 answers at
// once.
void SegaS16ADriver::WriteOutputPort(uint8_t v) {
  // Reset runs once, on the change from held to released; further writes with bit 6 high leave the
  // 8039 running. So 0x80 holds it, and a following 0x40 restarts it with the interrupt asserted.
  if (!(v & 0x40)) {
    sub_held_ = true;
  } else if (sub_held_) {
    sub_.Reset();
    ++sub_resets_;
    sub_held_ = false;
  }
  sub_.SetLine(I8039_INT_LINE, (v & 0x80) ? CPU_LINE_CLEAR : CPU_LINE_ASSERT);
  z80_.EndSlice();
}

uint8_t SegaS16ADriver::ReadSub(uint16_t port) const {
  switch (port & kSubPortMask) {
    case kSubCommand:
      // The command sits in bits 4-6 under a constant high bit 7: command 5 reads as 0xD0.
      return static_cast<uint8_t>((sub_command_ << 4) | 0x80);
    case kSubTest1:
      return 0;
    case kSubBus:
      // Reading does not advance the address; the 8039 has to write the expander for the next
      // byte.
      return SampleByte(sample_address_);
    default:
      return 0xFF;
  }
}

void SegaS16ADriver::WriteSub(uint16_t port, uint8_t value) {
  const uint16_t p = port & kSubPortMask;
  if (p == kSubDac) {
    if (dac_) dac_->WriteUnsigned8(value);
    dac_log_[dac_writes_++ % kDacLog] = value;
  } else if (p >= kSubExpanderFirst && p <= kSubExpanderLast) {
    const int shift = 4 * (p - kSubExpanderFirst);
    // The fourth nibble is cut to its low two bits (0xF000 & 0x3FFF = 0x3000), so the 8039 cannot
    // disturb the bank bits set by the Z80. The second port with value 0xA replaces bits 4-7 by
    // 0xA0.
    const uint32_t mask = (0xFu << shift) & kExpanderBits;
    sample_address_ = (sample_address_ & ~mask) | ((uint32_t(value & 0xF) << shift) & mask);
  }
}

uint8_t SegaS16ADriver::Z80PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p <= 0x01) return instance_->opm_->Read(p);
  // Other ports return the last byte stored, which is how the program sees the code that Play
  // latched.
  return instance_->ports_[p];
}

void SegaS16ADriver::Z80PortWrite(uint16_t port, uint8_t value) {
  SegaS16ADriver* d = instance_;
  if (!d) return;
  const uint8_t p = static_cast<uint8_t>(port);
  d->ports_[p] = value;
  if (p <= 0x01) {
    SegaOpmWrite(d->opm_.get(), d->s98_.get(), p, value);
  } else if (p == kControlPort && d->has_sub_) {
    d->WriteControl(value);
  }
}

uint8_t SegaS16ADriver::SubPortRead(uint16_t port) { return instance_ ? instance_->ReadSub(port) : 0xFF; }

void SegaS16ADriver::SubPortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WriteSub(port, value);
}

void SegaS16ADriver::OpmPortWrite(uint8_t data, uint8_t) {
  // Reached from inside the Z80's own execution, when its program writes the FM chip;
  // WriteOutputPort therefore only sets state and ends the slice, leaving Update to run the 8039.
  if (instance_) instance_->WriteOutputPort(data);
}

int SegaS16ADriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->z80_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}

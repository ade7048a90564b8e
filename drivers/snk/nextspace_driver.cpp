#include "drivers/snk/nextspace_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
constexpr const char* kSubtypes[] = {"tnextspc", "paddlema"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "tnextspc", {"THE NEXT SPACE"}, {{"code", "program code"}}, {{"opl2_mix", 256, "YM3812 mixing level"}}},
    {kTag, "paddlema", {"PADDLE MANIA"}, {{"code", "program code"}}, {{"opl2_mix", 256, "YM3812 mixing level"}}},
    {},
};

constexpr int kVectorFF = 0xFF;
constexpr int kBothSides = 256;
constexpr uint8_t kPortOplAddress = 0x00;
constexpr uint8_t kPortOplData = 0x20;
constexpr uint8_t kPortTimerEnable = 0x80;

}  // namespace

NextSpaceDriver* NextSpaceDriver::instance_ = nullptr;

SS_BOARD_FACTORY_INDEXED(NextSpaceDriver, kTag, kSubtypes, kRecords, 1);

NextSpaceDriver::NextSpaceDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {}

bool NextSpaceDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool paddle = variant_ == kPaddlema;
  ssBoardDescribe(task.GetDriverInfo(), paddle ? "PADDLE MANIA" : "THE NEXT SPACE", driver_cpu::kZ80, driver_cpu::kNone, "YM3812");
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &NextSpaceDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  const uint16_t program_end = paddle ? 0x9FFF : 0xEFFF;
  cpumem_map_fetch(0x0000, program_end, memory_);
  cpumem_map_read(0x0000, program_end, memory_);
  cpumem_map_read(0xF000, 0xF7FF, ram_);
  cpumem_map_write(0xF000, 0xF7FF, ram_);
  if (paddle) {
    cpumem_install_read(0xE000, 0xEFFF, &NextSpaceDriver::ReadHandler);
    cpumem_install_write(0xE000, 0xEFFF, &NextSpaceDriver::WriteHandler);
    cpumem_install_read(0xFC00, 0xFCFF, &NextSpaceDriver::ReadHandler);
    cpumem_install_write(0xFC00, 0xFCFF, &NextSpaceDriver::WriteHandler);
  } else {
    cpumem_install_read(0xF800, 0xFFFF, &NextSpaceDriver::ReadHandler);
    cpumem_install_write(0xF800, 0xFFFF, &NextSpaceDriver::WriteHandler);
  }
  cpumem_finish_map();
  cpumem_set_port_read(&NextSpaceDriver::PortRead);
  cpumem_set_port_write(&NextSpaceDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  const int mix = config ? config->GetOption("opl2_mix", 256) : 256;
  chip_ = Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, kBothSides));
  chip_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), 1);
  chip_->SetVolume(0, 0, mix);
  chip_->SetIrqTarget(this, kBoardFmIrqRelease);
  task.AddChip(chip_);

  auto guard = LockGuard();
  cpu_.Execute(kBootCycles);
  latch_ = kResetCode;
  if (paddle) {
    status_ |= kStatusCommand;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
  } else {
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  }
  return true;
}

void NextSpaceDriver::OnTimer(int id) {
  auto guard = LockGuard();
  if (id == kBoardFmIrqRelease) {
    if (variant_ == kTnextspc) cpu_.SetLine(0, CPU_LINE_CLEAR);
    return;
  }
  if (id == kBoardFmTimerA)
    chip_->OnTimerA();
  else if (id == kBoardFmTimerB)
    chip_->OnTimerB();
  else
    return;
  if (variant_ == kPaddlema) {
    status_ |= kStatusTimer;
    UpdateInterrupt();
  } else if (ports_[kPortTimerEnable] & 0x80) {
    vector_ = kVectorFF;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
  }
}

void NextSpaceDriver::NmiCode(uint8_t code) {
  latch_ = code;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool NextSpaceDriver::Play(int code) {
  if (code == kIgnoredCode) return true;
  auto guard = LockGuard();
  if (variant_ == kPaddlema) {
    status_ |= kStatusCommand;
    latch_ = uint8_t(code);
    cpu_.SetLine(0, CPU_LINE_ASSERT);
    return true;
  }
  NmiCode(kResetCode);
  cpu_.Execute(kBootCycles);
  NmiCode(uint8_t(code));
  return true;
}

bool NextSpaceDriver::Stop() { return Play(kStopCode); }

void NextSpaceDriver::UpdateInterrupt() {
  cpu_.SetLine(0, (status_ & kStatusIrqBits) ? CPU_LINE_ASSERT : CPU_LINE_CLEAR);
}

uint8_t NextSpaceDriver::Read(uint16_t address) {
  if (variant_ == kTnextspc) return address == 0xF800 ? latch_ : 0xFF;
  switch (address) {
    case 0xE000: return latch_;
    case 0xE800: return chip_->Read(0);
    case 0xFC00: return status_;
    default: return 0xFF;
  }
}

void NextSpaceDriver::Write(uint16_t address, uint8_t value) {
  if (variant_ == kTnextspc) {
    if (address == 0xF800) latch_ = 0;
    return;
  }
  switch (address) {
    case 0xE000: latch_ = 0; break;
    case 0xE800: chip_->Write(0, value); break;
    case 0xEC00: chip_->Write(1, value); break;
    case 0xFC00:
      status_ &= uint8_t(value >> 4);
      UpdateInterrupt();
      break;
    default: break;
  }
}

uint32_t NextSpaceDriver::ReadHandler(uint32_t address) {
  return instance_ ? instance_->Read(uint16_t(address)) : 0xFF;
}

void NextSpaceDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(uint16_t(address), uint8_t(value));
}

uint8_t NextSpaceDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = uint8_t(port);
  return p == kPortOplAddress ? instance_->chip_->Read(0) : instance_->ports_[p];
}

void NextSpaceDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = uint8_t(port);
  if (p == kPortOplAddress)
    instance_->chip_->Write(0, value);
  else if (p == kPortOplData)
    instance_->chip_->Write(1, value);
  else
    instance_->ports_[p] = value;
}

int NextSpaceDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}

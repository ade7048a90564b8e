/*
 * Drives two boards that share a Z80 and a YM3812 but hand over their codes differently, with
 * variant_ choosing the path. The Next Space gets an NMI for each code and sees the chip through
 * I/O ports. Paddle Mania gets a level interrupt derived from status_ and sees the chip in its
 * memory map. Open boots the program and posts the reset code; later codes come through Play, and
 * chip timers through OnTimer. Both paths share latch_, which the program clears by writing to its
 * address.
 */
#include "drivers/snk/nextspace_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
// Listed in the order of the Variant enum, whose first value here is 1, the number given to the
// factory macro below.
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

SS_BOARD_FACTORY_INDEXED(NextSpaceDriver, kTag, kSubtypes, kRecords, 1);

NextSpaceDriver::NextSpaceDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) {}

bool NextSpaceDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool paddle = variant_ == kPaddlema;
  ssBoardDescribe(task.GetDriverInfo(), paddle ? "PADDLE MANIA" : "THE NEXT SPACE", driver_cpu::kZ80, driver_cpu::kNone, "YM3812");
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The board's registers: at 0xE000 and 0xFC00 on Paddle Mania, at 0xF800
  // on The Next Space.
  const cpumem_read_handler read = &NextSpaceDriver::ReadHandler;
  const cpumem_write_handler write = &NextSpaceDriver::WriteHandler;
  // The last row serves Paddle Mania's status byte. The Next Space maps only the first three,
  // because its 0xF800-0xFFFF row already covers 0xFC00.
  const Z80MapRow rows[] = {
      {0x0000, static_cast<uint16_t>(paddle ? 0x9FFF : 0xEFFF), Z80MapRow::kRom, memory_},
      {0xF000, 0xF7FF, Z80MapRow::kData, ram_},
      paddle ? Z80MapRow{0xE000, 0xEFFF, Z80MapRow::kNone, nullptr, read, write}
             : Z80MapRow{0xF800, 0xFFFF, Z80MapRow::kNone, nullptr, read, write},
      {0xFC00, 0xFCFF, Z80MapRow::kNone, nullptr, read, write},
  };
  StartZ80(rows, paddle ? 4 : 3, kVectorFF, &NextSpaceDriver::PortRead, &NextSpaceDriver::PortWrite);

  const int mix = ssBoardOptionOr(config, "opl2_mix", 256);
  // The chip has to be in place before the boot run below, since the port and memory handlers use
  // chip_ unchecked.
  chip_ = Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, kBothSides));
  chip_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), 1);
  chip_->SetVolume(0, 0, mix);
  chip_->SetIrqTarget(this, kBoardFmIrqRelease);
  task.AddChip(chip_);

  // The lock is held until Open returns, so the boot run and the first code form one step for
  // others that take it.
  auto guard = LockGuard();
  cpu_.Execute(kBootCycles);
  latch_ = kResetCode;
  if (paddle) {
    // Sets bits 0x04 and 0x08. Only 0x08 is in kStatusIrqBits, so it is the one that keeps the
    // line up.
    status_ |= kStatusCommand;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
  } else {
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  }
  return true;
}

void NextSpaceDriver::OnTimer(int id) {
  if (id == kBoardFmIrqRelease) {
    // Paddle Mania ignores the chip's release, because its line follows status_ and drops when the
    // program clears the bits.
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

// Code 14 is accepted without effect. Paddle Mania just gets the code posted, while The Next Space
// first gets reset code 13 and half a second of Z80 time (2000000 cycles at 4 MHz), so the program
// is ready when the real code overwrites the latch.
bool NextSpaceDriver::Play(int code) {
  if (code == kIgnoredCode) return true;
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
  // Recomputes the level from all pending bits, so clearing one cause leaves the line up while
  // another remains.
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
    // The value written does not matter: any write here empties the latch.
    if (address == 0xF800) latch_ = 0;
    return;
  }
  switch (address) {
    case 0xE000: latch_ = 0; break;
    case 0xE800: chip_->Write(0, value); break;
    case 0xEC00: chip_->Write(1, value); break;
    case 0xFC00:
      // The high nibble is a mask of the bits to keep, so a write can clear status bits but not
      // set them. With status 0x0D, writing 0xE0 leaves 0x0C: the timer bit goes, and the command
      // bit still holds the line.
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

/*
 * Runs a board with two YM2203 whose sound codes pass through a one-byte latch. Open loads the 64
 * KB image, maps it, starts the chips, lets the program run and ends by sending the start code
 * through Play. Play fills the latch and pulses the interrupt; the program then reads the code
 * through HandlerRead and drives the chips through HandlerWrite. Stop is just code 0, so the
 * processor is not reset.
 */
#include "drivers/bootleg/ribootleg_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "bootleg";
constexpr const char* kSubtypes[] = {"ribl"};
constexpr int kOpnMix = 160;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "ribl",
     {"JUMPING(RAINBOW ISLANDS BOOTLEG)"},
     {{"code", "program code"}},
     {{"opn1_mix", kOpnMix, "YM2203 #1 mixing level"}, {"opn2_mix", kOpnMix, "YM2203 #2 mixing level"}}},
    {},
};

// YM2203 #1's timers; the program polls the status, so they raise nothing.
constexpr int kOpnTimerA = 1;
constexpr int kOpnTimerB = 2;
constexpr int kVectorFF = 0xFF;
constexpr uint16_t kOpn1 = 0xB000;
constexpr uint16_t kOpn2 = 0xB400;
constexpr uint16_t kLatch = 0xB800;

}  // namespace

SS_BOARD_FACTORY(RIBootlegDriver, kTag, kSubtypes, kRecords);

RIBootlegDriver::RIBootlegDriver() : Z80VectorBoard(kCpuClock) {
  opn_[0] = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  opn_[1] = Own(ssYM2203::Create(0, 0, 2, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

bool RIBootlegDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "JUMPING", driver_cpu::kZ80, driver_cpu::kNone, "YM2203 x2");
  const int mix[2] = {ssBoardOptionOr(config, "opn1_mix", kOpnMix), ssBoardOptionOr(config, "opn2_mix", kOpnMix)};

  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Image offsets equal bus addresses, hence code_ + 0xC000 for the upper bank, which is mapped
  // for reads but not for fetches. Image bytes 0x8000 to 0xBFFF stay out of the map.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, code_},
      {0x8000, 0x8FFF, Z80MapRow::kData, ram_},
      {0xB000, 0xBFFF, Z80MapRow::kNone, nullptr, &RIBootlegDriver::HandlerRead, &RIBootlegDriver::HandlerWrite},
      {0xC000, 0xFFFF, Z80MapRow::kRead, code_ + 0xC000},
  };
  StartZ80(rows, kVectorFF);

  // The SSG parts keep the unity level.
  for (int n = 0; n < 2; ++n) {
    task.StartChip(opn_[n], mix[n], kOpnClock);
  }

  // The chips are started before this run because the program can already write to them.
  cpu_.Execute(kBootCycles);
  return Play(kStartCode);
}

void RIBootlegDriver::OnTimer(int) {}

bool RIBootlegDriver::Play(int code) {
  // The latch is filled before the pulse, so the interrupt finds the new code in place; a code not
  // yet read is overwritten.
  latch_ = static_cast<uint8_t>(code & 0xFF);
  vector_ = kVectorFF;
  cpu_.PulseLine(0);
  return true;
}

bool RIBootlegDriver::Stop() { return Play(0); }

uint32_t RIBootlegDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0;
  RIBootlegDriver& d = *instance_;
  // Addresses must match exactly: 0xB001 reads 0, not the chip. Read(0) is the YM2203's status,
  // where the program sees its timers expire.
  switch (address & 0xFFFF) {
    case kOpn1:
      return d.opn_[0]->Read(0);
    case kOpn2:
      return d.opn_[1]->Read(0);
    case kLatch:
      return d.latch_;
    default:
      return 0;
  }
}

void RIBootlegDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  RIBootlegDriver& d = *instance_;
  const uint32_t a = address & 0xFFFF;
  // Bit 0 is the chip's port (0 selects a register, 1 writes it) and is masked off to find the
  // chip: 0xB401 is port 1 of the second YM2203. Writes elsewhere in the window, the latch
  // included, are dropped.
  const int port = static_cast<int>(a & 1);
  const int data = static_cast<int>(value & 0xFF);
  if ((a & ~1u) == kOpn1)
    d.opn_[0]->Write(port, data);
  else if ((a & ~1u) == kOpn2)
    d.opn_[1]->Write(port, data);
}

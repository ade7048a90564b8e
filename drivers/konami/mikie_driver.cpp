/*
 * Runs a Z80 sound program that plays two SN76489As through memory-mapped addresses. Open loads
 * the program, maps ROM, RAM and a small handler range, and sets up the chips. Play stores the
 * code in latch_ and raises the interrupt, after which the program can read the code through
 * HandlerRead and send its notes through HandlerWrite. The static callbacks find the board through
 * instance_, and Stop is simply a request for code 0.
 */
#include "drivers/konami/mikie_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"mikie"};
constexpr int kPsgMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "mikie",
     {"SHINNYUU SHAIN TOORUKUN", "MIKIE"},
     {{"code", "program code"}},
     {{"dcsg1_mix", kPsgMix, "SN76489A #1 mixing level"}, {"dcsg2_mix", kPsgMix, "SN76489A #2 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(MikieDriver, kTag, kSubtypes, kRecords);

MikieDriver::MikieDriver() : ssBoardDriver(kCpuClock), image_(new uint8_t[kImageSize]()), ram_(new uint8_t[kRamSize]()) {
  psg_[0] = Own(new ssSN76496(2));
  psg_[1] = Own(new ssSN76496(2));
}

bool MikieDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MIKIE", driver_cpu::kZ80, driver_cpu::kNone, "SN76489A x2");
  // A title whose archive is missing fails instead of playing silence.
  const ssBoardRegion regions[] = {{"code", image_.get(), kImageSize, true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&z80_info, &MikieDriver::AcknowledgeIrq);
  using Row = Z80MapRow;
  // The program sees the first 16 KB of the image and 1 KB of RAM; both buffers are larger than
  // their mapped part.
  const Row rows[] = {
      {0x0000, 0x3FFF, Row::kRom, image_.get()},
      {0x4000, 0x43FF, Row::kRam, ram_.get()},
      {0x8000, 0x8005, Row::kNone, nullptr, &MikieDriver::HandlerRead, &MikieDriver::HandlerWrite},
  };
  MapZ80(rows, std::size(rows));
  StartCpu();
  ssKonamiClearLines(cpu_);

  psg_[0]->Init(kPsg1Clock, task.GetSettings().effective_sampling_rate());
  ssKonamiAddChip(psg_[0], ssBoardOptionOr(config, "dcsg1_mix", kPsgMix));
  psg_[1]->Init(kPsg2Clock, task.GetSettings().effective_sampling_rate());
  ssKonamiAddChip(psg_[1], ssBoardOptionOr(config, "dcsg2_mix", kPsgMix));
  pace_ = OwnTimer(kPaceId, kPacePeriod);
  return true;
}

void MikieDriver::OnTimer(int) {}

bool MikieDriver::Play(int code) {
  // The latch is filled before the line is raised, so the interrupt routine cannot read the
  // previous code.
  latch_ = static_cast<uint8_t>(code);
  cpu_.SetLine(0, CPU_LINE_HOLD);
  return true;
}

bool MikieDriver::Stop() { return Play(0); }

uint32_t MikieDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0;
  switch (static_cast<uint16_t>(address)) {
    case 0x8003: return instance_->latch_;
    // A free-running 8-bit counter that steps once in 512 Z80 cycles, about 6991 times a second,
    // and wraps after 131072 cycles. At 10000 cycles it reads 19; at 140000 the count is 273,
    // which reads as 17.
    case 0x8005: return static_cast<uint32_t>((instance_->cpu_.ElapsedCycles() / 512) & 0xFF);
    default: return 0;
  }
}

void MikieDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  // Each chip takes its bytes at one address, and writes to the other handler addresses are
  // dropped.
  if (a == 0x8002) instance_->psg_[0]->Write(static_cast<int>(value & 0xFF));
  if (a == 0x8004) instance_->psg_[1]->Write(static_cast<int>(value & 0xFF));
}

int MikieDriver::AcknowledgeIrq(int line) { return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF; }

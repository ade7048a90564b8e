/*
 * Emulates the Ghox sound board, with the program and the host meeting in shared RAM. Open loads
 * the image, maps memory, makes the YM2151 and runs the start handshake; after that Play stores a
 * byte and the running program picks it up by itself. Chip accesses come in through the static
 * handlers, which reach the driver through instance_ and check that the chip exists.
 */
#include "drivers/toaplan/ghox_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/cores/z180/z180.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "toaplan";
constexpr const char* kSubtypes[] = {"ghox"};
constexpr int kOpmMix = 128;
constexpr int kVectorFF = 0xFF;
constexpr uint32_t kShared = 0xC000, kInternalRam = 0xFE00;
constexpr uint32_t kChipStatus = 0x8000E;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "ghox", {"GHOX"}, {{"code", "program code"}}, {{"opm_mix", kOpmMix, "YM2151 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(GhoxDriver, kTag, kSubtypes, kRecords);

// The image begins as 0xFF, which covers the RAM areas kept inside it as well as the program.
GhoxDriver::GhoxDriver() : ssBoardDriver(kCpuClock), image_(new uint8_t[kImageSize]) {
  for (size_t i = 0; i < kImageSize; ++i) image_[i] = 0xFF;
}

bool GhoxDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "GHOX", driver_cpu::kZ180, driver_cpu::kNone, "YM2151");
  const ssBoardRegion regions[] = {{"code", image_.get(), kImageSize, false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  uint8_t* image = image_.get();
  cpu_.Init(&z180_info, &GhoxDriver::AcknowledgeIrq);
  cpumem_set_bus21_be();
  cpumem_map_rom(0x00000, 0x03FFF, image);
  cpumem_map_ram(0x0C000, 0x0C7FF, image + kShared);
  // The internal RAM's 512 bytes sit inside 8 KB pages: installed as ranges.
  for (uint32_t at : {0x0FE00u, 0x3FE00u}) {
    cpumem_install_read(at, at + 0x1FF, image + kInternalRam);
    cpumem_install_write(at, at + 0x1FF, image + kInternalRam);
  }
  // This is the same RAM as at 0xC000: a code stored at image[0xC000] is seen at both 0x0C000 and
  // 0x40000.
  cpumem_map_ram(0x40000, 0x407FF, image + kShared);
  cpumem_install_read(0x80000, 0x8000F, &GhoxDriver::ReadHandler);
  cpumem_install_write(kChipStatus, kChipStatus + 1, &GhoxDriver::WriteHandler);
  StartCpu();

  const int mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, -1, task.GetChipSettings()));
  task.StartChip(opm_, mix, kChipClock);

  // At 10 MHz the program gets 0.1 s to reach its wait, then the answer, then another 0.6 s to
  // finish starting.
  cpu_.Execute(kHandshakeCycles);
  image[kShared + 1] = kStartAnswer;
  cpu_.Execute(kBootCycles);
  return true;
}

void GhoxDriver::OnTimer(int id) {
  // The chip is made late in Open, so a timer call before that is dropped.
  if (!opm_) return;
  if (id == kBoardFmTimerA)
    opm_->OnTimerA();
  else if (id == kBoardFmTimerB)
    opm_->OnTimerB();
}

bool GhoxDriver::Play(int code) {
  image_[kShared] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool GhoxDriver::Stop() { return Play(254); }

uint32_t GhoxDriver::ReadHandler(uint32_t address) {
  // 0x80000-0x8000D reads as 0; 0x8000E and 0x8000F go to the chip with 0 and 1.
  if (!instance_ || !instance_->opm_ || (address & 0xFFFFF) < kChipStatus) return 0;
  return instance_->opm_->Read(static_cast<int>(address & 1));
}

void GhoxDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_ && instance_->opm_) instance_->opm_->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
}

int GhoxDriver::AcknowledgeIrq(int) { return kVectorFF; }

/*
 * Runs a patched 6809 game program as a sound player for two SN76489A chips. Open loads the image,
 * builds the memory map, patches the main loop into an idle loop and runs the start-up. From then
 * on a timer pulses the NMI, and Play only leaves a flag and a code in work RAM for the program to
 * find. The program's chip writes come back through ChipWrite, which chooses the chip by address
 * page.
 */
#include "drivers/konami/shaolins_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"shaolins"};
constexpr int kPsgMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "shaolins",
     {"SHAO-LIN'S ROAD"},
     {{"code", "program code"}},
     {{"ssg1_mix", kPsgMix, "SN76489A #1 mixing level"}, {"ssg2_mix", kPsgMix, "SN76489A #2 mixing level"}}},
    {},
};

// NOP x 4 over the main loop's work, and at 0xB8D0: STA $0900 / BRA 0xB8D0.
constexpr uint16_t kNopPatch = 0xB8C4;
constexpr uint8_t kNops[] = {0x12, 0x12, 0x12, 0x12};
constexpr uint8_t kIdle[] = {0xB7, 0x09, 0x00, 0x20, 0xFB};

constexpr uint32_t kPsg1Page = 0x03;
constexpr uint32_t kPsg2Page = 0x04;

// The work RAM blocks.
struct RamBlock {
  uint32_t start, end;
};
// Each block is backed by ram_ at its own CPU address, which lets Play index ram_ with the
// addresses the program uses. The gaps between the blocks are not mapped as RAM.
constexpr RamBlock kRamBlocks[] = {{0x2800, 0x2BFF}, {0x3000, 0x33FF}, {0x3800, 0x3FFF}};

}  // namespace

SS_BOARD_FACTORY(ShaolinsDriver, kTag, kSubtypes, kRecords);

ShaolinsDriver::ShaolinsDriver() : ssBoardDriver(kCpuClock), image_(new uint8_t[kImageSize]()), ram_(new uint8_t[kRamSize]()) {
  psg_[0] = Own(new ssSN76496(ssSN76496::kSN76489A));
  psg_[1] = Own(new ssSN76496(ssSN76496::kSN76489A));
  nmi_timer_ = OwnTimer(kNmiTimerId, kNmiPeriod);
}

bool ShaolinsDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SHAO-LIN'S ROAD", driver_cpu::kM6809, driver_cpu::kNone, "SN76489A x2");
  const int psg1_mix = ssBoardOptionOr(config, "ssg1_mix", kPsgMix);
  const int psg2_mix = ssBoardOptionOr(config, "ssg2_mix", kPsgMix);

  const ssBoardRegion regions[] = {{"code", image_.get(), kImageSize, false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  ssKonamiInit6809(cpu_, &m6809_info, &ShaolinsDriver::AcknowledgeIrq);
  cpumem_install_write(0x0000, 0x04FF, &ShaolinsDriver::ChipWrite);
  cpumem_install_read(0x0500, 0x07FF, &ShaolinsDriver::OpenBusRead);
  cpumem_install_write(0x0500, 0x07FF, &ShaolinsDriver::IgnoreWrite);
  for (const RamBlock& b : kRamBlocks) {
    cpumem_map_ram(b.start, b.end, ram_.get() + b.start);
  }
  cpumem_map_read(0x4000, 0x5FFF, image_.get() + 0x4000);
  cpumem_map_rom(0x6000, 0xFFFF, image_.get() + 0x6000);
  StartCpu();
  // The patches go into the loaded image, so they must follow ssBoardLoadRegions, which fills it,
  // and precede the first Execute, which would otherwise run the original loop.
  PatchProgram();

  psg_[0]->Init(kPsg1Clock, task.GetSettings().effective_sampling_rate());
  ssKonamiAddChip(psg_[0], psg1_mix);
  psg_[1]->Init(kPsg2Clock, task.GetSettings().effective_sampling_rate());
  ssKonamiAddChip(psg_[1], psg2_mix);

  // Both chips are initialised before this run because the program's start-up can already write to
  // them.
  cpu_.Execute(kBootCycles);
  return true;
}

void ShaolinsDriver::PatchProgram() {
  std::copy(std::begin(kNops), std::end(kNops), image_.get() + kNopPatch);
  std::copy(std::begin(kIdle), std::end(kIdle), image_.get() + kIdleLoop);
}

void ShaolinsDriver::OnTimer(int id) {
  if (id != kNmiTimerId) return;
  ssKonamiPulseNmi(cpu_);
}

bool ShaolinsDriver::Play(int code) {
  // No interrupt is raised and no cycles are run here, so the order of the two stores does not
  // matter. A second Play before the CPU runs again replaces the first code.
  ram_[kCodeFlag] = 1;
  ram_[kCodeCell] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

// Code 0 goes the same way as any other request, with the flag set to 1.
bool ShaolinsDriver::Stop() { return Play(0); }

int ShaolinsDriver::AcknowledgeIrq(int line) {
  if (instance_) instance_->cpu_.AcknowledgeRemembered(line, 0);
  // The 6809 fetches its interrupt vectors from memory, so the acknowledge has no vector to
  // supply; it only updates the line's state.
  return 0;
}

void ShaolinsDriver::ChipWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  // The high byte of the address selects the chip: 0x0300-0x03FF reaches the first and
  // 0x0400-0x04FF the second. Writes to pages 0 to 2 arrive here as well and are ignored.
  const uint32_t page = (address >> 8) & 0xFF;
  if (page == kPsg1Page) instance_->psg_[0]->Write(static_cast<uint8_t>(value));
  else if (page == kPsg2Page) instance_->psg_[1]->Write(static_cast<uint8_t>(value));
}

uint32_t ShaolinsDriver::OpenBusRead(uint32_t) { return 0xFF; }

void ShaolinsDriver::IgnoreWrite(uint32_t, uint32_t) {}

#include "drivers/konami/cuebrick_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"cuebrick"};
constexpr int kOpmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "cuebrick",
     {"CUE BRICK (World version)"},
     {{"code", "program code"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}}},
    {},
};

// RESET / MOVE #$2500,SR / JSR $10000 (the sound code's start), then the
// loop at 0x10C: TST.B $63FF0 / BEQ.S idle / CLR.B $63FF0 /
// MOVE.B $63FF1,D0 / JSR $2D1A (the request) / BSET #0,$41103 /
// JSR $3412; idle: CLR.B $CFFF0 (end of slice) / BRA.S loop.
constexpr uint8_t kBootLoopCode[] = {
    0x4E, 0x70, 0x46, 0xFC, 0x25, 0x00, 0x4E, 0xB9, 0x00, 0x01, 0x00, 0x00, 0x4A, 0x39, 0x00, 0x06, 0x3F, 0xF0, 0x67,
    0x1C, 0x42, 0x39, 0x00, 0x06, 0x3F, 0xF0, 0x10, 0x39, 0x00, 0x06, 0x3F, 0xF1, 0x4E, 0xB8, 0x2D, 0x1A, 0x08, 0xF9,
    0x00, 0x00, 0x00, 0x04, 0x11, 0x03, 0x4E, 0xB8, 0x34, 0x12, 0x42, 0x39, 0x00, 0x0C, 0xFF, 0xF0, 0x60, 0xD4,
};
static_assert(sizeof(kBootLoopCode) == 56);

constexpr uint32_t kRamWindow = 0x4000;  // of each RAM, the 68000 sees 16 KB

}  // namespace

SS_BOARD_FACTORY(CueBrickDriver, kTag, kSubtypes, kRecords);

CueBrickDriver::CueBrickDriver()
    : ssBoardDriver(kCpuClock),
      program_(new uint8_t[kProgramSize]()), ram_a_(new uint8_t[kRamSize]()), ram_b_(new uint8_t[kRamSize]()) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, -1, ssTaskChipSettings()));
}

// Each code item over every second byte from its offset (0: the even
// bytes, 1: the odd ones); at most 64 KB of an item are used.
bool CueBrickDriver::LoadProgram(ssIfDriverConfig* config) {
  const ssBoardRegion regions[] = {
      {"code", program_.get(), kProgramSize, false, false, ssBoardSpread::kAlternate, 2 * kItemLimit},
  };
  return ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient);
}

bool CueBrickDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "CUE BRICK", driver_cpu::kM68000, driver_cpu::kNone, "YM2151");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);
  if (!LoadProgram(config)) return false;

  // Autovectored, the level kept up after it is taken: only the YM2151's
  // flag reset (OnTimer 3) drops it.
  cpu_.InitWithAck(&m68000_info, &CueBrickDriver::AcknowledgeAutovector);
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, 0x01FFFF, program_.get());
  cpumem_map_code_ram(0x040000, 0x040000 + kRamWindow - 1, ram_a_.get());
  cpumem_map_code_ram(0x060000, 0x060000 + kRamWindow - 1, ram_b_.get());
  cpumem_install_read8(0x0C0000, 0x0CFFFF, &CueBrickDriver::IoRead);
  cpumem_install_read16(0x0C0000, 0x0CFFFF, &CueBrickDriver::IoRead);
  cpumem_install_write8(0x0C0000, 0x0CFFFF, &CueBrickDriver::IoWrite);
  cpumem_install_write16(0x0C0000, 0x0CFFFF, &CueBrickDriver::IoWrite);
  std::copy(std::begin(kBootLoopCode), std::end(kBootLoopCode), program_.get() + kBootLoop);
  StartCpu();
  for (int level = 1; level <= 7; ++level) cpu_.SetLine(level, CPU_LINE_CLEAR);

  ssKonamiStartOpm(opm_, opm_mix, gain_fm);
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  return true;
}

void CueBrickDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opm_, id, kOpmLevel);
}

bool CueBrickDriver::Play(int code) {
  ram_b_[kRequestFlag - 0x060000] = 1;
  ram_b_[kRequestCode - 0x060000] = static_cast<uint8_t>(code);
  return true;
}

bool CueBrickDriver::Stop() { return Play(kStopCode); }

int CueBrickDriver::AcknowledgeAutovector(int) { return -1; }

uint32_t CueBrickDriver::IoRead(uint32_t address) {
  if (!instance_ || (address & 0xFFFFFF) != 0x0C0002) return 0;
  return instance_->opm_->Read(1);
}

void CueBrickDriver::IoWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  CueBrickDriver& d = *instance_;
  switch (address & 0xFFFFFF) {
    case 0x0C0000: d.opm_->Write(0, static_cast<int>(value & 0xFF)); break;
    case 0x0C0002: d.opm_->Write(1, static_cast<int>(value & 0xFF)); break;
    case kIdle: d.cpu_.EndSlice(); break;
    default: break;
  }
}

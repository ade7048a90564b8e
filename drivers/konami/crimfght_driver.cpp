/*
 * Runs the Z80 sound program on a board whose shared base supplies the loading and the two chips.
 * Play only records a code, and the next Update interrupts the program with it before running the
 * step's normal time. Program accesses in the two installed bus windows reach Read and Write,
 * which split them between the YM2151 and the 007232. The YM2151's output port comes back through
 * OpmPortWrite to choose the 007232's banks.
 */
#include "drivers/konami/crimfght_driver.h"

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/k007232.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"crimfght"};
constexpr int kOpmMix = 512;
constexpr int kPcmMix = 304;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "crimfght",
     {"CRIME FIGHTERS"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "007232 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(CrimeFightersDriver, kTag, kSubtypes, kRecords);

CrimeFightersDriver::CrimeFightersDriver() = default;

bool CrimeFightersDriver::Open(ssIfDriverConfig* config) {
  ssBoardDescribe(ssSoundTask::GetInstance().GetDriverInfo(), "CRIME FIGHTERS", driver_cpu::kZ80, driver_cpu::kNone,
                  "YM2151", "k7232");
  if (!LoadCodeAndPcm(config, false)) return false;

  // The vector byte of the board: RST 38h.
  StartImageZ80(0x8000, 0x87FF);
  // Read and Write treat every address other than 0xA000 and 0xA001 as the 007232, so widening
  // these windows means changing them too.
  InstallBus(0xA000, 0xA001);
  cpumem_map_ram(0xC000, 0xC0FF, image_ + 0xC000);
  InstallBus(0xE000, 0xE00D);
  StartProcessor();

  StartChips(config, kOpmMix, kPcmMix, 1, &CrimeFightersDriver::OpmPortWrite);

  // A code posted before this point is dropped. The start-up run of 100000000 cycles is about 28 s
  // of the Z80's time.
  pending_ = false;
  cpu_.Execute(kBootCycles);
  return true;
}

void CrimeFightersDriver::Update(double step_seconds, double) {
  if (pending_) {
    // The main board's interrupt reaches the program whatever its own
    // interrupt mask says.
    cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_IFF1, 1);
    vector_ = 0xFF;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
    // 1000 cycles, about 0.28 ms, are run in addition to the step's own time below.
    cpu_.Execute(kDeliveryCycles);
    cpu_.SetLine(0, CPU_LINE_CLEAR);
    pending_ = false;
  }
  cpu_.RunFor(step_seconds, kCpuClock);
}

// The cell holds one code, so of several calls between two updates only the last is delivered.
bool CrimeFightersDriver::Play(int code) {
  image_[kCodeCell] = static_cast<uint8_t>(code & 0xFF);
  pending_ = true;
  return true;
}

bool CrimeFightersDriver::Stop() { return Play(0); }

uint8_t CrimeFightersDriver::Read(uint16_t a) {
  if (a == 0xA000 || a == 0xA001) return opm_->Read(a & 0xFF);
  // The low four bits select the register: 0xE00D becomes 13.
  return k7232_->Read(a & 0xF);
}

void CrimeFightersDriver::Write(uint16_t a, uint8_t d) {
  if (a == 0xA000 || a == 0xA001)
    opm_->Write(a, d);
  else
    k7232_->Write(a & 0xF, d);
}

// Both banks are set on every port write: 0x80 gives channel 0 bank 1 and channel 1 bank 0, and
// 0xC0 gives both bank 1.
void CrimeFightersDriver::OpmPortWrite(uint8_t data, uint8_t) {
  if (!instance_) return;
  instance_->k7232_->SetBank(0, (data >> 7) & 1);
  instance_->k7232_->SetBank(1, (data >> 6) & 1);
}

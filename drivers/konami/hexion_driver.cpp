/*
 * Runs the game's Z80 sound code under a small replacement loop that takes commands from two
 * emulated ports. Open loads the files, patches the code, maps memory and boots the CPU once the
 * chips are ready. Play just sets a flag in port 0 and a code in port 1; the loop notices the flag
 * on its next poll, and reading port 1 clears it. The timer's interrupt drives the music update,
 * whose writes reach the 051649, the MSM6295 and the bank register through WriteHandler.
 */
#include "drivers/konami/hexion_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/k051649.h"
#include "sound/chips/msm6295.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"hexion"};
constexpr int kSccMix = 256;
constexpr int kPcmMix = 240;
constexpr uint32_t kSccClock = 1500000;
constexpr uint32_t kAdpcmRate = 8080;
constexpr uint32_t kRamBase = 0xA000;
constexpr int kVectorFF = 0xFF;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "hexion",
     {"HEXION"},
     {{"code", "program code"}, {"pcm", "ADPCM data"}},
     {{"scc_mix", kSccMix, "051649 mixing level"}, {"pcm_mix", kPcmMix, "MSM6295 mixing level"}}},
    {},
};

// Initialises the game's sound code, then polls port 0 and hands port 1's
// code to the request routine; the interrupt calls the sound update.
constexpr uint8_t kBootLoop[] = {
    0xF3, 0xED, 0x56, 0x31, 0x00, 0xC0, 0xAF, 0x32, 0x00, 0xA0, 0x3E, 0x84, 0x32, 0x80, 0xF4, 0xCD, 0x14,
    0x03, 0xFB, 0xDB, 0x00, 0xB7, 0x28, 0xFB, 0xDB, 0x01, 0xCD, 0xDE, 0x5D, 0x18, 0xF4, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF3, 0xF5, 0xCD, 0xE2, 0x03, 0xF1, 0xFB, 0xED, 0x4D};
// The table replaces code from 0x0000 to 0x0040, which takes in 0x0038, the Z80's entry point for
// mode 1 interrupts.
static_assert(sizeof(kBootLoop) == 65);

// Shared by the whole file rather than held per object, so Open sets it again.
int vector_byte = kVectorFF;

}  // namespace

SS_BOARD_FACTORY(HexionDriver, kTag, kSubtypes, kRecords);

HexionDriver::HexionDriver() : ssBoardDriver(kCpuClock), code_(new uint8_t[kCodeSize]()), pcm_(new uint8_t[kPcmSize]()) {
  scc_ = Own(new ss051649(ss051649::kType051649));
  adpcm_ = Own(new ssMSM6295());
  timer_ = OwnTimer(kTimerId, kTimerPeriod);
}

// Has to run after the files are loaded, which would otherwise overwrite the patches, and before
// the CPU first executes.
void HexionDriver::WriteBootLoop() {
  std::copy(std::begin(kBootLoop), std::end(kBootLoop), code_.get());
  code_[0x0355] = 0xC9;  // RET
  // Two zero bytes are two NOPs, so execution runs on through this spot.
  code_[0x03E6] = 0;
  code_[0x03E7] = 0;
  ram_[0xB000 - kRamBase] = 1;
}

// Shows one 8 KB bank at 0x8000. The low four bits choose it: 4 gives offset 0x8000 and 15 gives
// 0x1E000, so code_ must reach 0x20000.
void HexionDriver::MapBank(uint8_t value) {
  const uint8_t* window = code_.get() + uint32_t(value & 0xF) * 0x2000;
  cpumem_map_rom(0x8000, 0x9FFF, window);
}

bool HexionDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "HEXION", driver_cpu::kZ80, driver_cpu::kNone, "k51649", "MSM6295");
  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  WriteBootLoop();

  vector_byte = kVectorFF;
  cpu_.Init(&z80_info, &HexionDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, code_.get());
  MapBank(4);  // code 0x8000 at first
  // Reads of the whole range come from ram_, but direct writes stop at 0xDFFF. Higher writes go
  // through WriteHandler, because chip registers lie there.
  cpumem_map_rom(kRamBase, 0xFFFF, ram_);
  cpumem_map_write(kRamBase, 0xDFFF, ram_);
  // Installed after the RAM mapping, which covers the same address, so that reads here return the
  // ADPCM chip's status.
  cpumem_install_read(0xF200, 0xF200, &HexionDriver::ReadHandler);
  cpumem_install_write(0xE000, 0xFFFF, &HexionDriver::WriteHandler);
  cpumem_set_port_read(&HexionDriver::PortRead);
  cpumem_set_port_write(&HexionDriver::PortWrite);
  StartCpu();
  ssKonamiClearLines(cpu_);

  scc_->Init(kSccClock, task.GetSettings().effective_sampling_rate());
  ssKonamiAddChip(scc_, ssBoardOptionOr(config, "scc_mix", kSccMix));
  adpcm_->Init(kAdpcmRate, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize);
  ssKonamiAddChip(adpcm_, ssBoardOptionOr(config, "pcm_mix", kPcmMix));

  // The boot code may already write to the sound chips, so both must be initialised by now.
  cpu_.Execute(kBootCycles);
  return true;
}

void HexionDriver::OnTimer(int id) {
  if (id != kTimerId) return;
  vector_byte = kVectorFF;
  cpu_.PulseLine(0);
}

// Does not run the CPU. A second call made before the loop reads port 1 replaces the first code.
bool HexionDriver::Play(int code) {
  ports_[0] = 1;
  ports_[1] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool HexionDriver::Stop() { return Play(0); }

uint32_t HexionDriver::ReadHandler(uint32_t) { return instance_ ? instance_->adpcm_->ReadStatus() : 0xFF; }

void HexionDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  HexionDriver& self = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t d = static_cast<uint8_t>(value);
  // Every write is kept in RAM as well, so register addresses read back their last value, apart
  // from 0xF200.
  self.ram_[a - kRamBase] = d;
  // The chip is addressed from 0x9800 up, so 0xE8A0 is passed on as 0x98A0.
  if (a >= 0xE800 && a <= 0xE8FF)
    self.scc_->Write(a - 0x5000u, d);
  else if (a == 0xF200)
    self.adpcm_->Write(0, d);
  else if (a == 0xF480)
    self.MapBank(d);
}

uint8_t HexionDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  HexionDriver& self = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  // With no command waiting, the loop would only spin, so the rest of the slice is given up.
  if (p == 0 && self.ports_[0] == 0) self.cpu_.EndSlice();
  // Fetching the code also acknowledges it; without this the loop would request the same sound on
  // every pass.
  if (p == 1) self.ports_[0] = 0;
  return self.ports_[p];
}

void HexionDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

int HexionDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, vector_byte) : kVectorFF;
}

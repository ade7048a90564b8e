/*
 * Plays sounds by running the board's Z80 program against emulated chips. Play puts a code in the
 * port array and pulses the NMI; the program answers through PortRead and PortWrite, which steer
 * the YM2151 and, on Wing Force, the MSM6295. The port handlers are static and find the driver
 * through instance_. The MSM6295 plays from window_, a copy whose upper half SelectBank refills
 * from pcm_.
 */
#include "drivers/atlus/blazeon_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "atlus";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"blazeon", "wingforc"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "blazeon", {"BLAZEON"}, {{"code", "program code"}}, {{"opm_mix", 128, "YM2151 mixing level"}}},
    {
        kTag,
        "wingforc",
        {"WING FORCE"},
        {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
        {{"opm_mix", 128, "YM2151 mixing level"}, {"pcm_mix", 128, "MSM6295 mixing level"}},
    },
    {},
};

constexpr int kBootCycles = 40000;
constexpr uint8_t kBanks = 3;  // port 0x0C values 0-2 pick PCM pages 1-3

}  // namespace

SS_BOARD_FACTORY_INDEXED(BlazeOnDriver, kTag, kSubtypes, kRecords, 1);

// Ports that have not been written read back as 0xFF, except the latch, which starts at code 0.
BlazeOnDriver::BlazeOnDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  std::memset(ports_, 0xFF, sizeof(ports_));
  ports_[kLatchPort] = 0;
  std::memset(pcm_, 0x80, sizeof(pcm_));  // silent 8-bit level
  std::memset(window_, 0x80, sizeof(window_));
}

bool BlazeOnDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  // Only Wing Force has the MSM6295: BlazeOn reads no samples, as its row says.
  const bool wing_force = variant_ == kWingForce;
  ssBoardDescribe(task.GetDriverInfo(), wing_force ? "WING FORCE" : "BLAZEON", driver_cpu::kZ80, driver_cpu::kNone,
                  "YM2151", wing_force ? "MSM6295" : "");
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", pcm_, sizeof(pcm_), true},
  };
  if (!ssBoardLoadRegions(*this, config, regions, wing_force ? std::size(regions) : 1, ssBoardErrorStyle::kLenient))
    return false;

  cpu_.Init(&z80_info, &cpu_irq_ack_ff);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0xBFFF, code_);
  // RAM covers 0xC000-0xDFFF, so bytes the code item loads into that range are hidden from the
  // Z80. The ROM resumes at 0xE000 from the same offset in the image.
  cpumem_map_ram(0xC000, 0xDFFF, ram_ + 0xC000);
  cpumem_map_rom(0xE000, 0xFFFF, code_ + 0xE000);
  cpumem_set_port_read(&BlazeOnDriver::PortRead);
  cpumem_set_port_write(&BlazeOnDriver::PortWrite);
  StartCpu();

  const int opm_mix = ssBoardOptionOr(config, "opm_mix", 128);
  const int pcm_mix = config && wing_force ? config->GetOption("pcm_mix", 128) : 128;
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);

  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);

  if (wing_force) {
    oki_ = Own(new ssMSM6295());
    oki_->Init(kOkiRate, task.GetSettings().effective_sampling_rate(), window_, sizeof(window_));
    oki_->SetRomMask(kWindowSize - 1);
    oki_->SetVolume(0, 0, pcm_mix);
    task.AddChip(oki_);
    // Pages 0 and 1 go in, the same state as bank value 0. The lower 128 KB keep page 0 from here
    // on.
    std::memcpy(window_, pcm_, kWindowSize);
  }
  // 10 ms at 4 MHz, run once the chips are in place so that the program's set-up writes reach
  // them.
  cpu_.Execute(kBootCycles);
  return true;
}

void BlazeOnDriver::OnTimer(int id) {
  // The FM timer relay: the chip's interrupt is not wired to the Z80.
  if (id == kBoardFmTimerA && opm_) opm_->OnTimerA();
  if (id == kBoardFmTimerB && opm_) opm_->OnTimerB();
}

bool BlazeOnDriver::Play(int code) {
  // Stored before the NMI is raised, so that the program finds the new code when it reads port
  // 0x06.
  ports_[kLatchPort] = static_cast<uint8_t>(code & 0xFF);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

// Stopping is an ordinary code to the Z80 program, so it takes effect only when the program
// handles the NMI.
bool BlazeOnDriver::Stop() { return Play(variant_ == kWingForce ? 1 : 0); }

void BlazeOnDriver::SelectBank(uint8_t value) {
  if (!oki_ || value >= kBanks) return;
  // Value 2 copies 0x60000-0x7FFFF of pcm_, its last page, to 0x20000-0x3FFFF of the window.
  // Values from 3 up would read past the end of pcm_ and leave the current page in place.
  std::memcpy(window_ + kBankSize, pcm_ + (value + 1) * kBankSize, kBankSize);
}

uint8_t BlazeOnDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  BlazeOnDriver& d = *instance_;
  const uint8_t p = port & 0xFF;
  switch (p) {
    case 0x02:
    case 0x03:
      return d.opm_ ? d.opm_->Read(p & 1) : 0xFF;
    case 0x0A:
      return d.oki_ ? d.oki_->ReadStatus() : 0;
    default:
      // Covers the latch at 0x06, and also port 0x0C, which reads 0xFF because bank writes are not
      // stored.
      return d.ports_[p];
  }
}

void BlazeOnDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  BlazeOnDriver& d = *instance_;
  const uint8_t p = port & 0xFF;
  switch (p) {
    case 0x02:  // register number
    case 0x03:  // data
      if (d.opm_) d.opm_->Write(p & 1, value);
      break;
    case kLatchPort:  // the latch keeps the code
      break;
    case 0x0A:
      if (d.oki_) d.oki_->Write(0, value);
      break;
    case 0x0C:
      d.SelectBank(value);
      break;
    default:
      d.ports_[p] = value;
      break;
  }
}

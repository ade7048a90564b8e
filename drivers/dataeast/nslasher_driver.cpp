/*
 * Emulates a Z80 sound board on which two interrupt sources share one line. Each source owns a bit
 * in irq_flags_: OnTimer and Play set the bits, the YM2151's release event and a latch read clear
 * them, and the line follows whether any bit is left. The bus handlers are static and reach the
 * board through instance_. Open loads the ROMs, maps memory and ports, resets the CPU and then
 * prepares the chips, all before the program executes its first instruction.
 */
#include "drivers/dataeast/nslasher_driver.h"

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

constexpr const char* kTag = "dataeast";
constexpr const char* kSubtypes[] = {"nslasher"};

// Item and option names count from 1 but the members from 0: "pcm1" and "pcm1_mix" belong to pcm0_
// and oki_[0]. The mixing defaults are repeated in Open.
const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "nslasher",
        {"NIGHT SLASHERS"},
        {{"code", "program code"}, {"pcm1", "PCM data for MSM6295 #0"}, {"pcm2", "PCM data for MSM6295 #1"}},
        {{"opm_mix", 102, "YM2151 mixing level"},
         {"pcm1_mix", 384, "MSM6295 #0 mixing level"},
         {"pcm2_mix", 32, "MSM6295 #1 mixing level"}},
    },
    {},
};

constexpr uint16_t kLatchAddress = 0xD000;

}  // namespace

SS_BOARD_FACTORY(NightSlashersDriver, kTag, kSubtypes, kRecords);

NightSlashersDriver::NightSlashersDriver() : ssBoardDriver(kCpuClock) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  oki_[0] = Own(new ssMSM6295());
  oki_[1] = Own(new ssMSM6295());
}

bool NightSlashersDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "NIGHT SLASHERS", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM6295 x2");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", 102);
  const int pcm1_mix = ssBoardOptionOr(config, "pcm1_mix", 384);
  const int pcm2_mix = ssBoardOptionOr(config, "pcm2_mix", 32);
  // A gain in the title's own configuration takes precedence over the global setting.
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);

  // Items go to their offset and stop at the end of their region.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm1", pcm0_, sizeof(pcm0_), false},
      {"pcm2", pcm1_, sizeof(pcm1_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &NightSlashersDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  // Only the lower 32 KB of code_ is visible as memory; the program reaches the rest through
  // PortRead.
  cpumem_map_rom(0x0000, 0x7FFF, code_);
  cpumem_map_ram(0x8000, 0x87FF, ram_);
  cpumem_install_read(0xA000, 0xDFFF, &NightSlashersDriver::ReadHandler);
  cpumem_install_write(0xA000, 0xDFFF, &NightSlashersDriver::WriteHandler);
  cpumem_finish_map();
  cpumem_set_port_read(&NightSlashersDriver::PortRead);
  cpu_.Reset();
  opened_ = true;

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetPortWriteHandler(&NightSlashersDriver::SelectOkiBanks);
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);

  const uint32_t rates[2] = {kOkiRate0, kOkiRate1};
  const int mixes[2] = {pcm1_mix, pcm2_mix};
  uint8_t* roms[2] = {pcm0_, pcm1_};
  for (int n = 0; n < 2; ++n) {
    oki_[n]->Init(rates[n], task.GetSettings().effective_sampling_rate(), roms[n], kPcmSize);
    oki_[n]->SetVolume(0, 0, mixes[n]);
    // The mask 0x7FFFF spans both banks: the upper one starts at 0x40000 and its last byte is
    // 0x40000 + 0x3FFFF = 0x7FFFF.
    oki_[n]->SetRomMask(kPcmSize - 1);
    task.AddChip(oki_[n]);
  }
  return true;  // the Z80 starts in the next Update
}

// The line is derived from the flags and not toggled by each source, so one source cannot cancel
// the other. With both pending the flags are 3; reading the latch leaves 1 and the line stays up.
void NightSlashersDriver::UpdateLine() {
  if (irq_flags_ != 0) {
    vector_ = 0xFF;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
  } else {
    cpu_.SetLine(0, CPU_LINE_CLEAR);
  }
}

void NightSlashersDriver::OnTimer(int id) {
  switch (id) {
    case kBoardFmTimerA:
      opm_->OnTimerA();
      irq_flags_ |= kFmPending;
      break;
    case kBoardFmTimerB:
      opm_->OnTimerB();
      irq_flags_ |= kFmPending;
      break;
    case kBoardFmIrqRelease:
      irq_flags_ &= ~kFmPending;
      break;
    default:
      break;
  }
  // An id that matches no case changes no flag, so this merely drives the line to the level it
  // should already have.
  UpdateLine();
}

// The latch holds a single code. If a second one arrives before the program reads the first, it
// replaces it, and the pending bit is simply set again.
bool NightSlashersDriver::Play(int code) {
  irq_flags_ |= kCodePending;
  latch_ = static_cast<uint8_t>(code & 0xFF);
  vector_ = 0xFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  return true;
}

bool NightSlashersDriver::Stop() { return Play(0); }

// Reading has a side effect: the pending bit goes first, then the line is worked out anew.
// GetLatch returns the same byte without touching either.
uint8_t NightSlashersDriver::ReadLatch() {
  irq_flags_ &= ~kCodePending;
  UpdateLine();
  return latch_;
}

uint32_t NightSlashersDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0;
  NightSlashersDriver& d = *instance_;
  switch (address & 0xFFFF) {
    case 0xA001: return d.opm_->Read(1);  // status
    case 0xB000: return d.oki_[0]->ReadStatus();
    case 0xC000: return d.oki_[1]->ReadStatus();
    case kLatchAddress: return d.ReadLatch();
    default: return 0;
  }
}

void NightSlashersDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  NightSlashersDriver& d = *instance_;
  const uint8_t v = static_cast<uint8_t>(value);
  switch (address & 0xFFFF) {
    case 0xA000: d.opm_->Write(0, v); break;  // register select
    case 0xA001: d.opm_->Write(1, v); break;  // data
    case 0xB000: d.oki_[0]->Write(0, v); break;
    case 0xC000: d.oki_[1]->Write(0, v); break;
    default: break;
  }
}

// Port 0x9000 yields code_[0x9000], a byte that ordinary memory reads cannot reach. A 16-bit port
// cannot index past the 64 KB array.
uint8_t NightSlashersDriver::PortRead(uint16_t port) {
  // The port number addresses the program memory (all 16 bits).
  return instance_ ? instance_->code_[port] : 0xFF;
}

// The core asks here for the byte on the data bus when it takes the interrupt; 0xFF is the opcode
// of RST 38h in the Z80's interrupt mode 0.
int NightSlashersDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}

void NightSlashersDriver::SelectOkiBanks(uint8_t data, uint8_t) {
  if (!instance_) return;
  // Both chips are set on every write, so a value carries the full bank state: 0x40 puts #0 in its
  // upper bank and #1 in its lower.
  instance_->oki_[0]->SetBank(0, 127, (data & 0x40) ? kPcmBank : 0);
  instance_->oki_[1]->SetBank(0, 127, (data & 0x80) ? kPcmBank : 0);
}

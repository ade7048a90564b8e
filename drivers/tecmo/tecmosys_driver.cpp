/*
 * Runs a Z80 sound program and routes its I/O ports to an FM chip and two ADPCM chips. Open loads
 * the three regions, lays out the Z80's memory, starts the chips and then runs the Z80 ahead, so
 * the program has set itself up before playback. Port writes pass from PortWrite to WritePort,
 * which drives a chip or the bank window and keeps the value in ports_. Reads that no chip answers
 * return that store, and a code placed there by StoreCode reaches the program the same way.
 */
#include "drivers/tecmo/tecmosys_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm6295.h"
#include "sound/chips/ymz280b.h"
#include "sound/fm/ymf262.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "tecmo";
constexpr const char* kSubtypes[] = {"tecmosys"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "tecmosys",
     {"TOUKI DENSHO", "DEROON DERODERO"},
     {{"code", "program code"}, {"pcm", "YMZ280B ADPCM data"}, {"pcm2", "MSM6295 ADPCM data"}},
     {{"opl3_mix", 272, "YMF262 mixing level"},
      {"pcm_mix", 144, "YMZ280B mixing level"},
      {"pcm2_mix", 192, "MSM6295 mixing level"}}},
    {},
};

// These three repeat the defaults listed in kRecords, so a change here needs the same change
// there.
constexpr int kOpl3Mix = 272;
constexpr int kYmzMix = 144;
constexpr int kOkiMix = 192;
constexpr int kBootCycles = 10000;
constexpr int kFirstCodeCycles = 100000;
// Offset of the Z80's RAM in the area. It lies in bank 7, so with that bank selected the RAM also
// shows in the window from 0xA000.
constexpr uint32_t kRamArea = 0x1E000;

}  // namespace

SS_BOARD_FACTORY(TecmoSysDriver, kTag, kSubtypes, kRecords);

TecmoSysDriver::TecmoSysDriver()
    : TecmoBoardOf(kCpuClock), opl3_(Own(new ssYMF262(kBoardFmTimerA, kBoardFmTimerB, ssYMF262::kModelYMF262))),
      ymz_(Own(new ssYMZ280B())),
      oki_(Own(new ssMSM6295())),
      area_(new uint8_t[kAreaSize]()),
      oki_rom_(new uint8_t[kOkiSize]()),
      ymz_rom_(new uint8_t[kYmzSize]()) {
  // A port that no chip answers reads 0xFF until something is written to it.
  std::memset(ports_, 0xFF, sizeof(ports_));
}

bool TecmoSysDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TECMO TECMOSYS", driver_cpu::kZ80, driver_cpu::kNone, "YMF262", "YMZ280B",
                  "MSM6295");
  const int opl3_mix = TecmoOption(config, "opl3_mix", kOpl3Mix);
  const int ymz_mix = TecmoOption(config, "pcm_mix", kYmzMix);
  const int oki_mix = TecmoOption(config, "pcm2_mix", kOkiMix);
  const ssBoardRegion regions[] = {
      {"code", area_.get(), kAreaSize, false},
      {"pcm", ymz_rom_.get(), kYmzSize, false},
      {"pcm2", oki_rom_.get(), kOkiSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartZ80(&TecmoSysDriver::AcknowledgeFF);
  uint8_t* area = area_.get();
  MapRam(0x0000, 0x7FFF, area);
  SelectBank(kStartBank);
  // Writes through the window are directed at offset 0x8000, the place of bank 2 (2 * 0x4000),
  // which is also the start bank.
  cpumem_map_write(0x8000, 0xBFFF, area + 0x8000);
  MapRam(0xE000, 0xF7FF, area + kRamArea);
  cpumem_set_port_read(&TecmoSysDriver::PortRead);
  cpumem_set_port_write(&TecmoSysDriver::PortWrite);
  StartCpu();

  // The chips are set up before the Z80 first runs below, because its port writes go straight to
  // them.
  opl3_->Init(kOpl3Clock, task.GetSettings().effective_sampling_rate());
  opl3_->SetIrqTarget(this, kBoardFmIrqRelease);
  opl3_->SetVolume(0, 0, opl3_mix);
  task.AddChip(opl3_);
  task.StartChip(ymz_, ymz_mix, kYmzClock, ymz_rom_.get(), kYmzSize, nullptr);
  task.StartChip(oki_, oki_mix, kOkiRate, oki_rom_.get(), kOkiSize);

  // The two boot runs ask for 20000 cycles, 2.5 ms at 8 MHz. The latch is filled before the NMI so
  // that the interrupted program finds 0xFF there, and it then gets 100000 cycles, 12.5 ms, to
  // deal with it.
  cpu_.Execute(kBootCycles);
  cpu_.Execute(kBootCycles);
  ports_[kLatchPort] = 0xFF;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  cpu_.Execute(kFirstCodeCycles);
  return true;
}

void TecmoSysDriver::SelectBank(int bank) {
  // The remainder keeps the window inside the area: bank 10 becomes 2, offset 0x8000.
  bank_ = bank % kBanks;
  uint8_t* window = area_.get() + bank_ * kBankSize;
  MapCode(0x8000, 0xBFFF, window);
}

void TecmoSysDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opl3_, id);
}

uint8_t TecmoSysDriver::ReadPort(uint8_t port) {
  switch (port) {
    case 0x00:
      return opl3_->Read(0);
    case 0x60:
    case 0x61:
      return ymz_->Read(port & 1);
    default:
      // Ports 0x01-0x03 also end here, so they read back the last value written, not the chip.
      return ports_[port];
  }
}

void TecmoSysDriver::WritePort(uint8_t port, uint8_t value) {
  switch (port) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
      opl3_->Write(port, value);
      break;
    case 0x10:
      oki_->Write(0, value);
      break;
    case 0x20:
      // Bits 0-1 pick the bank for numbers 0-63 and bits 4-5 the one for 64-127: 0x21 gives
      // offsets 0x20000 and 0x40000.
      oki_->SetBank(0, 63, (value & 3) * kOkiBank);
      oki_->SetBank(64, 127, ((value >> 4) & 3) * kOkiBank);
      break;
    case 0x30:
      SelectBank(value & 0x0F);
      break;
    case 0x60:
    case 0x61:
      ymz_->Write(port, value);
      break;
    default:
      break;
  }
  // Chip ports are stored too. A write to port 0x40 replaces the code waiting there.
  ports_[port] = value;
}

uint8_t TecmoSysDriver::PortRead(uint16_t port) {
  // Only the low eight bits select a port, so 0x1240 reaches port 0x40.
  return instance_ ? instance_->ReadPort(static_cast<uint8_t>(port)) : 0xFF;
}

void TecmoSysDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

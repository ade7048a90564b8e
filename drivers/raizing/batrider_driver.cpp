/*
 * Runs the board's Z80 sound program and turns play and stop requests into two port bytes followed
 * by an NMI. Open loads the regions, maps memory, starts the three sound chips, then lets the
 * program boot before it sends a first command; Play and Stop use the same Send path later. The
 * program's port writes arrive in PortWrite, which drives the chips, the code window and the
 * phrase banks, while PortRead answers with chip status or the byte last stored in ports_.
 */
#include "drivers/raizing/batrider_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/raizing/raizing_banks.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "raizing";
constexpr const char* kSubtypes[] = {"batrider"};

constexpr int kOpmMix = 256;
constexpr int kPcmMix = 224;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "batrider", {"ARMED POLICE BATRIDER"},
     {{"code", "program code"}, {"adpcm1", "ADPCM data for MSM6295 #0"}, {"adpcm2", "ADPCM data for MSM6295 #1"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "MSM6295 mixing level"}}},
    {},
};

constexpr uint32_t kOpmClock = 4000000;
constexpr uint32_t kOkiRates[2] = {24242, 19393};
constexpr uint32_t kOkiMask = 0xFFFF;
constexpr int kVectorFF = 0xFF;
constexpr uint32_t kPageWindow = 0x8000;
constexpr uint32_t kRamBase = 0xC000;
constexpr int kBootCycles = 1000000;
constexpr int kBootTail = 1000;
constexpr uint8_t kBootCommand = 0x55;

}  // namespace

SS_BOARD_FACTORY(BatriderDriver, kTag, kSubtypes, kRecords);

BatriderDriver::BatriderDriver() {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  for (ssMSM6295*& oki : oki_) {
    oki = Own(new ssMSM6295());
    // The mask keeps 16 address bits, one 64 KB block, which is the unit in which
    // ssRaizingBankPhrases assigns banks.
    oki->SetRomMask(kOkiMask);
  }
}

bool BatriderDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "BATRIDER", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM6295 x2");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"adpcm1", adpcm_[0], kAdpcmSize, false},
      {"adpcm2", adpcm_[1], kAdpcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &BatriderDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, kPageWindow - 1, code_);
  // Page 2 begins at 0x8000 in code_, so the program sees its first 48 KB in a straight line until
  // it writes port 0x88.
  MapPage(2);
  cpumem_map_code_ram(kRamBase, 0xFFFF, image_ + kRamBase);
  cpumem_set_port_read(&BatriderDriver::PortRead);
  cpumem_set_port_write(&BatriderDriver::PortWrite);
  StartCpu();

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);
  for (int n = 0; n < 2; ++n) {
    task.StartChip(oki_[n], pcm_mix, kOkiRates[n], adpcm_[n], kAdpcmSize);
  }

  // An NMI cannot be masked, so the boot run has to come first: 1,000,000 cycles are a quarter
  // second at 4 MHz. The short tail lets the program take the command.
  cpu_.Execute(kBootCycles);
  Send(kBootCommand, 0);
  cpu_.Execute(kBootTail);
  return true;
}

// Both bytes must be in ports_ before the NMI, since its handler reads them from there.
void BatriderDriver::Send(uint8_t command, uint8_t code) {
  ports_[kCommandPort] = command;
  ports_[kCodePort] = code;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool BatriderDriver::Play(int code) {
  Send(0, static_cast<uint8_t>(code));
  return true;
}

bool BatriderDriver::Stop() {
  Send(1, 0);
  return true;
}

uint8_t BatriderDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  BatriderDriver& d = *instance_;
  // The Z80 also puts a register on the upper half of the port address, so the low byte alone
  // decides.
  const uint8_t p = static_cast<uint8_t>(port);
  switch (p) {
    case 0x80:
    case 0x81:
      return d.opm_->Read(p);
    case 0x82:
      return d.oki_[0]->ReadStatus();
    case 0x84:
      return d.oki_[1]->ReadStatus();
    default:
      return d.ports_[p];
  }
}

void BatriderDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  BatriderDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  // Stored before the dispatch so that ports without a chip read back their last value.
  d.ports_[p] = value;
  switch (p) {
    case 0x80:
    case 0x81:
      d.opm_->Write(p, value);
      break;
    case 0x82:
      d.oki_[0]->Write(p, value);
      break;
    case 0x84:
      d.oki_[1]->Write(p, value);
      break;
    case 0x88:
      // MapPage wraps the value to the 16 pages of this program: 0x12 selects page 2.
      d.MapPage(value);
      break;
    case 0xC0:
      // With 0x31, phrases 0-31 read from 0x10000 and phrases 32-63 from 0x30000; port 0xC2 does
      // the same for phrases 64-127.
      ssRaizingBankPhrases(*d.oki_[0], 0, value);
      break;
    case 0xC2:
      ssRaizingBankPhrases(*d.oki_[0], 64, value);
      break;
    case 0xC4:
      ssRaizingBankPhrases(*d.oki_[1], 0, value);
      break;
    case 0xC6:
      ssRaizingBankPhrases(*d.oki_[1], 64, value);
      break;
    default:
      break;
  }
}

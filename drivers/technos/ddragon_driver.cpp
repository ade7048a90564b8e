/*
 * Runs the Double Dragon sound program on an emulated HD6309 and links it to a YM2151 and two
 * MSM5205 voices. Open loads the regions, maps memory and gives each voice its part of the PCM
 * data. A code from Play goes into the latch and is announced on the IRQ, while FM timer events
 * take the FIRQ. The program sets a voice's start and end through WriteAdpcm, then triggers it,
 * and learns from a status byte in Read which voices are idle.
 */
#include "drivers/technos/ddragon_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/technos/technos_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"ddragon"};
constexpr int kOpmMix = 256;
constexpr int kPcmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTechnosTag,
     "ddragon",
     {"DOUBLE DRAGON"},
     {{"code", "program code"}, {"pcm", "PCM data for MSM5205"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "MSM5205 mixing level"}}},
    {},
};

constexpr uint16_t kAdpcmFirst = 0x3800;
constexpr uint16_t kAdpcmLast = 0x3807;
constexpr uint8_t kOpmPage = 0x28;
constexpr uint8_t kStatusPage = 0x18;
constexpr uint8_t kLatchPage = 0x10;

}  // namespace

SS_BOARD_FACTORY(DoubleDragonDriver, kTechnosTag, kSubtypes, kRecords);

DoubleDragonDriver::DoubleDragonDriver() : TechnosBoardOf(kCpuClock) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  adpcm_[0] = Own(new ssMSM5205());
  adpcm_[1] = Own(new ssMSM5205());
}

bool DoubleDragonDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "DOUBLE DRAGON", driver_cpu::kHD6309, driver_cpu::kNone, "YM2151", "MSM5205");
  const int gain_fm = ssTechnosOption(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);
  const int opm_mix = ssTechnosOption(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssTechnosOption(config, "pcm_mix", kPcmMix);

  // Items stop at the end of their region.
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.ForgetLines();
  // The HD6309 is compatible with the 6809, so the M6809 line constants used in OnTimer and Play
  // apply to it.
  cpu_.InitWithAck(&hd6309_info, &DoubleDragonDriver::Acknowledge);
  cpumem_set_bus16_be();
  // Only 0x0000-0x0FFF is direct RAM. The latch at 0x1000 is covered by the read handler but not
  // by the write handler, so Play alone changes it.
  cpumem_map_code_ram(0x0000, 0x0FFF, data_);
  cpumem_install_read(0x1000, 0x28FF, &DoubleDragonDriver::ReadHandler);
  cpumem_install_write(0x2800, kAdpcmLast, &DoubleDragonDriver::WriteHandler);
  cpumem_map_rom(0x8000, 0xFFFF, program_ + 0x8000);
  StartCpu();

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetRealChipFmGain(gain_fm);
  ssTechnosAddChip(opm_, opm_mix);
  for (int n = 0; n < 2; ++n) {
    // Voice 0 sees pcm_ from its start, voice 1 from 0x10000 with the size reduced to match. The
    // offsets in WriteAdpcm are therefore relative to each voice and need no bank added.
    const uint32_t base = n ? kSecondVoiceBase : 0;
    adpcm_[n]->Init(kAdpcmRate, task.GetSettings().effective_sampling_rate(), pcm_ + base, sizeof(pcm_) - base);
    adpcm_[n]->SetVolume(15);
    ssTechnosAddChip(adpcm_[n], pcm_mix);
  }
  return true;
}

void DoubleDragonDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opm_, id, M6809_FIRQ_LINE);
}

bool DoubleDragonDriver::Play(int code) {
  // The code is stored before the line is raised, so the interrupt routine finds the new value.
  data_[kLatch] = static_cast<uint8_t>(code);
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
  return true;
}

bool DoubleDragonDriver::Stop() { return Play(kStopCode); }

uint8_t DoubleDragonDriver::Read(uint16_t a) {
  switch (a >> 8) {
    case kLatchPage:
      return data_[a];
    case kStatusPage:
      // Bit 0 is voice 0 and bit 1 is voice 1, set while idle: 3 means both idle, 1 means only
      // voice 1 was started. The flags follow the program's play and stop writes.
      return static_cast<uint8_t>(idle_[0] + 2 * idle_[1]);
    case kOpmPage:
      return opm_->Read(a);
    default:
      return 0xFF;
  }
}

void DoubleDragonDriver::Write(uint16_t a, uint8_t v) {
  if ((a >> 8) == kOpmPage) {
    opm_->Write(a, v);
  } else if (a >= kAdpcmFirst && a <= kAdpcmLast) {
    WriteAdpcm(a, v);
  } else {
    data_[a] = v;
  }
}

// n = bit 0 picks the voice; the register pairs are play, end, start, stop.
// Offsets are in 512-byte steps; a play whose end lies below its start, or
// past the voice's memory, is cut by the chip to what the memory holds.
void DoubleDragonDriver::WriteAdpcm(uint16_t a, uint8_t v) {
  const int n = a & 1;
  switch ((a - kAdpcmFirst) >> 1) {
    case 0:
      idle_[n] = 0;
      // Start and end must be set beforehand; the value written here is ignored. Start 2 and end 4
      // give 1024 and 2303, a length of 1280. The comparison keeps the unsigned subtraction from
      // wrapping when the end is lower, giving length 0 instead.
      adpcm_[n]->Play(start_[n], end_[n] >= start_[n] ? end_[n] - start_[n] + 1 : 0);
      break;
    case 1:
      // The added 255 makes the end inclusive, so equal start and end values still give a length
      // of 256. The largest end, 0x7F, is 65279, which stays inside one voice's 64 KB.
      end_[n] = (v & 0x7Fu) * 512u + 255u;
      break;
    case 2:
      start_[n] = (v & 0x7Fu) * 512u;
      break;
    default:
      idle_[n] = 1;
      adpcm_[n]->Stop();
      break;
  }
}

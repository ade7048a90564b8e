/*
 * Runs an HD63701 sound program with a YM2151, a C30 and an N63701X sample chip. Code, work RAM
 * and the C30's wave RAM all live in the one memory_ array, which the processor fetches from and
 * the C30 is started on. Play and Stop leave bytes in that memory for the program, except for
 * sample requests, which go directly to the N63701X. The YM2151's timer expiries go back to the
 * chip and raise no CPU line in OnTimer.
 */
#include "drivers/namco/system86_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6800/m6800.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/namco/namco_opm.h"
#include "sound/chips/c30.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/n63701x.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "namco";
constexpr const char* kSubtypes[] = {"system86"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "system86",
     {"NAMCO SYSTEM-86"},
     {{"code", "program code"}, {"pcm", "PCM data for N63701X"}},
     {{"opmaddr", 10240, "YM2151 address"}}},
    {},
};

// The wave RAM runs from 0x1000 to the end of the RAM below 0x2000.
constexpr size_t kWaveRamSize = 0x1000;
// Gives 120 expiries a second; OnTimer has no branch for this timer's id.
constexpr double kPacingPeriod = 1.0 / 120.0;
constexpr int kWaveMix = 384;

}  // namespace

SS_BOARD_FACTORY(System86Driver, kTag, kSubtypes, kRecords);

// With the chips created here, the bus handlers need to test instance_ alone before using them.
System86Driver::System86Driver() : ssBoardDriver(kCpuClock) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  wave_ = Own(new ssC30(ssC30::kC30Mono));
  voice_ = Own(new ssN63701X(0));
}

bool System86Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "NAMCO SYSTEM86", driver_cpu::kHD63701, driver_cpu::kNone, "YM2151", "C30", "DAC");
  // Read before the map is built, because the two YM2151 handlers are installed at this address.
  // The default 10240 in the record is 0x2800.
  if (config) opm_address_ = static_cast<uint16_t>(config->GetOption("opmaddr", opm_address_));
  // A code item lands at the address its offset names.
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}, {"pcm", pcm_, sizeof(pcm_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.InitWithAck(&hd63701_info, &System86Driver::Acknowledge);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, memory_);
  // Page-aligned maps; the on-chip registers at 0x0000-0x001F are handled.
  cpumem_map_read(0x0000, 0xFFFF, memory_);
  // Writes are mapped for 0x0000-0x3FFF and 0xC000-0xEFFF only. The rest of memory_, including the
  // vectors at the top, is mapped for reading and fetching but not for writing.
  cpumem_map_write(0x0000, 0x3FFF, memory_);
  cpumem_map_write(0xC000, 0xEFFF, memory_ + 0xC000);
  cpumem_install_read(0x0000, 0x001F, &m6803_internal_registers_r);
  cpumem_install_write(0x0000, 0x001F, &m6803_internal_registers_w);
  cpumem_install_write(kWaveRegisters, kWaveRegisters + 0x3F, &System86Driver::WaveWrite);
  cpumem_install_read(opm_address_, static_cast<uint16_t>(opm_address_ + 1), &System86Driver::OpmRead);
  // The cast keeps the second port inside the 16-bit address space: after 0xFFFF comes 0x0000.
  cpumem_install_write(opm_address_, static_cast<uint16_t>(opm_address_ + 1), &System86Driver::OpmWrite);
  StartCpu();

  timer_ = OwnTimer(kPacingTimerId, kPacingPeriod);

  NamcoOpmStart(opm_, this, config, -1, 256);
  task.StartChip(wave_, kWaveMix, kWaveClock, memory_ + kWaveRam, kWaveRamSize);
  task.StartChip(voice_, 256, kVoiceClock, pcm_, sizeof(pcm_));
  s98_ = Own(NamcoOpmOpenLog(config, kS98TickId));
  return true;
}

void System86Driver::OnTimer(int id) {
  if (id == kBoardFmTimerA) opm_->OnTimerA();
  if (id == kBoardFmTimerB) opm_->OnTimerB();
}

// Bits 8 to 15 choose the target. Code 0x0012 stores song 0x12, code 0x0203 starts sample 3 on
// voice 0 without involving the program, and other values, such as 0x0105, set an effect flag,
// here number 5. The kPlaying byte is cleared first in each case.
bool System86Driver::Play(int code) {
  const uint8_t low = static_cast<uint8_t>(code);
  memory_[kPlaying] = 0;
  switch ((code >> 8) & 0xFF) {
    case 0:
      memory_[kSongRequest] = low;
      break;
    case 2:
      // The parameter has to be latched before the write that starts the voice.
      voice_->Write(0x200, low);  // voice 0's parameter latch
      voice_->Write(0, 0x80);     // start it
      break;
    default:
      memory_[kEffectFlags + low] = 1;
      break;
  }
  if (s98_) s98_->Start();
  return true;
}

// Writes the reverse of Play's value to kPlaying and clears the song request, then closes the log,
// which the next Play starts again. It sends nothing to the N63701X.
bool System86Driver::Stop() {
  memory_[kPlaying] = 1;
  memory_[kSongRequest] = 0;
  if (s98_) s98_->Close();
  return true;
}

uint32_t System86Driver::OpmRead(uint32_t address) {
  return instance_ ? instance_->opm_->Read(static_cast<int>(address & 1)) : 0;
}

void System86Driver::OpmWrite(uint32_t address, uint32_t value) {
  if (instance_) NamcoOpmWrite(instance_->opm_, instance_->s98_, address, value);
}

// The C30 takes the low 8 bits as its register; the RAM behind is not written.
void System86Driver::WaveWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->wave_->Write(static_cast<int>(address & 0xFF), static_cast<uint8_t>(value));
}

// An on-chip timer interrupt ends the slice.
int System86Driver::Acknowledge(int line) {
  if (instance_ && line == 1) instance_->cpu_.EndSlice();
  return 0;
}

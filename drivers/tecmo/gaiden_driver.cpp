/*
 * Runs a Z80 sound program with two YM2203s and an MSM6295. Open reads the mixing levels, loads
 * the program and samples, maps memory, starts the processor and adds the chips to the mixer. The
 * program reaches the chips through MemoryRead and MemoryWrite, which cover 0xF800 to 0xFCFF and
 * use ram_ behind the chip addresses. Timer events of the first YM2203 come back through OnTimer,
 * which sets the interrupt vector and then relays them to the processor.
 */
#include "drivers/tecmo/gaiden_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "tecmo";
constexpr const char* kSubtypes[] = {"gaiden"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "gaiden",
     {"NINJA GAIDEN", "RAIGA", "etc..."},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn1_mix", 256, "YM2203 mixing level #0"},
      {"opn2_mix", 256, "YM2203 mixing level #1"},
      {"pcm_mix", 168, "MSM6295 mixing level"}}},
    {},
};

constexpr int kOpnMix = 256;
constexpr int kPcmMix = 168;
constexpr uint16_t kPcmPort = 0xF800;
constexpr uint16_t kOpnPorts[2] = {0xF810, 0xF820};

// The chips are memory-mapped on this board, so port reads give 0 and port writes are dropped.
uint8_t NoPort(uint16_t) { return 0; }
void IgnorePort(uint16_t, uint8_t) {}

}  // namespace

SS_BOARD_FACTORY(NinjaGaidenDriver, kTag, kSubtypes, kRecords);

// The second YM2203 is created without the board's timer ids, so the events OnTimer matches come
// from the first.
NinjaGaidenDriver::NinjaGaidenDriver()
    : TecmoBoardOf(kCpuClock), opn_{Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings())),
           Own(ssYM2203::Create(0, 0, 2, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()))},
      pcm_(Own(new ssMSM6295())) {}

bool NinjaGaidenDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "NINJA GAIDEN", driver_cpu::kZ80, driver_cpu::kNone, "YM2203 x2", "MSM6295");
  const int mixes[2] = {TecmoOption(config, "opn1_mix", kOpnMix), TecmoOption(config, "opn2_mix", kOpnMix)};
  const int pcm_mix = TecmoOption(config, "pcm_mix", kPcmMix);
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false},
      {"pcm", pcm_rom_, sizeof(pcm_rom_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartZ80(&NinjaGaidenDriver::AcknowledgeHold);
  MapCode(0x0000, 0xEFFF, program_);
  // ram_ is indexed by the full processor address, which lets the handlers use ram_[a] without
  // subtracting a base.
  MapData(0xF000, 0xF7FF, ram_ + 0xF000);
  cpumem_install_read(0xF800, 0xFCFF, &NinjaGaidenDriver::MemoryRead);
  cpumem_install_write(0xF800, 0xFCFF, &NinjaGaidenDriver::MemoryWrite);
  cpumem_set_port_read(&NoPort);
  cpumem_set_port_write(&IgnorePort);
  StartCpu();

  for (int i = 0; i < 2; ++i) {
    opn_[i]->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    if (i == 0) opn_[i]->SetIrqTarget(this, kBoardFmIrqRelease);
    opn_[i]->SetVolume(0, 0, mixes[i]);
    opn_[i]->SetVolume(1, 0, mixes[i]);
    task.AddChip(opn_[i]);
  }
  task.StartChip(pcm_, pcm_mix, kPcmRate, pcm_rom_, sizeof(pcm_rom_));
  return true;
}

void NinjaGaidenDriver::OnTimer(int id) {
  // Set before the relay, so the vector is in place by the time the interrupt can be taken. Other
  // ids, such as the chip's release, leave it alone.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVector;
  ssBoardFmInterruptRelay(cpu_, id);
}

uint32_t NinjaGaidenDriver::MemoryRead(uint32_t address) {
  if (!instance_) return 0;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == kPcmPort) return instance_->pcm_->ReadStatus();
  // Apart from the MSM6295's status, a read returns the byte last written there, the YM2203
  // addresses included.
  return instance_->ram_[a];
}

void NinjaGaidenDriver::MemoryWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t d = static_cast<uint8_t>(value);
  // Stored for chip addresses too, which is what MemoryRead later returns for them.
  instance_->ram_[a] = d;
  if (a == kPcmPort) instance_->pcm_->Write(0, d);
  // Clearing bit 0 matches both addresses of a chip: 0xF821 becomes 0xF820, so opn_[1] gets the
  // write at address 1.
  for (int i = 0; i < 2; ++i)
    if ((a & ~1u) == kOpnPorts[i]) instance_->opn_[i]->Write(a & 1, d);
}

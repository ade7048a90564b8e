/*
 * Emulates two related Z80 boards, one with a single YM2203 and one with two, both with a Sega PCM
 * chip. variant_ decides the PCM setup, the memory map, the number of YM2203s and the address
 * where the program looks for its code. Open prepares the PCM chip and its sample area, loads the
 * data, maps and starts the CPU, and then adds the sound chips to the task. Play just writes a
 * byte into memory_, which the running program has to notice by itself.
 */
#include "drivers/sega/sega_enduro_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/segapcm.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"eropn", "eropnx2"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "eropn",
     {"ENDURO RACER (OPN VERSION)"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", 128, "YM2203 mixing level"},
      {"pcm_mix", 224, "PCM mixing level"},
      {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},
      {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}},
    {kTag,
     "eropnx2",
     {"ENDURO RACER (OPNx2 VERSION)"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", 128, "YM2203 mixing level"},
      {"pcm_mix", 224, "PCM mixing level"},
      {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},
      {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}},
    {},
};

constexpr int kVectorFF = 0xFF;
constexpr int kSsgLevel = 128;

// The 315-5218 of each board: type, area, clock.
struct PcmSetup {
  int type;
  size_t area;
  uint32_t clock;
};
// Entry 0 is the one-chip board, entry 1 the two-chip board; Open picks by variant_.
constexpr PcmSetup kPcmSetups[] = {{0, 0x10000, 8000000}, {1, 0x18000, 16000000}};

}  // namespace

// Variants are numbered from 1, as in the Variant enum, so the order of kSubtypes matters: eropn
// has to stay first to be kOneOpn.
SS_BOARD_FACTORY_INDEXED(EnduroRacerDriver, kTag, kSubtypes, kRecords, 1);

EnduroRacerDriver::EnduroRacerDriver(int variant) : ssBoardDriver(kZ80Clock), variant_(variant) {}

bool EnduroRacerDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool two = variant_ == kTwoOpn;
  ssBoardDescribe(task.GetDriverInfo(), "ENDURO RACER", driver_cpu::kZ80, driver_cpu::kNone, two ? "YM2203 x2" : "YM2203", "SEGAPCM");
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", 128);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 224);

  const PcmSetup& setup = kPcmSetups[two ? 1 : 0];
  pcm_.Create(setup.type);
  // The area gets its final size here, before its address goes to the chip and to the region
  // table. Resizing it later could move the storage and leave the chip with a dangling pointer.
  // The fill also makes bytes that no item covers read as 0.
  pcm_area_.assign(setup.area, 0);
  pcm_.chip()->Init(setup.clock, task.GetSettings().effective_sampling_rate(), 0x1000, 16, pcm_area_.data(), pcm_area_.size());

  const ssBoardRegion regions[] = {
      {"code", memory_, sizeof(memory_), false},
      {"pcm", pcm_area_.data(), pcm_area_.size(), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &EnduroRacerDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  if (two)
    MapTwoOpn();
  else
    MapOneOpn();
  cpumem_set_port_read(&EnduroRacerDriver::PortRead);
  cpumem_set_port_write(&EnduroRacerDriver::PortWrite);
  StartCpu();

  // Neither chip's interrupt reaches the Z80.
  opn_[0].reset(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, false, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  // Timer ids 3 and 4 keep the second chip's timers apart from those of the first.
  if (two) opn_[1].reset(ssYM2203::Create(3, 4, 2, false, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  for (auto& opn : opn_) {
    if (!opn) continue;
    opn->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    // The opn_mix option sets output group 0 alone; group 1, the SSG part, stays at its fixed
    // level.
    opn->SetVolume(0, 0, opn_mix);
    opn->SetVolume(1, 0, kSsgLevel);
    task.AddChip(opn.get());
  }
  pcm_.Attach(config, pcm_mix);
  return true;
}

void EnduroRacerDriver::MapOneOpn() {
  cpumem_map_rom(0x0000, 0xCFFF, memory_);
  // These bytes are also in the ROM range above, so the program can both read and write
  // 0xC000-0xCFFF. The sound code sits at its first address, where the program may clear it after
  // use.
  cpumem_map_write(0xC000, 0xCFFF, memory_ + 0xC000);
  cpumem_install_read(0xD000, 0xD00F, &EnduroRacerDriver::OpnRead);
  cpumem_install_write(0xD000, 0xD00F, &EnduroRacerDriver::OpnWrite);
  pcm_.InstallWindow(0xE000, 0xE0FF);
  cpumem_map_code_ram(0xE100, 0xFFFF, memory_ + 0xE100);
}

void EnduroRacerDriver::MapTwoOpn() {
  cpumem_map_rom(0x0000, 0xEFFF, memory_);
  pcm_.InstallWindow(0xF000, 0xF0FF);
  // RAM starts at 0xF800, the address CodeAddress gives for this board, so the sound code is its
  // first byte.
  cpumem_map_code_ram(0xF800, 0xFFFF, memory_ + 0xF800);
}

// Nothing to relay: the chips' timers do not interrupt the Z80 on these boards.
void EnduroRacerDriver::OnTimer(int) {}

bool EnduroRacerDriver::Play(int code) {
  // The write goes straight to the array, not through the CPU's map, and keeps the low eight bits:
  // 260 is stored as 4. A code that has not been polled yet is overwritten.
  memory_[CodeAddress()] = static_cast<uint8_t>(code);
  return true;
}

bool EnduroRacerDriver::Stop() { return Play(0); }

void EnduroRacerDriver::FilterOutput(int group, void** outputs, unsigned frames) {
  pcm_.Filter(group, outputs, frames);
}

// Ports 0x00/0x01 reach YM2203 #1, 0xC0/0xC1 #2 on the two-chip board.
ssYM2203* EnduroRacerDriver::OpnAtPort(uint8_t port) const {
  if (port <= 0x01) return opn_[0].get();
  // On the one-chip board 0xC0 and 0xC1 are no chip ports, so they fall through to nullptr and the
  // callers use just the ports_ array.
  if (variant_ == kTwoOpn && (port == 0xC0 || port == 0xC1)) return opn_[1].get();
  return nullptr;
}

uint32_t EnduroRacerDriver::OpnRead(uint32_t address) {
  // The low address bit alone picks the chip's address or data side, so the pair repeats through
  // the range: 0xD00E acts as 0xD000.
  return instance_ && instance_->opn_[0] ? instance_->opn_[0]->Read(address & 1) : 0xFF;
}

void EnduroRacerDriver::OpnWrite(uint32_t address, uint32_t value) {
  if (instance_ && instance_->opn_[0]) instance_->opn_[0]->Write(address & 1, static_cast<int>(value & 0xFF));
}

uint8_t EnduroRacerDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  if (ssYM2203* opn = instance_->OpnAtPort(p)) return opn->Read(p & 1);
  return instance_->ports_[p];
}

void EnduroRacerDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  // The value is kept for chip ports as well, although PortRead answers those from the chip.
  instance_->ports_[p] = value;
  if (ssYM2203* opn = instance_->OpnAtPort(p)) opn->Write(p & 1, value);
}

int EnduroRacerDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}

/*
 * Runs a Z80 with a YM2203 and Sega PCM for derived boards, which supply the title, the memory map
 * and the choice of wiring the YM2203's interrupt. The constructor readies the PCM chip; Open
 * loads the images, starts the CPU and then adds the sound chips. The CPU's static callbacks reach
 * the live object through board_.
 */
#include "drivers/sega/sega_opn_board.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/segapcm.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {
constexpr int kVectorFF = 0xFF;
}  // namespace

SegaOpnBoard* SegaOpnBoard::board_ = nullptr;

SegaOpnBoard::SegaOpnBoard() : ssBoardDriver(kZ80Clock), pcm_area_(new uint8_t[kPcmAreaSize]()) {
  board_ = this;
  pcm_.Create(0);
  // The chip gets the pointer while the area is still all zero; Open later loads the samples into
  // the same memory, so the area must not be reallocated.
  pcm_.chip()->Init(kPcmClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), 0x800, 16, pcm_area_.get(), kPcmAreaSize);
}

SegaOpnBoard::~SegaOpnBoard() {
  if (board_ == this) board_ = nullptr;
}

bool SegaOpnBoard::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), Title(), driver_cpu::kZ80, driver_cpu::kNone, "YM2203", "SEGAPCM");
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", settings.romeo_ym2203_gain_fm);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", 128);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 192);

  const ssBoardRegion regions[] = {
      {"code", memory_, sizeof(memory_), false},
      {"pcm", pcm_area_.get(), kPcmAreaSize, false},
  };
  // A failed load returns before the CPU is set up and before opn_ exists.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &SegaOpnBoard::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, memory_);
  MapMemory();
  cpumem_set_port_read(&SegaOpnBoard::PortRead);
  cpumem_set_port_write(&SegaOpnBoard::PortWrite);
  StartCpu();

  opn_.reset(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  // Without this call the YM2203's timers raise no interrupt on the Z80, so a board whose program
  // is paced by them must return true from WiresOpnInterrupt.
  if (WiresOpnInterrupt()) opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetRealChipFmGain(gain_fm);
  task.AddChip(opn_.get());
  pcm_.Attach(config, pcm_mix);
  return true;
}

// Stopping is sound code 0, sent the same way as any other code.
bool SegaOpnBoard::Stop() { return Play(0); }

void SegaOpnBoard::FilterOutput(int group, void** outputs, unsigned frames) { pcm_.Filter(group, outputs, frames); }

// Only the low byte selects the port, since the Z80 puts other data on the upper address lines
// during I/O: 0x1240 reads port 0x40.
uint8_t SegaOpnBoard::PortRead(uint16_t port) { return board_ ? board_->ports_[port & 0xFF] : 0xFF; }

void SegaOpnBoard::PortWrite(uint16_t port, uint8_t value) {
  if (board_) board_->ports_[port & 0xFF] = value;
}

int SegaOpnBoard::AcknowledgeIrq(int line) {
  // Without a live board the answer is the same 0xFF that Open puts in vector_.
  return board_ ? board_->cpu_.AcknowledgeHold(line, board_->vector_) : kVectorFF;
}

/*
 * Runs a Z80 with a paged program and a YM2203 whose port 0 output chooses the page. The page and
 * interrupt callbacks are static and find the board through active_, which StartZ80 sets along
 * with the memory map, so it must come before Boot runs the processor. FM timer events pass
 * through OnTimer to the interrupt relay, and AcknowledgeIrq answers the Z80 with vector_.
 */
#include "drivers/taito/taito_opn.h"

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/taito/taito_opnb.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

TaitoOpnBoard* TaitoOpnBoard::active_ = nullptr;

TaitoOpnBoard::TaitoOpnBoard()
    : ssBoardDriver(kCpuClock),
      opn_(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings())),
      comm_(std::make_unique<TaitoSoundComm>(0)) {}

TaitoOpnBoard::~TaitoOpnBoard() {
  delete opn_;
  // Cleared only while it still names this board; if another has started since, the pointer is
  // that one's and must stay.
  if (active_ == this) active_ = nullptr;
}

void TaitoOpnBoard::StartZ80(uint16_t ram_end, uint16_t handlers_end, uint32_t (*read)(uint32_t),
                             void (*write)(uint32_t, uint32_t)) {
  active_ = this;
  vector_ = 0xFF;
  cpu_.Init(&z80_info, &TaitoOpnBoard::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x3FFF, program_);
  page_ = 1;
  TaitoMapProgramPage(program_, page_);
  // ram_ is indexed by Z80 address, so it has to extend through ram_end. With ram_end at 0x8FFF
  // the handlers begin at 0x9000.
  cpumem_map_ram(0x8000, ram_end, ram_ + 0x8000);
  cpumem_install_read(ram_end + 1u, handlers_end, read);
  cpumem_install_write(ram_end + 1u, handlers_end, write);
  StartCpu();
}

void TaitoOpnBoard::StartOpn(ssIfDriverConfig* config, int fm_level, int ssg_level) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int setting = task.GetSettings().romeo_ym2203_gain_fm;
  const int gain = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", setting);
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, fm_level);
  opn_->SetVolume(1, 0, ssg_level);
  opn_->SetRealChipFmGain(gain);
  opn_->SetPortWriteHandler(0, &TaitoOpnBoard::SelectPage);
  task.AddChip(opn_);
}

void TaitoOpnBoard::Boot() {
  // The sound program gets its start-up cycles first, so the first code is not sent to a processor
  // that has yet to run.
  cpu_.Execute(kBootCycles);
  Play(TaitoOpnbBoard::kFirstCode);
}

void TaitoOpnBoard::OnTimer(int id) {
  // Set before the relay, so an interrupt raised by an FM timer finds 0xFF whatever vector_ held
  // before.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, id);
}

bool TaitoOpnBoard::Play(int code) { return TaitoMailboxPlay(*this, *comm_, code); }

void TaitoOpnBoard::SelectPage(uint8_t data) {
  if (!active_) return;
  // Only the low two bits count: 0x06 selects page 2.
  active_->page_ = data & 3;
  TaitoMapProgramPage(active_->program_, active_->page_);
}

int TaitoOpnBoard::AcknowledgeIrq(int line) {
  return active_ ? active_->cpu_.AcknowledgeHold(line, active_->vector_) : 0xFF;
}

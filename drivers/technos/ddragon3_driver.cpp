/*
 * Runs the Z80 sound program of four games on one driver, with the differences held in a table of
 * board rows. Open loads the program and PCM data, lays out memory from the row's RAM address and
 * connects the YM2151 and MSM6295. Play leaves a code in the latch and signals it with an NMI,
 * while the FM timers come in through OnTimer and drive the IRQ line. The program's accesses above
 * its RAM go through Read and Write, which work with offsets so that both memory layouts share one
 * decoder.
 */
#include "drivers/technos/ddragon3_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/technos/technos_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"ddragon2", "ddragon3", "ctribe", "shadfrce"};

#define DD3_RECORD(subtype, title, opm, pcm)                                                    \
  {kTechnosTag,                                                                                 \
   subtype,                                                                                     \
   {title},                                                                                     \
   {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},                                 \
   {{"opm_mix", opm, "YM2151 mixing level"}, {"pcm_mix", pcm, "MSM6295 mixing level"}}}

// These mixing levels repeat the ones in kBoards, which Open uses when an option is absent; change
// both together.
const ssDriverTypeRecord kRecords[] = {
    DD3_RECORD("ddragon2", "DOUBLE DRAGON 2", 1024, 256),
    DD3_RECORD("ddragon3", "DOUBLE DRAGON 3", 288, 640),
    DD3_RECORD("ctribe", "THE COMBATRIBES", 384, 256),
    DD3_RECORD("shadfrce", "SHADOW FORCE", 256, 400),
    {},
};
#undef DD3_RECORD

// Offsets from the start of the handler range (RAM + 0x800).
constexpr uint16_t kOpmOffset = 0x0000;
constexpr uint16_t kOkiOffset = 0x1000;
constexpr uint16_t kBankOffset = 0x2000;
constexpr uint16_t kHandlerSpan = 0x2800;
constexpr uint16_t kRamSpan = 0x800;
constexpr int kBankPhrases = 127;

}  // namespace

SS_BOARD_FACTORY_INDEXED(DoubleDragon3Driver, kTechnosTag, kSubtypes, kRecords, 0);

DoubleDragon3Driver::DoubleDragon3Driver(int variant) : TechnosBoardOf(kCpuClock), variant_(variant), board_(kBoards[variant]) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  oki_ = Own(new ssMSM6295());
}

bool DoubleDragon3Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), board_.title, driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM6295");
  const int gain_fm = ssTechnosOption(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);
  const int opm_mix = ssTechnosOption(config, "opm_mix", board_.opm_mix);
  const int pcm_mix = ssTechnosOption(config, "pcm_mix", board_.pcm_mix);

  // Loading comes before any CPU or chip set-up, so a failure returns false with nothing mapped or
  // started.
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &DoubleDragon3Driver::Acknowledge);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, board_.program_end, program_);
  // data_ is indexed by the full CPU address, so RAM, the latch and the plain cells of the handler
  // range share one array without overlapping.
  cpumem_map_ram(board_.ram, board_.ram + kRamSpan - 1u, data_ + board_.ram);
  // With RAM at 0x8000 the handlers cover 0x8800-0xAFFF; with RAM at 0xC000 they cover
  // 0xC800-0xEFFF, ending just below the 0xF000 block mapped next.
  const uint32_t handlers = board_.ram + kRamSpan;
  cpumem_install_read(handlers, handlers + kHandlerSpan - 1u, &DoubleDragon3Driver::ReadHandler);
  cpumem_install_write(handlers, handlers + kHandlerSpan - 1u, &DoubleDragon3Driver::WriteHandler);
  if (board_.high_program) {
    cpumem_map_code_ram(0xF000, 0xFFFF, program_ + 0xF000);
  }
  StartCpu();

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetRealChipFmGain(gain_fm);
  ssTechnosAddChip(opm_, opm_mix);
  oki_->Init(board_.oki_rate, task.GetSettings().effective_sampling_rate(), pcm_, sizeof(pcm_));
  ssTechnosAddChip(oki_, pcm_mix);
  return true;
}

void DoubleDragon3Driver::OnTimer(int id) {
  switch (id) {
    case kBoardFmTimerA:
      opm_->OnTimerA();
      break;
    case kBoardFmTimerB:
      opm_->OnTimerB();
      break;
    case kBoardFmIrqRelease:
      cpu_.SetLine(0, CPU_LINE_CLEAR);
      return;
    default:
      return;
  }
  // The chip has already been told of the overflow by now, so its timers keep working on a board
  // where they do not interrupt the CPU.
  if (!board_.timers_interrupt) return;
  vector_ = 0xFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
}

bool DoubleDragon3Driver::Play(int code) {
  // The latch must be filled before the NMI, or the handler could read the previous code.
  data_[board_.latch] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool DoubleDragon3Driver::Stop() { return Play(kStopCode); }

uint8_t DoubleDragon3Driver::Read(uint16_t a) {
  // Turns the address into a layout-independent offset: 0x9800 with RAM at 0x8000 and 0xD800 with
  // RAM at 0xC000 both give 0x1000, the MSM6295. The latch matches no chip offset, so reading it
  // returns the byte Play stored in data_.
  const uint16_t offset = static_cast<uint16_t>(a - board_.ram - kRamSpan);
  if (offset == kOpmOffset + 1) return opm_->Read(a);
  if (offset == kOkiOffset) return oki_->ReadStatus();
  return data_[a];
}

void DoubleDragon3Driver::Write(uint16_t a, uint8_t v) {
  const uint16_t offset = static_cast<uint16_t>(a - board_.ram - kRamSpan);
  if (offset == kOpmOffset || offset == kOpmOffset + 1) {
    opm_->Write(a, v);
  } else if (offset == kOkiOffset) {
    oki_->Write(0, v);
  } else if (board_.banked && offset == kBankOffset) {
    // Only bit 0 counts: 0 selects PCM offset 0 and 1 selects 0x40000, the two halves of the
    // 0x80000-byte pcm_. On a board without the bank register the same write ends up in data_.
    oki_->SetBank(0, kBankPhrases, (v & 1u) * kBankStep);
  } else {
    data_[a] = v;
  }
}

// The timers' request lasts until the flags are reset or the Z80 takes it.
int DoubleDragon3Driver::Acknowledge(int line) {
  // The CPU core calls this as a static function, so the driver is reached through instance_; with
  // none present the answer is 0xFF, the same value OnTimer puts in vector_.
  if (!instance_) return 0xFF;
  if (line == 0) instance_->cpu_.SetLine(0, CPU_LINE_CLEAR);
  return instance_->vector_;
}

/*
 * Drives two related Z80 sound boards from one class; the variant decides the memory map, the
 * latch address and whether there is a YM3526. Program, RAM and the command latch share one 64 KB
 * image. Play stores a code in the latch and pulses the NMI, and the program's register writes
 * come back through static handlers that pass them to the chips and, when a log is open, to the
 * log too. The constructor makes the chips, so they exist before Open starts the program.
 */
#include "drivers/taito/bublbobl_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_opm.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym3526.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"bubblebobble", "tokio"};  // variants 1, 2
constexpr int kOpnMix = 256;
constexpr int kOplMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "bubblebobble",
     {"BUBBLE BOBBLE"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"opl_mix", kOplMix, "YM3526 mixing level"}}},
    {"taito",
     "tokio",
     {"TOKIO / SCRAMBLE FORMATION"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}}},
    {},
};

// The S98 log's chips: the YM2203 is device 0 (port base 0), the YM3526
// device 1 (port base 2).
constexpr int kOpnLogBase = 0;
constexpr int kOplLogBase = 2;

}  // namespace

// The final 1 makes the variant numbers start at 1, so the order of kSubtypes has to match the
// Variant enum.
SS_BOARD_FACTORY_INDEXED(BubbleBobbleDriver, "taito", kSubtypes, kRecords, 1);

BubbleBobbleDriver::BubbleBobbleDriver(int variant)
    : Z80VectorBoard(kCpuClock),
      variant_(variant), opn_(Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()))) {
  // On Tokio opl_ stays null, and the rest of the class tests that pointer to tell whether the
  // second chip is there.
  if (variant_ == kBubbleBobble) opl_ = Own(new ssYM3526(kOplTimerA, kOplTimerB));
}

bool BubbleBobbleDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), opl_ ? "BUBBLE BOBBLE" : "TOKIO", driver_cpu::kZ80, driver_cpu::kNone, "YM2203", opl_ ? "YM3526" : "");
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", kOplMix);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  using B = BubbleBobbleDriver;
  // Opcode fetches see the whole image, while data accesses are split by range. The program can
  // therefore execute from RAM as well as from ROM, and the 0x0000 to 0x7FFF row serves data reads
  // without giving writes a target.
  const Z80MapRow bubble_bobble[] = {
      {0x8000, 0x8FFF, Z80MapRow::kData, image_ + 0x8000},
      {0x0000, 0xFFFF, Z80MapRow::kFetch, image_},
      {0x0000, 0x7FFF, Z80MapRow::kRead, image_},
      {0x9000, 0x9001, Z80MapRow::kNone, nullptr, &B::OpnRead, &B::OpnWrite},
      {0xA000, 0xA001, Z80MapRow::kNone, nullptr, &B::OplRead, &B::OplWrite},
      {0xB000, 0xB002, Z80MapRow::kNone, nullptr, &B::LatchRead, &B::LatchWrite},
      {0xE000, 0xFFFF, Z80MapRow::kData, image_ + 0xE000},
  };
  // The latch handlers cover the wide range 0x9000 to 0xA8FF, but they answer for 0x9000 alone:
  // elsewhere in the range reads give 0 and writes are dropped.
  const Z80MapRow tokio[] = {
      {0x8000, 0x8FFF, Z80MapRow::kData, image_ + 0x8000},
      {0x0000, 0x7FFF, Z80MapRow::kRom, image_},
      {0x9000, 0xA8FF, Z80MapRow::kNone, nullptr, &B::LatchRead, &B::LatchWrite},
      {0xB000, 0xB001, Z80MapRow::kNone, nullptr, &B::OpnRead, &B::OpnWrite},
      {0xE000, 0xFFFF, Z80MapRow::kRead, image_ + 0xE000},  // writes there reach no memory
  };
  if (variant_ == kBubbleBobble) StartZ80(bubble_bobble);
  else StartZ80(tokio);

  opn_->Init(kChipClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  task.AddChip(opn_);
  if (opl_) {
    task.StartChip(opl_, opl_mix, kChipClock);
  }
  // The order of this table fixes the device numbers in the log. Tokio passes a count of 1, which
  // leaves the YM3526 entry out.
  const TaitoLogDevice chips[] = {{S98Writer::kYM2203, kChipClock}, {S98Writer::kYM3526, kChipClock}};
  s98_ = Own(TaitoOpenLog(config, kS98TickId, chips, opl_ ? 2 : 1));

  // The 200,000 cycles are about 67 ms at 3 MHz, time for the program to set itself up before the
  // first NMI. The chips are initialised by now, since the program may write to them during this
  // run.
  cpu_.Execute(kBootCycles);
  Play(kFirstCode);
  return true;
}

void BubbleBobbleDriver::OnTimer(int id) {
  // The vector has to be in place before the relay below, which can raise the interrupt that reads
  // it. In interrupt mode 0 the value 0xFF is RST 38h.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  if (ssBoardFmInterruptRelay(cpu_, id)) return;
  if (!opl_) return;
  // The YM3526 raises no processor interrupt: only its flags move.
  if (id == kOplTimerA) opl_->OnTimerA();
  else if (id == kOplTimerB) opl_->OnTimerB();
}

bool BubbleBobbleDriver::Play(int code) {
  // The latch is filled before the NMI is pulsed, so the interrupt routine finds the new code and
  // not the previous one. The byte lies in image_ itself, at 0xB000 or 0x9000 depending on the
  // variant.
  image_[GetLatchAddress()] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  if (s98_) s98_->Start();
  return true;
}

bool BubbleBobbleDriver::Stop() {
  if (s98_) s98_->Close();
  return Play(0);
}

uint32_t BubbleBobbleDriver::OpnRead(uint32_t address) {
  return instance_ ? instance_->opn_->Read(static_cast<int>(address & 1)) : 0xFF;
}

void BubbleBobbleDriver::OpnWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  // The low address bit selects the chip's port: 0x9001 on Bubble Bobble and 0xB001 on Tokio both
  // become port 1.
  const int port = static_cast<int>(address & 1);
  const int data = static_cast<int>(value & 0xFF);
  instance_->opn_->Write(port, data);
  if (instance_->s98_) instance_->s98_->Write(kOpnLogBase, port, data);
}

uint32_t BubbleBobbleDriver::OplRead(uint32_t address) {
  // With no YM3526 the read gives 0xFF, the same answer as with no board at all.
  return instance_ && instance_->opl_ ? instance_->opl_->Read(static_cast<int>(address & 1)) : 0xFF;
}

void BubbleBobbleDriver::OplWrite(uint32_t address, uint32_t value) {
  if (!instance_ || !instance_->opl_) return;
  const int port = static_cast<int>(address & 1);
  const int data = static_cast<int>(value & 0xFF);
  instance_->opl_->Write(port, data);
  if (instance_->s98_) instance_->s98_->Write(kOplLogBase, port, data);
}

uint32_t BubbleBobbleDriver::LatchRead(uint32_t address) {
  if (!instance_) return 0;
  const uint16_t latch = instance_->GetLatchAddress();
  // The handler's range is wider than the latch. On Bubble Bobble 0xB000 returns the code, while
  // 0xB001 and 0xB002 read as 0.
  return static_cast<uint16_t>(address) == latch ? instance_->image_[latch] : 0;
}

void BubbleBobbleDriver::LatchWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t latch = instance_->GetLatchAddress();
  // The program can overwrite the latch, for instance to clear a code it has taken; writes to the
  // other addresses in the range have no effect.
  if (static_cast<uint16_t>(address) == latch) instance_->image_[latch] = static_cast<uint8_t>(value);
}

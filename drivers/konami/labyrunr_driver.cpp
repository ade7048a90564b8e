/*
 * Runs a 6309 sound program that plays two YM2203s, with bank switching done by copying bytes.
 * Open builds the memory map, writes a small boot program into the image and runs it, which leaves
 * the CPU in a loop that gives up its slice on each pass. From then on timer ticks pulse the NMI,
 * and Play just leaves a request in work RAM for the program to find. Writes to the control pages
 * go through ControlWrite, which either ends the slice or calls CopyBank.
 */
#include "drivers/konami/labyrunr_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"labyrunr"};
constexpr int kOpnMix = 384;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "labyrunr",
     {"LABYRINTH RUNNER"},
     {{"code", "program code"}},
     {{"opn1_mix", kOpnMix, "YM2203 #1 mixing level"}, {"opn2_mix", kOpnMix, "YM2203 #2 mixing level"}}},
    {},
};

// LDA #$22 / TFR A,DP / LDS #$2FFF / LDA #$05 / STA $0C00 (the sound bank)
// / JSR $4000 (its start) / LDA #$00 / STA $0C00 (bank 0); idle: STA $0D00
// (end of slice) / BRA idle.
constexpr uint8_t kBootProgram[] = {0x86, 0x22, 0x1F, 0x8B, 0x10, 0xCE, 0x2F, 0xFF, 0x86, 0x05,
                                    0xB7, 0x0C, 0x00, 0xBD, 0x40, 0x00, 0x86, 0x00, 0xB7, 0x0C,
                                    0x00, 0xB7, 0x0D, 0x00, 0x20, 0xFB, 0x00, 0x00};
// The BRA sits at 0x8018 and its displacement of -5 counts from 0x801A, so it lands on the STA at
// 0x8015. The loop does not reach the two zero bytes after it.
static_assert(sizeof(kBootProgram) == 28);

constexpr uint32_t kOpn2Page = 0x09;   // 0x0800-0x08FF the first YM2203
constexpr uint32_t kIdlePage = 0x0D;   // 0x0C00-0x0CFF the bank copy

}  // namespace

SS_BOARD_FACTORY(LabyrinthRunnerDriver, kTag, kSubtypes, kRecords);

LabyrinthRunnerDriver::LabyrinthRunnerDriver() : ssKonamiHd6309Board(kCpuClock) {
  opn_[0] = Own(ssYM2203::Create(0, 0, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  opn_[1] = Own(ssYM2203::Create(0, 0, 2, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

bool LabyrinthRunnerDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "LABYRINTH RUNNER", driver_cpu::kHD6309, driver_cpu::kNone, "YM2203 x2");
  const int mix[2] = {ssBoardOptionOr(config, "opn1_mix", kOpnMix), ssBoardOptionOr(config, "opn2_mix", kOpnMix)};

  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartProcessor();
  cpumem_map_ram(0x0000, 0x00FF, work_);
  cpumem_install_read(0x0800, 0x09FF, &LabyrinthRunnerDriver::OpnRead);
  cpumem_install_write(0x0800, 0x09FF, &LabyrinthRunnerDriver::OpnWrite);
  // Reads come straight from work_ over the whole range, but writes are split around 0x0C00-0x0DFF
  // so that those reach ControlWrite. A control write therefore does not change the byte read back
  // at its address.
  cpumem_map_read(0x0A00, 0x3FFF, work_ + 0x0A00);
  cpumem_map_write(0x0A00, 0x0BFF, work_ + 0x0A00);
  cpumem_install_write(0x0C00, 0x0DFF, &LabyrinthRunnerDriver::ControlWrite);
  cpumem_map_write(0x0E00, 0x3FFF, work_ + 0x0E00);
  StartProgram();
  PatchProgram();

  for (int n = 0; n < 2; ++n) {
    opn_[n]->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn_[n]->SetVolume(0, 0, mix[n]);
    opn_[n]->SetVolume(1, 0, mix[n]);
    task.AddChip(opn_[n]);
  }
  StartNmi(kNmiPeriod);

  // The boot program calls the sound start code, which may write to the YM2203s, so they are
  // initialised before this point.
  cpu_.Execute(kBootCycles);
  return true;
}

void LabyrinthRunnerDriver::PatchProgram() {
  std::copy(std::begin(kBootProgram), std::end(kBootProgram), program_ + kBootPatch);
}

// The sound NMI, an edge on every tick.
void LabyrinthRunnerDriver::OnTimer(int id) {
  if (id != kNmiTimerId) return;
  ssKonamiPulseNmi(cpu_);
}

bool LabyrinthRunnerDriver::Play(int code) {
  // There is no queue: a second request made before the program takes the first replaces it. The
  // code is cut to eight bits, so 0x105 arrives as 0x05.
  work_[kRequestFlag] = 1;
  work_[kRequestCode] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

uint32_t LabyrinthRunnerDriver::BankOffset(uint8_t value) {
  uint32_t bank = value & 7;
  // The boot program's value 5 gives ((5 - 2) & 7) + 4 = 7, and 7 * 0x4000 = 0x1C000. No value
  // yields bank 2 or 3, so image offsets 0x8000-0xFFFF, where the boot program lies, are never
  // copied into the window.
  if (bank >= 2) bank = ((value - 2u) & 7) + 4;
  return bank * static_cast<uint32_t>(kBankSize);
}

void LabyrinthRunnerDriver::CopyBank(uint8_t value) {
  const uint32_t offset = BankOffset(value);
  // The offset is compared first because the unsigned subtraction would wrap for a bank past the
  // end. Offset 0x24000 gives 0 bytes inside, and the fill below then clears the whole window.
  const size_t inside = offset < kProgramSize ? std::min(kBankSize, kProgramSize - offset) : 0;
  uint8_t* window = work_ + kWindow;
  std::copy_n(program_ + (inside ? offset : 0), inside, window);
  std::fill(window + inside, window + kBankSize, uint8_t(0));
}

// Even addresses are the data port (a read gives port 1), odd ones the
// register latch (a read gives port 0).
uint32_t LabyrinthRunnerDriver::OpnRead(uint32_t address) {
  if (!instance_) return 0;
  const uint16_t a = static_cast<uint16_t>(address);
  return instance_->opn_[(a >> 8) == kOpn2Page]->Read(~a & 1);
}

void LabyrinthRunnerDriver::OpnWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  // A write to 0x0901 selects the second chip and port 0, the register latch; 0x0900 selects port
  // 1 of the same chip, its data.
  instance_->opn_[(a >> 8) == kOpn2Page]->Write((a ^ 1) & 1, static_cast<int>(value & 0xFF));
}

void LabyrinthRunnerDriver::ControlWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  if ((static_cast<uint16_t>(address) >> 8) == kIdlePage)
    instance_->cpu_.EndSlice();
  else
    instance_->CopyBank(static_cast<uint8_t>(value));
}

/*
 * Runs a Z80 with a pair of Y8950s, one per stereo side, on its memory bus. Play leaves a code in
 * a RAM byte and holds the interrupt line. That byte shares its address with the first chip's data
 * port: reads find the code and writes go to the chip. Open creates the chips after the program is
 * loaded and mapped, so the handlers and OnTimer test for a null chip.
 */
#include "drivers/taito/cybertnk_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/fm/y8950.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"cybertnk"};
constexpr int kMsxaMix = 768;

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "cybertnk",
     {"CYBER TANK"},
     {{"code", "program code"}, {"pcm1", "PCM data for Y8950 #0"}, {"pcm2", "PCM data for Y8950 #1"}},
     {{"msxa_mix", kMsxaMix, "Y8950 mixing level"}}},
    {},
};

// Timer ids: 1 and 2 for the first chip, 3 and 4 for the second.
constexpr int kTimerIds[2][2] = {{1, 2}, {3, 4}};
constexpr uint16_t kChipBase[2] = {0xA000, 0xC000};

}  // namespace

SS_BOARD_FACTORY(CyberTankDriver, "taito", kSubtypes, kRecords);

CyberTankDriver::CyberTankDriver()
    : Z80VectorBoard(kCpuClock),
      program_(std::make_unique<uint8_t[]>(kProgramSize)), ram_(std::make_unique<uint8_t[]>(kRamSize)) {
  for (auto& pcm : pcm_) pcm = std::make_unique<uint8_t[]>(kPcmSize);
}

bool CyberTankDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "CYBER TANK", driver_cpu::kZ80, driver_cpu::kNone, "Y8950 x2");
  // The program buffer is 512 KB, but the map below shows the Z80 its first 32 KB.
  const ssBoardRegion regions[] = {
      {"code", program_.get(), kProgramSize, false},
      {"pcm1", pcm_[0].get(), kPcmSize, false},
      {"pcm2", pcm_[1].get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, program_.get()},
      {0x8000, 0x9FFF, Z80MapRow::kData, ram_.get() + 0x8000},
      {0xA000, 0xCFFF, Z80MapRow::kNone, nullptr, &CyberTankDriver::ReadHandler, &CyberTankDriver::WriteHandler},
  };
  StartZ80(rows);
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles

  const int mix = ssBoardOptionOr(config, "msxa_mix", kMsxaMix);
  constexpr int kSides[2] = {kRightSide, kLeftSide};
  for (int n = 0; n < 2; ++n) {
    // Chip 0 gets timer ids 1 and 2, the right side and the first sample buffer; chip 1 gets ids 3
    // and 4, the left side and the second. Both read samples straight from pcm_, which must stay
    // allocated while they play.
    opl_[n] = std::make_unique<ssY8950>(kTimerIds[n][0], kTimerIds[n][1], kSides[n]);
    opl_[n]->Init(kOplClock, task.GetSettings().effective_sampling_rate(), pcm_[n].get(), kPcmSize);
    opl_[n]->SetVolume(0, 0, mix);
    task.AddChip(opl_[n].get());
  }

  // The boot run, about 11 ms at 3.5795 MHz, waits until both chips are in place; before that,
  // register writes would land in ram_ and be lost to them.
  cpu_.Execute(kBootCycles);
  return true;
}

void CyberTankDriver::OnTimer(int id) {
  for (int n = 0; n < 2; ++n) {
    if (!opl_[n]) continue;
    // An expiry goes to the chip that owns the id and no processor line is touched, so the program
    // learns of it by reading the status at 0xA000 or 0xC000.
    if (id == kTimerIds[n][0]) opl_[n]->OnTimerA();
    if (id == kTimerIds[n][1]) opl_[n]->OnTimerB();
  }
}

bool CyberTankDriver::Play(int code) {
  // The code is stored before the line goes up, so the interrupt routine cannot pick up the
  // previous one. The line is held, not pulsed, so that a request made while interrupts are
  // disabled can wait.
  ram_[kLatch] = static_cast<uint8_t>(code);
  cpu_.SetLine(0, CPU_LINE_HOLD);
  return true;
}

uint32_t CyberTankDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0;
  CyberTankDriver& d = *instance_;
  address &= 0xFFFF;
  // The match is on the even address alone. A read of 0xA001 passes on to ram_, which is how the
  // program receives the code left by Play.
  for (int n = 0; n < 2; ++n)
    if (address == kChipBase[n] && d.opl_[n]) return d.opl_[n]->Read(0);
  return d.ram_[address];
}

void CyberTankDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  CyberTankDriver& d = *instance_;
  address &= 0xFFFF;
  for (int n = 0; n < 2; ++n) {
    // Both addresses of a pair belong to the chip, so a write to 0xA001 is port 1 of chip 0 and
    // leaves the waiting code in ram_ untouched. Other addresses in the range act as plain RAM.
    if ((address & ~1u) == kChipBase[n] && d.opl_[n]) {
      d.opl_[n]->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
      return;
    }
  }
  d.ram_[address] = static_cast<uint8_t>(value);
}

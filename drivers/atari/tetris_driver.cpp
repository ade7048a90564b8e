/*
 * Runs the loaded 6502 program with two small routines patched over it and hands it sound codes
 * through one zero-page byte. Open loads the image, maps the bus, resets the processor, patches,
 * creates the POKEYs and then runs the boot cycles. After that a timer asserts the interrupt line,
 * the patched tail picks up what Play left in RAM, and its write to 0x3800 releases the line.
 */
#include "drivers/atari/tetris_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/m6502/m6502.h"
#include "drivers/atari/atari_board.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/pokey.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "atari";
constexpr const char* kSubtypes[] = {"tetris"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "tetris", {"ATARI TETRIS"}, {{"code", "program code"}}, {{"pokey_mix", 256, "POKEY mixing level"}}},
    {},
};

// SEI; JSR 402Dh; LDA #FFh; STA 00h; CLI; JMP 8009h
constexpr uint8_t kMainLoopCode[] = {0x78, 0x20, 0x2D, 0x40, 0xA9, 0xFF, 0x85, 0x00, 0x58, 0x4C, 0x09, 0x80};
// JSR 4004h; STA 3800h (acknowledge); LDA 00h; CMP #FFh; BEQ +7;
// JSR 4141h; LDA #FFh; STA 00h; PLA; TAY; PLA; TAX; PLA; RTI
constexpr uint8_t kIrqTailCode[] = {0x20, 0x04, 0x40, 0x8D, 0x00, 0x38, 0xA5, 0x00, 0xC9, 0xFF, 0xF0, 0x07, 0x20,
                                    0x41, 0x41, 0xA9, 0xFF, 0x85, 0x00, 0x68, 0xA8, 0x68, 0xAA, 0x68, 0x40};

}  // namespace

SS_BOARD_FACTORY_INDEXED(AtariTetrisDriver, kTag, kSubtypes, kRecords, 1);

AtariTetrisDriver::AtariTetrisDriver(int) : AtariBoardOf(kAtariSoundCpuClock) {
  timer_ = OwnTimer(kTimerId, kTickPeriod);
}

bool AtariTetrisDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "ATARI TETRIS", driver_cpu::kM6502, driver_cpu::kNone, "137430 x2");

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&m6502_info, &stub_return_zero);
  cpumem_set_bus16_be();
  AtariMapProgramBus(ram_, image_, 0x2800, 0x3FFF, &AtariTetrisDriver::BusRead, &AtariTetrisDriver::BusWrite);
  cpumem_finish_map();
  cpu_.Reset();  // the vectors as loaded; the player goes in after
  // Has to follow the region load, which fills the same image and would overwrite the player.
  WritePlayer();

  const int pokey_mix = ssBoardOptionOr(config, "pokey_mix", 256);
  for (int n = 0; n < 2; ++n) {
    pokey_[n] = Own(new ssPokey(0, 0));
    task.StartChip(pokey_[n], pokey_mix, kAtariPokeyClock, SS_OUTPUT_MONO32);
  }

  // The POKEYs exist by now, so register writes made during sound initialisation reach them.
  // Before that PokeyAt gives null and the bus handlers drop the access.
  cpu_.Execute(kBootCycles);
  return true;
}

void AtariTetrisDriver::WritePlayer() {
  std::memcpy(image_ + kMainLoop, kMainLoopCode, sizeof(kMainLoopCode));
  std::memcpy(image_ + kIrqTail, kIrqTailCode, sizeof(kIrqTailCode));
}

void AtariTetrisDriver::OnTimer(int id) {
  if (id == kTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);  // the player's 3800h write clears it
}

// Leaves the low byte for the interrupt tail, so the sound starts at the next tick. A second call
// before that tick replaces the first code, and 0xFF equals the free mark, so it starts nothing.
bool AtariTetrisDriver::Play(int code) {
  ram_[kRequest] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool AtariTetrisDriver::Stop() { return Play(0); }

uint8_t AtariTetrisDriver::Read(uint16_t address) {
  if (address >= 0x2800 && address <= 0x2BFF) {
    ssPokey* pokey = PokeyAt(address);
    return pokey ? pokey->Read(address & 0xFF) : 0;
  }
  return 0;
}

void AtariTetrisDriver::Write(uint16_t address, uint8_t data) {
  // Bit 4 of the address picks the chip: 0x2803 is register 3 of the first POKEY, 0x2813 the same
  // register of the second.
  if (address >= 0x2800 && address <= 0x2BFF) {
    if (ssPokey* pokey = PokeyAt(address)) pokey->Write(address & 0x0F, data);
  } else if (address == 0x3800) {
    cpu_.SetLine(0, CPU_LINE_CLEAR);
  }
}

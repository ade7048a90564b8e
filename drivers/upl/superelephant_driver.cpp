/*
 * Runs a sound Z80 program with one YM2149 and passes it requests through its own RAM. Open loads
 * and maps the code, sets up the chip, writes the patches and then runs the CPU for a short boot
 * stretch, all before Play can store a code. After that the 240 Hz timer interrupts the CPU, and
 * its accesses to the chip's addresses come back through static handlers that reach the driver by
 * instance_.
 */
#include "drivers/upl/superelephant_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "upl";
constexpr const char* kSubtypes[] = {"superelephant"};
constexpr int kSsgMix = 64;
constexpr int kClassicEngine = 1;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "superelephant", {"Super Elephant"}, {{"code", "program code"}}, {{"ssg_mix", kSsgMix, "YM2149 mixing level"}}},
    {},
};

// The start clears the first 256 bytes of RAM and jumps on to the
// program's own set-up (LD HL,4000h / LD BC,000Bh / XOR A / loop: LD (HL),A
// / INC HL / DJNZ loop, B = 0 giving 256 turns / JP 05C1h); two waits on the
// main board are skipped.
constexpr uint8_t kStart[] = {0x21, 0x00, 0x40, 0x01, 0x0B, 0x00, 0xAF, 0x77, 0x23, 0x10, 0xFC, 0xC3, 0xC1, 0x05};
constexpr uint16_t kStartAt = 0x0010;
struct Patch {
  uint16_t address;
  uint8_t value;
};
// 0xC9 is RET, so a call to 0x036F comes straight back. 0x10 0x00 is DJNZ with no displacement,
// which goes on to the next instruction whether or not B has reached zero.
constexpr Patch kPatches[] = {{0x036F, 0xC9}, {0x05B0, 0x10}, {0x05B1, 0x00}};

uint8_t ReadNothing() { return 0; }
void WriteNothing(uint8_t) {}

}  // namespace

SS_BOARD_FACTORY(SuperElephantDriver, kTag, kSubtypes, kRecords);

SuperElephantDriver::SuperElephantDriver() : UplBoardOf(kCpuClock) {
  psg_ = Own(ssAY8910::Create(ssAY8910::kYM2149, kClassicEngine, 1, ssTaskChipSettings()));
  irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);
}

bool SuperElephantDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SuperElephant", driver_cpu::kZ80, driver_cpu::kNone, "YM2149");
  mix_ = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &SuperElephantDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x3FFF, code_);
  cpumem_map_ram(kRamBase, kRamBase + kRamSize - 1, ram_);
  // The second window, 0xC000-0xCFFF, reaches no chip: its reads give 0xFF and its writes are
  // dropped.
  for (uint32_t start : {0x8000u, 0xC000u}) {
    const uint32_t end = start == 0x8000u ? 0x8001u : 0xCFFFu;
    cpumem_install_read(start, end, &SuperElephantDriver::HandlerRead);
    cpumem_install_write(start, end, &SuperElephantDriver::HandlerWrite);
  }
  StartCpu();

  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_->SetVolume(0, 0, mix_);
  for (int port = 0; port < 2; ++port) {
    psg_->SetPortReadHandler(port, &ReadNothing);
    psg_->SetPortWriteHandler(port, &WriteNothing);
  }
  task.AddChip(psg_);

  // These writes must follow the load, which fills code_, and precede the boot run, which executes
  // them.
  for (size_t i = 0; i < sizeof(kStart); ++i) code_[kStartAt + i] = kStart[i];
  for (const Patch& p : kPatches) code_[p.address] = p.value;
  // The patched start clears 0x4000-0x40FF, where both of Play's bytes lie, so it has to run
  // before the first Play or the code would be wiped. 60000 cycles are 15 ms at 4 MHz, and the
  // clearing loop takes about 6700 of them.
  cpu_.Execute(kBootCycles);
  return true;
}

void SuperElephantDriver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.PulseLine(0);
}

bool SuperElephantDriver::Play(int code) {
  ram_[0x4099 - kRamBase] = 0;
  // Just the low byte is kept, so 0x101 arrives as 1.
  ram_[0x401A - kRamBase] = static_cast<uint8_t>(code);
  return true;
}

bool SuperElephantDriver::Stop() { return Play(0); }

uint32_t SuperElephantDriver::HandlerRead(uint32_t address) {
  if (instance_ && static_cast<uint16_t>(address) == 0x8001) return instance_->psg_->Read();
  return 0xFF;
}

void SuperElephantDriver::HandlerWrite(uint32_t address, uint32_t value) {
  const uint16_t a = static_cast<uint16_t>(address);
  // The low address bit picks the chip port: 0x8000 gives 0, the register select, and 0x8001 gives
  // 1, the data.
  if (instance_ && (a == 0x8000 || a == 0x8001)) instance_->psg_->Write(a & 1, static_cast<uint8_t>(value));
}

/*
 * Connects an 8039 sound program to its code latch, its user ROM and two PSGs through port
 * callbacks. Play latches a code and raises the interrupt line. The program then steers ports 1
 * and 2, and the values last written there decide what the following external cycles reach. The
 * timer only sets a flag, which the next T1 read consumes. Open loads the ROMs before it starts
 * the processor, arms the timer and adds the chips.
 */
#include "drivers/irem/irem_m63_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/i8039/i8039.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "irem";
constexpr const char* kSubtypes[] = {"m63"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "m63",
        {"IREM M-63 SYSTEM"},
        {{"code", "program code"}, {"user", "user1 code"}},
        {
            {"type", 0, "0:Wily Tower / 1:Atomic Boy"},
            {"psg1_mix", 48, "AY-3-8910 #1 mixing level"},
            {"psg2_mix", 448, "AY-3-8910 #2 mixing level"},
        },
    },
    {},
};

constexpr int kPsg1Mix = 48;
constexpr int kPsg2Mix = 448;
constexpr uint16_t kT1Idle = 0x100;  // the T1 read's high byte, level 0

// The 8039 enters its external interrupt at a fixed address, so the acknowledge has no vector to
// supply.
int ReturnZero(int) { return 0; }

}  // namespace

SS_BOARD_FACTORY(IremM63Driver, kTag, kSubtypes, kRecords);

IremM63Driver::IremM63Driver() : ssBoardDriver(kCpuClock) { tick_timer_ = Own(new ssTimer(kTickTimerId)); }

bool IremM63Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "IREM M63", driver_cpu::kI8039, driver_cpu::kNone, "AY-3-8910 x2");
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"user", user_, sizeof(user_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpumem_set_bus16_be();
  cpu_.InitWithAck(&i8039_info, &ReturnZero);
  cpumem_map_rom(0x0000, 0x0FFF, code_);
  cpumem_set_port_read(&IremM63Driver::PortRead);
  cpumem_set_port_write(&IremM63Driver::WritePort);
  StartCpu();

  ssBoardArmTimer(*tick_timer_, ssBoardOptionOr(config, "type", 0) != 0 ? 1.0 / 30 : 1.0 / 60);
  const int mixes[2] = {ssBoardOptionOr(config, "psg1_mix", kPsg1Mix), ssBoardOptionOr(config, "psg2_mix", kPsg2Mix)};
  for (int i = 0; i < 2; ++i) {
    psg_[i] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
    task.StartChip(psg_[i], mixes[i], kPsgClock, 0, 0);
  }
  return true;
}

// Only the sound thread calls this, and the flag is read inside execution
// on that same thread: no lock.
void IremM63Driver::OnTimer(int) { t1_ = 1; }

bool IremM63Driver::Play(int code) {
  // Only the low byte is kept: 0x120 is latched as 0x20. A second call before the program reads
  // the latch replaces the first code.
  code_byte_ = static_cast<uint8_t>(code);
  cpu_.SetLine(I8039_INT_LINE, CPU_LINE_ASSERT);
  return true;
}

bool IremM63Driver::Stop() { return Play(0); }

uint32_t IremM63Driver::Read(uint16_t port) {
  // A tick is consumed by the read that sees it: 0x101 once, which PortRead cuts to 1, then 0x100,
  // cut to 0. Several ticks between two reads count as one.
  if (port == I8039_PORT_T1) {
    if (!t1_) return kT1Idle;
    t1_ = 0;
    return kT1Idle | 1;
  }
  if (port > 0xFF) return 0xFF;
  switch (port2_ & 0xF0) {
    case 0x60:
      return code_byte_;
    case 0x70:
      // Port 1 supplies the upper five address bits. With port 1 at 0x3F, a read of 0x20 fetches
      // user_[0x1F20]; the highest index, 0x1FFF, is the last byte of the ROM.
      return user_[((port1_ & 0x1F) << 8) | port];
    default:
      return 0xFF;
  }
}

void IremM63Driver::Write(uint16_t port, uint8_t value) {
  switch (port & 0x3FF) {
    case I8039_PORT_P1:
      port1_ = value;
      break;
    case I8039_PORT_P2:
      port2_ = value;
      // Only the line drops here; code_byte_ keeps its value and can be read again.
      if ((value & 0xF0) == 0x50) cpu_.SetLine(I8039_INT_LINE, CPU_LINE_CLEAR);  // the code is taken
      break;
    default:
      if ((port & 0x3FF) <= 0xFF) WriteExternal(static_cast<uint8_t>(port));
      break;
  }
}

// An external-data cycle: the PSG receives the address byte.
void IremM63Driver::WriteExternal(uint8_t address) {
  // Port 2 is decoded first: while it selects PSG 0, port 1's bits are not looked at, so one cycle
  // never reaches both chips.
  switch (port2_ & 0xF0) {
    case 0xE0:
      psg_[0]->Write(0, address);
      return;
    case 0xA0:
      psg_[0]->Write(1, address);
      return;
    default:
      break;
  }
  switch (port1_ & 0xE0) {
    case 0x60:
      psg_[1]->Write(0, address);
      break;
    case 0x40:
      psg_[1]->Write(1, address);
      break;
    default:
      break;
  }
}

uint32_t IremM63Driver::ReadPort(uint16_t port) { return instance_ ? instance_->Read(port) : 0xFF; }

uint8_t IremM63Driver::PortRead(uint16_t port) { return static_cast<uint8_t>(ReadPort(port)); }

void IremM63Driver::WritePort(uint16_t port, uint8_t value) {
  if (instance_) instance_->Write(port, value);
}

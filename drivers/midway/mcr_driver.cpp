/*
 * Emulates the sound board from loading its program and PROM to answering requests. Play and Stop
 * just fill the four latches; the Z80 program picks them up through Read and drives the two chips
 * through Write. Volume goes a second way: bytes the program sends to the chips' I/O ports come
 * back through the Psg handlers, pass the duty table and are set as chip levels. Open must build
 * the map, the table and the chips before it runs the CPU, because the bus handlers use psg_
 * without testing it.
 */
#include "drivers/midway/mcr_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "midway";
constexpr const char* kSubtypes[] = {"mcr"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "mcr",
        {"ssio"},
        {{"code", "program code"}, {"prom", "82S123 PROM"}},
        {
            {"psg_mix", 92, "AY-3-8910 mixing level"},
        },
    },
    {},
};

// kRecords lists the same default for psg_mix; change both together.
constexpr int kPsgMix = 92;
constexpr uint8_t kRequestCode = 0xEE;  // delivered as request 2 with argument 1

// The boot's handshake: the latches the main board shows while the sound
// program starts, each for 3000 cycles.
constexpr int kBootStep = 3000;
constexpr uint8_t kBootPatterns[] = {0xFF, 0x55, 0xAA};
constexpr int kBootSettle = 30000;

}  // namespace

McrDriver::DutyTable McrDriver::ComputeDutyTable(const uint8_t* prom) {
  DutyTable table = {};
  for (int v = 0; v < 16; ++v) {
    int counter = v;
    int previous = 1;
    int scanned = 0;
    // Stops at v edges or at the end of the bits, whichever comes first. With the v-th edge at bit
    // 79, scanned is 80 and the entry 80 * 100 / 160 = 50; with too few edges it is 100. v = 0
    // skips the loop, so entry 15 is 0, silence.
    while (scanned < kDutyBits && counter > 0) {
      const int bit = (prom[scanned / 8] >> (7 - scanned % 8)) & 1;
      if (bit == 0 && previous == 1) --counter;
      previous = bit;
      ++scanned;
    }
    table[static_cast<size_t>(15 - v)] = static_cast<uint8_t>(scanned * 100 / kDutyBits);
  }
  return table;
}

SS_BOARD_FACTORY(McrDriver, kTag, kSubtypes, kRecords);

McrDriver::McrDriver() : Z80VectorBoard(kCpuClock) {
  irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);
}

bool McrDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MIDWAY SSIO", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  const ssBoardRegion regions[] = {
      {"code", memory_, sizeof(memory_), false},
      {"prom", prom_, sizeof(prom_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kRom, memory_},
      {0x8000, 0x83FF, Z80MapRow::kRam, memory_ + 0x8000},
      {0x9000, 0xFFFF, Z80MapRow::kNone, nullptr, &McrDriver::ReadHandler},
      {0xA000, 0xFFFF, Z80MapRow::kNone, nullptr, nullptr, &McrDriver::WriteHandler},
  };
  StartZ80(rows, 0xFF, &McrDriver::PortRead, &McrDriver::PortWrite);

  scale_ = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  duty_ = ComputeDutyTable(prom_);

  using PortFn = ssAY8910::PortWriteFn;
  const PortFn handlers[2][2] = {{&McrDriver::Psg1PortA, &McrDriver::Psg1PortB},
                                 {&McrDriver::Psg2PortA, &McrDriver::Psg2PortB}};
  for (int i = 0; i < 2; ++i) {
    psg_[i] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
    psg_[i]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    // Starting level, in force until a volume port write makes ApplyLevels replace it.
    for (int output = 0; output < 3; ++output) psg_[i]->SetVolume(output, 0, scale_);
    psg_[i]->SetPortWriteHandler(0, handlers[i][0]);
    psg_[i]->SetPortWriteHandler(1, handlers[i][1]);
    task.AddChip(psg_[i]);
  }

  // The CPU runs before each change, so the first 3000 cycles see the latches as they stood, and
  // 0xAA gets its turn in the run after the loop.
  for (uint8_t pattern : kBootPatterns) {
    cpu_.Execute(kBootStep);
    for (uint8_t& latch : latches_) latch = pattern;
  }
  cpu_.Execute(kBootStep);
  // Leaves the same latches as Stop: request 2 with argument 0.
  latches_[1] = 0x02;
  latches_[2] = 0x00;
  latches_[3] = 0x00;
  latches_[0] = toggle_;
  toggle_ ^= 0x80;
  cpu_.Execute(kBootSettle);
  return true;
}

void McrDriver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);  // until the program reads 0xE000
}

bool McrDriver::Play(int code) {
  const uint8_t b = static_cast<uint8_t>(code);
  // 0xEE becomes the pair 2 and 1, which the argument sets apart from Stop's 2 and 0.
  latches_[1] = b == kRequestCode ? 2 : b;
  latches_[2] = b == kRequestCode ? 1 : 0;
  latches_[3] = 0;
  // Latch 0 alternates between 0x80 and 0x00, so the same code sent twice still shows the program
  // a change.
  latches_[0] = toggle_;
  toggle_ ^= 0x80;
  return true;
}

bool McrDriver::Stop() { return Play(kStopCode); }

void McrDriver::SetVolumes(int chip, int first, uint8_t value, bool two) {
  // Chip 1, first 0, value 0x3A with two set stores 0xA in volumes_[3] and 3 in volumes_[4]. The
  // masks keep each number inside the 16-entry duty table.
  volumes_[3 * chip + first] = value & 0x0F;
  if (two) volumes_[3 * chip + first + 1] = (value >> 4) & 0x0F;
  ApplyLevels();
}

// The chip keeps one level, so each chip ends at its channel C's.
void McrDriver::ApplyLevels() {
  for (int i = 0; i < 6; ++i) {
    // A duty of 50 with scale_ 92 gives 50 * 92 / 100 = 46. The division must come last, or
    // integer arithmetic would turn a duty below 100 into 0.
    const int level = mute_ ? 0 : duty_[volumes_[i]] * scale_ / 100;
    if (psg_[i / 3]) psg_[i / 3]->SetVolume(i % 3, 0, level);
  }
}

uint8_t McrDriver::Read(uint16_t address) {
  if (address >= 0x9000 && address <= 0x9003) return latches_[address - 0x9000];
  if (address == 0xA001) return psg_[0]->Read();
  if (address == 0xB001) return psg_[1]->Read();
  if (address >= 0xE000 && address <= 0xEFFF) {
    cpu_.SetLine(0, CPU_LINE_CLEAR);
    return 0xFF;
  }
  if (address == 0xF000) return 0xFF;
  return memory_[address];
}

void McrDriver::Write(uint16_t address, uint8_t value) {
  // These bytes bypass memory_, so reading 0xC000-0xCFFF does not give them back.
  if (address >= 0xC000 && address <= 0xCFFF) {
    status_ = value;
    return;
  }
  switch (address) {
    case 0xA000:
    case 0xA002:
      // Address bit 1 becomes the chip's offset: 0xA000 gives 0 and 0xA002 gives 1.
      psg_[0]->Write((address >> 1) & 0xFF, value);
      break;
    case 0xB000:
    case 0xB002:
      psg_[1]->Write((address >> 1) & 0xFF, value);
      break;
    default:
      break;
  }
  memory_[address] = value;
}

// The bus and port callbacks are static, so they find the board through instance_; without one,
// reads give 0xFF and writes are dropped.
uint32_t McrDriver::ReadHandler(uint32_t address) {
  return instance_ ? instance_->Read(static_cast<uint16_t>(address)) : 0xFF;
}

void McrDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

uint8_t McrDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void McrDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

void McrDriver::Psg1PortA(uint8_t value) {
  if (instance_) instance_->SetVolumes(0, 0, value, true);
}

void McrDriver::Psg1PortB(uint8_t value) {
  if (instance_) instance_->SetVolumes(0, 2, value, false);
}

void McrDriver::Psg2PortA(uint8_t value) {
  if (instance_) instance_->SetVolumes(1, 0, value, true);
}

void McrDriver::Psg2PortB(uint8_t value) {
  if (!instance_) return;
  // Must be set before SetVolumes, whose ApplyLevels reads it. Bit 7 silences all six channels,
  // not just this chip's; volumes_ is kept, so the levels return once a write clears the bit.
  instance_->mute_ = (value & 0x80) != 0;
  instance_->SetVolumes(1, 2, value, false);
}

/*
 * Plays four games on one Z80 and two AY-3-8910s, taking the addresses that differ from the Board
 * entry chosen at construction. Open loads the code, maps it with a RAM window, creates the
 * interrupt timer and the chips, then resets the processor and lets it run briefly. A request is a
 * byte in that RAM, followed at once by a short run. Port accesses arrive at static handlers,
 * which pass them to the current instance.
 */
#include "drivers/kyugo/kyugo_driver.h"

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

constexpr const char* kTag = "kyugo";
// The order matches KyugoDriver::Variant and kBoards, because the index picks the board.
constexpr const char* kSubtypes[] = {"repulse", "srdmissn", "flashgala", "legend"};

// The four games share the region and options.
const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "repulse",
        {"REPULSE"},
        {{"code", "program code"}},
        {
            {"psg1_mix", 80, "AY-3-8910 #1 mixing level"},
            {"psg2_mix", 80, "AY-3-8910 #2 mixing level"},
        },
    },
    {
        kTag,
        "srdmissn",
        {"S.R.D. MISSION"},
        {{"code", "program code"}},
        {
            {"psg1_mix", 80, "AY-3-8910 #1 mixing level"},
            {"psg2_mix", 80, "AY-3-8910 #2 mixing level"},
        },
    },
    {
        kTag,
        "flashgala",
        {"FLASH GAL"},
        {{"code", "program code"}},
        {
            {"psg1_mix", 80, "AY-3-8910 #1 mixing level"},
            {"psg2_mix", 80, "AY-3-8910 #2 mixing level"},
        },
    },
    {
        kTag,
        "legend",
        {"LEGEND"},
        {{"code", "program code"}},
        {
            {"psg1_mix", 80, "AY-3-8910 #1 mixing level"},
            {"psg2_mix", 80, "AY-3-8910 #2 mixing level"},
        },
    },
    {},
};

constexpr int kPsgMix = 80;

}  // namespace

SS_BOARD_FACTORY_INDEXED(KyugoDriver, kTag, kSubtypes, kRecords, 0);

// The variant indexes kBoards directly, so it has to be 0 to 3.
KyugoDriver::KyugoDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant), board_(kBoards[variant]) {}

bool KyugoDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), board_.title, driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&z80_info, &KyugoDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_code_ram(0x0000, 0x7FFF, code_);
  const uint32_t ram_end = board_.ram_start + kRamWindow - 1u;
  // ram_ is as large as the address space and indexed by processor address, so Play can use
  // board_.request unchanged. For Repulse the window is 0xA000-0xA7FF and the request is
  // ram_[0xA023].
  cpumem_map_ram(board_.ram_start, ram_end, ram_ + board_.ram_start);
  cpumem_set_port_read(&KyugoDriver::PortRead);
  cpumem_set_port_write(&KyugoDriver::PortWrite);
  cpumem_finish_map();

  irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);

  const int mixes[2] = {ssBoardOptionOr(config, "psg1_mix", kPsgMix),
                        ssBoardOptionOr(config, "psg2_mix", kPsgMix)};
  for (int i = 0; i < 2; ++i) {
    psg_[i] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
    psg_[i]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    for (int output = 0; output < 3; ++output) psg_[i]->SetVolume(output, 0, mixes[i]);
    task.AddChip(psg_[i]);
  }

  cpu_.Reset();
  opened_ = true;
  // The chips have to exist by now, since a port write made during this run goes straight to psg_.
  cpu_.Execute(kRequestCycles);
  return true;
}

void KyugoDriver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.SetLine(0, CPU_LINE_HOLD);
}

bool KyugoDriver::Play(int code) {
  ram_[board_.request] = static_cast<uint8_t>(code);
  // 3000 cycles are just under 1 ms at 3.072 MHz, less than a quarter of the 12800 cycles between
  // two 240 Hz interrupts.
  cpu_.Execute(kRequestCycles);
  return true;
}

bool KyugoDriver::Stop() { return Play(kStopCode); }

uint8_t KyugoDriver::ReadPort(uint8_t port) {
  // Only the first AY-3-8910 can be read back; another port returns the last byte written to it,
  // or 0 before that.
  if (port == board_.psg1_read) return psg_[0]->Read();
  return ports_[port];
}

void KyugoDriver::WritePort(uint8_t port, uint8_t value) {
  ports_[port] = value;
  if (port == board_.psg1_address) psg_[0]->Write(0, value);
  if (port == board_.psg1_data) psg_[0]->Write(1, value);
  if (port == board_.psg2_address) psg_[1]->Write(0, value);
  if (port == board_.psg2_data) psg_[1]->Write(1, value);
}

uint8_t KyugoDriver::PortRead(uint16_t port) {
  // The Z80 puts a further byte on the upper half of the port address, so only the low one counts:
  // 0x1240 is port 0x40.
  return instance_ ? instance_->ReadPort(static_cast<uint8_t>(port)) : 0xFF;
}

void KyugoDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

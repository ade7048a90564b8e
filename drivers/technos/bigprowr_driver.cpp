/*
 * Emulates a 6502 board for three games that differ in title, RAM size and program start, taken
 * from kBoards. Open loads the program, maps memory, starts two AY-3-8910s and a DAC, and sets the
 * NMI timer going last. Commands and device writes both live in data_, the array that also backs
 * RAM. Play and Read form a handshake over the interrupt line, while Write decodes the device page
 * and controls whether OnTimer's ticks reach the processor.
 */
#include "drivers/technos/bigprowr_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/m6502/m6502.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/technos/technos_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"bigprowr", "ssozumo", "excthour"};
constexpr int kPsgMix = 512;
constexpr int kDacMix = 512;
constexpr uint32_t kViewSize = 512;

#define BIGPROWR_RECORD(subtype, title)                                                          \
  {kTechnosTag,                                                                                  \
   subtype,                                                                                      \
   {title},                                                                                      \
   {{"code", "program code"}},                                                                   \
   {{"psg_mix", kPsgMix, "AY8910 mixing level"}, {"dac_mix", kDacMix, "DAC mixing level"}}}

const ssDriverTypeRecord kRecords[] = {
    BIGPROWR_RECORD("bigprowr", "THE BIG PRO WRESTLING!"),
    BIGPROWR_RECORD("ssozumo", "SYUSSE OOZUMO"),
    BIGPROWR_RECORD("excthour", "EXCITING HOUR"),
    {},
};
#undef BIGPROWR_RECORD

}  // namespace

SS_BOARD_FACTORY_INDEXED(BigprowrDriver, kTechnosTag, kSubtypes, kRecords, 0);

BigprowrDriver::BigprowrDriver(int variant) : TechnosBoardOf(kCpuClock), variant_(variant), board_(kBoards[variant]) {
  psg_[0] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_FMSYN, 1, ssTaskChipSettings()));
  psg_[1] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_FMSYN, 2, ssTaskChipSettings()));
  dac_ = Own(new ssDAC());
  view_ = Own(new ssMemoryDump(kViewSize));
}

bool BigprowrDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kM6502, driver_cpu::kNone);
    info->SetChipNames("AY-3-8910 x2", "DAC", "");
  }
  const int psg_mix = ssTechnosOption(config, "psg_mix", kPsgMix);
  const int dac_mix = ssTechnosOption(config, "dac_mix", kDacMix);
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&m6502_info, &stub_return_zero);
  cpumem_set_bus16_be();
  // The title waits until the program has loaded, so a failed load leaves it unset. The
  // information object may be null, hence the second test.
  if (info) info->SetTitle(board_.title);
  // RAM has to reach at least 0x01FF, because the 6502 keeps its zero page and stack in the first
  // 512 bytes.
  cpumem_map_ram(0x0000, board_.ram_end, data_);
  cpumem_install_read(0x2000, 0x20FF, &BigprowrDriver::ReadHandler);
  cpumem_install_write(0x2000, 0x20FF, &BigprowrDriver::WriteHandler);
  // The offset makes image positions equal processor addresses. The range runs to 0xFFFF so that
  // it includes the 6502's vectors at 0xFFFA-0xFFFF.
  cpumem_map_rom(board_.program_start, 0xFFFF, program_ + board_.program_start);
  StartCpu();

  for (ssAY8910* psg : psg_) {
    psg->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    ssTechnosAddChip(psg, psg_mix);
  }
  dac_->Init();
  TimeDacWrites(*dac_, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  ssTechnosAddChip(dac_, dac_mix);
  view_->SetMemory(program_, kViewSize);
  task.AddChip(view_);

  nmi_timer_ = OwnTimer(kNmiTimerId, kNmiPeriod);
  return true;
}

void BigprowrDriver::OnTimer(int id) {
  // A tick that arrives while NMIs are disabled is dropped, not held for later. At 975 kHz, ticks
  // are about 1069 cycles apart.
  if (id == kNmiTimerId && nmi_enable_) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool BigprowrDriver::Play(int code) {
  // The code is stored before the line is raised, so the interrupt handler finds it. A second code
  // sent before the read replaces the first, and the line simply stays asserted.
  data_[kLatch] = static_cast<uint8_t>(code);
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  return true;
}

bool BigprowrDriver::Stop() { return Play(kStopCode); }

uint8_t BigprowrDriver::Read(uint16_t a) {
  // Reading acknowledges the interrupt but leaves the byte in place, so a repeated read returns
  // the same code.
  if (a == kLatch) cpu_.SetLine(0, CPU_LINE_CLEAR);
  return data_[a];
}

void BigprowrDriver::Write(uint16_t a, uint8_t v) {
  data_[a] = v;
  switch (a) {
    // The low address bit is inverted on its way to each AY-3-8910: 0x2000 goes to offset 1 and
    // 0x2001 to offset 0.
    case 0x2000: psg_[0]->Write(1, v); break;
    case 0x2001: psg_[0]->Write(0, v); break;
    case 0x2002: psg_[1]->Write(1, v); break;
    case 0x2003: psg_[1]->Write(0, v); break;
    case 0x2004: dac_->WriteOffset8(v); break;
    // Only bit 0 counts: 0x03 enables the NMIs and 0x02 disables them.
    case kNmiEnable: nmi_enable_ = v & 1u; break;
    default: break;
  }
}

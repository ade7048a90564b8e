/*
 * Runs a sound Z80 with four SN76489As and hands it commands through a mailbox in shared memory.
 * Play and Stop fill in the message, PostMessage completes it and signals the NMI, and the program
 * reads it back through HandlerRead. Its chip writes arrive in HandlerWrite. The two variants
 * differ in which 4 KB page holds the mailbox and which the chips, so the handlers compare pages
 * at run time.
 */
#include "drivers/universal/docastle_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "universal";
constexpr const char* kSubtypes[] = {"docastle", "dorunrun"};
constexpr int kPsgMix = 192;
constexpr const char* kMixNames[DoCastleDriver::kChips] = {"dcsg1_mix", "dcsg2_mix", "dcsg3_mix", "dcsg4_mix"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "docastle",
     {"Mr Do!'s Castle"},
     {{"code", "program code"}},
     {{"dcsg1_mix", kPsgMix, "SN76489 #1 mixing level"},
      {"dcsg2_mix", kPsgMix, "SN76489 #2 mixing level"},
      {"dcsg3_mix", kPsgMix, "SN76489 #3 mixing level"},
      {"dcsg4_mix", kPsgMix, "SN76489 #4 mixing level"}}},
    {kTag,
     "dorunrun",
     {"Mr Do!'s RunRun"},
     {{"code", "program code"}},
     {{"dcsg1_mix", kPsgMix, "SN76489 #1 mixing level"},
      {"dcsg2_mix", kPsgMix, "SN76489 #2 mixing level"},
      {"dcsg3_mix", kPsgMix, "SN76489 #3 mixing level"},
      {"dcsg4_mix", kPsgMix, "SN76489 #4 mixing level"}}},
    {},
};

constexpr uint16_t kPageMask = 0xF000;
// Eight bytes of content and the checksum.
constexpr int kMessageBytes = 9;

}  // namespace

SS_BOARD_FACTORY_INDEXED(DoCastleDriver, kTag, kSubtypes, kRecords, 0);

// Message bytes that no command sets stay 0xFF, and they count in the checksum.
DoCastleDriver::DoCastleDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) { std::memset(shared_, 0xFF, sizeof(shared_)); }

bool DoCastleDriver::Open(ssIfDriverConfig* config) {
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->SetChipNames("SN76489A x4", "", "");
  }
  irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);

  for (int i = 0; i < kChips; ++i) {
    const int level = ssBoardOptionOr(config, kMixNames[i], kPsgMix);
    psg_[i] = Own(new ssSN76496(ssSN76496::kSN76489A));
    task.StartChip(psg_[i], level, kPsgClock);
  }

  // The board's acknowledge drops line 0 whatever its state.
  cpu_.Init(&z80_info, &z80_irq_ack_clear);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x3FFF, code_);
  cpumem_map_ram(0x8000, 0x87FF, shared_ + 0x8000);
  // The range covers both variants' pages, so one mapping serves both boards.
  cpumem_install_read(0xA000, 0xEFFF, &DoCastleDriver::HandlerRead);
  cpumem_install_write(0xA000, 0xEFFF, &DoCastleDriver::HandlerWrite);
  if (variant_ == kDoRunRun) {
    chip_page_ = 0xA000;
    mailbox_page_ = 0xE000;
  }
  if (info) info->SetTitle(variant_ == kDoRunRun ? "MR DO! RUNRUN" : "MR DO! CASTLE");
  StartCpu();
  // Half a second at 4 MHz, so the program has run its start-up before Play can post a message.
  cpu_.Execute(kBootCycles);
  return true;
}

void DoCastleDriver::Update(double step_seconds, double) {
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

void DoCastleDriver::OnTimer(int id) {
  // The line is held, not pulsed: a tick that comes while interrupts are masked waits until the
  // acknowledge drops it.
  if (id == kIrqTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

void DoCastleDriver::PostMessage() {
  uint8_t* m = shared_ + mailbox_page_;
  uint8_t sum = 0;
  // The sum wraps at 256. Play(5) as the first command gives 0x44, 0x05, 0x01 and five 0xFF, so
  // the checksum is 0x45. It has to be stored before the NMI, which tells the program to read the
  // message.
  for (int i = 0; i < kMessageBytes - 1; ++i) sum = static_cast<uint8_t>(sum + m[i]);
  m[kMessageBytes - 1] = sum;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool DoCastleDriver::Play(int code) {
  uint8_t* m = shared_ + mailbox_page_;
  m[0] = kPlayMessage;
  m[1] = static_cast<uint8_t>(code);
  m[2] = 1;
  m[3] = 0xFF;
  PostMessage();
  return true;
}

// Bytes 2 and 3 keep what the last Play left there; the checksum is taken over them as they are.
bool DoCastleDriver::Stop() {
  uint8_t* m = shared_ + mailbox_page_;
  m[0] = kStopMessage;
  m[1] = 0xFF;
  PostMessage();
  return true;
}

// Reads outside the mailbox page give 0. The buffer spans 64 KB, so the full address is the index.
uint32_t DoCastleDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0;
  const uint16_t a = static_cast<uint16_t>(address);
  return (a & kPageMask) == instance_->mailbox_page_ ? instance_->shared_[a] : 0;
}

// Each chip answers a 1 KB quarter of the chip page.
void DoCastleDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  if ((a & kPageMask) != instance_->chip_page_) return;
  // Bits 10 and 11 pick the chip: 0xE400 on the Castle board gives 1, the second one.
  if (ssSN76496* psg = instance_->psg_[(a >> 10) & 3]) psg->Write(static_cast<uint8_t>(value));
}

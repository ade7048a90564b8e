/*
 * Runs the game program on a 6809 and connects its I/O area to an SN76489A and a VLM5030. Two
 * periodic timers supply the interrupts, which OnTimer passes on only while the program has them
 * enabled through IoWrite. Open loads the regions, builds the memory map and initialises the chips
 * before it runs the boot cycles. Play touches no chip: it leaves a code and a flag in work RAM
 * for the program to find. The bus handlers are static, so they reach the driver through
 * instance_.
 */
#include "drivers/konami/yiear_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/sn76496.h"
#include "sound/chips/vlm5030.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"yiear"};
constexpr int kPsgMix = 256;
constexpr int kPcmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "yiear",
     {"YIE AR KUNG-FU"},
     {{"code", "program code"}, {"pcm", "PCM data for VLM5030"}},
     {{"psg_mix", kPsgMix, "SN76489A mixing level"}, {"pcm_mix", kPcmMix, "VLM5030 mixing level"}}},
    {},
};

// Addresses of the I/O area.
constexpr uint16_t kBusy = 0x0000;
constexpr uint16_t kPsgData = 0x4900;
constexpr uint16_t kSpeechControl = 0x4A00;
constexpr uint16_t kSpeechData = 0x4B00;
// Reads here give 0; addresses that IoRead does not know give 0xFF.
constexpr uint16_t kIdleInputs[] = {0x4C00, 0x4D00, 0x4E00, 0x4E01, 0x4E02, 0x4E03};
constexpr uint32_t kIoEnd = 0x4FFF;

}  // namespace

SS_BOARD_FACTORY(YieArDriver, kTag, kSubtypes, kRecords);

// The timers exist from construction, but both enable flags start false, so ticks are dropped
// until the program writes kControl.
YieArDriver::YieArDriver() : ssBoardDriver(kCpuClock) {
  psg_ = Own(new ssSN76496(ssSN76496::kSN76489A));
  speech_ = Own(new ssVLM5030());
  irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);
  nmi_timer_ = OwnTimer(kNmiTimerId, kNmiPeriod);
}

bool YieArDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "YIE AR KUNG-FU", driver_cpu::kM6809, driver_cpu::kNone, "SN76489A", "VLM5030");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", speech_rom_, sizeof(speech_rom_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  ssKonamiInit6809(cpu_, &m6809_info, &YieArDriver::AcknowledgeIrq);
  cpumem_install_read(0x0000, kIoEnd, &YieArDriver::IoRead);
  cpumem_install_write(0x0000, kIoEnd, &YieArDriver::IoWrite);
  cpumem_map_ram(kRamStart, kRamStart + kRamSize - 1, ram_);
  ssKonamiStartTop(cpu_, image_ + 0x8000);
  opened_ = true;

  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate());
  ssKonamiAddChip(psg_, psg_mix);
  speech_->Init(kSpeechClock, task.GetSettings().effective_sampling_rate(), speech_rom_, sizeof(speech_rom_));
  ssKonamiAddChip(speech_, pcm_mix);

  // The boot comes last because the program may already write to both chips, which need their
  // clocks and sample rate by then.
  cpu_.Execute(kBootCycles);
  return true;
}

// The 60 Hz interrupt is held until the 6809 takes it; the 500 Hz NMI is an
// edge. Each reaches the processor only while the program enables it.
void YieArDriver::OnTimer(int id) {
  // A tick that comes while its enable is off is lost, not remembered for later.
  if (id == kIrqTimerId && irq_enabled_) {
    cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_HOLD);
  } else if (id == kNmiTimerId && nmi_enabled_) {
    // Raising and dropping the line at once gives one edge per tick; left asserted, it would offer
    // no further edge.
    cpu_.SetRememberedLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
    cpu_.SetRememberedLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
  }
}

bool YieArDriver::Play(int code) {
  // ram_ is indexed from kRamStart, so the flag lies at offset 0x608 and the code at 0x607. Only
  // the low byte of the code is kept: 0x123 posts 0x23.
  ram_[kCodeFlag - kRamStart] = 1;
  ram_[kCodeCell - kRamStart] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool YieArDriver::Stop() { return Play(0); }

int YieArDriver::AcknowledgeIrq(int line) {
  if (instance_) instance_->cpu_.AcknowledgeRemembered(line, 0);
  return 0;
}

uint32_t YieArDriver::IoRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == kBusy) return instance_->speech_->ReadBusy() ? 1 : 0;
  for (uint16_t idle : kIdleInputs)
    if (a == idle) return 0;
  return 0xFF;
}

void YieArDriver::IoWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  YieArDriver& d = *instance_;
  const auto v = static_cast<uint8_t>(value);
  switch (static_cast<uint16_t>(address)) {
    case kControl:
      // Writing 0x06 enables both interrupts, 0x02 the NMI alone.
      d.nmi_enabled_ = (v >> 1) & 1;
      d.irq_enabled_ = (v >> 2) & 1;
      break;
    case kPsgData: d.psg_->Write(v); break;
    case kSpeechControl:
      d.speech_->SetStart((v >> 1) & 1);
      d.speech_->SetReset((v >> 2) & 1);
      break;
    case kSpeechData: d.speech_->WriteData(v); break;
    default: break;
  }
}

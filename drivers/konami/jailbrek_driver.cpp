/*
 * Runs the game's 6809 program behind a small boot program and turns its memory accesses into chip
 * calls. Open loads the image, patches it, creates the chips and runs the boot briefly. After that
 * the program idles, and OnTimer's NMIs drive its sound code once the program has armed them. Play
 * only leaves a code and a flag in RAM for it to find. PageRead and PageWrite serve the range
 * between RAM and program, with the image as plain storage where no device answers.
 */
#include "drivers/konami/jailbrek_driver.h"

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
#include "sound/chips/sn76496.h"
#include "sound/chips/vlm5030.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"jailbrek"};
constexpr int kPsgMix = 192;
constexpr int kPcmMix = 192;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "jailbrek",
     {"JAIL BREAK", "MANHATTAN 24 BUNSHO"},
     {{"code", "program code"}, {"pcm", "PCM data for VLM5030"}},
     {{"ssg_mix", kPsgMix, "SN76489A mixing level"}, {"pcm_mix", kPcmMix, "VLM5030 mixing level"}}},
    {},
};

// LDA #$15 / TFR A,DP / LDS #$17F0 / JSR $AFB1 (the sound code's start) /
// LDA #$0B / STA $2044 (arms the NMI) / ANDCC #$EF; idle: STA $7F00 (end
// of slice) / BRA idle.
constexpr uint8_t kBootProgram[] = {0x86, 0x15, 0x1F, 0x8B, 0x10, 0xCE, 0x17, 0xF0, 0xBD, 0xAF, 0xB1, 0x86,
                                    0x0B, 0xB7, 0x20, 0x44, 0x1C, 0xEF, 0xB7, 0x7F, 0x00, 0x20, 0xFB};
// At 0x81A6 the 23 bytes reach 0x81BC. The final branch steps back 5 from 0x81BD to 0x81B8, the
// write that ends the slice.
static_assert(sizeof(kBootProgram) == 23);

// The program version whose sound code starts at 0xAFA5 and whose speech
// data sits in the second 8 KB of the speech ROM.
constexpr uint16_t kVersionA = 0x805B;
constexpr uint8_t kVersionAValue = 0xB4;
constexpr uint16_t kVersionB = 0x808F;
constexpr uint8_t kVersionBValue = 0x80;
// The JSR opcode is byte 8 of the boot program, so its low address byte is 0x81A6 + 10 = 0x81B0.
// This must move if the patch address or the code before the JSR changes.
constexpr uint16_t kCallLow = 0x81B0;  // low byte of the JSR's address
constexpr uint8_t kOtherCallLow = 0xA5;
constexpr size_t kSpeechHalf = 0x2000;

// Pages of the 0x2000-0x7FFF handlers.
constexpr uint32_t kPsgPage = 0x31;
constexpr uint32_t kSilentFirst = 0x31;  // reads of 0x3100-0x33FF give 0
constexpr uint32_t kSilentLast = 0x33;
constexpr uint32_t kSpeechControlPage = 0x40;
constexpr uint32_t kSpeechDataPage = 0x50;
constexpr uint32_t kBusyPage = 0x60;
constexpr uint32_t kIdlePage = 0x7F;

}  // namespace

SS_BOARD_FACTORY(JailBreakDriver, kTag, kSubtypes, kRecords);

bool JailBreakDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "JAIL BREAK", driver_cpu::kM6809, driver_cpu::kNone, "SN76489A", "VLM5030");
  const int psg_mix = ssBoardOptionOr(config, "ssg_mix", kPsgMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", speech_rom_, sizeof(speech_rom_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  ssKonamiInit6809(cpu_, &m6809_info, &JailBreakDriver::AcknowledgeIrq);
  cpumem_map_ram(0x0000, 0x1FFF, image_);
  cpumem_install_read(0x2000, 0x7FFF, &JailBreakDriver::PageRead);
  cpumem_install_write(0x2000, 0x7FFF, &JailBreakDriver::PageWrite);
  ssKonamiStartTop(cpu_, image_ + 0x8000);
  opened_ = true;
  // Must come after the load, which would overwrite the patch, and before the first Execute. It
  // also settles the speech ROM before the speech chip receives it.
  PatchProgram();

  psg_ = Own(new ssSN76496(ssSN76496::kSN76489A));
  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate());
  ssKonamiAddChip(psg_, psg_mix);
  speech_ = Own(new ssVLM5030());
  speech_->Init(kSpeechClock, task.GetSettings().effective_sampling_rate(), speech_rom_, sizeof(speech_rom_));
  ssKonamiAddChip(speech_, pcm_mix);
  nmi_timer_ = OwnTimer(kNmiTimerId, kNmiPeriod);

  // Both chips must exist by now, since PageWrite uses them without a test. 1000 cycles are about
  // 0.65 ms, and the idle write can end the slice sooner.
  cpu_.Execute(kBootCycles);
  return true;
}

void JailBreakDriver::PatchProgram() {
  std::copy(std::begin(kBootProgram), std::end(kBootProgram), image_ + kBootPatch);
  // Both bytes must match. The call then goes to 0xAFA5 instead of 0xAFB1, and the upper 8 KB of
  // speech data replaces the lower.
  if (image_[kVersionA] == kVersionAValue && image_[kVersionB] == kVersionBValue) {
    image_[kCallLow] = kOtherCallLow;
    std::copy(speech_rom_ + kSpeechHalf, speech_rom_ + 2 * kSpeechHalf, speech_rom_);
  }
}

// The sound NMI, an edge, once the sound code has been armed.
void JailBreakDriver::OnTimer(int id) {
  // The arming byte is ordinary image storage filled by PageWrite. The boot program's 0x0B has bit
  // 0 set; a later write with the bit clear stops the NMIs again.
  if (id != kNmiTimerId || !(image_[kNmiArm] & 1)) return;
  ssKonamiPulseNmi(cpu_);
}

bool JailBreakDriver::Play(int code) {
  image_[kCodeCell] = static_cast<uint8_t>(code & 0xFF);
  // The flag is set after the code, so it never announces an old one. No interrupt is raised, and
  // a second request before the program looks replaces the first.
  image_[kCodeFlag] = 1;
  return true;
}

bool JailBreakDriver::Stop() { return Play(0); }

int JailBreakDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeRemembered(line, 0) : 0;
}

uint32_t JailBreakDriver::PageRead(uint32_t address) {
  if (!instance_) return 0;
  const JailBreakDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint32_t page = a >> 8;
  if (page >= kSilentFirst && page <= kSilentLast) return 0;
  // Busy is reported in bit 0 for the whole page, and reads as idle while there is no speech chip.
  if (page == kBusyPage) return d.speech_ && d.speech_->ReadBusy() ? 1 : 0;
  return d.image_[a];
}

void JailBreakDriver::PageWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  JailBreakDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const auto v = static_cast<uint8_t>(value);
  switch (a >> 8) {
    case kPsgPage: d.psg_->Write(v); break;
    case kSpeechControlPage:
      // Bit 1 is start and bit 2 is reset: 0x02 raises start with reset low, 0x04 does the
      // reverse.
      d.speech_->SetStart((v >> 1) & 1);
      d.speech_->SetReset((v >> 2) & 1);
      break;
    case kSpeechDataPage: d.speech_->WriteData(v); break;
    // Gives up the rest of the slice, so the idle loop does not burn cycles until the next NMI.
    case kIdlePage: d.cpu_.EndSlice(); break;
    // Unclaimed pages act as RAM. Writes to the device pages are not stored.
    default: d.image_[a] = v; break;
  }
}

/*
 * Runs the board's 6809 program from one 64 KB image that holds both its code and its RAM, and
 * passes requests to it through that RAM. Open loads the files, maps the image, starts the
 * processor and then sets up the two chips. The program's data accesses below 0x8000 go through
 * the static handlers to Read and Write, which sort them between chips and image. Speech control
 * takes a longer path: the program writes the YM2203's SSG port A, and that chip calls SsgPortA.
 */
#include "drivers/konami/ddribble_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/vlm5030.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"ddribble"};
constexpr int kOpnMix = 256;
constexpr int kSpeechLevel = 150;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "ddribble", {"DOUBLE DRIBBLE"}, {{"code", "program code"}, {"pcm", "PCM data for VLM5030"}}, {}},
    {},
};

constexpr uint16_t kOpnAddress = 0x1000;
constexpr uint16_t kOpnData = 0x1001;
constexpr uint16_t kSpeechData = 0x3000;
constexpr int kSteps = 3;

}  // namespace

SS_BOARD_FACTORY(DoubleDribbleDriver, kTag, kSubtypes, kRecords);

DoubleDribbleDriver::DoubleDribbleDriver() : ssBoardDriver(kCpuClock) {
  opn_ = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  speech_ = Own(new ssVLM5030());
}

bool DoubleDribbleDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "DOUBLE DRIBBLE", driver_cpu::kM6809, driver_cpu::kNone, "YM2203", "VLM5030");
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", speech_rom_, sizeof(speech_rom_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  ssKonamiInit6809(cpu_, &m6809_info, &DoubleDribbleDriver::AcknowledgeIrq);
  // Fetches come straight from the image over the whole range, so the handlers below see data
  // accesses and not opcodes.
  cpumem_map_fetch(0x0000, 0xFFFF, image_);
  cpumem_install_read(0x0000, 0x7FFF, &DoubleDribbleDriver::ReadHandler);
  cpumem_install_write(0x0000, 0x7FFF, &DoubleDribbleDriver::WriteHandler);
  cpumem_map_read(0x8000, 0xFFFF, image_ + 0x8000);
  StartCpu();
  ssKonamiClearLines(cpu_);

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetRealChipFmGain(gain_fm);
  opn_->SetPortReadHandler(1, &DoubleDribbleDriver::SsgPortB);
  opn_->SetPortWriteHandler(0, &DoubleDribbleDriver::SsgPortA);
  task.AddChip(opn_);

  speech_base_ = 0;
  speech_->Init(kSpeechClock, task.GetSettings().effective_sampling_rate(), speech_rom_, kSpeechWindow);
  ssKonamiAddChip(speech_, kSpeechLevel);
  return true;
}

// The YM2203's timers reach no line on this board.
void DoubleDribbleDriver::OnTimer(int) {}

// The range of the code picks the pair of cells, and its low byte is stored: 0x12 puts 0x12 at
// 0x0000, while 0x105 puts 0x05 at 0x0003. A second request in the same range overwrites one the
// program has not taken yet.
bool DoubleDribbleDriver::Play(int code) {
  const auto low = static_cast<uint8_t>(code & 0xFF);
  if (code < 0x100) {
    image_[kCodeCell] = low;
    image_[kCodeFlag] = 1;
  } else {
    image_[kHighCell] = low;
    image_[kHighFlag] = 1;
  }
  return true;
}

bool DoubleDribbleDriver::Stop() { return Play(0); }

uint8_t DoubleDribbleDriver::Read(uint16_t a) {
  if (a == kOpnAddress || a == kOpnData) return opn_->Read(a);
  return image_[a];
}

// The program acknowledges a high request by writing 1 to its flag; the
// flag then reads 0.
void DoubleDribbleDriver::Write(uint16_t a, uint8_t v) {
  // Play stores its 1 straight into image_, so a posted request does not pass through this rule
  // and stays set until the program writes the flag.
  if (a == kHighFlag) {
    image_[a] = v == 1 ? 0 : v;
    return;
  }
  if (a == kOpnAddress || a == kOpnData) opn_->Write(a, v);
  if (a == kSpeechData) speech_->WriteData(v);
  // Chip writes are mirrored too, so reading 0x3000 gives back the last speech byte, whereas reads
  // of the YM2203's two addresses go to the chip.
  image_[a] = v;
}

uint32_t DoubleDribbleDriver::ReadHandler(uint32_t address) {
  return instance_ ? instance_->Read(static_cast<uint16_t>(address)) : 0;
}

void DoubleDribbleDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

int DoubleDribbleDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeRemembered(line, 0) : 0;
}

// Steps before it returns: from 0, the reads give 1, 2, 0, 1 and so on.
uint8_t DoubleDribbleDriver::SsgPortB() {
  step_counter_ = (step_counter_ + 1) % kSteps;
  return static_cast<uint8_t>(step_counter_);
}

// RST bit 6, ST bit 5, VCU bit 4; bit 3 picks the speech ROM's second 64 KB.
void DoubleDribbleDriver::SsgPortA(uint8_t data) {
  if (!instance_) return;
  DoubleDribbleDriver& d = *instance_;
  d.speech_->SetReset((data >> 6) & 1);
  d.speech_->SetStart((data >> 5) & 1);
  d.speech_->SetVcu((data >> 4) & 1);
  // Bit 3 is worth 8, and 8 * 0x2000 is 0x10000, so the base is 0 or 0x10000 and the 64 KB window
  // ends inside the 128 KB speech_rom_.
  d.speech_base_ = static_cast<size_t>(data & 8) * 0x2000;
  d.speech_->SetRom(d.speech_rom_ + d.speech_base_, kSpeechWindow);
}

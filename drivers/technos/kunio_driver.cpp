/*
 * Runs the 6809 sound programs of two related boards, which share memory layout, command latch and
 * timer handling but differ in FM chip and sample hardware. The constructor creates just the chips
 * of the chosen variant, and later code tests the variant before using them. Open loads the
 * regions, maps memory and sets up those chips. Play stores a code and pulses the IRQ, FM timer
 * overflows pulse the FIRQ, and the program's writes go through Write to the FM chip, to
 * TriggerSample or to WriteAdpcm.
 */
#include "drivers/technos/kunio_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/technos/technos_board.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym3526.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"kuniokun", "nkdodge"};

const ssDriverTypeRecord kRecords[] = {
    {kTechnosTag,
     "kuniokun",
     {"NEKKETSU KOUHA KUNIO KUN", "RENEGADE"},
     {{"code", "program code"}, {"pcm", "ADPCM data"}},
     {{"mixer", 256, "YM3526 mixing level"}, {"pcm_mix", 192, "ADPCM mixing level"}}},
    {kTechnosTag,
     "nkdodge",
     {"NEKKETSU KOUKOU DODGEBALL BU"},
     {{"code", "program code"}, {"pcm", "ADPCM data"}},
     {{"mixer", 288, "YM3812 mixing level"},
      {"pcm_mix1", 256, "MSM5205 #0 mixing level"},
      {"pcm_mix2", 256, "MSM5205 #1 mixing level"}}},
    {},
};

constexpr uint16_t kSampleTrigger = 0x2000;
constexpr uint16_t kFmAddress = 0x2800;
constexpr uint16_t kFmData = 0x2801;
constexpr uint16_t kAdpcmFirst = 0x3800;
constexpr uint16_t kAdpcmLast = 0x3807;
constexpr uint32_t kAdpcmBank = 0x10000;
// Indexed by variant_, so the order must match the Variant enum: 0xA0 stops Kunio-kun, 0x00
// Dodgeball.
constexpr int kStopCodes[] = {0xA0, 0x00};
constexpr int kFmIrqId = 3;

}  // namespace

// ---- The sample player -------------------------------------------------------

KunioDriver::ssRenegadeSample::ssRenegadeSample() : ssADPCM(1, kVolume3dB) { name_ = "CUSTOM ADPCM"; }

bool KunioDriver::ssRenegadeSample::Init(uint32_t sample_rate) {
  // The base class gets the output rate of the sound task, while the sample_rate argument sets
  // only the voice's own playback rate further down.
  ssADPCM::Init(ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  SetLowNibbleFirst(false);
  SetDecayOnStop(true);
  chip_init_channel_label(info_, "CUSTOM ADPCM #0");
  info_.levels[0] = 127;
  info_.levels[1] = 127;
  info_.levels[2] = 0;
  info_.levels[3] = 0;
  info_.hold_time = 1;
  SetRate(0, sample_rate);
  SetVolume(0, 1);
  return true;
}

// ---- The board ---------------------------------------------------------------

SS_BOARD_FACTORY_INDEXED(KunioDriver, kTechnosTag, kSubtypes, kRecords, 0);

KunioDriver::KunioDriver(int variant) : TechnosBoardOf(kCpuClock), variant_(variant) {
  // The pointers of the other variant stay null, so sample_ may be used only for Kunio-kun and
  // adpcm_ only for Dodgeball.
  if (variant_ == kKuniokun) {
    fm_ = Own(new ssYM3526(kBoardFmTimerA, kBoardFmTimerB));
    sample_ = Own(new ssRenegadeSample());
  } else {
    fm_ = Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, 0));
    adpcm_[0] = Own(new ssMSM5205());
    adpcm_[1] = Own(new ssMSM5205());
  }
}

bool KunioDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool kunio = variant_ == kKuniokun;
  ssBoardDescribe(task.GetDriverInfo(), kunio ? "KUNIOKUN" : "DODGEBALL BU", driver_cpu::kM6809, driver_cpu::kNone, kunio ? "YM3526" : "YM3812", kunio ? "CUSTOM ADPCM" : "MSM5205 x2");
  // The fallbacks 256 and 288 repeat the defaults in kRecords and have to change with them.
  const int fm_mix = ssTechnosOption(config, "mixer", kunio ? 256 : 288);

  // Members stop at the end of their memory.
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The sample registers belong to this title alone.
  for (int n = 0; n < 2; ++n) start_[n] = end_[n] = played_offset_[n] = played_length_[n] = 0;
  cpu_.ForgetLines();
  cpu_.InitWithAck(&m6809_info, &KunioDriver::Acknowledge);
  cpumem_set_bus16_be();
  // image_ serves as both program and RAM, indexed by CPU address. Code loaded below 0x1000 would
  // thus be the initial content of RAM.
  cpumem_map_ram(0x0000, 0x0FFF, image_);
  cpumem_install_read(0x1000, 0x3FFF, &KunioDriver::ReadHandler);
  cpumem_install_write(0x1000, 0x3FFF, &KunioDriver::WriteHandler);
  cpumem_map_rom(0x8000, 0xFFFF, image_ + 0x8000);
  StartCpu();

  if (kunio) {
    // The two FM chips take different Init arguments, so the base pointer is cast back to the type
    // the constructor created for this variant.
    static_cast<ssYM3526*>(fm_)->Init(kFmClock, task.GetSettings().effective_sampling_rate());
    ssTechnosAddChip(fm_, fm_mix);
    fm_->SetIrqTarget(this, kFmIrqId);
    sample_->Init(kSampleRate);
    ssTechnosAddChip(sample_, ssTechnosOption(config, "pcm_mix", 192));
  } else {
    static_cast<ssYM3812*>(fm_)->Init(kFmClock, task.GetSettings().effective_sampling_rate(), 1);
    ssTechnosAddChip(fm_, fm_mix);
    fm_->SetIrqTarget(this, kFmIrqId);
    const char* mixes[2] = {"pcm_mix1", "pcm_mix2"};
    for (int n = 0; n < 2; ++n) {
      // Both chips receive the whole PCM memory, so WriteAdpcm has to add the 64 KB bank of chip
      // #1 itself.
      adpcm_[n]->Init(kSampleRate, task.GetSettings().effective_sampling_rate(), pcm_, sizeof(pcm_));
      adpcm_[n]->SetVolume(0, 0, ssTechnosOption(config, mixes[n], 256));
      adpcm_[n]->SetVolume(15);
      task.AddChip(adpcm_[n]);
    }
  }
  return true;
}

// Each overflow is one FIRQ pulse; the chip's own interrupt output (id 3)
// reaches no line.
void KunioDriver::OnTimer(int id) {
  // The chip hears of the overflow before the FIRQ pulse, so its state is already updated when the
  // CPU runs the interrupt routine. Any other id leaves before the pulse.
  if (id == kBoardFmTimerA)
    fm_->OnTimerA();
  else if (id == kBoardFmTimerB)
    fm_->OnTimerB();
  else
    return;
  cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_ASSERT);
  cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_CLEAR);
}

bool KunioDriver::Play(int code) {
  // The latch is written first because the IRQ tells the program to fetch it. Assert and clear
  // follow each other with no CPU time run between them here.
  image_[kLatch] = static_cast<uint8_t>(code);
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
  return true;
}

bool KunioDriver::Stop() { return Play(kStopCodes[variant_]); }

uint8_t KunioDriver::Read(uint16_t a) {
  // Dodgeball's program reads 0xFF from the FM ports instead of the chip's status.
  if (a == kFmAddress || a == kFmData) return variant_ == kKuniokun ? fm_->Read(a) : 0xFF;
  return image_[a];
}

void KunioDriver::Write(uint16_t a, uint8_t v) {
  if (a == kSampleTrigger) {
    // The variant tests here and below keep the write away from chips that were not created. Such
    // a write is dropped and does not reach image_ either.
    if (variant_ == kKuniokun) TriggerSample(v);
  } else if (a == kFmAddress || a == kFmData) {
    fm_->Write(a, v);
  } else if (a >= kAdpcmFirst && a <= kAdpcmLast) {
    if (variant_ == kNkdodge) WriteAdpcm(a, v);
  } else {
    image_[a] = v;
  }
}

// Codes 44-58 play 0x2000 bytes from (c - 44) x 0x2000, 59 the last 0x800
// bytes below 0x20000; others nothing.
void KunioDriver::TriggerSample(uint8_t c) {
  // Without this test a smaller code would wrap around in the unsigned offset.
  if (c < kFirstSample) return;
  const uint32_t offset = (c - kFirstSample) * kSampleStep;
  // The window is twice the number of bytes played. Code 58 gives offset 0x1C000, where 0x4000
  // just fits, so 0x2000 bytes play. Code 59 gives 0x1E000, where it does not, so the window drops
  // to 0x1000 and 0x1E000-0x1E7FF plays. Code 60 starts at 0x20000 and is rejected by the next
  // check.
  const uint32_t window = offset + 0x4000 <= kSampleSpan ? 0x4000 : 0x1000;
  if (offset + window > kSampleSpan) return;
  sample_->Stop(0);
  ssChannelInfo& record = sample_->Record();
  // Keeps just the key-on event bit of the old status while the voice is restarted; once Play has
  // been called, every bit is set.
  record.status = static_cast<uint8_t>(record.status & ssChannelInfo::kKeyOnEvent);
  sample_->ssADPCM::Play(0, pcm_ + offset, window / 2);
  record.status = 0xFF;
}

// n = bit 0 picks the chip, #1 playing from the second 64 KB; registers
// play, end and start, in 512-byte steps. An end at or below the start
// plays nothing.
void KunioDriver::WriteAdpcm(uint16_t a, uint8_t v) {
  const int n = a & 1;
  switch ((a >> 1) & 7) {
    case 0:
      // The strict comparison avoids a wrapped length, and a refused play leaves the recorded
      // offset and length of the last one untouched. Start 2 and end 4 become 1024 and 2048: chip
      // #0 plays 1024 bytes from 1024, chip #1 the same length from 66560.
      if (end_[n] > start_[n]) {
        played_offset_[n] = start_[n] + n * kAdpcmBank;
        played_length_[n] = end_[n] - start_[n];
        adpcm_[n]->Play(played_offset_[n], played_length_[n]);
      }
      break;
    case 1:
      end_[n] = (v & 0x7Fu) * 512u;
      break;
    case 2:
      start_[n] = (v & 0x7Fu) * 512u;
      break;
    default:
      break;
  }
}

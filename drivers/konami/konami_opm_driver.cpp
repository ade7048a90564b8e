/*
 * Four Z80 boards run through one class: kBoards gives each its latch address and sample sizes,
 * while switches on the variant in MapBoard, Read and Write give its address layout. Open loads
 * the regions, maps the board, starts the processor and then the chips. Play leaves a code in the
 * latch cell for the program to fetch through Read; the program's chip and bank writes come back
 * through Write. FilterOutput then passes the 007232 sound through one low-pass filter for each
 * chip.
 */
#include "drivers/konami/konami_opm_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/k007232.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"ajax", "flakattack", "gradius3", "scontra"};

constexpr int kOpmMix = 288;
constexpr int kPcmMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "ajax",
     {"A-JAX"},
     {{"code", "program code"}, {"pcm", "PCM data for 007232 #0"}, {"pcm2", "PCM data for 007232 #1"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "007232 mixing level"}}},
    {kTag,
     "flakattack",
     {"FLAK ATTACK"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "007232 mixing level"}}},
    {kTag,
     "gradius3",
     {"GRADIUS III"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "007232 mixing level"}}},
    {kTag,
     "scontra",
     {"SUPER CONTRA"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "007232 mixing level"}}},
    {},
};

// Sizes are in bytes. A pcm2 of 0 means no second sample region, and pcm2_ then stays null.
struct Board {
  const char* title;
  const char* chips;
  uint16_t latch;
  size_t pcm, pcm2;
};

// Indexed by variant - 1, so the rows must follow the Variant enum and kSubtypes: kGradius3 is 3
// and uses row 2.
constexpr Board kBoards[] = {
    {"A-JAX", "k7232 x2", 0xE000, 0x40000, 0x80000},
    {"FLAK ATTACK", "k7232", 0xA000, 0x40000, 0},
    {"GRADIUS III", "k7232", 0xF010, 0x80000, 0},
    {"SUPER CONTRA", "k7232", 0xA000, 0x80000, 0},
};

}  // namespace

SS_BOARD_FACTORY_INDEXED(KonamiOPMDriver, kTag, kSubtypes, kRecords, 1);

KonamiOPMDriver::KonamiOPMDriver(int variant) : ssKonamiBoard(kCpuClock), variant_(variant) {
  const Board& board = kBoards[variant_ - 1];
  pcm_size_ = board.pcm;
  pcm_.reset(new uint8_t[pcm_size_]());
  pcm2_size_ = board.pcm2;
  if (pcm2_size_) pcm2_.reset(new uint8_t[pcm2_size_]());
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  k7232_[0] = Own(new ss007232());
  // Must agree with a non-zero pcm2 in kBoards, since Open starts this chip on pcm2_.
  if (variant_ == kAjax) k7232_[1] = Own(new ss007232());
  pace_timer_ = Own(new ssTimer(kPaceTimerId));
}

uint16_t KonamiOPMDriver::GetLatchAddress() const { return kBoards[variant_ - 1].latch; }

bool KonamiOPMDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  const Board& board = kBoards[variant_ - 1];
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kZ80, driver_cpu::kNone, "YM2151", board.chips);
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);

  // The program lands at 0 whatever its item's offset.
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), true},
      {"pcm", pcm_.get(), pcm_size_, false},
      {"pcm2", pcm2_.get(), pcm2_size_, false},
  };
  // Without a second sample region the count of 2 drops the last entry, whose pointer is null.
  if (!ssBoardLoadRegions(*this, config, regions, pcm2_ ? 3 : 2, ssBoardErrorStyle::kLenient)) return false;

  BeginZ80();
  // The map has to be complete before StartProcessor, as the program runs on it from then on.
  MapBoard();
  StartProcessor();

  ssKonamiStartOpm(opm_, opm_mix, gain_fm);

  k7232_[0]->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm_.get(), pcm_size_, 0);
  k7232_[0]->SetVolume(0, 0, pcm_mix);
  // Write has no bank register for Flak Attack, so the two channels keep these banks.
  if (variant_ == kFlakAttack) {
    k7232_[0]->SetBank(0, 0);
    k7232_[0]->SetBank(1, 1);
  }
  task.AddChip(k7232_[0]);
  if (k7232_[1]) {
    task.StartChip(k7232_[1], pcm_mix, k007232Clock, pcm2_.get(), pcm2_size_, 0);
  }

  // At 3579545 Hz a period of 1/3000 s is about 1193 Z80 cycles, which limits how long the
  // processor runs between timer events.
  ssBoardArmTimer(*pace_timer_, kPacePeriod);

  // Both chips share the order and frequency, but each needs its own filter object because a
  // low-pass filter carries state from one sample to the next.
  const int lpf_order = ssBoardOptionOr(config, "pcm_lpf_order", 0);
  const int lpf_freq = ssBoardOptionOr(config, "pcm_lpf_freq", 0);
  for (int n = 0; n < 2; ++n)
    if (k7232_[n]) ssKonamiAddFilteredChip(k7232_[n], filter_[n], lpf_order, lpf_freq);
  return true;
}

// An address reaches Read or Write only if a handler is installed here, so a new register needs
// both its range in this switch and its case there.
void KonamiOPMDriver::MapBoard() {
  // RAM from 0x8000: to 0x8FFF, more in Gradius III and Super Contra.
  ssKonamiMapZ80Image(image_, 0x8000, 0x8FFF);
  // Each address keeps its own offset in image_, so image_[a] is the byte the program sees at a.
  auto ram = [this](uint32_t start, uint32_t end) {
    cpumem_map_ram(start, end, image_ + start);
  };
  auto handle = [](uint32_t start, uint32_t end, bool read, bool write) {
    if (read) cpumem_install_read(start, end, &KonamiOPMDriver::ReadHandler);
    if (write) cpumem_install_write(start, end, &KonamiOPMDriver::WriteHandler);
  };
  switch (variant_) {
    case kAjax:
      // The program reads this range straight from the image. A write to 0x9000 changes the banks
      // and is not stored, so the value cannot be read back.
      cpumem_map_read(0x9000, 0x9FFF, image_ + 0x9000);
      handle(0x9000, 0x9000, false, true);
      handle(0xA000, 0xA00D, true, true);
      handle(0xB000, 0xB00D, true, true);
      handle(0xB80C, 0xB80C, false, true);
      handle(0xC000, 0xC001, true, true);
      handle(0xE000, 0xE000, true, false);
      break;
    case kFlakAttack:
      handle(0x9000, 0x900F, true, true);
      handle(0xA000, 0xA000, true, false);
      handle(0xB000, 0xB00F, true, true);
      handle(0xC000, 0xC001, true, true);
      break;
    case kGradius3:
      // With the common part this makes RAM of 0x8000-0xEFFF and 0xF800-0xFFFF, around the page
      // that holds the latch and the chips.
      ram(0x9000, 0xEFFF);
      ram(0xF800, 0xFFFF);
      handle(0xF000, 0xF000, false, true);
      handle(0xF010, 0xF010, true, false);
      handle(0xF020, 0xF02D, true, true);
      handle(0xF030, 0xF031, false, true);
      handle(0xF031, 0xF031, true, false);
      break;
    default:  // kSuperContra
      ram(0x9000, 0x9FFF);
      handle(0xA000, 0xA000, true, false);
      handle(0xB000, 0xB00F, true, true);
      handle(0xC000, 0xC001, true, true);
      handle(0xF000, 0xF000, false, true);
      break;
  }
}

void KonamiOPMDriver::OnTimer(int id) {
  // The YM2151 reaches no line; the pacing timer only bounds each slice.
  ssKonamiOpmTimer(opm_, id);
}

bool KonamiOPMDriver::Play(int code) {
  ssKonamiPostCode(cpu_, image_[GetLatchAddress()], code, vector_);
  return true;
}

// The chips are not touched here; the sound ends when the program takes code 0 and acts on it.
bool KonamiOPMDriver::Stop() { return Play(0); }

void KonamiOPMDriver::FilterOutput(int group, void** outputs, unsigned frames) {
  // Group n uses the filter Open set up for k7232_[n]. Any other group, or group 1 on a board with
  // one 007232, passes unchanged.
  if (group == 0 || (group == 1 && k7232_[1])) filter_[group].Apply(outputs, frames);
}

void KonamiOPMDriver::WriteBank(uint8_t d) {
  // The first chip's 256 KB take one bank bit for each channel, the second's 512 KB take two. In
  // both pairs the lower bits belong to channel 1: 0x1D gives the first chip banks 0 and 1, the
  // second chip banks 1 and 3.
  if (variant_ == kAjax) {
    k7232_[0]->SetBank(0, (d >> 1) & 1);
    k7232_[0]->SetBank(1, d & 1);
    k7232_[1]->SetBank(0, (d >> 4) & 3);
    k7232_[1]->SetBank(1, (d >> 2) & 3);
  } else {
    // Here the lower bits belong to channel 0, the reverse of A-JAX: 0x09 gives channel 0 bank 1
    // and channel 1 bank 2.
    k7232_[0]->SetBank(0, d & 3);
    k7232_[0]->SetBank(1, (d >> 2) & 3);
  }
}

// The latch is tested first on all boards. A case that finds no match falls through to the 007232
// and YM2151 addresses the boards share, and last to the image byte.
uint8_t KonamiOPMDriver::Read(uint16_t a) {
  if (a == GetLatchAddress()) return ssKonamiTakeLatch(cpu_, image_[a], true);
  switch (variant_) {
    case kAjax:
      if (a >= 0xA000 && a <= 0xA00D) return k7232_[0]->Read(a & 15);
      if (a >= 0xB000 && a <= 0xB00D) return k7232_[1]->Read(a & 15);
      break;
    case kFlakAttack:
      // The product is read low byte first: 0x12 times 0x34 is 0x03A8, so 0x9000 gives 0xA8 and
      // 0x9001 gives 0x03.
      if (a == 0x9000) return static_cast<uint8_t>(product_);
      if (a == 0x9001) return static_cast<uint8_t>(product_ >> 8);
      if (a == 0x9004) return 0;
      // Writes to this window are not stored in image_, so the factors cannot be read back here.
      if (a >= 0x9000 && a <= 0x900F) return image_[a];
      break;
    case kGradius3:
      if (a >= 0xF020 && a <= 0xF02D) return k7232_[0]->Read(a & 15);
      if (a == 0xF031) return opm_->Read(1);
      break;
    default:
      break;
  }
  if (a >= 0xB000 && a <= 0xB00F) return k7232_[0]->Read(a & 15);
  if (a == 0xC000 || a == 0xC001) return opm_->Read(a);
  return image_[a];
}

void KonamiOPMDriver::Write(uint16_t a, uint8_t d) {
  switch (variant_) {
    case kAjax:
      // 0xB00C lies inside the second chip's range, so it must be tested before that range or the
      // byte would go to the chip as register 12. It sets channel 1's two volumes from d and d >>
      // 4, while 0xB80C gives channel 0 the same d for both.
      if (a == 0x9000) WriteBank(d);
      else if (a == 0xB00C) k7232_[1]->SetChannelVolume(1, d, d >> 4);
      else if (a == 0xB80C) k7232_[1]->SetChannelVolume(0, d, d);
      else if (a >= 0xA000 && a <= 0xA00D) k7232_[0]->Write(a & 15, d);
      else if (a >= 0xB000 && a <= 0xB00D) k7232_[1]->Write(a & 15, d);
      else if (a == 0xC000 || a == 0xC001) opm_->Write(a, d);
      return;
    case kFlakAttack:
      // Writing a factor leaves the product alone; a write of any value to 0x9006 computes it. The
      // largest result, 255 times 255 or 65025, fits the two bytes Read returns.
      if (a == 0x9000) factor_a_ = d;
      else if (a == 0x9001) factor_b_ = d;
      else if (a == 0x9006) product_ = uint32_t(factor_a_) * factor_b_;
      else if (a >= 0xB000 && a <= 0xB00F) k7232_[0]->Write(a & 15, d);
      else if (a == 0xC000 || a == 0xC001) opm_->Write(a, d);
      return;
    case kGradius3:
      if (a == 0xF000) WriteBank(d);
      else if (a >= 0xF020 && a <= 0xF02D) k7232_[0]->Write(a & 15, d);
      else if (a == 0xF030 || a == 0xF031) opm_->Write(a, d);
      return;
    default:
      // Super Contra's bank register is at 0xF000 as on Gradius III, but its chips sit at the
      // shared addresses.
      if (a == 0xF000) WriteBank(d);
      else if (a >= 0xB000 && a <= 0xB00F) k7232_[0]->Write(a & 15, d);
      else if (a == 0xC000 || a == 0xC001) opm_->Write(a, d);
      return;
  }
}

/*
 * Emulates seven related sound boards with one class, the variant deciding which chips exist,
 * which sample regions are loaded and how the bus is decoded. The constructor creates the chips
 * and zeroed regions; Open fills the regions, maps memory, starts the Z80, initialises the chips
 * and runs the program's start-up. Play then posts a code in the latch cell, and the program
 * collects it through Read and drives the chips through Write. A chip pointer is null on boards
 * without that chip, so the bus code tests either the pointer or the variant before using it.
 */
#include "drivers/konami/twin16_driver.h"

#include <cstring>
#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "sound/chips/k007232.h"
#include "sound/chips/upd7759.h"
#include "sound/chips/vlm5030.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"twin16", "thundercross", "salamander", "blkpanther",
                                     "tmnt",   "88games",      "hcrash"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "twin16",
     {"TWIN16 SYSTEM", "GRADIUS II", "etc..."},
     {{"code", "program code"}, {"pcm", "PCM data for 007232"}, {"pcm2", "PCM data for uPD7759"}},
     {{"opm_mix", 736, "YM2151 mixing level"},
      {"pcm_mix", 256, "007232 mixing level"},
      {"pcm2_mix", 256, "uPD7759 mixing level"}}},
    {kTag, "thundercross", {"THUNDER CROSS"}, {{"code", "program code"}}, {{"opm_mix", 288, "YM2151 mixing level"}}},
    {kTag,
     "salamander",
     {"SALAMANDER", "LIFE FORCE"},
     {{"code", "program code"}, {"pcm", "PCM data for 007232"}, {"pcm2", "PCM data for VLM5030"}},
     {{"opm_mix", 288, "YM2151 mixing level"},
      {"pcm_mix", 128, "007232 mixing level"},
      {"pcm2_mix", 488, "VLM5030 mixing level"}}},
    {kTag,
     "blkpanther",
     {"BLACK PANTHER"},
     {{"code", "program code"}, {"pcm", "PCM data for 007232"}},
     {{"opm_mix", 288, "YM2151 mixing level"}, {"pcm_mix", 128, "007232 mixing level"}}},
    {kTag,
     "tmnt",
     {"Teenage Mutant Ninja Turtles"},
     {{"code", "program code"},
      {"pcm", "PCM data for 007232"},
      {"pcm2", "PCM data for uPD7759"},
      {"pcm3", "PCM data for YM3014"}},
     {{"opm_mix", 288, "YM2151 mixing level"},
      {"pcm_mix", 128, "007232 mixing level"},
      {"pcm2_mix", 128, "uPD7759 mixing level"},
      {"pcm3_mix", 256, "YM3014 mixing level"}}},
    {kTag,
     "88games",
     {"88 GAMES", "HYPER SPORTS SPECIAL"},
     {{"code", "program code"}, {"pcm", "PCM data for uPD7759 #0"}, {"pcm2", "PCM data for uPD7759 #1"}},
     {{"opm_mix", 288, "YM2151 mixing level"},
      {"pcm_mix", 128, "uPD7759 #0 mixing level"},
      {"pcm2_mix", 128, "uPD7759 #1 mixing level"}}},
    {kTag,
     "hcrash",
     {"HYPER CRASH"},
     {{"code", "program code"}, {"pcm", "PCM data for 007232"}, {"pcm2", "PCM data for VLM5030"}},
     {{"opm_mix", 288, "YM2151 mixing level"},
      {"pcm_mix", 128, "007232 mixing level"},
      {"pcm2_mix", 488, "VLM5030 mixing level"}}},
    {},
};

// One board of the family: its panel and the sizes of its sample regions
// (0: the board has none).
struct Board {
  const char* title;
  const char* chips[3];
  size_t pcm, pcm2, pcm3;
};

// Indexed by variant_ - 1, so the order must follow the Variant enum: kHyperCrash = 7 takes entry
// 6. The sizes set both the allocation and the length given to the chips.
constexpr Board kBoards[] = {
    {"KONAMI TWIN16", {"YM2151", "k7232", "uPD7759"}, 0x20000, 0x80000, 0},
    {"THUNDER CROSS", {"YM2151", "", ""}, 0, 0, 0},
    {"SALAMANDER", {"YM2151", "k7232", "VLM5030"}, 0x20000, 0x4000, 0},
    {"BLACK PANTHER", {"YM2151", "k7232", ""}, 0x20000, 0, 0},
    {"TMNT", {"YM2151", "k7232", "uPD7759, SAMPLES"}, 0x20000, 0x20000, Twin16Driver::kTmntRomSize},
    {"88GAMES", {"YM2151", "uPD7759 x2", ""}, 0x20000, 0x20000, 0},
    {"HYPER CRASH", {"YM2151", "k7232", "VLM5030"}, 0x20000, 0x8000, 0},
};

constexpr int kOpmMix = 288;
constexpr int kPcmMix = 128;
constexpr int kVlmMix = 488;
constexpr int kPcm3Mix = 256;

// The VLM5030 busy bit of Salamander and Hyper Crash: one bit for the whole
// run of the program, flipped by every read.
int vlm_busy_toggle = 1;

// On these boards the pcm2 region feeds the VLM5030 instead of a uPD7759.
bool HasVlm(int variant) { return variant == Twin16Driver::kSalamander || variant == Twin16Driver::kHyperCrash; }
// 88 Games is left out although it has two uPD7759, because its 0x9000 is their data port and not
// a control register.
bool HasUpdAt9000(int variant) { return variant == Twin16Driver::kTwin16 || variant == Twin16Driver::kTmnt; }

}  // namespace

SS_BOARD_FACTORY_INDEXED(Twin16Driver, kTag, kSubtypes, kRecords, 1);

Twin16Driver::Twin16Driver(int variant) : ssKonamiBoard(kCpuClock), variant_(variant) {
  const Board& board = kBoards[variant_ - 1];
  // Size 0 yields a null pointer, which Open later takes as the sign that the board lacks the
  // region.
  auto zeroed = [](size_t size) { return size ? std::unique_ptr<uint8_t[]>(new uint8_t[size]()) : nullptr; };
  // The inner assignment records the size in the member and passes the same value on to the
  // allocation.
  pcm_region_ = zeroed(pcm_size_ = board.pcm);
  pcm2_region_ = zeroed(pcm2_size_ = board.pcm2);
  pcm3_region_ = zeroed(pcm3_size_ = board.pcm3);
  if (variant_ == kTmnt) tmnt_samples_.reset(new int16_t[kTmntSamples]());

  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  if (Has007232()) pcm_ = Own(new ss007232());
  if (HasUpdAt9000(variant_) || variant_ == k88Games) upd_[0] = Own(new ssuPD7759(1));
  if (variant_ == k88Games) upd_[1] = Own(new ssuPD7759(1));
  if (HasVlm(variant_)) vlm_ = Own(new ssVLM5030());
  if (variant_ == kTmnt) samples_ = Own(new ssSamples(1));
}

bool Twin16Driver::Has007232() const { return variant_ != kThunderCross && variant_ != k88Games; }

// Null means either an unknown name or a region this board does not have.
const uint8_t* Twin16Driver::GetRegion(const char* name) const {
  if (std::strcmp(name, "pcm") == 0) return pcm_region_.get();
  if (std::strcmp(name, "pcm2") == 0) return pcm2_region_.get();
  if (std::strcmp(name, "pcm3") == 0) return pcm3_region_.get();
  return nullptr;
}

// The lowest three bits are ignored. Word 0x7008 has exponent 3 and mantissa 513 and gives 1; word
// 0xE000 has exponent 7 and mantissa 0 and gives -512 * 16 = -8192, the lowest result, so the cast
// loses nothing. Multiplying avoids a left shift of a negative number.
int16_t Twin16Driver::DecodeTmntWord(uint16_t word) {
  const int exponent = word >> 13;
  const int mantissa = (word >> 3) & 0x3FF;
  if (exponent < 3) return 0;
  return static_cast<int16_t>((mantissa - 512) * (1 << (exponent - 3)));
}

// Needs the loaded pcm3 region, so Open calls it after the load. The bytes 0x08 0x70 form the word
// 0x7008. Places the load left at zero decode to 0, which is silence.
void Twin16Driver::DecodeTmntRom() {
  const uint8_t* rom = pcm3_region_.get();
  for (uint32_t k = 0; k < kTmntSamples; ++k)
    tmnt_samples_[k] = DecodeTmntWord(static_cast<uint16_t>(rom[2 * k] | (rom[2 * k + 1] << 8)));
}

bool Twin16Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_ - 1];
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kZ80, driver_cpu::kNone, board.chips[0], board.chips[1],
                  board.chips[2]);

  // Regions the board lacks are left out, so their items are skipped.
  ssBoardRegion regions[4] = {{"code", image_, sizeof(image_), false}};
  // Starts at 1 for the code region. The others are packed behind it without gaps, since only the
  // first count entries are passed on.
  size_t count = 1;
  if (pcm_region_) regions[count++] = {"pcm", pcm_region_.get(), pcm_size_, false};
  if (pcm2_region_) regions[count++] = {"pcm2", pcm2_region_.get(), pcm2_size_, false};
  if (pcm3_region_) regions[count++] = {"pcm3", pcm3_region_.get(), pcm3_size_, false};
  if (!ssBoardLoadRegions(*this, config, regions, count, ssBoardErrorStyle::kLenient)) return false;
  if (variant_ == kTmnt) DecodeTmntRom();

  BeginZ80();
  MapBoard();
  StartProcessor();

  StartChips(config);
  // One second of Z80 time. Boards with a VLM5030 have already run as long inside StartChips, so
  // they boot for 7159090 cycles in all.
  cpu_.Execute(kBootCycles);
  return true;
}

void Twin16Driver::MapBoard() {
  // These two boards get 4 KB of work RAM, the others 2 KB.
  const bool wide_ram = variant_ == kTwin16 || variant_ == kTmnt;
  ssKonamiMapZ80Image(image_, 0x8000, wide_ram ? 0x8FFF : 0x87FF);
  // Write decodes nothing from 0xD000 up for these two, so that range can be plain memory inside
  // the image. The other boards have chip registers there and need the bus handlers up to 0xFFFF.
  if (variant_ == kThunderCross || variant_ == kBlackPanther) {
    InstallBus(0x9000, 0xCFFF);
    cpumem_map_ram(0xD000, 0xFFFF, image_ + 0xD000);
  } else {
    InstallBus(0x9000, 0xFFFF);
  }
}

void Twin16Driver::StartChips(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  // The region's fallback level depends on the chip that plays it: 488 for a VLM5030, 128
  // otherwise.
  const int pcm2_mix = ssBoardOptionOr(config, "pcm2_mix", HasVlm(variant_) ? kVlmMix : kPcmMix);
  const int pcm3_mix = ssBoardOptionOr(config, "pcm3_mix", kPcm3Mix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);
  int lpf_order = 0, lpf_freq = 0;
  if (Has007232()) {
    lpf_order = ssBoardOptionOr(config, "pcm_lpf_order", 0);
    lpf_freq = ssBoardOptionOr(config, "pcm_lpf_freq", 0);
  }

  ssKonamiStartOpm(opm_, opm_mix, gain_fm);

  s98_ = Own(ssKonamiOpenOpmLog(config, "twin16", kS98TickId));

  // Moves the upper 16 KB of the 32 KB speech region over the lower half, so the byte loaded at
  // 0x4000 is also found at 0. It has to happen before the VLM5030 is given the region.
  if (variant_ == kHyperCrash) std::memcpy(pcm2_region_.get(), pcm2_region_.get() + 0x4000, 0x4000);
  if (pcm_) {
    pcm_->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm_region_.get(), pcm_size_, 0);
    ssKonamiAddChip(pcm_, pcm_mix);
  }
  // With no 007232 on the board, the pcm region belongs to the first uPD7759 and pcm2 to the
  // second. A lone uPD7759 plays from pcm2 instead.
  if (variant_ == k88Games) {
    upd_[0]->Init(kUpd7759Clock, task.GetSettings().effective_sampling_rate(), pcm_region_.get(), pcm_size_);
    ssKonamiAddChip(upd_[0], pcm_mix);
    upd_[1]->Init(kUpd7759Clock, task.GetSettings().effective_sampling_rate(), pcm2_region_.get(), pcm2_size_);
    ssKonamiAddChip(upd_[1], pcm2_mix);
  } else if (upd_[0]) {
    upd_[0]->Init(kUpd7759Clock, task.GetSettings().effective_sampling_rate(), pcm2_region_.get(), pcm2_size_);
    ssKonamiAddChip(upd_[0], pcm2_mix);
  }
  if (vlm_) {
    vlm_->Init(kVlm5030Clock, task.GetSettings().effective_sampling_rate(), pcm2_region_.get(), pcm2_size_);
    ssKonamiAddChip(vlm_, pcm2_mix);
    // The chip is initialised before this run because the program can already reach it through
    // Write.
    cpu_.Execute(kBootCycles);
  }
  if (samples_) {
    samples_->Init(task.GetSettings().effective_sampling_rate());
    ssKonamiAddChip(samples_, pcm3_mix);
  }
  if (pcm_) ssKonamiAddFilteredChip(pcm_, filter_, lpf_order, lpf_freq);
}

void Twin16Driver::OnTimer(int id) {
  // The YM2151's interrupt output reaches no line: its timers only set the
  // status bits the program reads.
  ssKonamiOpmTimer(opm_, id);
}

bool Twin16Driver::Play(int code) {
  ssKonamiPostCode(cpu_, image_[kLatch], code, vector_);
  StartLog();
  return true;
}

bool Twin16Driver::Stop() {
  // Play calls StartLog itself, so the log has to be closed first; in the reverse order CloseLog
  // would act on the log just started.
  CloseLog();
  return Play(0);
}

void Twin16Driver::FilterOutput(int group, void** outputs, unsigned frames) {
  if (group == 0) filter_.Apply(outputs, frames);
}

uint8_t Twin16Driver::Read(uint16_t a) {
  const bool vlm = HasVlm(variant_);
  if (a == kLatch) return ssKonamiTakeLatch(cpu_, image_[kLatch], false);
  if (a >= 0xC000 && a <= 0xC0FF) return opm_->Read(a);
  if (a == 0x9000) {
    // The program reads back the whole control byte it last wrote, which WriteUpd0Port keeps.
    if (HasUpdAt9000(variant_)) return last_9000_;
    return vlm ? image_[a] : 0;
  }
  if (a >= 0xB000 && a <= 0xB0FF) return pcm_ ? pcm_->Read(a & 0xFF) : 0;
  if (a == 0xE000 && vlm) {
    // The bit does not follow the chip's real state. It starts at 1, so the first read gives 0 and
    // the next 1, and a loop waiting for either level ends after two reads at most. The count
    // carries over to later driver instances.
    vlm_busy_toggle ^= 1;
    return static_cast<uint8_t>(vlm_busy_toggle);
  }
  if (a >= 0xF000 && a <= 0xF0FF && HasUpdAt9000(variant_)) return static_cast<uint8_t>(upd_[0]->ReadBusy());
  return vlm ? image_[a] : 0;
}

void Twin16Driver::WriteUpd0Port(uint8_t d) {
  upd_[0]->SetReset(d & 2);
  last_9000_ = d;
  // Bit 2 acts as a toggle on each write that has it set, not on a change of the bit: a first d =
  // 4 starts the 0x40000 samples, about 13.1 seconds at 20 kHz, and a second one during playback
  // stops them.
  if (variant_ == kTmnt && (d & 4)) {
    if (samples_->IsPlaying())
      samples_->Stop();
    else
      samples_->Play(tmnt_samples_.get(), kTmntSamples, kTmntSampleRate, false);
  }
}

void Twin16Driver::Write(uint16_t a, uint8_t d) {
  if (a >= 0xC000 && a <= 0xC0FF) {
    opm_->Write(a, d);
    // The log receives the low address bit, which tells the YM2151's register select from its
    // data. s98_ may be null.
    if (s98_) s98_->Write(0, a & 1, d);
    return;
  }
  // This board has only the YM2151, so its other bus writes are dropped here, before code that
  // would use absent chips.
  if (variant_ == kThunderCross) return;
  if (a >= 0xB000 && a <= 0xB0FF) {
    if (pcm_) pcm_->Write(a & 0xFF, d);
    return;
  }
  // The data and start registers answer on a whole page, the control register at 0x9000 alone.
  // Start is inverted: d = 0 passes 1, d = 1 passes 0.
  if (HasUpdAt9000(variant_)) {
    if (a == 0x9000)
      WriteUpd0Port(d);
    else if (a >= 0xD000 && a <= 0xD0FF)
      upd_[0]->WritePort(d);
    else if (a >= 0xE000 && a <= 0xE0FF)
      upd_[0]->SetStart(1 - (d & 1));
  } else if (HasVlm(variant_)) {
    if (a == 0xD000) {
      vlm_->WriteData(d);
    } else if (a == 0xF000) {
      // Bit 0 is reset and bit 1 is start, so d = 2 releases reset before raising start.
      vlm_->SetReset(d & 1);
      vlm_->SetStart((d >> 1) & 1);
    }
  } else if (variant_ == k88Games) {
    if (a == 0x9000) {
      upd_[selected_upd_]->WritePort(d);
    } else if (a == 0xE000) {
      // The selection must change first, so that reset and start from the same byte reach the
      // newly chosen chip: d = 7 sets both on the second uPD7759. The chip left behind keeps its
      // line states, and later data writes to 0x9000 follow the selection.
      selected_upd_ = (d >> 2) & 1;
      upd_[selected_upd_]->SetReset(d & 2);
      upd_[selected_upd_]->SetStart(d & 1);
    }
  }
}

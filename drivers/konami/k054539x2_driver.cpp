#include "drivers/konami/k054539x2_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/k054539.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
// Variants 0-3 in this order.
constexpr const char* kSubtypes[] = {"054539x2", "dadandan", "gaiapolis", "mystwarr"};
constexpr int kPcmMix = 128, kPcmMix2 = 216;
constexpr int kDadandanMix = 256, kDadandanMix2 = 171;
constexpr int kPcmSize = 0x400000;
constexpr size_t kPcmLimit = 0x1000000;
constexpr int kVectorFF = 0xFF;

#define X2_REGIONS {{"code", "program code"}, {"pcm", "PCM data"}}
// The mixing defaults are parameters because Dadandan has its own pair; Open chooses between the
// same constants, so both places must agree.
#define X2_OPTIONS(mix, mix2)                                  \
  {{"pcm_mix", mix, "054539 #1 mixing level"},                 \
   {"pcm_mix2", mix2, "054539 #2 mixing level"},               \
   {"pcm_size", kPcmSize, "PCM size"},                         \
   {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},          \
   {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}

// Listed in a different order from kSubtypes, which is the table that follows the variant numbers.
const ssDriverTypeRecord kRecords[] = {
    {kTag, "054539x2", {"VIOLENT STORM", "etc..."}, X2_REGIONS, X2_OPTIONS(kPcmMix, kPcmMix2)},
    {kTag, "mystwarr", {"MYSTIC WARRIORS"}, X2_REGIONS, X2_OPTIONS(kPcmMix, kPcmMix2)},
    {kTag, "dadandan", {"KYUUKYOKU SENTAI DADANDAN"}, X2_REGIONS, X2_OPTIONS(kDadandanMix, kDadandanMix2)},
    {kTag, "gaiapolis", {"GAIAPOLIS"}, X2_REGIONS, X2_OPTIONS(kPcmMix, kPcmMix2)},
    {},
};

#undef X2_REGIONS
#undef X2_OPTIONS

bool InRange(uint16_t a, uint16_t lo, uint16_t hi) { return a >= lo && a <= hi; }
// The chip whose register range holds `a`: 0 (A), 1 (B) or -1.
int ChipAt(uint16_t a) {
  // Each chip takes 0x230 addresses, and the gap between them stays plain memory: 0xE22F gives 0,
  // 0xE230 gives -1.
  if (InRange(a, 0xE000, 0xE22F)) return 0;
  if (InRange(a, 0xE400, 0xE62F)) return 1;
  return -1;
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(K054539x2Driver, kTag, kSubtypes, kRecords, 0);

K054539x2Driver::K054539x2Driver(int variant) : ssKonamiBoard(kCpuClock), variant_(variant), code_(new uint8_t[kCodeSize]()) {}

bool K054539x2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), variant_ == kDadandan ? "DADANDAN" : "KONAMI 054539x2", driver_cpu::kZ80, driver_cpu::kNone, "k54539 x2");
  const bool dadandan = variant_ == kDadandan;
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", dadandan ? kDadandanMix : kPcmMix);
  const int pcm_mix2 = ssBoardOptionOr(config, "pcm_mix2", dadandan ? kDadandanMix2 : kPcmMix2);
  pcm_size_ = ssKonamiPcmSize(ssBoardOptionOr(config, "pcm_size", kPcmSize), kPcmLimit);
  // Only chip_[0] gets the id that OnTimer answers, so the second chip, with id 0, can't raise the
  // NMI.
  chip_[0] = Own(new ss054539(kChipTimer, 480));
  chip_[1] = Own(new ss054539(0, 480));
  if (!ssKonamiLoadCodeAndPcm(*this, config, code_.get(), kCodeSize, pcm_, pcm_size_)) return false;

  StartBankedZ80(code_.get(), kCodeSize);
  // The RAM is image_ at equal offsets, so bytes that Post stores are what the Z80 reads, even at
  // 0xF003, which has no handler. The handlers below are then laid over parts of this range.
  cpumem_map_ram(0xC000, 0xFFFF, image_ + 0xC000);
  InstallBus(0xE000, 0xE22F);
  InstallBus(0xE400, 0xE62F);
  cpumem_install_read(0xF002, 0xF002, &K054539x2Driver::ReadHandler);
  cpumem_install_write(0xF800, 0xF800, &K054539x2Driver::WriteHandler);
  StartProcessor();

  chip_[0]->Init(kChipRate, task.GetSettings().effective_sampling_rate(), pcm_.get(), pcm_size_);
  // chip_[0] takes pcm_mix2 and chip_[1] takes pcm_mix, so Dadandan's defaults give them 171 and
  // 256.
  chip_[0]->SetVolume(0, 0, pcm_mix2);
  chip_[1]->Init(kChipRate, task.GetSettings().effective_sampling_rate(), pcm_.get(), pcm_size_);
  chip_[1]->SetVolume(0, 0, pcm_mix);
  if (variant_ == kMystwarr) chip_[1]->SetAddressQuirk(true);
  task.AddChip(chip_[1]);
  task.AddChip(chip_[0]);
  const int order = ssBoardOptionOr(config, "pcm_lpf_order", 0), cutoff = ssBoardOptionOr(config, "pcm_lpf_freq", 0);
  // chip_[0] goes first here, unlike in the AddChip calls, because the call order sets the group
  // number that FilterOutput uses as an index into filter_.
  ssKonamiAddFilteredChip(chip_[0], filter_[0], order, cutoff);
  ssKonamiAddFilteredChip(chip_[1], filter_[1], order, cutoff);

  // 8000000 cycles at 8 MHz are one second of Z80 time, so the program gets through that much of
  // its start-up before a first code can be posted.
  cpu_.Execute(kBootCycles);
  return true;
}

void K054539x2Driver::OnTimer(int id) {
  if (id == kChipTimer) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// Both bytes are stored before the line goes up, so the interrupt routine can't pick up half of a
// new pair.
void K054539x2Driver::Post(uint8_t first, uint8_t second) {
  image_[0xF002] = first;
  image_[0xF003] = second;
  vector_ = kVectorFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
}

// A code below 0x100 has no high byte, so each layout fills in its own. Code 0x12 posts (0x12,
// 0x80) on Dadandan, (0xF9, 0x12) on Gaiapolis and (0x12, 0) on the others. Code 0x0134 posts
// (0x34, 0x01) on Dadandan and (0x01, 0x34) on the rest.
bool K054539x2Driver::Play(int code) {
  const uint8_t lo = static_cast<uint8_t>(code & 0xFF);
  const uint8_t hi = static_cast<uint8_t>((code >> 8) & 0xFF);
  const bool one_byte = code < 0x100;
  switch (variant_) {
    case kDadandan: Post(lo, one_byte ? 0x80 : hi); break;
    case kGaiapolis: Post(one_byte ? 0xF9 : hi, lo); break;
    default: Post(one_byte ? lo : hi, one_byte ? 0 : lo); break;
  }
  return true;
}

// On Gaiapolis Play(0) would post (0xF9, 0), so the pair of zeros is posted directly.
bool K054539x2Driver::Stop() {
  if (variant_ != kGaiapolis) return Play(0);
  Post(0, 0);
  return true;
}

void K054539x2Driver::FilterOutput(int group, void** outputs, unsigned frames) {
  if (group == 0 || group == 1) filter_[group].Apply(outputs, frames);
}

uint8_t K054539x2Driver::Read(uint16_t a) {
  if (a == 0xF002) return ssKonamiTakeLatch(cpu_, image_[a], false);
  const int chip = ChipAt(a);
  // The mask gives both chips offsets from 0: 0xE400 becomes 0x000 and 0xE62F becomes 0x22F.
  return chip >= 0 ? chip_[chip]->Read(a & 0x3FF) : image_[a];
}

void K054539x2Driver::Write(uint16_t a, uint8_t d) {
  // Each write is kept in image_, even one meant for a chip or the bank select, but reads of the
  // chip ranges still go to the chip.
  image_[a] = d;
  const int chip = ChipAt(a);
  if (chip >= 0)
    chip_[chip]->Write(a & 0x3FF, d);
  else if (a == 0xF800)
    ssKonamiMapZ80Window(code_.get(), kCodeSize, uint32_t(d & 0xF) * 0x4000);
}

#include "drivers/konami/k054539_driver.h"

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
// Variants 1-5 in this order.
constexpr const char* kSubtypes[] = {"polycomm", "lethal", "prmrsocr", "gijoe", "mtlchamp"};
constexpr int kPcmMix = 256;
constexpr int kPcmSize = 0x400000;
// The 054539 addresses 24 bits of sample memory.
constexpr size_t kPcmLimit = 0x1000000;
// On a Z80 in interrupt mode 0 the byte 0xFF is the opcode RST 38h.
constexpr int kVectorFF = 0xFF;

// These defaults are repeated in Open's ssBoardOptionOr calls, so a change here needs the same
// change there.
#define K054539_OPTIONS                                                                           \
  {{"pcm_mix", kPcmMix, "054539 mixing level"},                                                   \
   {"pcm_size", kPcmSize, "PCM size"},                                                            \
   {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"},                                    \
   {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"}}
#define K054539_REGIONS {{"code", "program code"}, {"pcm", "PCM data"}}

const ssDriverTypeRecord kRecords[] = {
    {kTag, "polycomm", {"POLYGONET COMMANDERS"}, K054539_REGIONS, K054539_OPTIONS},
    {kTag, "lethal", {"LETHAL ENFORCERS"}, K054539_REGIONS, K054539_OPTIONS},
    {kTag, "prmrsocr", {"PREMIER SOCCER"}, K054539_REGIONS, K054539_OPTIONS},
    {kTag, "gijoe", {"G.I. JOE"}, K054539_REGIONS, K054539_OPTIONS},
    {kTag, "mtlchamp", {"MARTIAL CHAMPION"}, K054539_REGIONS, K054539_OPTIONS},
    {},
};

#undef K054539_OPTIONS
#undef K054539_REGIONS

// Indexed by variant_, whose enum starts at 1, so slot 0 only pads the table.
constexpr const char* kTitles[] = {"", "POLYGONET", "LETHAL ENFORCERS", "PREMIER SOCCER", "G.I.Joe",
                                   "MARTIAL CHAMPION"};

bool InRange(uint16_t a, uint16_t lo, uint16_t hi) { return a >= lo && a <= hi; }

}  // namespace

// The last argument matches kPolycomm = 1, the first enum value; kSubtypes, kTitles and the enum
// have to keep one order.
SS_BOARD_FACTORY_INDEXED(K054539Driver, kTag, kSubtypes, kRecords, 1);

K054539Driver::K054539Driver(int variant) : ssKonamiBoard(kCpuClock), variant_(variant), code_(new uint8_t[kCodeSize]()) {
  chip_ = Own(new ss054539(kChipTimer, 480));
}

// The sample size is cut to the chip's range before loading, because it also sizes the buffer. A
// failed load returns before the processor is touched.
bool K054539Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  pcm_size_ = ssKonamiPcmSize(ssBoardOptionOr(config, "pcm_size", kPcmSize), kPcmLimit);
  if (!ssKonamiLoadCodeAndPcm(*this, config, code_.get(), kCodeSize, pcm_, pcm_size_)) return false;

  BeginZ80();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "k54539");
  // Has to sit between BeginZ80 and StartProcessor, which finishes the map and resets the Z80.
  MapVariant();
  StartProcessor();

  if (variant_ == kMtlchamp)
    for (int channel = 4; channel < 8; ++channel) chip_->SetChannelGain(channel, 1.4);
  // Init takes the raw sample pointer, so it can only follow the load, which allocates pcm_.
  chip_->Init(kChipRate, task.GetSettings().effective_sampling_rate(), pcm_.get(), pcm_size_);
  ssKonamiAddChip(chip_, pcm_mix);
  // This is the first filtered chip, so its output arrives in FilterOutput as group 0.
  ssKonamiAddFilteredChip(chip_, filter_, ssBoardOptionOr(config, "pcm_lpf_order", 0), ssBoardOptionOr(config, "pcm_lpf_freq", 0));
  return true;
}

// Every range outside "code" goes through the handlers; what they leave out
// keeps the unmapped default.
void K054539Driver::MapVariant() {
  cpumem_set_bus16_be();
  const bool high_code = variant_ == kLethal || variant_ == kGijoe;
  const uint32_t code_end = high_code ? 0xEFFF : 0x7FFF;
  cpumem_map_rom(0x0000, code_end, code_.get());
  if (high_code) {
    // Both addresses lie in 0xF400-0xF4FF, the only page that Read passes to ReadIdle on these two
    // maps.
    idle_address_ = variant_ == kLethal ? 0xF49B : 0xF401;
    InstallBus(0xF000, 0xF7FF);
    const uint32_t chip_end = variant_ == kLethal ? 0xFBFF : 0xFA2F;
    InstallBus(0xF800, chip_end);
    cpumem_install_read(0xFC02, 0xFC02, &K054539Driver::ReadHandler);
    if (variant_ == kGijoe) {
      // This RAM lies in code_ and not in image_, so it starts with the bytes loaded at 0xFD00 and
      // the Z80's writes change the code buffer.
      cpumem_map_ram(0xFD00, 0xFFFF, code_.get() + 0xFD00);
    }
    return;
  }
  // Offset 0x8000 is bank 2 (2 * 0x4000), the window's content until the program writes 0xF800.
  ssKonamiMapZ80Window(code_.get(), kCodeSize, 0x8000);
  InstallBus(0xC000, 0xDFFF);
  cpumem_install_write(0xF800, 0xF800, &K054539Driver::WriteHandler);
  if (variant_ == kPrmrsocr) {
    idle_address_ = 0xC010;
    // Both low bits must be clear to count as idle: 0x04 ends the slice, 0x01 or 0x02 does not.
    // The other variants keep the default mask 1.
    idle_mask_ = 3;
    InstallBus(0xE000, 0xE12F);
    cpumem_install_write(0xF000, 0xF000, &K054539Driver::WriteHandler);
    cpumem_install_read(0xF002, 0xF003, &K054539Driver::ReadHandler);
    return;
  }
  idle_address_ = 0xD015;
  cpumem_install_read(0xE000, 0xE22F, &K054539Driver::ReadHandler);
  // Writes above 0xE22F miss the chip range in Write and are only stored in image_.
  cpumem_install_write(0xE000, 0xF7FF, &K054539Driver::WriteHandler);
  cpumem_install_read(0xF002, 0xF002, &K054539Driver::ReadHandler);
}

void K054539Driver::OnTimer(int id) {
  if (id == kChipTimer) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool K054539Driver::Play(int code) {
  const uint8_t lo = static_cast<uint8_t>(code & 0xFF);
  switch (variant_) {
    case kPolycomm:
      image_[0xF003] = 0;
      image_[0xF002] = lo;
      break;
    case kLethal:
    case kGijoe: image_[0xFC02] = lo; break;
    case kMtlchamp:
      image_[0xF002] = lo;
      image_[0xF003] = static_cast<uint8_t>(code >> 8);
      break;
    default: image_[0xF002] = lo; break;
  }
  vector_ = kVectorFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  return true;
}

// Stopping is sound code 0 sent by the usual route; neither the chip nor the Z80 is reset here.
bool K054539Driver::Stop() { return Play(0); }

void K054539Driver::FilterOutput(int group, void** outputs, unsigned frames) {
  if (group == 0) filter_.Apply(outputs, frames);
}

// Ends the Z80's slice when the polled cell shows no work, which saves running the rest of the
// wait loop. The value is returned either way, so the program sees an ordinary read.
uint8_t K054539Driver::ReadIdle(uint16_t a) {
  const uint8_t value = image_[a];
  if (a == idle_address_ && !(value & idle_mask_)) cpu_.EndSlice();
  return value;
}

uint8_t K054539Driver::Read(uint16_t a) {
  const bool high_code = variant_ == kLethal || variant_ == kGijoe;
  if (high_code) {
    // Tested before the chip range, since 0xFC02 is also above 0xF800 and would otherwise read
    // chip register 0x002.
    if (a == 0xFC02) return ssKonamiTakeLatch(cpu_, image_[a], false);
    if (a >= 0xF800) return chip_->Read(a & 0x3FF);
    return InRange(a, 0xF400, 0xF4FF) ? ReadIdle(a) : image_[a];
  }
  if (a >= 0xF000) return ssKonamiTakeLatch(cpu_, image_[a], false);
  if (a >= 0xE000) {
    // This map folds the upper registers down to 0xE100: 0xE12F becomes 0x2F | 0x200 = 0x22F.
    if (variant_ == kPrmrsocr && a >= 0xE100) return chip_->Read((a & 0xFF) | 0x200);
    return chip_->Read(a & 0x3FF);
  }
  const uint16_t idle_page = variant_ == kPrmrsocr ? 0xC000 : 0xD000;
  return InRange(a, idle_page, idle_page + 0xFF) ? ReadIdle(a) : image_[a];
}

void K054539Driver::Write(uint16_t a, uint8_t d) {
  if (a == 0xF800 && (variant_ != kLethal && variant_ != kGijoe)) {
    // Three bits select one of eight 16 KB banks, which exactly fill the 0x20000 bytes of code: d
    // = 5 gives offset 0x14000, and d = 7 ends at 0x20000.
    ssKonamiMapZ80Window(code_.get(), kCodeSize, uint32_t(d & 7) * 0x4000);
    return;
  }
  // On the two high-code maps 0xF800 is chip register 0, which is why the bank select above leaves
  // them out.
  const bool chip_range = variant_ == kLethal || variant_ == kGijoe ? a >= 0xF800 : InRange(a, 0xE000, 0xE22F);
  if (chip_range) {
    if (variant_ == kPrmrsocr && a >= 0xE100)
      chip_->Write((a & 0xFF) | 0x200, d);
    else
      chip_->Write(a & 0x3FF, d);
    return;
  }
  image_[a] = d;
}

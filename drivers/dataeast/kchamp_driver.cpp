/*
 * Plays Karate Champ sound codes by running the board's Z80 program from a 64 KB image that serves
 * as both ROM and RAM. Open loads and maps the image, starts the processor, and adds an MSM5205
 * for the VS board or a DAC for the other. Play latches a code and pulses an interrupt; the
 * program fetches the code through PortRead and drives the chips through PortWrite. The port
 * handlers are static and reach the driver by its single instance, while a timer delivers the NMI
 * whenever the program has enabled it.
 */
#include "drivers/dataeast/kchamp_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "sound/chips/msm5205.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "dataeast";
// The order matches the Subtype values: index 0 is kKchamp and index 1 kKchampVs.
constexpr const char* kSubtypes[] = {"kchamp", "kchampvs"};

// One row per board: the VS board plays its samples through an MSM5205 in
// place of the DAC, so its row lists that chip's level instead.
const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "kchamp",
        {"Karate Champ"},
        {{"code", "program code"}},
        {{"psg_mix", 128, "AY-3-8910 mixing level"}, {"dac_mix", 160, "DAC mixing level"}},
    },
    {
        kTag,
        "kchampvs",
        {"Karate Champ VS"},
        {{"code", "program code"}},
        {{"psg_mix", 128, "AY-3-8910 mixing level"}, {"pcm_mix", 160, "MSM5205 mixing level"}},
    },
    {},
};

constexpr int kNmiTimerId = 1;
constexpr int kSliceTimerId = 2;
// Sets the slice timer's period: at 44100 samples a second, 4 samples are about 91 microseconds.
constexpr int kSliceSamples = 4;

// VS sample entries for codes 32-49 (0: none). An entry holds the
// little-endian length, the data follows it.
constexpr int kFirstSampleCode = 32;
// Indexed by code - 32, so code 33 finds its entry at 0x23C0 and code 35 has none.
constexpr uint16_t kSampleEntries[] = {
    0x2000, 0x23C0, 0x27C0, 0,      0x42C0, 0x4000, 0x49C0, 0x4E00, 0x4640,
    0x2E00, 0x2BC0, 0x3540, 0,      0x3140, 0,      0,      0x3A77, 0x5E6A,
};

}  // namespace

SS_BOARD_FACTORY_INDEXED(KchampDriver, kTag, kSubtypes, kRecords, 0);

// Makes only what both boards share; the DAC or MSM5205 waits for Open, so their pointers stay
// null until then.
KchampDriver::KchampDriver(int subtype) : ssBoardDriver(kCpuClock), subtype_(subtype) {
  psg_[0] = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 1, ssTaskChipSettings()));
  psg_[1] = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 2, ssTaskChipSettings()));
  nmi_timer_ = Own(new ssTimer(kNmiTimerId));
}

bool KchampDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool vs = subtype_ == kKchampVs;
  ssBoardDescribe(task.GetDriverInfo(), vs ? "Karate Champ VS" : "Karate Champ", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2", vs ? "MSM5205" : "DAC");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 128);
  // Each board reads the level of the sample chip it has.
  const int pcm_mix = vs ? ssBoardOptionOr(config, "pcm_mix", 160) : 160;
  const int dac_mix = vs ? 160 : ssBoardOptionOr(config, "dac_mix", 160);

  // Items go to their offset and stop at the end of the 64 KB image.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &KchampDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  // The VS board can read the whole image but executes only below 0x6000 and writes only from
  // there up, so the program cannot overwrite its code or the sample entries.
  if (vs) {
    cpumem_map_fetch(0x0000, 0x5FFF, image_);
    cpumem_map_read(0x0000, 0xFFFF, image_);
    cpumem_map_write(0x6000, 0xFFFF, image_ + 0x6000);
  } else {
    // Here the only writable memory is the 768 bytes at 0xE000-0xE2FF.
    cpumem_map_fetch(0x0000, 0xDFFF, image_);
    cpumem_map_read(0x0000, 0xE2FF, image_);
    cpumem_map_write(0xE000, 0xE2FF, image_ + 0xE000);
  }
  cpumem_set_port_read(&KchampDriver::PortRead);
  cpumem_set_port_write(&KchampDriver::PortWrite);
  // Comes after the maps and port handlers, which the program uses from its first instructions.
  StartCpu();

  for (ssAY8910* psg : psg_) {
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  double nmi_period = kNmiPeriod;
  if (vs) {
    adpcm_ = Own(new ssMSM5205());
    // The chip's memory starts at image offset 0x2000, so the offsets given to it must have that
    // base subtracted, as FindSample does.
    adpcm_->Init(kAdpcmRate, task.GetSettings().effective_sampling_rate(), image_ + kAdpcmBase, kImageSize - kAdpcmBase);
    adpcm_->SetVolume(15);
    adpcm_->SetVolume(0, 0, pcm_mix);
    task.AddChip(adpcm_);
    nmi_period = kVsNmiPeriod;
  } else {
    dac_ = Own(new ssDAC());
    dac_->Init();
    TimeDacWrites(*dac_, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    dac_->SetVolume(0, 0, dac_mix);
    task.AddChip(dac_);
    slice_timer_ = Own(new ssTimer(kSliceTimerId));
    slice_timer_->period = double(kSliceSamples) / task.GetSettings().effective_sampling_rate();
    slice_timer_->due = slice_timer_->current + slice_timer_->period;
  }
  // 8 ms gives 125 NMIs a second; the VS board's 0.48 ms gives about 2083.
  nmi_timer_->period = nmi_period;
  nmi_timer_->due = nmi_timer_->current + nmi_period;

  // Gives the program 4000 cycles, about 1.3 ms at 3 MHz, to set itself up before a first code can
  // arrive.
  cpu_.Execute(kBootCycles);
  return true;
}

void KchampDriver::OnTimer(int id) {
  // The timer keeps running while the NMI is disabled, and such expiries are dropped, not saved
  // up. The slice timer's expiries end here too; it matters only for its timing.
  if (id != kNmiTimerId || !nmi_enable_) return;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// Code 32 has its entry at 0x2000: the length is in the first two bytes, the data begins at
// 0x2002, and the returned offset is 2. The plain board, a code outside 32-49 and an empty entry
// give length 0.
KchampDriver::SampleStart KchampDriver::FindSample(int code) const {
  const int index = code - kFirstSampleCode;
  if (subtype_ != kKchampVs || index < 0 || index >= static_cast<int>(std::size(kSampleEntries))) return {0, 0};
  const uint32_t entry = kSampleEntries[index];
  if (entry == 0) return {0, 0};
  const uint32_t data = entry + 2;
  uint32_t length = image_[entry] | (image_[entry + 1] << 8);
  // The length comes from the ROM: the sample ends with the image.
  if (length > kImageSize - data) length = kImageSize - data;
  return {data - kAdpcmBase, length};
}

bool KchampDriver::Play(int code) {
  // A sample code both starts its sample and goes to the program. The latch is filled before the
  // interrupt, whose handler reads it.
  const SampleStart sample = FindSample(code);
  if (adpcm_ && sample.length > 0) adpcm_->Play(sample.offset, sample.length);
  latch_ = static_cast<uint8_t>(code & 0xFF);
  // A one-shot request: taken only when the program has interrupts enabled.
  cpu_.PulseLine(0);
  return true;
}

bool KchampDriver::Stop() {
  // 0x80 is 96 past the first sample code, beyond the table, so it starts no sample.
  Play(kStopCode);
  return true;
}

uint8_t KchampDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t latch_port = instance_->subtype_ == kKchampVs ? 1 : 6;
  // Only the low byte is compared, as a Z80 puts a register's value on the upper half of the port
  // address. Other ports read 0xFF.
  return (port & 0xFF) == latch_port ? instance_->latch_ : 0xFF;
}

void KchampDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  KchampDriver& d = *instance_;
  switch (port & 0xFF) {
    // The ports run opposite to the chip's: the even port of a pair goes to its port 1 and the odd
    // one to its port 0.
    case 0: d.psg_[0]->Write(1, value); break;
    case 1: d.psg_[0]->Write(0, value); break;
    case 2: d.psg_[1]->Write(1, value); break;
    case 3: d.psg_[1]->Write(0, value); break;
    case 4:
      if (d.dac_) d.dac_->WriteUnsigned8(value);
      break;
    case 5:
      // The enable is bit 1 on the VS board and bit 7 on the other, so 0x80 enables the NMI on one
      // and disables it on the other.
      d.nmi_enable_ = d.subtype_ == kKchampVs ? (value >> 1) & 1 : (value >> 7) & 1;
      break;
    default:
      break;
  }
}

// In interrupt mode 0 the Z80 executes this byte, and 0xFF is RST 38h, the same address that mode
// 1 calls.
int KchampDriver::AcknowledgeIrq(int) { return 0xFF; }

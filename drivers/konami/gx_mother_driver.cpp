/*
 * Runs a 68000 sound program against two 054539 chips and a TMS57002, for three board variants
 * that differ in program layout, default levels and command handshake. Open loads and rearranges
 * the files, maps memory, sets up chips and filters, then lets the program boot. After that, Play
 * places a code in the shared command registers and raises an interrupt, and the program answers
 * through the static bus handlers, which reach the board by instance_. Sound flows the other way:
 * FilterOutput gets the chips' buffers by group, sends group 0 through the DSP and low-pass
 * filters the other two.
 */
#include "drivers/konami/gx_mother_driver.h"

#include <iterator>
#include <vector>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "dsp/tms57002/tms57002.h"
#include "sound/chips/k054539.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
// Variants 1-3 in this order.
constexpr const char* kSubtypes[] = {"systemgx", "zr107", "cryptklr"};
// Crypt Killer has no level of its own and takes the GX value of 128.
constexpr int kPcmMixGx = 128, kPcmMixZr107 = 256;
// Indexed by variant - 1: 4 MB, 6 MB and 512 KB. Each is the default when the configuration gives
// no pcm_size.
constexpr int kPcmSizes[] = {0x400000, 0x600000, 0x80000};
// The 054539 addresses 16 MB of sample memory.
constexpr size_t kPcmLimit = 0x1000000;
// Half of kProgramSize. It equals the two 0x20000-byte halves that LayOutProgram arranges, so the
// 68000 sees just the rearranged part.
constexpr uint32_t kMappedProgram = 0x40000;
constexpr uint32_t kRamBase = 0x100000;
// One handler span covers the chips, the DSP and the command registers. Read and Write decode it,
// and addresses that match nothing read as 0 and ignore writes.
constexpr uint32_t kHandlersStart = 0x200000, kHandlersEnd = 0x5000FF;
constexpr uint32_t kChipsEnd = 0x2004FF;
// Odd, because the 68000 carries odd byte addresses on the low half of its data bus.
constexpr uint32_t kDspData = 0x300001;
constexpr uint32_t kCommandStart = 0x400000, kCommandEnd = 0x40001F;
constexpr uint32_t kDspControl = 0x500001;
constexpr uint8_t kDspRun = 0x10, kProgramLoad = 0x04, kCoefLoad = 0x08;

#define GX_OPTIONS(mix, size)                           \
  {{"pcm_mix", mix, "054539 mixing level"},             \
   {"pcm_size", size, "PCM size"},                      \
   {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},   \
   {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}

const ssDriverTypeRecord kRecords[] = {
    {kTag, "systemgx", {"KONAMI GX SYSTEM"},
     {{"code", "program code", {"offset 0x00000 : even", "offset 0x20000 : odd"}}, {"pcm", "PCM data"}},
     GX_OPTIONS(kPcmMixGx, 0x400000)},
    {kTag, "zr107", {"KONAMI ZR107 SYSTEM"}, {{"code", "program code"}, {"pcm", "PCM data"}},
     GX_OPTIONS(kPcmMixZr107, 0x600000)},
    {},
};

#undef GX_OPTIONS

// Both ends are inclusive, so the End constants are last valid addresses, not one past them.
bool InRange(uint32_t a, uint32_t lo, uint32_t hi) { return a >= lo && a <= hi; }
// Bit 0 picks the chip, so it is dropped here: 0x200010 and 0x200011 both give register 8, and the
// top address 0x2004FF gives 0x27F.
int ChipRegister(uint32_t a) { return static_cast<int>((a >> 1) & 0x3FF); }

}  // namespace

SS_BOARD_FACTORY_INDEXED(GxMotherDriver, kTag, kSubtypes, kRecords, 1);

// The variant must be 1 to 3, since it indexes kPcmSizes after subtracting 1. The trailing
// parentheses zero the buffers, so parts that no file fills read as 0. Only the first chip gets
// the timer id that OnTimer answers to.
GxMotherDriver::GxMotherDriver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant),
      dsp_(new TMS57002()),
      program_(new uint8_t[kProgramSize]()),
      ram_(new uint8_t[kRamSize]()),
      pcm_size_(static_cast<size_t>(kPcmSizes[variant - 1])) {
  chip_[0] = Own(new ss054539(kChipTimer, 480));
  chip_[1] = Own(new ss054539(0, 480));
}

GxMotherDriver::~GxMotherDriver() {
  pcm_.reset();
  dsp_.reset();
}

// Turns the loaded file order into the big-endian byte order that the 68000 fetches.
void GxMotherDriver::LayOutProgram(const uint8_t* staging) {
  constexpr size_t kHalf = 0x20000;
  if (variant_ == kSystemGx) {
    // An even half at 0 and an odd half at 0x20000.
    ssBoardInterleaveHalves(program_.get(), kProgramSize, staging, kProgramSize, kHalf);
    return;
  }
  // ZR107 and Crypt Killer: one image of little-endian words.
  for (size_t i = 0; i < 2 * kHalf; i += 2) {
    // Swaps each pair, so file bytes 34 12 become 12 34. The loop stops at 0x40000 bytes, and the
    // rest of program_ stays zero.
    program_[i] = staging[i + 1];
    program_[i + 1] = staging[i];
  }
}

bool GxMotherDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetChipNames("k54539 x2", "", "");
    if (variant_ == kSystemGx) {
      info->SetTitle("KONAMI SYSTEM GX");
      info->SetCpuView(dsp_.get(), 1);
    } else {
      info->SetTitle(variant_ == kZr107 ? "KONAMI ZR107" : "CRYPT KILLER");
      info->SetCpus(driver_cpu::kM68000, driver_cpu::kNone);
    }
  }
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", variant_ == kZr107 ? kPcmMixZr107 : kPcmMixGx);
  // Replaces the size the constructor chose. It has to be settled before the region table below
  // takes the buffer's address and length.
  pcm_size_ = ssKonamiPcmSize(ssBoardOptionOr(config, "pcm_size", kPcmSizes[variant_ - 1]), kPcmLimit);
  if (pcm_size_) pcm_.reset(new uint8_t[pcm_size_]());

  {
    // Files load into a temporary buffer because the rearrangement cannot be done in place by
    // copying; the block frees it before the CPU starts.
    std::unique_ptr<uint8_t[]> staging(new uint8_t[kProgramSize]());
    const ssBoardRegion regions[] = {
        {"code", staging.get(), kProgramSize, false},
        {"pcm", pcm_.get(), pcm_size_, false},
    };
    if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
    LayOutProgram(staging.get());
  }

  cpu_.InitWithAck(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kMappedProgram - 1, program_.get());
  cpumem_map_code_ram(kRamBase, kRamBase + kRamSize - 1, ram_.get());
  // Byte and word accesses need separate handlers, as they decode differently: bytes reach the
  // whole span, words just the chip registers.
  cpumem_install_read8(kHandlersStart, kHandlersEnd, &GxMotherDriver::ReadByte);
  cpumem_install_write8(kHandlersStart, kHandlersEnd, &GxMotherDriver::WriteByte);
  cpumem_install_read16(kHandlersStart, kHandlersEnd, &GxMotherDriver::ReadWord);
  cpumem_install_write16(kHandlersStart, kHandlersEnd, &GxMotherDriver::WriteWord);
  StartCpu();
  ssKonamiClearLines(cpu_);

  // Keeps the low 16 bits of the option, so 65537 becomes 1 and -1 becomes 65535.
  const int level = static_cast<uint16_t>(pcm_mix);
  for (ss054539* chip : chip_) {
    chip->Init(kChipRate, task.GetSettings().effective_sampling_rate(), pcm_.get(), pcm_size_);
    ssKonamiAddChip(chip, level);
  }
  const int rate = task.GetSettings().effective_sampling_rate();
  const int order = ssKonamiFilterOrder(ssBoardOptionOr(config, "pcm_lpf_order", 0));
  const int cutoff = ssBoardOptionOr(config, "pcm_lpf_freq", 0);
  // Both filters take their sample format from the first chip, which relies on the two chips
  // having the same one.
  for (ssLowPassFilter& filter : filter_) filter.Init(chip_[0]->GetOutputFormat(0), rate, order, cutoff);
  // Group 0: #2 then #1 (four buffers, for the DSP); group 1: #1; group 2: #2.
  task.AddFilterChips({{chip_[1], 0}, {chip_[0], 0}});
  task.AddFilterChip(chip_[0]);
  task.AddFilterChip(chip_[1]);

  // 6,000,000 cycles are 0.375 s at 16 MHz, giving the program time to start before the first
  // command. This comes last because its register writes already reach the chips and the DSP.
  cpu_.Execute(kBootCycles);
  return true;
}

void GxMotherDriver::OnTimer(int id) {
  if (id == kChipTimer) cpu_.PulseLine(kTimerLevel);
}

// Stores the code low byte first: 0x0205 puts 05 in register 8, 02 in register 9 and 0 in 10 and
// 11.
void GxMotherDriver::PostCode(uint32_t value) {
  for (int n = 0; n < 4; ++n) command_[8 + n] = static_cast<uint8_t>(value >> (8 * n));
}

bool GxMotherDriver::Play(int code) {
  const uint32_t c = static_cast<uint32_t>(code);
  if (variant_ != kZr107) {
    PostCode(c);
    cpu_.PulseLine(kCommandLevel);
    return true;
  }
  // ZR107 takes each command in two steps: code 5 is posted as 0x105, then as 0x205.
  PostCode(c + 0x100);
  cpu_.SetLine(kCommandLevel, CPU_LINE_ASSERT);
  // Both steps use the same four registers, so the CPU must run in between or the second would
  // overwrite the first unread. 500 cycles last about 31 microseconds.
  cpu_.Execute(kZr107HandshakeCycles);
  cpu_.SetLine(kCommandLevel, CPU_LINE_CLEAR);
  PostCode(c + 0x200);
  cpu_.PulseLine(kCommandLevel);
  return true;
}

bool GxMotherDriver::Stop() { return Play(0); }

// Adds the DSP's result to the chips' own sound, in place. Each frame gets the same 250 DSP
// cycles, whatever the output rate.
void GxMotherDriver::RunDsp(void** outputs, unsigned frames) {
  int32_t* buffers[4];
  for (int i = 0; i < 4; ++i) buffers[i] = static_cast<int32_t*>(outputs[i]);
  for (unsigned f = 0; f < frames; ++f) {
    const int32_t* in[4] = {buffers[0] + f, buffers[1] + f, buffers[2] + f, buffers[3] + f};
    int32_t out[4];
    dsp_->ProcessSample(in, out);
    dsp_->Execute(kDspCyclesPerSample);
    // The inputs point into these same buffers, so the mix may only be written after ProcessSample
    // has read them. An output of 800 adds 100.
    for (int i = 0; i < 4; ++i) buffers[i][f] += out[i] >> 3;
  }
}

void GxMotherDriver::FilterOutput(int group, void** outputs, unsigned frames) {
  auto guard = LockGuard();
  if (group == 0) {
    // Until the DSP has been started, group 0 passes through unchanged.
    if (dsp_started_ && outputs) RunDsp(outputs, frames);
  } else if (group == 1 || group == 2) {
    filter_[group - 1].Apply(outputs, frames);
  }
}

void GxMotherDriver::WriteControl(uint8_t value) {
  // Latches when the bit goes from 1 to 0, and must come before control_ is overwritten. As
  // control_ begins at 0xFF, a first write of 0x0C already counts.
  if (value != control_ && (control_ & kDspRun) && !(value & kDspRun)) dsp_started_ = true;
  control_ = value;
  dsp_->SetProgramLoadLine(value & kProgramLoad);
  dsp_->SetCoefficientLoadLine(value & kCoefLoad);
  // Depends on the level, not an edge, so every write with the bit clear resets the DSP again.
  if (!(value & kDspRun)) dsp_->Reset();
}

uint8_t GxMotherDriver::Read(uint32_t a) {
  // Even addresses go to chip #1 and odd ones to chip #2.
  if (InRange(a, kHandlersStart, kChipsEnd)) return chip_[a & 1]->Read(ChipRegister(a));
  if (a == kDspData) return dsp_->DataRead();
  if (InRange(a, kCommandStart, kCommandEnd)) return command_[(a >> 1) & 0xF];
  // The status byte holds the empty line in bit 0, PC0 in bit 1 and data ready in bit 2.
  if (a == kDspControl)
    return static_cast<uint8_t>(dsp_->GetEmptyLine() | dsp_->GetPc0Line() << 1 | dsp_->GetDataReadyLine() << 2);
  return 0;
}

void GxMotherDriver::Write(uint32_t a, uint8_t d) {
  if (InRange(a, kHandlersStart, kChipsEnd))
    chip_[a & 1]->Write(ChipRegister(a), d);
  else if (a == kDspData)
    dsp_->DataWrite(d);
  else if (InRange(a, kCommandStart, kCommandEnd))
    command_[(a >> 1) & 0xF] = d;
  else if (a == kDspControl)
    WriteControl(d);
}

// The 68000 has 24 address lines, so the upper byte is cut off before decoding.
uint32_t GxMotherDriver::ReadByte(uint32_t address) { return instance_ ? instance_->Read(address & 0xFFFFFF) : 0; }

void GxMotherDriver::WriteByte(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(address & 0xFFFFFF, static_cast<uint8_t>(value));
}

// Word accesses reach only the two chips (#1 on the high byte, #2 on the low).
uint32_t GxMotherDriver::ReadWord(uint32_t address) {
  const uint32_t a = address & 0xFFFFFE;
  if (!instance_ || !InRange(a, kHandlersStart, kChipsEnd)) return 0;
  const int reg = ChipRegister(a);
  // Chip values 0x12 and 0x34 give 0x1234. C++ does not fix which of the two chips is read first.
  return uint32_t(instance_->chip_[0]->Read(reg)) << 8 | instance_->chip_[1]->Read(reg);
}

void GxMotherDriver::WriteWord(uint32_t address, uint32_t value) {
  const uint32_t a = address & 0xFFFFFE;
  if (!instance_ || !InRange(a, kHandlersStart, kChipsEnd)) return;
  const int reg = ChipRegister(a);
  instance_->chip_[0]->Write(reg, static_cast<uint8_t>(value >> 8));
  instance_->chip_[1]->Write(reg, static_cast<uint8_t>(value));
}

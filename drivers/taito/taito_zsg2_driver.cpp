/*
 * Runs an MN10200 sound program that drives a ZSG-2 and a TMS57002 DSP, and mixes the DSP's result
 * into the ZSG-2's output. Play posts a code to a ring in shared memory and pulses an interrupt
 * line; Update gives the processor its cycles, and the static bus handlers route its accesses to
 * the devices through instance_. FilterOutput passes the rendered samples through the DSP one
 * frame at a time. The DSP can call back through OnEmptyLine, which runs the processor again, so
 * Run refuses to nest. Open loads and reorders the images before anything executes from them.
 */
#include "drivers/taito/taito_zsg2_driver.h"

#include <iterator>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/mn10200/mn10200.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "dsp/tms57002/tms57002.h"
#include "sound/chips/zsg2.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "taito";
// Variants 0 and 1 in this order.
constexpr const char* kSubtypes[] = {"zn", "gnet"};

#define ZSG2_OPTIONS                                                       \
  {{"pcm_mix", TaitoZSG2Driver::kDefaultPcmMix, "ZSG-2 mixing level"},     \
   {"pcm_size", TaitoZSG2Driver::kDefaultPcmSize, "ZSG-2 PCM data size"}}

const ssDriverTypeRecord kRecords[] = {
    {kTag, "zn", {"TAITO ZN SYSTEM"}, {{"code", "code"}, {"pcm", "pcm data"}}, ZSG2_OPTIONS},
    {kTag, "gnet", {"TAITO G-NET SYSTEM"}, {{"code", "code"}, {"pcm", "pcm data"}}, ZSG2_OPTIONS},
    {},
};

#undef ZSG2_OPTIONS

constexpr double kTickPeriod = 1.0 / 240.0;
constexpr int kTickTimerId = 0;

// The bus.
constexpr uint32_t kLowEnd = 0x00FFFF;
constexpr uint32_t kMappedProgram = 0x080000;
constexpr uint32_t kRamBase = 0x400000;
constexpr uint32_t kChipBase = 0x800000, kChipEnd = 0x8007FF;
constexpr uint32_t kDspBase = 0xC00000, kDspEnd = 0xC000FF;
constexpr uint32_t kMailboxBase = 0xE00000;

// Port 1: the DSP's active-low load lines.
constexpr uint8_t kProgramLoad = 0x01, kCoefLoad = 0x02;

// Every word of the three a code posts.
constexpr uint32_t kMailboxTag = 0x55000001;

bool InRange(uint32_t a, uint32_t lo, uint32_t hi) { return a >= lo && a <= hi; }
bool IsOnChip(uint32_t a) { return InRange(a, MN10200_ONCHIP_START, MN10200_ONCHIP_START + MN10200_ONCHIP_SIZE - 1); }
// Registers are 16 bits wide, so both bytes of a pair give one number: 0x800012 and 0x800013 are
// register 9, and 0x8007FF is the last, 0x3FF.
int ChipRegister(uint32_t a) { return static_cast<int>((a >> 1) & 0x3FF); }

// The option's size as PCM memory: even, within the chip's reach, and none
// for a size of zero or below.
size_t PcmSize(int requested) {
  if (requested <= 0) return 0;
  // Clearing bit 0 rounds down to whole 16-bit words: 5 becomes 4, and 1 becomes 0, which like a
  // size of zero means no PCM memory.
  const size_t size = static_cast<size_t>(requested) & ~size_t{1};
  return size < TaitoZSG2Driver::kPcmLimit ? size : TaitoZSG2Driver::kPcmLimit;
}

// A last odd byte stays where it is, and a size of 0 never touches the pointer, which may then be
// null.
void SwapPairs(uint8_t* p, size_t size) {
  for (size_t i = 0; i + 1 < size; i += 2) std::swap(p[i], p[i + 1]);
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(TaitoZSG2Driver, kTag, kSubtypes, kRecords, 0);

TaitoZSG2Driver::TaitoZSG2Driver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant),
      dsp_(new TMS57002()),
      chip_(new ssZSG2()),
      tick_(new ssTimer(kTickTimerId)),
      program_(new uint8_t[kProgramSize]()),
      ram_(new uint8_t[kRamSize]()) {
  ssBoardArmTimer(*tick_, kTickPeriod);
}

// The callback is removed first so that the DSP cannot call into a driver being taken down, and
// the chip goes before pcm_ because it was started with a pointer into that memory.
TaitoZSG2Driver::~TaitoZSG2Driver() {
  dsp_->SetEmptyLineCallback(nullptr);
  delete tick_;
  delete chip_;
  pcm_.reset();
  dsp_.reset();
}

void TaitoZSG2Driver::SwapGnetWords() {
  // The swap starts at the offset where the program becomes visible on the bus; the bytes below it
  // are not mapped and keep their order.
  SwapPairs(program_.get() + kMappedProgram, kProgramSize - kMappedProgram);
  SwapPairs(pcm_.get(), pcm_size_);
}

void TaitoZSG2Driver::MapBus() {
  cpumem_set_bus24_le();
  // The low 64 KB goes through the handlers for the sake of the on-chip registers; other addresses
  // there read as 0 and ignore writes.
  cpumem_install_read8(0, kLowEnd, &TaitoZSG2Driver::ReadByte);
  cpumem_install_write8(0, kLowEnd, &TaitoZSG2Driver::WriteByte);
  cpumem_install_read16(0, kLowEnd, &TaitoZSG2Driver::ReadWord);
  cpumem_install_write16(0, kLowEnd, &TaitoZSG2Driver::WriteWord);
  // Bus address and image offset are the same here, so the byte at 0x080000 in the image appears
  // at 0x080000 on the bus.
  cpumem_map_rom(kMappedProgram, kProgramSize - 1, program_.get() + kMappedProgram);
  cpumem_map_code_ram(kRamBase, kRamBase + kRamSize - 1, ram_.get());
  for (uint32_t lo : {kChipBase, kDspBase}) {
    const uint32_t hi = lo == kChipBase ? kChipEnd : kDspEnd;
    cpumem_install_read8(lo, hi, &TaitoZSG2Driver::ReadByte);
    cpumem_install_write8(lo, hi, &TaitoZSG2Driver::WriteByte);
    cpumem_install_read16(lo, hi, &TaitoZSG2Driver::ReadWord);
    cpumem_install_write16(lo, hi, &TaitoZSG2Driver::WriteWord);
  }
  // The mailbox is smaller than a page: a range over the array.
  cpumem_install_read(kMailboxBase, kMailboxBase + kMailboxSize - 1, static_cast<const void*>(mailbox_));
  cpumem_install_write(kMailboxBase, kMailboxBase + kMailboxSize - 1, static_cast<void*>(mailbox_));
  cpumem_finish_map();
  cpumem_set_port_read(&TaitoZSG2Driver::ReadPort);
  cpumem_set_port_write(&TaitoZSG2Driver::WritePort);
}

// The processor starts from an all-zero context, whatever the last board
// left in the core.
void TaitoZSG2Driver::StartCpu() {
  const int64_t size = cpu_get_int(&mn10200_info, CPU_INFO_CONTEXT_SIZE);
  if (cpu_set_context_fn set = cpu_get_info(&mn10200_info, CPU_INFO_SET_CONTEXT).set_context; set && size > 0) {
    std::vector<uint8_t> zero(static_cast<size_t>(size), 0);
    set(zero.data());
  }
  cpu_.Init(&mn10200_info, nullptr);
  cpu_.Reset();
  // Set last, since OnEmptyLine uses this flag to ignore the DSP until the processor can take a
  // line change and run.
  opened_ = true;
}

bool TaitoZSG2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kDefaultPcmMix);
  pcm_size_ = PcmSize(ssBoardOptionOr(config, "pcm_size", kDefaultPcmSize));
  if (pcm_size_) pcm_.reset(new uint8_t[pcm_size_]());

  const ssBoardRegion regions[] = {
      {"code", program_.get(), kProgramSize, false},
      {"pcm", pcm_.get(), pcm_size_, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // This has to follow the load and precede both the processor's start and the chip's, which use
  // the swapped bytes.
  if (variant_ == kGnet) SwapGnetWords();

  MapBus();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetCpuView(dsp_.get(), 2);
    info->SetChipNames("ZSG2", "", "");
    info->SetTitle("TAITO ZSG2");
  }
  StartCpu();

  // Connected only after StartCpu, because the callback sets a line on the processor and runs it.
  dsp_->SetEmptyLineCallback(&TaitoZSG2Driver::OnEmptyLine);
  dsp_->Reset();

  task.StartChip(chip_, pcm_mix, kChipClock, pcm_.get(), pcm_size_);
  task.AddFilterChip(chip_);

  auto guard = LockGuard();
  // One second of processor time lets the program initialise before the first code is posted.
  Run(static_cast<int>(kCpuClock));
  return true;
}

// Execution can lead back here: the program accesses the DSP's host port, the DSP reports its
// FIFO, and OnEmptyLine asks for more cycles. That inner request is dropped, not saved, and the
// outer run carries on with the line already changed.
void TaitoZSG2Driver::Run(int cycles) {
  if (executing_) return;
  executing_ = true;
  cpu_.Execute(cycles);
  executing_ = false;
}

void TaitoZSG2Driver::Update(double step_seconds, double) {
  const double cycles = step_seconds * kCpuClock;
  // Execute takes whole cycles, so the fraction is cut off and a step shorter than one cycle runs
  // nothing.
  if (cycles >= 1.0) Run(static_cast<int>(cycles));
}

// The tick has no work to do here; the processor gets its cycles from Open, Update and
// OnEmptyLine.
void TaitoZSG2Driver::OnTimer(int) {}

// The DSP reports its host FIFO: line 1 is asserted while it holds data, and
// the program gets a few cycles to answer. From inside the program's own
// host-port access only the line moves.
void TaitoZSG2Driver::OnEmptyLine(int state) {
  TaitoZSG2Driver* self = instance_;
  if (!self || !self->opened_) return;
  // FilterOutput already holds this lock when its DSP run leads here, so the lock must be one that
  // the same thread can take again.
  auto guard = self->LockGuard();
  // The sense is inverted: a nonzero state means the FIFO is empty and clears the line, while zero
  // means data is waiting and asserts it.
  self->cpu_.SetLine(kFifoLine, state ? CPU_LINE_CLEAR : CPU_LINE_ASSERT);
  self->Run(kEmptyRunCycles);
}

// Stores the word low byte first, so 0x55000001 becomes 01 00 00 55. The position is checked only
// after the four bytes are written, so it must move in steps that end exactly at kMailboxSize. It
// then wraps to kRingStart, not to 0.
void TaitoZSG2Driver::PostWord(uint32_t word) {
  for (int i = 0; i < 4; ++i) mailbox_[mailbox_pos_ + i] = static_cast<uint8_t>(word >> (8 * i));
  mailbox_pos_ += 4;
  if (mailbox_pos_ >= kMailboxSize) mailbox_pos_ = kRingStart;
}

bool TaitoZSG2Driver::Play(int code) {
  PostWord(kMailboxTag);
  PostWord(kMailboxTag);
  // The code sits between the tag's lowest and highest bytes: 0x12 gives 0x55001201. Codes up to
  // 0xFFFF fit there without disturbing the tag.
  PostWord(static_cast<uint32_t>(code) << 8 | kMailboxTag);
  // Pulsed only after all three words are in place, so the interrupt code finds the request
  // complete.
  cpu_.PulseLine(kMailboxLine);
  return true;
}

bool TaitoZSG2Driver::Stop() { return Play(0); }

// Outputs 0 and 2 go left, 1 and 3 right; the DSP's outputs 2 and 3 are
// added to both of the first pair.
void TaitoZSG2Driver::RunDsp(void** outputs, unsigned frames) {
  int32_t* buffers[4];
  for (int i = 0; i < 4; ++i) buffers[i] = static_cast<int32_t*>(outputs[i]);
  for (unsigned f = 0; f < frames; ++f) {
    const int32_t* in[4] = {buffers[0] + f, buffers[1] + f, buffers[2] + f, buffers[3] + f};
    int32_t out[4];
    dsp_->ProcessSample(in, out);
    dsp_->Execute(kDspCyclesPerSample);
    // Each DSP output is halved before the sum to leave headroom. With outputs of 100 and 60 the
    // sum is 80; a left sample of 200 then becomes 280, and 140 after the halving below.
    const int32_t wet = (out[2] >> 1) + (out[3] >> 1);
    buffers[0][f] += wet;
    buffers[1][f] += wet;
    // All four buffers are halved after the mix, so the balance between direct and DSP sound is
    // unchanged.
    for (int32_t* b : buffers) b[f] >>= 1;
  }
}

void TaitoZSG2Driver::FilterOutput(int group, void** outputs, unsigned frames) {
  // Only output group 0 is processed; any other group, or a null list, passes through untouched.
  if (group != 0 || !outputs) return;
  auto guard = LockGuard();
  RunDsp(outputs, frames);
}

uint8_t TaitoZSG2Driver::Read(uint32_t a) {
  if (IsOnChip(a)) return mn10200_onchip_r(a - MN10200_ONCHIP_START);
  if (InRange(a, kChipBase, kChipEnd)) return static_cast<uint8_t>(chip_->Read(ChipRegister(a)));
  // Only the first address of the DSP's range is its host port; the rest reads as 0, and Write
  // drops what is sent there.
  if (a == kDspBase) return dsp_->DataRead();
  return 0;
}

void TaitoZSG2Driver::Write(uint32_t a, uint8_t d) {
  if (IsOnChip(a))
    mn10200_onchip_w(a - MN10200_ONCHIP_START, d);
  else if (InRange(a, kChipBase, kChipEnd))
    chip_->Write(ChipRegister(a), d);
  else if (a == kDspBase)
    dsp_->DataWrite(d);
}

uint32_t TaitoZSG2Driver::ReadByte(uint32_t address) { return instance_ ? instance_->Read(address & 0xFFFFFF) : 0; }

void TaitoZSG2Driver::WriteByte(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(address & 0xFFFFFF, static_cast<uint8_t>(value));
}

// A chip register or the DSP port is read once for the whole word, because two byte reads would
// access the device twice or miss the port. Elsewhere two bytes are joined low first: 0x34 and
// 0x12 give 0x1234.
uint32_t TaitoZSG2Driver::ReadWord(uint32_t address) {
  if (!instance_) return 0;
  const uint32_t a = address & 0xFFFFFF;
  if (InRange(a, kChipBase, kChipEnd)) return instance_->chip_->Read(ChipRegister(a));
  if (a == kDspBase) return instance_->dsp_->DataRead();
  return instance_->Read(a) | uint32_t(instance_->Read(a + 1)) << 8;
}

// Follows ReadWord in making one device access per word. The DSP takes the low byte only, on-chip
// registers get two byte writes with the low one first, and other addresses ignore the word.
void TaitoZSG2Driver::WriteWord(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFFFF;
  if (InRange(a, kChipBase, kChipEnd)) {
    instance_->chip_->Write(ChipRegister(a), static_cast<uint16_t>(value));
  } else if (a == kDspBase) {
    instance_->dsp_->DataWrite(static_cast<uint8_t>(value));
  } else if (IsOnChip(a)) {
    instance_->Write(a, static_cast<uint8_t>(value));
    instance_->Write(a + 1, static_cast<uint8_t>(value >> 8));
  }
}

// Gives back the byte last written to ports 0 to 4, not a state read from the DSP.
uint8_t TaitoZSG2Driver::ReadPort(uint16_t port) {
  if (!instance_ || port > 4) return 0xFF;
  return instance_->ports_[port];
}

void TaitoZSG2Driver::WritePort(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const int p = port & 7;
  if (p > 4) return;
  if (p == 1) {
    // The masked bit is the line's level, and low means loading: 0x02 leaves the coefficient line
    // high and pulls the program line low.
    instance_->dsp_->SetCoefficientLoadLine(value & kCoefLoad);
    instance_->dsp_->SetProgramLoadLine(value & kProgramLoad);
  }
  instance_->ports_[p] = value;
}

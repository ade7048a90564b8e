/*
 * Emulates a TLCS-90 sound controller that drives a YM2203 and two banked MSM6295s. Play fills a
 * latch the program reads over the bus; the program's accesses then reach the chips through static
 * handlers that find the driver through instance_. Bank writes copy sample blocks into the views
 * from which the MSM6295s play. The processor's on-chip timers depend on a shared emulated-time
 * service, so both the boot run and Update execute through Run. Open starts that service first,
 * then the processor, the memory map, the chips and finally the boot run.
 */
#include "drivers/nmk/nmk004_driver.h"

#include <cstring>
#include <iterator>

#include "core/message_log.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/env/timer/emutimer.h"
#include "cpu/kit/tlcs90/tlcs90.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "nmk";
constexpr const char* kSubtypes[] = {"nmk004"};

constexpr int kOpnMix = 704;
constexpr int kSsgMix = 478;
constexpr int kPcmMix = 60;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "nmk004",
     {"NMK004"},
     {{"irom", "internal ROM"}, {"code", "program code"}, {"pcm1", "first MSM6295's samples"},
      {"pcm2", "second MSM6295's samples"}},
     {{"opn_mix", kOpnMix, "YM2203 (FM) mixing level"},
      {"ssg_mix", kSsgMix, "YM2203 (SSG) mixing level"},
      {"pcm_mix", kPcmMix, "MSM6295 mixing level"},
      {"bank_type", 0, "0:normal 1:strahl type"}}},
    {},
};

constexpr uint8_t kOpenBus = 0xFF;
constexpr uint32_t kRamBase = 0xF000;
constexpr uint32_t kRamEnd = 0xF7FF;
constexpr uint32_t kHighRam = 0xFEC0;
constexpr uint32_t kHighRamEnd = 0xFFBF;
// The end addresses are inclusive and differ by direction: reads stop at the latch, 0xFB00, while
// writes go on to the second bank register, 0xFC02.
constexpr uint32_t kIoStart = 0xF800;
constexpr uint32_t kIoReadEnd = 0xFB00;
constexpr uint32_t kIoWriteEnd = 0xFC02;
constexpr uint32_t kOnChipEnd = 0xFFFF;

enum : uint32_t {
  kOpnStatus = 0xF800,
  kOpnData = 0xF801,
  kOki0 = 0xF900,
  kOki1 = 0xFA00,
  kLatchRead = 0xFB00,
  kLatchWrite = 0xFC00,
  kBank0 = 0xFC01,
  kBank1 = 0xFC02,
};

// The core's register functions take an offset, so the address is cut to 16 bits and the base of
// the internal area subtracted.
uint32_t OnChipRead(uint32_t address) {
  return t90_internal_registers_r(static_cast<int>((address & 0xFFFF) - T90_INTERNAL_BASE));
}
void OnChipWrite(uint32_t address, uint32_t value) {
  t90_internal_registers_w(static_cast<int>((address & 0xFFFF) - T90_INTERNAL_BASE), static_cast<uint8_t>(value));
}

}  // namespace

SS_BOARD_FACTORY(Nmk004Driver, kTag, kSubtypes, kRecords);

Nmk004Driver::~Nmk004Driver() {
  // opened_ is set only once the processor has been initialised and reset, so a driver whose ROM
  // load failed does not exit a core it never started. The chip and timer pointers are still null
  // in that case, and deleting null does nothing.
  if (opened_) cpu_.Exit();
  emutimer_free_all();
  delete step_timer_;
  delete oki_[1];
  delete oki_[0];
  delete opn_;
  instance_ = nullptr;
}

bool Nmk004Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) info->SetCpus(driver_cpu::kTMP90840, driver_cpu::kNone);

  // The sample ROMs land at their start whatever the item's offset says.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"irom", irom_, sizeof(irom_), false},
      {"pcm1", pcm_[0], kPcmSize, true},
      {"pcm2", pcm_[1], kPcmSize, true},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // Each view starts as the first 256 KB of its sample ROM, blocks 0 and 1. That is also what a
  // bank write of 0 gives with bank_type 0; with bank_type 1 the same write would select block 3.
  for (int n = 0; n < 2; ++n) std::memcpy(view_[n], pcm_[n], kViewSize);

  // The on-chip timers run on the emulated-time service: it starts before
  // the processor so that they are allocated.
  emutimer_init(static_cast<int>(kCpuClock), cpu_get_info(&tmp90840_info, CPU_INFO_CYCLE_COUNTER).icount, 1.0);
  cpu_.InitWithAck(&tmp90840_info, &stub_return_zero<int, int>);
  cpumem_set_bus16_be();
  if (info) {
    info->SetTitle("NMK004");
    info->SetChipNames("YM2203", "MSM6295 x2", "");
  }
  MapBoard();
  cpu_.Reset();
  opened_ = true;

  StartChips(config);

  // Runs 0.25 s of program time (2,000,000 cycles at 8 MHz). It has to come after StartChips,
  // because HandlerWrite drops writes to chips that do not exist yet.
  Run(kBootCycles);
  return true;
}

void Nmk004Driver::MapBoard() {
  cpumem_map_rom(0x0000, kIromSize - 1, irom_);
  // The board ROM is addressed without an offset: address 0x2000 reads code_[0x2000]. The first 8
  // KB of code_ lie behind the internal ROM and are not visible to the processor.
  cpumem_map_rom(kIromSize, 0xEFFF, code_ + kIromSize);
  cpumem_map_code_ram(kRamBase, kRamEnd, ram_);
  cpumem_install_read(kIoStart, kIoReadEnd, &Nmk004Driver::HandlerRead);
  cpumem_install_write(kIoStart, kIoWriteEnd, &Nmk004Driver::HandlerWrite);
  // Both RAM areas share ram_, indexed by address minus 0xF000, so 0xFEC0 is at offset 0xEC0 and
  // 0xFFBF at 0xFBF, inside the 0x1000 bytes. The gap between them belongs to the board's
  // registers.
  uint8_t* high = ram_ + (kHighRam - kRamBase);
  cpumem_map_code_ram(kHighRam, kHighRamEnd, high);
  cpumem_install_read(T90_INTERNAL_BASE, kOnChipEnd, &OnChipRead);
  cpumem_install_write(T90_INTERNAL_BASE, kOnChipEnd, &OnChipWrite);
  cpumem_finish_map();
}

void Nmk004Driver::StartChips(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  // 0 normal, 1 the Strahl banking: anything else is brought into that range, and said.
  bank_type_ = static_cast<int>(ssBoundOption("bank_type", ssBoardOptionOr(config, "bank_type", bank_type_), 0, 1));
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  // OnTimer ignores it: it only bounds each slice.
  step_timer_ = new ssTimer(kStepTimerId);
  // The period of 125 microseconds equals 1000 cycles at 8 MHz.
  ssBoardArmTimer(*step_timer_, kStepPeriod);

  // The classic engine whatever the YM2203 setting says; its interrupt is
  // not wired to the processor.
  opn_ = ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_CLASSIC, task.GetChipSettings());
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, ssg_mix);
  task.AddChip(opn_);
  for (int n = 0; n < 2; ++n) {
    oki_[n] = new ssMSM6295();
    // The chip gets the view and not the full sample ROM, so SelectBank can change what it plays
    // by copying, without telling the chip.
    task.StartChip(oki_[n], pcm_mix, kOkiRate, view_[n], kViewSize);
  }
}

// Every execute runs inside the emulated-time service's slice, so the
// on-chip timers read the time of the instruction that reaches them.
int Nmk004Driver::Run(int cycles) {
  emutimer_begin_slice(cycles);
  const int run = cpu_.Execute(cycles);
  // The service is advanced by the cycles really run, which can differ from the number requested;
  // using the request would let the on-chip timers drift from the processor.
  emutimer_advance(run);
  return run;
}

void Nmk004Driver::Update(double step_seconds, double) {
  Run(static_cast<int>(step_seconds * kCpuClock));
}

// The YM2203's timers and interrupt reach nothing; the step timer only
// bounds each slice.
void Nmk004Driver::OnTimer(int) {}

// The program polls the latch: no interrupt.
bool Nmk004Driver::Play(int code) {
  latch_ = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool Nmk004Driver::Stop() { return Play(0); }

int Nmk004Driver::BankBlock(int data, int bank_type) {
  // Only the low two bits of data count. Values 0, 1, 2, 3 give blocks 1, 2, 3, 0; with a nonzero
  // bank_type the odd blocks trade places, giving 3, 2, 1, 0.
  int block = (data + 1) & 3;
  if (bank_type != 0 && (block & 1)) block ^= 2;
  return block;
}

// The upper 128 KB of a view take the chosen block; the lower half keeps
// the first block of the PCM area.
void Nmk004Driver::SelectBank(int n, int data) {
  const size_t block = static_cast<size_t>(BankBlock(data, bank_type_));
  // The block number is at most 3, so the copy ends at 4 * 0x20000 = 0x80000 at the latest,
  // exactly the size of the PCM area.
  std::memcpy(view_[n] + kBankSize, pcm_[n] + block * kBankSize, kBankSize);
}

uint32_t Nmk004Driver::HandlerRead(uint32_t address) {
  if (!instance_) return kOpenBus;
  Nmk004Driver& d = *instance_;
  switch (address & 0xFFFF) {
    case kOpnStatus:
    case kOpnData:
      // The low address bit picks the chip's port. The null checks matter because the bus is
      // mapped before StartChips creates the chips.
      return d.opn_ ? d.opn_->Read(static_cast<int>(address & 1)) : kOpenBus;
    case kOki0:
      return d.oki_[0] ? d.oki_[0]->ReadStatus() : kOpenBus;
    case kOki1:
      return d.oki_[1] ? d.oki_[1]->ReadStatus() : kOpenBus;
    case kLatchRead:
      return d.latch_;
    default:
      return kOpenBus;
  }
}

void Nmk004Driver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  Nmk004Driver& d = *instance_;
  const uint8_t data = static_cast<uint8_t>(value);
  switch (address & 0xFFFF) {
    case kOpnStatus:
    case kOpnData:
      if (d.opn_) d.opn_->Write(static_cast<int>(address & 1), data);
      break;
    case kOki0:
      if (d.oki_[0]) d.oki_[0]->Write(0, data);
      break;
    case kOki1:
      if (d.oki_[1]) d.oki_[1]->Write(0, data);
      break;
    case kLatchWrite:
      // Shares its byte with the 0xFB00 read, so a value the program writes here replaces the code
      // Play left.
      d.latch_ = data;
      break;
    case kBank0:
      d.SelectBank(0, data);
      break;
    case kBank1:
      d.SelectBank(1, data);
      break;
    default:
      break;
  }
}

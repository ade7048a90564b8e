/*
 * Runs the game's 68000 program with a main loop and a level-1 interrupt routine patched in that
 * only serve sound. A timer asserts the interrupt; the routine calls the game's sound update and
 * then releases the line by a write to 0xE00001. Play and Stop do not signal the processor: they
 * write the game's request block in RAM for the update to find. Samples play from window_, whose
 * upper half SelectBank refills from bank_area_.
 */
#include "drivers/atlus/ohmygod_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm6295.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "atlus";
constexpr const char* kSubtypes[] = {"ohmygod", "naname"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "ohmygod", {"OH MY GOD!"}, {{"code", "main memory"}, {"pcm", "PCM data"}},
     {{"pcm_mix", 256, "PCM mixing level"}}},
    {kTag, "naname", {"NANAME DE MAGIC!"}, {{"code", "main memory"}, {"pcm", "PCM data"}},
     {{"pcm_mix", 256, "PCM mixing level"}}},
    {},
};

constexpr int kTickTimerId = 1;
constexpr int kSliceTimerId = 2;
constexpr int kSliceSamples = 4;
constexpr int kBootCycles = 12000000;

constexpr uint32_t kBankPort = 0x900000;  // and 0x900001
constexpr uint32_t kOkiPort = 0xB00000;   // and 0xB00001
constexpr uint32_t kIdlePort = 0xE00000;  // a word write ends the execute call
constexpr uint32_t kIrqAck = 0xE00001;    // releases the level-1 interrupt

// Main loop at 0x000106: JSR <sound init>; MOVE #2000h,SR; LEA 0E00000h,A6;
// idle: CLR.W (A6); BRA idle.
constexpr uint8_t kMainLoop[2][20] = {
    {0x4E, 0xB9, 0x00, 0x01, 0xA9, 0x52, 0x46, 0xFC, 0x20, 0x00, 0x4D, 0xF9, 0x00, 0xE0, 0x00, 0x00, 0x42, 0x56, 0x60,
     0xFC},
    {0x4E, 0xB9, 0x00, 0x00, 0x23, 0xE2, 0x46, 0xFC, 0x20, 0x00, 0x4D, 0xF9, 0x00, 0xE0, 0x00, 0x00, 0x42, 0x56, 0x60,
     0xFC},
};
// The loop's status word 2000h keeps supervisor mode and sets the interrupt mask to 0, which the
// level-1 tick needs to get through. The closing branch goes from 0x118 back to the CLR.W at
// 0x116, so the set-up runs once.
constexpr uint32_t kMainLoopAt = 0x000106;

// Level-1 routine: MOVEM.L D0-D7/A0-A6,-(SP); five JSRs into the game's sound
// update; MOVEM.L (SP)+,D0-D7/A0-A6; CLR.B 0E00001h; RTE.
constexpr uint8_t kTick[2][46] = {
    {0x48, 0xE7, 0xFF, 0xFE, 0x4E, 0xB9, 0x00, 0x01, 0xA9, 0x52, 0x4E, 0xB9, 0x00, 0x01, 0xAD, 0x0E,
     0x4E, 0xB9, 0x00, 0x01, 0xB1, 0xCE, 0x4E, 0xB9, 0x00, 0x01, 0xB4, 0x50, 0x4E, 0xB9, 0x00, 0x01,
     0xB5, 0xF0, 0x4C, 0xDF, 0x7F, 0xFF, 0x42, 0x39, 0x00, 0xE0, 0x00, 0x01, 0x4E, 0x73},
    {0x48, 0xE7, 0xFF, 0xFE, 0x4E, 0xB9, 0x00, 0x00, 0x1B, 0x34, 0x4E, 0xB9, 0x00, 0x00, 0x13, 0x10,
     0x4E, 0xB9, 0x00, 0x00, 0x15, 0x76, 0x4E, 0xB9, 0x00, 0x00, 0x1C, 0xB8, 0x4E, 0xB9, 0x00, 0x00,
     0x22, 0x08, 0x4C, 0xDF, 0x7F, 0xFF, 0x42, 0x39, 0x00, 0xE0, 0x00, 0x01, 0x4E, 0x73},
};
constexpr uint32_t kTickAt[2] = {0x00021C, 0x001260};
constexpr size_t kTickLength = sizeof(kTick[0]);

// The game's request block per variant: a tune below `first_effect` clears
// the block and starts it; higher codes are effects.
struct Requests {
  // Start of the area ClearRequests zeroes. For ohmygod it spans 0x704140-0x70416F and takes in
  // the effect cell; for naname it spans 0x704300-0x704317, and the effect cell at 0x704321 keeps
  // its value.
  uint32_t block;
  uint32_t block_size;
  uint32_t tune, tune_flag, tune_flag2;
  int tune_bias;  // added to the code
  int first_effect;
  uint32_t effect;
};
constexpr Requests kRequests[2] = {
    {0x704140, 48, 0x704143, 0x704141, 0x704151, 0, 13, 0x704161},
    {0x704300, 24, 0x704303, 0x704301, 0x704311, 1, 35, 0x704321},
};
// The bank sits in bits 4-7 of the written value on ohmygod and in bits 0-3 on naname: 0x30 and
// 0x03 both mean bank 3.
constexpr int kBankShift[2] = {4, 0};
// With bit 7 clear the MSM6295 takes the byte as a stop command, one bit per voice from bit 3 up.
// A single bit is set, so the other three voices play on.
constexpr uint8_t kOkiStopVoice3 = 0x08;

}  // namespace

SS_BOARD_FACTORY_INDEXED(OhMyGodDriver, kTag, kSubtypes, kRecords, 0);

OhMyGodDriver::OhMyGodDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  oki_ = Own(new ssMSM6295());
  tick_timer_ = Own(new ssTimer(kTickTimerId));
  tick_timer_->period = kTickPeriod;
  tick_timer_->due = tick_timer_->current + kTickPeriod;
}

bool OhMyGodDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), variant_ == kNaname ? "NANAME DE MAGIC!" : "OH MY GOD!", driver_cpu::kM68000,
                  driver_cpu::kNone, "MSM6295");
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);

  // Program words come low byte first; every item stops at the end of its
  // area, sample items at the start whatever their offset.
  const ssBoardRegion regions[] = {
      {"code", main_, sizeof(main_), false, true},
      {"pcm", bank_area_, sizeof(bank_area_), true},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  std::memcpy(window_, bank_area_, sizeof(window_));

  // Both patches go in after the load, which fills the same memory, and before the processor runs.
  std::memcpy(main_ + kMainLoopAt, kMainLoop[variant_], sizeof(kMainLoop[variant_]));
  std::memcpy(main_ + kTickAt[variant_], kTick[variant_], kTickLength);
  bank_shift_ = kBankShift[variant_];
  // Puts the upper half in step with bank_, since SelectBank skips the copy when the number is
  // unchanged.
  std::memcpy(window_ + kBankSize, bank_area_ + static_cast<uint32_t>(bank_) * kBankSize, kBankSize);

  cpu_.Init(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, 0x0FFFFF, main_);
  // Work RAM is the part of main_ behind the program, so the code item can fill it as well.
  cpumem_map_ram(kRamBase, kRamBase + 0xFFFF, main_ + kProgramSize);
  cpumem_install_read8(0x900000, 0xE0FFFF, &OhMyGodDriver::Read8);
  cpumem_install_read16(0x900000, 0xE0FFFF, &OhMyGodDriver::Read16);
  cpumem_install_write8(0x900000, 0xE0FFFF, &OhMyGodDriver::Write8);
  cpumem_install_write16(0x900000, 0xE0FFFF, &OhMyGodDriver::Write16);
  StartCpu();

  task.StartChip(oki_, pcm_mix, kOkiRate, window_, sizeof(window_));

  cpu_.Execute(kBootCycles);  // ends at the first idle turn

  slice_timer_ = Own(new ssTimer(kSliceTimerId));
  // At 44100 Hz four samples make a period of about 91 microseconds.
  slice_timer_->period = double(kSliceSamples) / task.GetSettings().effective_sampling_rate();
  slice_timer_->due = slice_timer_->current + slice_timer_->period;
  return true;
}

void OhMyGodDriver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.SetLine(1, CPU_LINE_ASSERT);  // held until 0xE00001
}

void OhMyGodDriver::ClearRequests() {
  const Requests& r = kRequests[variant_];
  std::memset(Ram(r.block), 0, r.block_size);
}

bool OhMyGodDriver::Play(int code) {
  const Requests& r = kRequests[variant_];
  const int c = code & 0xFF;
  // On naname code 34 is a tune and stores 35, while code 35 is the first effect and stores 1. A
  // tune clears the block first to drop what it still held; an effect leaves the tune's cells
  // alone.
  if (c < r.first_effect) {
    ClearRequests();
    *Ram(r.tune) = static_cast<uint8_t>(c + r.tune_bias);
    *Ram(r.tune_flag) = 1;
    *Ram(r.tune_flag2) = 1;
  } else {
    *Ram(r.effect) = static_cast<uint8_t>(c - (r.first_effect - 1));
  }
  return true;
}

bool OhMyGodDriver::Stop() {
  ClearRequests();
  // Goes straight to the chip, without waiting for a tick.
  oki_->Write(0, kOkiStopVoice3);
  return true;
}

void OhMyGodDriver::SelectBank(int bank) {
  // Wraps to 16 banks, which keeps the copy inside bank_area_. A repeated number then returns
  // early and saves copying 128 KB.
  bank &= 0x0F;
  if (bank == bank_) return;
  bank_ = bank;
  // Bank 15 ends exactly at the end of the 2 MB area.
  std::memcpy(window_ + kBankSize, bank_area_ + static_cast<uint32_t>(bank_) * kBankSize, kBankSize);
}

uint32_t OhMyGodDriver::Read8(uint32_t address) {
  if (!instance_) return 0;
  if ((address & ~1u) == kOkiPort) return instance_->oki_->ReadStatus();
  return 0;
}

uint32_t OhMyGodDriver::Read16(uint32_t address) { return Read8(address); }

void OhMyGodDriver::Write8(uint32_t address, uint32_t value) {
  if (!instance_) return;
  OhMyGodDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  // Masking bit 0 lets the even and the odd address reach the same port. The acknowledge is
  // compared in full, because its even neighbour 0xE00000 is the idle port.
  if ((a & ~1u) == kBankPort) {
    d.SelectBank(static_cast<int>((value & 0xFF) >> d.bank_shift_));
  } else if ((a & ~1u) == kOkiPort) {
    d.oki_->Write(0, static_cast<uint8_t>(value));
  } else if (a == kIrqAck) {
    d.cpu_.SetLine(1, CPU_LINE_CLEAR);
  }
}

void OhMyGodDriver::Write16(uint32_t address, uint32_t value) {
  if (!instance_) return;
  OhMyGodDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if ((a & ~1u) == kBankPort) {
    d.SelectBank(static_cast<int>((value & 0xFFFF) >> d.bank_shift_));
  } else if ((a & ~1u) == kOkiPort) {
    d.oki_->Write(0, static_cast<uint8_t>(value));
  } else if (a == kIdlePort) {
    // Zeroing the cycle counter makes the running Execute return early instead of spinning in the
    // idle loop. Write8 has no case for this port, so the loop has to use a word write.
    if (int32_t* icount = cpu_get_info(&m68000_info, CPU_INFO_CYCLE_COUNTER).icount) *icount = 0;
  } else if (a == kIrqAck) {
    d.cpu_.SetLine(1, CPU_LINE_CLEAR);
  }
}

/*
 * Runs the sound program of five related boards on one emulated 6502, with variant_ deciding which
 * chips and sample memory are used. Open loads the regions, maps the bus, creates the chips and
 * only then runs the boot cycles. Play fills the latch and raises the NMI, and the program answers
 * through Read and Write. WriteControl and WriteMix each own one bit of pcm_bank_ and keep the
 * other's. A chip the board lacks stays a null pointer, so the bus handlers test it before use.
 */
#include "drivers/atari/jsa_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/m6502/m6502.h"
#include "drivers/atari/atari_board.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/chips/pokey.h"
#include "sound/chips/tms5220.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "atari";
// Same order as the Variant enum and kBoards; keep the three in step.
constexpr const char* kSubtypes[] = {"jsa1", "jsa2", "jsa3", "jsa3s", "badlands"};

#define JSA_OPM_OPTION {"opm_mix", 320, "YM2151 mixing level"}
#define JSA_PCM_OPTION {"pcm_mix", 256, "MSM6295 mixing level"}
const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "jsa1",
     {"BLASTEROIDS", "XYBOTS"},
     {{"code", "program code"}},
     {{"pokey_mix", 256, "POKEY mixing level"}, JSA_OPM_OPTION, {"tms_mix", 256, "TMS5220 mixing level"}}},
    {kTag,
     "jsa2",
     {"PIT FIGHTER", "STUN RUNNER"},
     {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
     {JSA_OPM_OPTION, JSA_PCM_OPTION}},
    {kTag,
     "jsa3",
     {"BATMAN", "ROAD RIOT 4WD"},
     {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
     {JSA_OPM_OPTION, JSA_PCM_OPTION}},
    {kTag,
     "jsa3s",
     {"SPACE LORDS", "MOTO FRENZY"},
     {{"code", "program code"}, {"pcm", "PCM data for MSM6295 #1"}, {"pcm2", "PCM data for MSM6295 #2"}},
     {JSA_OPM_OPTION, JSA_PCM_OPTION}},
    {kTag, "badlands", {"BAD LANDS"}, {{"code", "program code"}}, {JSA_OPM_OPTION}},
    {},
};
#undef JSA_OPM_OPTION
#undef JSA_PCM_OPTION

struct BoardName {
  const char* title;
  const char* extra_chips[2];
};
// By variant 1-5.
constexpr BoardName kBoards[] = {
    {"ATARI JSA-1", {"137430", "TMS5220"}}, {"ATARI JSA-2", {"MSM6295", nullptr}},
    {"ATARI JSA-3", {"MSM6295", nullptr}},  {"ATARI JSA-3S", {"MSM6295 x2", nullptr}},
    {"BAD LANDS", {nullptr, nullptr}},
};

// Integer division gives 795,454 and 650,826 Hz; the slow one equals kTmsClock, the clock the chip
// starts with.
constexpr uint32_t kSpeechClockFast = 7159090 / 9;
constexpr uint32_t kSpeechClockSlow = 7159090 / 11;
constexpr uint32_t kOkiRomMask = 0x3FFFF;

}  // namespace

SS_BOARD_FACTORY_INDEXED(AtraiJsaDriver, kTag, kSubtypes, kRecords, 1);

AtraiJsaDriver::AtraiJsaDriver(int variant) : AtariBoardOf(kAtariSoundCpuClock), variant_(variant) {
  std::memset(ram_, 0xFF, sizeof(ram_));
  std::memset(pcm1_, 0xFF, sizeof(pcm1_));
  std::memset(pcm2_, 0xFF, sizeof(pcm2_));
  timer_ = OwnTimer(kTimerId, kTimerPeriod);
}

bool AtraiJsaDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  // Variants count from 1, so kJsa3 (3) reads kBoards[2].
  const BoardName& board = kBoards[variant_ - 1];
  ssBoardDescribe(info, board.title, driver_cpu::kM6502, driver_cpu::kNone, "YM2151");
  for (const char* name : board.extra_chips)
    if (info && name) info->AddChipName(name);

  // "code" always at the image's start; the sample regions at their offsets.
  // The boards without an MSM6295 have no sample regions.
  const int okis = variant_ == kJsa3s ? 2 : (variant_ == kJsa2 || variant_ == kJsa3 ? 1 : 0);
  // Only the first 1 + okis entries are loaded: code alone with no MSM6295, all three on JSA-3S.
  // Samples land behind the chip's own space, which BuildChipSpace fills afterwards.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), true},
      {"pcm", pcm1_ + kChipSpace, kPcmRegion, false},
      {"pcm2", pcm2_ + kChipSpace, kPcmRegion, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, 1 + static_cast<size_t>(okis), ssBoardErrorStyle::kStrictArchive))
    return false;

  cpu_.Init(&m6502_info, &stub_return_zero);
  cpumem_set_bus16_be();
  cpumem_map_ram(0x0000, 0x1FFF, ram_);
  cpumem_install_read(0x2000, 0x2FFF, &AtraiJsaDriver::BusRead);
  cpumem_install_write(0x2000, 0x2FFF, &AtraiJsaDriver::BusWrite);
  // The map keeps pointing at bank_; a bank switch copies new bytes into it, so the map need not
  // be rebuilt.
  cpumem_map_rom(0x3000, 0x3FFF, bank_);
  cpumem_map_rom(0x4000, 0xFFFF, code_ + 0x4000);
  cpumem_finish_map();
  // WriteControl fills the window only when the program writes the register, so bank 0 has to be
  // here before the first cycle runs.
  std::memcpy(bank_, code_, kBankSize);
  cpu_.Reset();

  opm_level_ = ssBoardOptionOr(config, "opm_mix", 320);
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 4, SS_ENGINE_SETTING, task.GetChipSettings()));
  opm_->Init(kAtariOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_level_);
  task.AddChip(opm_);

  if (variant_ == kJsa1) {
    const int pokey_mix = ssBoardOptionOr(config, "pokey_mix", 256);
    const int tms_mix = ssBoardOptionOr(config, "tms_mix", 256);
    pokey_ = Own(new ssPokey(0, 0));
    task.StartChip(pokey_, pokey_mix, kAtariPokeyClock, SS_OUTPUT_MONO32);
    tms_ = Own(new ssTMS5220());
    task.StartChip(tms_, tms_mix, kTmsClock);
  }

  // The PCM level matters only where there is an MSM6295.
  if (okis > 0) pcm_level_ = ssBoardOptionOr(config, "pcm_mix", 256);
  uint8_t* areas[2] = {pcm1_, pcm2_};
  for (int n = 0; n < okis; ++n) {
    oki_[n] = Own(new ssMSM6295());
    oki_[n]->Init(kOkiFastRate, task.GetSettings().effective_sampling_rate(), areas[n], kChipSpace);
    oki_[n]->SetRomMask(kOkiRomMask);
    oki_[n]->SetVolume(0, 0, pcm_level_);
    task.AddChip(oki_[n]);
    // The chip was given the start of the area, not the region behind it, so its space must be
    // filled before the program can start a sample.
    BuildChipSpace(areas[n]);
  }

  // 7,000,000 cycles at 1,789,772.5 Hz are about 3.9 seconds of program time, spent inside Open.
  cpu_.Execute(kBootCycles);
  return true;
}

// The chip's 256 KB space from its region: JSA-2 sees the first 256 KB; the
// JSA-3 boards see the first 128 KB and the last 128 KB of the 512 KB.
void AtraiJsaDriver::BuildChipSpace(uint8_t* area) {
  const uint8_t* region = area + kChipSpace;
  if (variant_ == kJsa2) {
    std::memcpy(area, region, kChipSpace);
    return;
  }
  std::memcpy(area, region, kPcmWindow);
  // 0x60000 + 0x20000 = 0x80000, the end of the region.
  std::memcpy(area + kPcmWindow, region + 0x60000, kPcmWindow);
}

// Bank b of the lower window: 0 and 1 keep it, 2 takes the upper window, 3
// the region's first 128 KB.
void AtraiJsaDriver::CopyPcmBank(uint8_t* area, int bank) {
  // Offsets count from the start of the area: bank 2 gives 0x20000, and bank 3 gives 0x40000,
  // which is kChipSpace, where the region begins.
  const size_t source = bank == 0 ? 0 : static_cast<size_t>(bank - 1) * kPcmWindow;
  if (source == 0) return;
  std::memmove(area, area + source, kPcmWindow);
}

void AtraiJsaDriver::OnTimer(int id) {
  if (ssBoardFmInterruptRelay(cpu_, opm_, id)) return;
  // The line stays asserted until the program reads or writes 0x2806 or, for reads and writes
  // alike, one of its repeats in the range.
  if (id == kTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

bool AtraiJsaDriver::Play(int code) {
  status_ |= 0x40;
  // There is room for one code: a second Play before the program reads replaces the first.
  latch_ = static_cast<uint8_t>(code & 0xFF);
  cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);  // until the program reads the latch
  return true;
}

bool AtraiJsaDriver::Stop() { return Play(0); }

// Bit 4 stays once set; bit 6 (the latch full) never reaches the program.
uint8_t AtraiJsaDriver::ReadStatus() {
  // The masked value is stored back, so a status read also drops bit 6 from status_ itself.
  status_ &= 0x10;
  if (variant_ == kBadLands) status_ = 0x10;
  if (variant_ == kJsa1 && tms_ && !tms_->IsReady()) status_ |= 0x10;
  return status_;
}

uint8_t AtraiJsaDriver::Read(uint16_t address) {
  if (address == 0x2000 || address == 0x2001) return opm_ ? opm_->Read(address & 1) : 0xFF;
  if (address >= 0x2800 && address <= 0x2BFF) {
    // Bits 1, 2 and 9 decide, so the registers repeat: 0x280A & 0x206 is 0x002 and reads the latch
    // too.
    switch (address & 0x206) {
      case 0x000: {
        // With one chip, odd and even addresses both reach it.
        ssMSM6295* oki = oki_[1] && (address & 1) ? oki_[1] : oki_[0];
        return oki ? oki->ReadStatus() : 0xFF;
      }
      case 0x002:
        // The 6502 takes an NMI on the edge, so the line must drop here for the next Play to cause
        // another.
        cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
        status_ &= static_cast<uint8_t>(~0x40);
        return latch_;
      case 0x004:
        return ReadStatus();
      case 0x006:
        cpu_.SetLine(0, CPU_LINE_CLEAR);
        return 0xFF;
      default:
        return 0;
    }
  }
  if (address >= 0x2C00 && address <= 0x2C0F) return pokey_ ? pokey_->Read(address & 0xFF) : 0;
  return 0;
}

void AtraiJsaDriver::WriteControl(uint8_t data) {
  // Bits 6-7 choose among the first four 4 KB banks: 0xC0 copies code_ from 0x3000.
  std::memcpy(bank_, code_ + static_cast<size_t>(data >> 6) * kBankSize, kBankSize);
  const uint8_t rate_bit = (data >> 3) & 1;
  if (oki_[0] && rate_bit != rate_bit_) {
    const uint32_t rate = rate_bit ? kOkiFastRate : kOkiSlowRate;
    for (ssMSM6295* oki : oki_)
      if (oki) oki->SetRate(rate);
    rate_bit_ = rate_bit;
  }
  if (variant_ == kJsa1 && tms_) {
    // The byte held in speech_latch_ goes out as bit 1 rises, so last_control_ may only be updated
    // after this test.
    if ((data & 0x02) && !(last_control_ & 0x02)) tms_->Write(0, speech_latch_);
    tms_->SetClock((data & 0x08) ? kSpeechClockFast : kSpeechClockSlow);
  }
  if (variant_ == kJsa3 || variant_ == kJsa3s) {
    // Sets the low bit and keeps the high one from WriteMix: with 2 stored and bit 1 of data set,
    // the bank becomes 3.
    pcm_bank_ = static_cast<uint8_t>((pcm_bank_ & 2) | ((data >> 1) & 1));
    CopyPcmBank(pcm1_, pcm_bank_);
  }
  last_control_ = data;
}

void AtraiJsaDriver::WriteMix(uint8_t data) {
  // Multiplying before dividing keeps the precision: data 0x06 is step 3, and 3 x 320 / 7 = 137.
  if (opm_) opm_->SetVolume(0, 0, ((data >> 1) & 7) * opm_level_ / 7);
  if (pokey_) pokey_->SetVolume(0, 0, ((data >> 4) & 3) * pokey_level_ / 3);
  for (ssMSM6295* oki : oki_)
    if (oki) oki->SetVolume(0, 0, (data & 1) ? pcm_level_ : pcm_level_ / 2);
  if (variant_ == kJsa3 || variant_ == kJsa3s) {
    pcm_bank_ = static_cast<uint8_t>((pcm_bank_ & 1) | (((data >> 4) & 1) << 1));
    CopyPcmBank(pcm1_, pcm_bank_);
  }
  // The second chip takes both bank bits from one write, so it needs no stored half: 0x80 is bank
  // 2.
  if (variant_ == kJsa3s) CopyPcmBank(pcm2_, data >> 6);
}

void AtraiJsaDriver::Write(uint16_t address, uint8_t data) {
  if (address == 0x2000 || address == 0x2001) {
    if (opm_) opm_->Write(address & 1, data);
    return;
  }
  if (address >= 0x2800 && address <= 0x2BFF) {
    // Decodes bit 0 as well, unlike Read, so that 0x2A00 and 0x2A01 reach different MSM6295s.
    switch (address & 0x207) {
      case 0x006:
        cpu_.SetLine(0, CPU_LINE_CLEAR);
        return;
      case 0x200:
        // On JSA-1 the byte only waits here; the strobe in WriteControl sends it.
        if (variant_ == kJsa1) speech_latch_ = data;
        if (oki_[0]) oki_[0]->Write(0, data);
        return;
      case 0x201:
        if (oki_[1]) oki_[1]->Write(0, data);
        return;
      case 0x204:
        WriteControl(data);
        return;
      case 0x206:
        WriteMix(data);
        return;
      default:
        return;
    }
  }
  if (address >= 0x2C00 && address <= 0x2C0F && pokey_) pokey_->Write(address & 0xFF, data);
}

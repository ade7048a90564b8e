/*
 * Runs a Z80 sound program against emulated chips, one class covering two boards with different
 * clocks, memory maps and port layouts. Open loads the images, maps them, starts the Z80 and sets
 * up the chips; Update then gives the CPU its time, and the program's port accesses come back
 * through static callbacks that find the object through instance_. Play only leaves a code where
 * the program will look for it, so nothing sounds until the Z80 has run on.
 */
#include "drivers/atlus/pwrinst_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "atlus";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"pwrinst1", "pwrinst2"};

// These levels serve twice, as the defaults listed in the records and as the fallbacks in Open, so
// a change here keeps both in step.
constexpr int kOpnMix = 256;
constexpr int kFmMix = 0;
constexpr int kSsgMix = -5;
constexpr int kPcmMix = 128;

// Both boards list the same regions and options.
constexpr ssDriverTypeRecord Row(const char* subtype, const char* title_jp, const char* title_en) {
  return {kTag,
          subtype,
          {title_jp, title_en},
          {{"code", "program code"}, {"pcm1", "PCM data for MSM6295 #0"}, {"pcm2", "PCM data for MSM6295 #1"}},
          {{"opn_mix", kOpnMix, "YM2203 mixing level"},
           {"fm_mix", kFmMix, "YM2203(FM) mixing level"},
           {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"},
           {"pcm1_mix", kPcmMix, "MSM6295 #0 mixing level"},
           {"pcm2_mix", kPcmMix, "MSM6295 #1 mixing level"}}};
}

const ssDriverTypeRecord kRecords[] = {
    Row("pwrinst1", "GOUKETSUJI ICHIZOKU", "POWER INSTINCT"),
    Row("pwrinst2", "GOUKETSUJI ICHIZOKU 2", "POWER INSTINCT 2"),
    {},
};

constexpr PowerInstinctDriver::Board kBoards[] = {
    {6000000.0, 1500000, 24242, 0x200000, "POWER INSTINCT"},
    {8000000.0, 4000000, 18181, 0x400000, "POWER INSTINCT 2"},
};

constexpr int kVectorFF = 0xFF;
constexpr int kPhrasesPerBank = 32;

}  // namespace

SS_BOARD_FACTORY_INDEXED(PowerInstinctDriver, kTag, kSubtypes, kRecords, 1);

PowerInstinctDriver::PowerInstinctDriver(int variant) : ssBoardDriver(0.0), variant_(variant) {
  opn_ = Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  oki1_ = Own(new ssMSM6295());
  oki2_ = Own(new ssMSM6295());
}

const PowerInstinctDriver::Board& PowerInstinctDriver::GetBoard() const {
  return kBoards[variant_ == kPwrInst2 ? 1 : 0];
}

bool PowerInstinctDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", kFmMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const int pcm1_mix = ssBoardOptionOr(config, "pcm1_mix", kPcmMix);
  const int pcm2_mix = ssBoardOptionOr(config, "pcm2_mix", kPcmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", settings.romeo_ym2203_gain_fm);
  const Board& board = GetBoard();
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kZ80, driver_cpu::kNone, "YM2203", "MSM6295 x2");

  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm1", pcm1_, sizeof(pcm1_), false},
      {"pcm2", pcm2_, sizeof(pcm2_), false},
  };
  // Nothing is mapped or started until the regions are in; a failed load ends Open before any chip
  // is added to the task.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &PowerInstinctDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  if (variant_ == kPwrInst1) {
    cpumem_map_rom(0x0000, 0xBFFF, code_);
    // ram_ is laid out by Z80 address, so Play can write ram_[kLatchAddress] and the program finds
    // the byte at 0xE000.
    cpumem_map_ram(0xC000, 0xEFFF, ram_ + 0xC000);
  } else {
    cpumem_map_rom(0x0000, 0x7FFF, code_);
    // The window is a buffer of its own, all zero until the program's first write to port 0x80
    // fills it from code_.
    cpumem_map_read(0x8000, 0xBFFF, window_);
    cpumem_map_ram(0xE000, 0xFFFF, ram_ + 0xE000);
  }
  cpumem_set_port_read(&PowerInstinctDriver::PortRead);
  cpumem_set_port_write(&PowerInstinctDriver::PortWrite);
  StartCpu();

  opn_->Init(board.opn_clock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetPartVolume(0, fm_mix);
  opn_->SetPartVolume(1, ssg_mix);
  opn_->SetRealChipFmGain(gain_fm);
  task.AddChip(opn_);

  const int mixes[2] = {pcm1_mix, pcm2_mix};
  uint8_t* areas[2] = {pcm1_, pcm2_};
  ssMSM6295* chips[2] = {oki1_, oki2_};
  for (int i = 0; i < 2; ++i) {
    chips[i]->Init(board.oki_rate, task.GetSettings().effective_sampling_rate(), areas[i], kPcmSize);
    chips[i]->SetRomMask(0xFFFF);
    chips[i]->SetVolume(0, 0, mixes[i]);
    task.AddChip(chips[i]);
  }
  return true;
}

void PowerInstinctDriver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, GetBoard().cpu_clock);
}

void PowerInstinctDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVectorFF;
  ssBoardFmInterruptRelay(cpu_, id);  // the OPN's timer hooks do nothing
}

// Variant 1 keeps just the low byte, and a second code written before the program polls replaces
// the first. On variant 2, code 0x123 puts 0x23 on port 0x70 and 0x01 on port 0x60; both are
// stored before the NMI so that its handler finds them complete.
bool PowerInstinctDriver::Play(int code) {
  if (variant_ == kPwrInst1) {
    ram_[kLatchAddress] = static_cast<uint8_t>(code);
  } else {
    ports_[kLatchLowPort] = static_cast<uint8_t>(code);
    ports_[kLatchHighPort] = static_cast<uint8_t>(code >> 8);
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  }
  return true;
}

bool PowerInstinctDriver::Stop() { return Play(0); }

// The two maps use the same numbers for different chips: port 0x00 is the YM2203 on variant 1 and
// the first MSM6295 on variant 2.
uint8_t PowerInstinctDriver::ReadPort(uint8_t port) {
  if (variant_ == kPwrInst1) {
    switch (port) {
      case 0x00:
      case 0x01:
        return opn_->Read(port);
      case 0x80:
        return oki1_->ReadStatus();
      case 0x88:
        return oki2_->ReadStatus();
      default:
        return ports_[port];
    }
  }
  switch (port) {
    case 0x00:
      return oki1_->ReadStatus();
    case 0x08:
      return oki2_->ReadStatus();
    case 0x40:
    case 0x41:
      return opn_->Read(port & 1);
    default:
      return ports_[port];
  }
}

void PowerInstinctDriver::WritePort(uint8_t port, uint8_t value) {
  // Kept for every port, decoded or not, so a later read of a port without a chip behind it
  // returns this value. Play posts variant 2's code in the same array, so a program write to 0x60
  // or 0x70 would replace it.
  ports_[port] = value;
  if (variant_ == kPwrInst1) {
    if (port <= 0x01)
      opn_->Write(port, value);
    else if (port == 0x80)
      oki1_->Write(0, value);
    else if (port == 0x88)
      oki2_->Write(0, value);
    else if (port >= 0x90 && port <= 0x97)
      SetPhraseBank(port, value);
    return;
  }
  if (port == 0x00)
    oki1_->Write(0, value);
  else if (port == 0x08)
    oki2_->Write(0, value);
  else if (port >= 0x10 && port <= 0x17)
    SetPhraseBank(port, value);
  else if (port == 0x40 || port == 0x41)
    opn_->Write(port & 1, value);
  else if (port == 0x80)
    std::memcpy(window_, code_ + (value & 7) * kWindowSize, kWindowSize);
}

// Port bit 2 picks the chip, bits 0-1 the group of 32 phrases; the offset
// wraps at the board's modulus, so a bank always starts inside its area.
void PowerInstinctDriver::SetPhraseBank(uint8_t port, uint8_t value) {
  // On variant 1, value 0x25 written to port 0x95 gives the second chip, phrases 32 to 63 and
  // offset 0x250000 % 0x200000 = 0x50000. On variant 2 the same value on port 0x15 stays at
  // 0x250000.
  ssMSM6295* chip = (port & 4) ? oki2_ : oki1_;
  const int first = (port & 3) * kPhrasesPerBank;
  chip->SetBank(first, first + kPhrasesPerBank - 1, (uint32_t(value) * 0x10000u) % GetBoard().bank_modulus);
}

uint8_t PowerInstinctDriver::PortRead(uint16_t port) {
  // The Z80 also drives the upper address lines during a port access, so just the low byte names
  // the port. With no instance, a read gives 0xFF and a write is dropped.
  return instance_ ? instance_->ReadPort(static_cast<uint8_t>(port)) : 0xFF;
}

void PowerInstinctDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

int PowerInstinctDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}

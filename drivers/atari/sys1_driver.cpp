/*
 * Runs a 6502 sound program with a YM2151, one or two POKEYs and a TMS5220, for three boards whose
 * register maps differ. Read and Write choose a pair of handlers by variant_, and these share
 * TakeLatch, ReadOpm and WriteOpm. Play fills the latch, sets the board's full bit and raises the
 * NMI; TakeLatch undoes the last two when the program fetches the code. The YM2151 is made in the
 * constructor, so the bus code uses it without a null test, while the other chips come from Open
 * and are tested.
 */
#include "drivers/atari/sys1_driver.h"

#include <cstring>
#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/m6502/m6502.h"
#include "drivers/atari/atari_board.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/pokey.h"
#include "sound/chips/tms5220.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "atari";
constexpr const char* kSubtypes[] = {"system1", "system2", "gauntlet"};

#define SYS1_ROW(type, title)                                                                           \
  {                                                                                                     \
    kTag, type, {title}, {{"code", "program code"}},                                                    \
        {{"opm_mix", 320, "YM2151 mixing level"}, {"pokey_mix", 256, "POKEY mixing level"},             \
         {"tms_mix", 256, "TMS5220 mixing level"}},                                                     \
  }
const ssDriverTypeRecord kRecords[] = {
    SYS1_ROW("system1", "ATARI SYSTEM1"),
    SYS1_ROW("system2", "ATARI SYSTEM2"),
    SYS1_ROW("gauntlet", "GAUNTLET"),
    {},
};
#undef SYS1_ROW

struct Board {
  const char* title;
  const char* pokey_name;
  // The status byte before a code arrives. Gauntlet's 0xB0 already contains its full bit 0x80,
  // which the first TakeLatch clears.
  uint8_t status;
  // The bit Play sets and TakeLatch clears; its place differs by board, so shared code must use
  // full_mask_.
  uint8_t full_mask;
};
// Indexed directly by variant, which counts from 0 here, in the order of kSubtypes.
constexpr Board kBoards[] = {
    {"ATARI SYSTEM1", "137430", 0x00, 0x08},
    {"ATARI SYSTEM2", "137430 x2", 0x00, 0x01},
    {"GAUNTLET", "137430", 0xB0, 0x80},
};

constexpr int kClassicEngine = 1;
// Rounded down to 795,454 and 650,826 Hz; System 1 and Gauntlet switch between these two.
constexpr uint32_t kSpeechClockFast = 7159090 / 9;
constexpr uint32_t kSpeechClockSlow = 7159090 / 11;
// Divided left to right in integers: 5,000,000 / 3 / 2 = 833,333 Hz, and 5,000,000 / 4 / 2 =
// 625,000 Hz.
constexpr uint32_t kSystem2SpeechFast = 5000000 / 3 / 2;
constexpr uint32_t kSystem2SpeechSlow = 5000000 / 4 / 2;

}  // namespace

SS_BOARD_FACTORY_INDEXED(AtariSys1Driver, kTag, kSubtypes, kRecords, 0);

AtariSys1Driver::AtariSys1Driver(int variant)
    : AtariBoardOf(kAtariSoundCpuClock), variant_(variant), status_(kBoards[variant].status), full_mask_(kBoards[variant].full_mask) {
  std::memset(ram_, 0xFF, sizeof(ram_));
  std::memset(interface_regs_, 0xFF, sizeof(interface_regs_));
  // Only System 1 wires the YM2151's timers to the interrupt.
  const bool timers = variant_ == kSystem1;
  opm_ = Own(ssYM2151::Create(timers ? kBoardFmTimerA : 0, timers ? kBoardFmTimerB : 0, 1, kClassicEngine, ssTaskChipSettings()));
  // System 2 and Gauntlet get their periodic interrupt from this timer instead.
  if (variant_ != kSystem1) {
    timer_ = OwnTimer(kTimerId, kTimerPeriod);
  }
}

AtariSys1Driver::~AtariSys1Driver() {
  // log_ is null unless Open reached the logging step with s98enable on.
  if (log_) log_->Close();
}

bool AtariSys1Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_];
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kM6502, driver_cpu::kNone, "YM2151", board.pokey_name,
                  "TMS5220");

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&m6502_info, &stub_return_zero);
  cpumem_set_bus16_be();
  AtariMapProgramBus(ram_, image_, 0x1000, 0x3FFF, &AtariSys1Driver::BusRead, &AtariSys1Driver::BusWrite);
  cpumem_finish_map();
  cpu_.Reset();

  const int opm_mix = ssBoardOptionOr(config, "opm_mix", 320);
  const int pokey_mix = ssBoardOptionOr(config, "pokey_mix", 256);
  const int tms_mix = ssBoardOptionOr(config, "tms_mix", 256);
  opm_->Init(kAtariOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  task.AddChip(opm_);

  // Only System 2 has a second POKEY, one on each side; elsewhere pokey_[1] stays null.
  const bool stereo = variant_ == kSystem2;
  pokey_[0] = Own(new ssPokey(0, 0));
  task.StartChip(pokey_[0], pokey_mix, kAtariPokeyClock, stereo ? SS_OUTPUT_MONO32_LEFT : SS_OUTPUT_MONO32);
  if (stereo) {
    pokey_[1] = Own(new ssPokey(0, 0));
    task.StartChip(pokey_[1], pokey_mix, kAtariPokeyClock, SS_OUTPUT_MONO32_RIGHT);
  }

  tms_ = Own(new ssTMS5220());
  task.StartChip(tms_, tms_mix, kAtariPokeyClock);

  if (task.GetSettings().s98enable) {
    log_ = Own(new S98Writer(kS98TimerId, 10, 1000));
    log_->AddDevice(S98Writer::kYM2151, static_cast<int32_t>(kAtariOpmClock), 0, 0);
    // A null config, or one of another type, makes the cast give null, and the log is then named
    // "atari".
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    log_->Open(entry ? entry->archive : std::string("atari"));
  }

  // The chips and the log exist before this run, so the YM2151 writes of the boot code already
  // reach both.
  cpu_.Execute(kBootCycles);
  return true;
}

void AtariSys1Driver::OnTimer(int id) {
  if (ssBoardFmInterruptRelay(cpu_, opm_, id)) return;
  // Asserted until the program acknowledges it, at 0x1878 on System 2 or 0x1830-0x183F on
  // Gauntlet.
  if (id == kTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

bool AtariSys1Driver::Play(int code) {
  status_ |= full_mask_;
  latch_ = static_cast<uint8_t>(code & 0xFF);
  cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  if (log_) log_->Start();
  return true;
}

bool AtariSys1Driver::Stop() {
  if (log_) log_->Close();
  return Play(0);
}

uint8_t AtariSys1Driver::TakeLatch() {
  // The 6502 takes an NMI on the edge, so the line must fall before the next Play can raise
  // another. The latch byte is kept, and a repeated read returns the same code.
  cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
  status_ &= static_cast<uint8_t>(~full_mask_);
  return latch_;
}

// Bit 0 alone picks the port, so each board's pair, such as 0x1850 and 0x1851, becomes 0 and 1.
uint8_t AtariSys1Driver::ReadOpm(uint16_t address) { return opm_->Read(address & 1); }

void AtariSys1Driver::WriteOpm(uint16_t address, uint8_t data) {
  opm_->Write(address & 1, data);
  // Logged here because the YM2151 writes of all three boards pass through this method.
  if (log_) log_->Write(0, address & 1, data);
}

uint8_t AtariSys1Driver::Read(uint16_t address) {
  switch (variant_) {
    case kSystem1: return ReadSystem1(address);
    case kSystem2: return ReadSystem2(address);
    default: return ReadGauntlet(address);
  }
}

void AtariSys1Driver::Write(uint16_t address, uint8_t data) {
  switch (variant_) {
    case kSystem1: WriteSystem1(address, data); return;
    case kSystem2: WriteSystem2(address, data); return;
    default: WriteGauntlet(address, data); return;
  }
}

// ---- System 1 ----------------------------------------------------------------

uint8_t AtariSys1Driver::ReadInterface(int reg) {
  switch (reg) {
    case 0: {
      // Only bits set as outputs come from the port; the speech chip's two lines are then merged
      // in at bits 2 and 3, whatever the direction register holds.
      uint8_t value = port_b_ & direction_b_;
      if (tms_ && tms_->GetIrq()) value |= 0x08;  // the chip's interrupt output is low
      if (tms_ && !tms_->IsReady()) value |= 0x04;
      return value;
    }
    case 1:
    case 15: return port_a_ & direction_a_;
    case 2: return direction_b_;
    case 3: return direction_a_;
    default: return interface_regs_[reg];
  }
}

void AtariSys1Driver::WriteInterface(int reg, uint8_t data) {
  switch (reg) {
    case 0: {
      const uint8_t before = port_b_;
      // Output bits take the new data and input bits keep their value, so an input bit cannot make
      // a strobe. With direction_b_ 0x01 and port_b_ 0, data 0x03 gives 0x01: only bit 0 rises,
      // and port A goes to the speech chip. Port A must therefore be written first.
      port_b_ = static_cast<uint8_t>((data & direction_b_) | (port_b_ & ~direction_b_));
      const uint8_t rising = static_cast<uint8_t>(port_b_ & ~before);
      if ((rising & 0x01) && tms_) tms_->Write(0, port_a_);
      if ((rising & 0x02) && tms_)
        port_a_ = static_cast<uint8_t>((port_a_ & direction_a_) | (tms_->ReadStatus() & ~direction_a_));
      if (tms_) tms_->SetClock((data & 0x10) ? kSpeechClockFast : kSpeechClockSlow);
      return;
    }
    case 1:
    // With direction_a_ 0xF0 and port_a_ 0x05, data 0xA9 gives 0xA5.
    case 15: port_a_ = static_cast<uint8_t>((data & direction_a_) | (port_a_ & ~direction_a_)); return;
    case 2: direction_b_ = data; return;
    case 3: direction_a_ = data; return;
    default: interface_regs_[reg] = data; return;
  }
}

uint8_t AtariSys1Driver::ReadSystem1(uint16_t address) {
  if (address >= 0x1000 && address <= 0x100F) return ReadInterface(address & 0x0F);
  if (address == 0x1800 || address == 0x1801) return ReadOpm(address);
  if (address == 0x1810) return TakeLatch();
  // The speech chip's ready state is not merged in, as it is on the other boards; here the program
  // finds it in interface register 0.
  if (address == 0x1820) return status_;
  if (address >= 0x1870 && address <= 0x187F) return pokey_[0] ? pokey_[0]->Read(address & 0xFF) : 0;
  return 0;
}

void AtariSys1Driver::WriteSystem1(uint16_t address, uint8_t data) {
  if (address >= 0x1000 && address <= 0x100F) WriteInterface(address & 0x0F, data);
  else if (address == 0x1800 || address == 0x1801) WriteOpm(address, data);
  else if (address >= 0x1870 && address <= 0x187F && pokey_[0]) pokey_[0]->Write(address & 0xFF, data);
}

// ---- System 2 ----------------------------------------------------------------

uint8_t AtariSys1Driver::ReadSystem2(uint16_t address) {
  // This RAM lies inside the handler range, so it is served by hand, from the same ram_ that is
  // mapped at 0x0000-0x0FFF and indexed by bus address.
  if (address >= 0x1000 && address <= 0x17FF) return ram_[address];
  if (address >= 0x1800 && address <= 0x180F) return pokey_[0] ? pokey_[0]->Read(address & 0xFF) : 0;
  if (address >= 0x1830 && address <= 0x183F) return pokey_[1] ? pokey_[1]->Read(address & 0xFF) : 0;
  if (address >= 0x1810 && address <= 0x1813) return 0xFF;
  if (address == 0x1840) {
    // Bit 2 is brought up to date at each read and kept beside the full bit: with a code waiting
    // and the speech chip busy, the program reads 0x05.
    if (tms_ && !tms_->IsReady()) status_ |= 0x04;
    else status_ &= static_cast<uint8_t>(~0x04);
    return status_;
  }
  if (address == 0x1850 || address == 0x1851) return ReadOpm(address);
  if (address == 0x1860) return TakeLatch();
  return 0;
}

void AtariSys1Driver::WriteSystem2(uint16_t address, uint8_t data) {
  if (address >= 0x1000 && address <= 0x17FF) {
    ram_[address] = data;
  } else if (address >= 0x1800 && address <= 0x180F) {
    if (pokey_[0]) pokey_[0]->Write(address & 0xFF, data);
  } else if (address >= 0x1830 && address <= 0x183F) {
    if (pokey_[1]) pokey_[1]->Write(address & 0xFF, data);
  } else if (address == 0x1850 || address == 0x1851) {
    WriteOpm(address, data);
  } else if (address == 0x1870) {
    speech_latch_ = data;
  } else if (address == 0x1872 || address == 0x1873) {
    // 0x1873 arms the strobe and 0x1872 sends.
    if (!(address & 1) && strobe_armed_ && tms_) tms_->Write(0, speech_latch_);
    // A send also disarms, so two writes to 0x1872 in a row pass on one byte.
    strobe_armed_ = address & 1;
  } else if (address == 0x1878) {
    cpu_.SetLine(0, CPU_LINE_CLEAR);
  } else if (address == 0x187C) {
    if (tms_) tms_->SetClock((data & 0x20) ? kSystem2SpeechFast : kSystem2SpeechSlow);
  }
}

// ---- Gauntlet ----------------------------------------------------------------

uint8_t AtariSys1Driver::ReadGauntlet(uint16_t address) {
  if (address >= 0x1010 && address <= 0x101F) return TakeLatch();
  if (address >= 0x1030 && address <= 0x103F) {
    // Bit 5 follows the speech chip at the moment of the read: the starting 0xB0 reads as 0x90
    // when the chip is ready.
    if (tms_ && !tms_->IsReady()) status_ |= 0x20;
    else status_ &= static_cast<uint8_t>(~0x20);
    return status_;
  }
  if (address >= 0x1800 && address <= 0x180F) return pokey_[0] ? pokey_[0]->Read(address & 0xFF) : 0;
  if (address == 0x1810 || address == 0x1811) return ReadOpm(address);
  // A read acknowledges the timer's interrupt just as a write to the same range does; the value
  // returned is 0.
  if (address >= 0x1830 && address <= 0x183F) cpu_.SetLine(0, CPU_LINE_CLEAR);
  return 0;
}

void AtariSys1Driver::WriteGauntlet(uint16_t address, uint8_t data) {
  // True when bit 7 goes from 0 in last_control_ to 1 in data: 0x80 after 0x00 rises, 0xC0 after
  // 0x80 does not.
  const bool rises = ((data ^ last_control_) & 0x80) && (data & 0x80);
  switch (address) {
    case 0x1031:
      if (rises && tms_) tms_->Write(0, speech_latch_);
      // Saved only for 0x1031, so both strobes compare with the last byte written there. While
      // that byte has bit 7 set, a write to 0x1032 does not reset the chip.
      last_control_ = data;
      return;
    case 0x1032:  // the previous control byte stays
      if (rises && tms_) tms_->Reset();
      return;
    case 0x1033:
      if (tms_) tms_->SetClock((data & 0x80) ? kSpeechClockFast : kSpeechClockSlow);
      return;
    default:
      break;
  }
  if (address >= 0x1800 && address <= 0x180F) {
    if (pokey_[0]) pokey_[0]->Write(address & 0xFF, data);
  } else if (address == 0x1810 || address == 0x1811) {
    WriteOpm(address, data);
  } else if (address >= 0x1820 && address <= 0x182F) {
    // Held until bit 7 rises at 0x1031, so the program writes the byte here first and strobes
    // afterwards.
    speech_latch_ = data;
  } else if (address >= 0x1830 && address <= 0x183F) {
    cpu_.SetLine(0, CPU_LINE_CLEAR);
  }
}

/*
 * Runs the sound programs of three related boards on one emulated Z80, with variant_ choosing the
 * chips and the bank rules. Open loads the program and PCM areas, maps memory and ports, builds
 * the chips and then gives the program a boot run. Play only leaves bytes in the Z80's RAM for the
 * program to find. The program's port and chip accesses arrive through static handlers that reach
 * the driver by instance_. Chip timers, acknowledge writes and control writes change irq_, and
 * each is followed by UpdateLine so that the Z80's interrupt line agrees with it.
 */
#include "drivers/sega/sega32m_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/rf5c68.h"
#include "sound/chips/segapcm2.h"
#include "sound/fm/ym2612.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSegaTag = "sega";
constexpr const char* kCapcomTag = "capcom";
// Create uses the position of the matched name as the Variant, so this order must agree with
// kSystem32 = 0 and kMulti32 = 1.
constexpr const char* kSegaSubtypes[] = {"system32", "system_multi"};
constexpr const char* kCapcomSubtypes[] = {"slipstrm"};

const ssDriverTypeRecord kRecords[] = {
    {kSegaTag,
     "system32",
     {"SEGA SYSTEM 32"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", 384, "YM3438 mixing level"},
      {"pcm_mix", 256, "RF5C68 mixing level"},
      {"code_addr", 0xE000, "sound code write address(Low Byte)"},
      {"enable_addr", 0, "sound code write address(High Byte) / 0000:off"},
      {"stop", 0, "stop code"}}},
    {kSegaTag,
     "system_multi",
     {"SEGA SYSTEM MULTI 32"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", 384, "YM3438 mixing level"}, {"pcm_mix", 256, "315-5560 mixing level"}, {"stop", 0, "stop code"}}},
    {kCapcomTag,
     "slipstrm",
     {"SLIP STREAM"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", 384, "YM3438 mixing level"}, {"pcm_mix", 256, "RF5C68 mixing level"}}},
    {},
};

constexpr int kVectorFF = 0xFF;
constexpr int kClassicEngine = 1;
constexpr uint32_t kOpnClock = 8000000;
constexpr uint32_t kRf5c68Clock = 10000000;
constexpr uint32_t kMultiPcmRate = 44100;
constexpr size_t kMultiPcmRom = 0x80000;
constexpr double kSystem32Slice = 1.0 / 3000.0;
constexpr double kMulti32Slice = 0.000125;
constexpr int kPcmBankBase = 0x80;
constexpr uint32_t kRamMask = 0x1FFF;

// Slip Stream after its boot run: where the code goes and its stop code.
constexpr int kSlipCodeAddr = 0xE001;
constexpr int kSlipEnableAddr = 0xE00F;
constexpr int kSlipThirdAddr = 0xE000;
// Play splits this into 0x00 at 0xE001, 0x00 at 0xE00F and 0xFF at 0xE000; a code below 0x10000
// puts 0x00 in that third byte instead.
constexpr int kSlipStop = 0xFF0000;
constexpr uint32_t kSlipReadyByte = 0xE0FF;

// Multi 32: the code's RAM byte by whether the code has a high byte.
constexpr int kMultiHighCode = 0xE800;
constexpr int kMultiLowCode = 0xE700;

}  // namespace

void Sega32mDriver::Register(ssDriverRegistry& registry) {
  registry.Register(kCapcomTag, &Sega32mDriver::Create, kRecords);
  registry.Register(kSegaTag, &Sega32mDriver::Create, kRecords);
}

ssSoundDriver* Sega32mDriver::Create(ssIfDriverConfig* config) {
  int variant = ssBoardMatchSubtype(config, kSegaTag, kSegaSubtypes, std::size(kSegaSubtypes));
  if (variant < 0) {
    if (ssBoardMatchSubtype(config, kCapcomTag, kCapcomSubtypes, std::size(kCapcomSubtypes)) < 0) return nullptr;
    variant = kSlipStream;
  }
  return ssCreateDriverOnce(instance_, [&] { return new Sega32mDriver(variant); });
}

// Both areas get their full size here and must not be resized later, because the memory map,
// window_ and the multi-PCM chip are given raw pointers into them.
Sega32mDriver::Sega32mDriver(int variant)
    : ssBoardDriver(kZ80Clock), variant_(variant), code_(kCodeAreaSize, 0), pcm_area_(kPcmAreaSize, 0) {}

// With instance_ null the static handlers fall back to 0xFF for reads and ignore writes.
Sega32mDriver::~Sega32mDriver() {
  instance_ = nullptr;
}

bool Sega32mDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", 384);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);
  code_addr_ = ssBoardOptionOr(config, "code_addr", 0xE000);
  enable_addr_ = ssBoardOptionOr(config, "enable_addr", 0);
  stop_code_ = ssBoardOptionOr(config, "stop", 0);

  const ssBoardRegion regions[] = {
      {"code", code_.data(), code_.size(), false, false, ssBoardSpread::kContiguous, 0, &code_size_},
      {"pcm", pcm_area_.data(), pcm_area_.size(), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const bool multi = variant_ == kMulti32;
  irq_ = Sega32Interrupts();
  cpu_.Init(&z80_info, &Sega32mDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, kBankWindow - 1, code_.data());
  // Until the program writes a bank port the window shows the code area from 0x10000, which is
  // where bank 8 of 0x2000 bytes begins.
  MapWindow(code_.data(), code_.size(), 0x10000);
  cpumem_install_read(0xC000, 0xDFFF, &Sega32mDriver::ChipRead);
  cpumem_install_write(0xC000, 0xDFFF, &Sega32mDriver::ChipWrite);
  if (multi) cpumem_map_fetch(0xE000, 0xFFFF, ram_);
  cpumem_map_ram(0xE000, 0xFFFF, ram_);
  cpumem_set_port_read(&Sega32mDriver::PortRead);
  cpumem_set_port_write(&Sega32mDriver::PortWrite);
  StartCpu();

  opn_[0].reset(ssYM2612::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2612::kYM3438, kClassicEngine, task.GetChipSettings(), ssYM2612::kPlain));
  opn_[0]->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  // Only this YM3438 gets the timer ids that OnTimer handles and a release target; the second one
  // is created with zeros and takes no part in the interrupt.
  opn_[0]->SetIrqTarget(this, kBoardFmIrqRelease);
  slice_timer_ = std::make_unique<ssTimer>(kSliceTimerId);
  if (multi) {
    if (info) {
      info->SetTitle("SEGA SYSTEM MULTI32");
      info->SetChipNames("YM3438", "315-5560", "");
    }
    multipcm_ = std::make_unique<ssSEGAPCM2>(1);
    // Its banks are 512 KB steps through the whole 4 MB area.
    multipcm_->Init(kMultiPcmRate, task.GetSettings().effective_sampling_rate(), pcm_area_.data(), kMultiPcmRom,
                    pcm_area_.size());
    multipcm_->SetVolume(0, 0, pcm_mix);
    task.AddChip(multipcm_.get());
    opn_[0]->SetVolume(0, 0, 256);  // the record's opn_mix is not applied here
    task.AddChip(opn_[0].get());
    ssBoardArmTimer(*slice_timer_, kMulti32Slice);
  } else {
    if (info) {
      info->SetTitle("SEGA SYSTEM32");
      info->SetChipNames("YM3438x2", "RF5C68", "");
    }
    opn_[0]->SetVolume(0, 0, opn_mix);
    task.AddChip(opn_[0].get());
    opn_[1].reset(ssYM2612::Create(0, 0, ssYM2612::kYM3438, kClassicEngine, task.GetChipSettings(), ssYM2612::kPlain));
    opn_[1]->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn_[1]->SetVolume(0, 0, opn_mix);
    task.AddChip(opn_[1].get());
    rf5c68_ = std::make_unique<ssRF5C68>();
    rf5c68_->Init(kRf5c68Clock, task.GetSettings().effective_sampling_rate());
    rf5c68_->SetVolume(0, 0, pcm_mix);
    task.AddChip(rf5c68_.get());
    // The first write selects register 0x29 and the second gives it 0x83, on both chips and before
    // the program has run.
    for (auto& opn : opn_) {
      opn->Write(0, 0x29);
      opn->Write(1, 0x83);
    }
    ssBoardArmTimer(*slice_timer_, kSystem32Slice);
    if (variant_ == kSlipStream && info) info->SetTitle("SLIP STREAM");
  }

  // The boot run has to follow the chip setup: the program's port writes reach opn_[0], opn_[1]
  // and multipcm_ without a null check.
  cpu_.Execute(kBootCycles);
  // During the boot run variant_ is still kSlipStream, so writes to ports 0x90-0x93, 0xA0 and 0xB0
  // are only stored in ports_. From here on the board behaves as a System 32, and these addresses
  // replace the ones read from the options.
  if (variant_ == kSlipStream) {
    ram_[kSlipReadyByte & kRamMask] = 0xFF;
    code_addr_ = kSlipCodeAddr;
    enable_addr_ = kSlipEnableAddr;
    third_addr_ = kSlipThirdAddr;
    stop_code_ = kSlipStop;
    variant_ = kSystem32;
  }
  return true;
}

void Sega32mDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) {
    // Either timer sets the inputs that follow the chip; they stay set until the chip's release
    // event or the program's acknowledge clears them.
    irq_.SetChipInterrupt(true);
    UpdateLine();
  } else if (id == kBoardFmIrqRelease) {
    irq_.SetChipInterrupt(false);
    UpdateLine();
  }
}

// The mask turns a Z80 address into an index of the 8 KB RAM, 0xE700 into 0x0700, and keeps an
// address from the options inside the array.
void Sega32mDriver::PutRam(int address, uint8_t value) { ram_[static_cast<uint32_t>(address) & kRamMask] = value; }

bool Sega32mDriver::Play(int code) {
  if (variant_ == kMulti32) {
    // The high byte only picks the address and is not stored: code 0x0123 puts 0x23 at 0xE800,
    // code 0x0023 puts 0x23 at 0xE700.
    PutRam(((code >> 8) & 0xFF) ? kMultiHighCode : kMultiLowCode, static_cast<uint8_t>(code));
    return true;
  }
  PutRam(code_addr_, static_cast<uint8_t>(code));
  // An address of 0 means the board has no such byte, here and for the third one.
  if (enable_addr_ != 0) PutRam(enable_addr_, static_cast<uint8_t>(code >> 8));
  if (third_addr_ != 0) PutRam(third_addr_, static_cast<uint8_t>(code >> 16));
  return true;
}

bool Sega32mDriver::Stop() { return Play(stop_code_); }

// Evaluate also refreshes the stored vector, so this must run after every change to irq_, before
// the Z80 acknowledges.
void Sega32mDriver::UpdateLine() { cpu_.SetLine(0, irq_.Evaluate() ? CPU_LINE_ASSERT : CPU_LINE_CLEAR); }

void Sega32mDriver::MapWindow(const uint8_t* area, size_t area_size, size_t offset) {
  // An area of 0x1F000 bytes at offset 0x1E000 fails this test: its last 0x1000 bytes go to tail_
  // and the other 0x1000 stay zero. tail_ is a single buffer, so the next short window overwrites
  // it.
  if (offset + kBankSize <= area_size) {
    window_ = area + offset;
  } else {
    std::memset(tail_, 0, sizeof(tail_));
    if (offset < area_size) std::memcpy(tail_, area + offset, area_size - offset);
    window_ = tail_;
  }
  cpumem_map_rom(kBankWindow, kBankWindow + kBankSize - 1, window_);
}

// Banks from 0x80 read the PCM area, the others the program wrapped at its
// loaded size (zeros when no program was read).
void Sega32mDriver::MoveSystem32Window() {
  if (bank_ >= kPcmBankBase) {
    // The highest bank, 0x1FF, gives offset 0x17F * 0x2000 = 0x2FE000, so a PCM bank stays inside
    // the 4 MB area.
    MapWindow(pcm_area_.data(), pcm_area_.size(), static_cast<size_t>(bank_ - kPcmBankBase) * kBankSize);
  } else if (code_size_ == 0) {
    // An area size of 0 makes MapWindow show only zeros, and this branch keeps the modulo below
    // from dividing by zero.
    MapWindow(code_.data(), 0, 0);
  } else {
    // With 0x20000 bytes loaded, bank 0x13 starts at 0x26000 and wraps to 0x6000.
    MapWindow(code_.data(), code_size_, (static_cast<size_t>(bank_) * kBankSize) % code_size_);
  }
}

void Sega32mDriver::WritePort(uint8_t p, uint8_t v) {
  if (p >= 0xC0 && p <= 0xCF) {
    // Only odd ports acknowledge. A zero bit clears its input, so 0xFE drops input 0 and leaves
    // the others.
    if (p & 1) {
      irq_.AndInputs(v);
      UpdateLine();
    }
    return;
  }
  if (p >= 0xD0 && p <= 0xD3) {
    irq_.SetControl(p & 3, v);
    UpdateLine();
    return;
  }
  // Writes to 0xC0-0xDF all return before the store below, so reading those ports gives the
  // initial 0.
  if (p >= 0xD4 && p <= 0xDF) return;
  ports_[p] = v;
  const bool system32 = variant_ == kSystem32;
  if ((p & 0xFC) == 0x80) {
    opn_[0]->Write(p, v);
  } else if ((p & 0xFC) == 0x90) {
    if (system32) opn_[1]->Write(p, v);
  } else if (p == 0xA0) {
    if (system32) {
      // Port 0xA0 replaces bank bits 0-5 and keeps bits 6-8, which belong to port 0xB0.
      bank_ = (bank_ & ~0x3F) | (v & 0x3F);
      MoveSystem32Window();
    } else if (variant_ == kMulti32) {
      MapWindow(code_.data(), code_.size(), static_cast<size_t>(v) * kBankSize);
    }
  } else if (p == 0xB0) {
    if (system32) {
      // Bits 0-1 of the value become bank bits 7-8 and bit 2 becomes bank bit 6. Value 0x05 over
      // low bits 0x02 gives 0x80 + 0x40 + 0x02 = 0xC2, a PCM bank at offset 0x84000.
      bank_ = (bank_ & 0x3F) + (v & 3) * 0x80 + (v & 4) * 0x10;
      MoveSystem32Window();
    } else if (variant_ == kMulti32) {
      multipcm_->SetBank(v);
    }
  }
}

uint8_t Sega32mDriver::PortRead(uint16_t port) {
  Sega32mDriver* d = instance_;
  if (!d) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  if ((p & 0xFC) == 0x80) return d->opn_[0]->Read(p);
  if ((p & 0xFC) == 0x90 && d->variant_ == kSystem32) return d->opn_[1]->Read(p);
  // A port without a chip reads back the last byte written to it.
  return d->ports_[p];
}

void Sega32mDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

uint32_t Sega32mDriver::ChipRead(uint32_t address) {
  Sega32mDriver* d = instance_;
  if (!d) return 0xFF;
  const uint32_t a = address & 0xFFFF;
  // On the Multi 32 address 0xC000 reads as 0x00 and the rest of the range as 0xFF.
  if (d->variant_ == kMulti32) return a == 0xC000 ? 0x00 : 0xFF;
  if (a >= 0xD000 && d->rf5c68_) return d->rf5c68_->ReadMemory(a & (ssRF5C68::kWindowSize - 1));
  return 0xFF;
}

void Sega32mDriver::ChipWrite(uint32_t address, uint32_t value) {
  Sega32mDriver* d = instance_;
  if (!d) return;
  const uint32_t a = address & 0xFFFF;
  const uint8_t v = static_cast<uint8_t>(value);
  if (d->variant_ == kMulti32) {
    if (a == 0xC000)
      d->multipcm_->WriteData(v);
    else if (a == 0xC001)
      d->multipcm_->SelectChannel(v);
    else if (a == 0xC002)
      d->multipcm_->SetRegisterIndex(v);
    return;
  }
  if (!d->rf5c68_) return;
  // The sixteen registers sit at 0xC000-0xC00F and the memory window from 0xD000 up; writes
  // between them are dropped.
  if (a <= 0xC00F)
    d->rf5c68_->Write(static_cast<int>(a & 0xF), v);
  else if (a >= 0xD000)
    d->rf5c68_->WriteMemory(a & (ssRF5C68::kWindowSize - 1), v);
}

// Taking the interrupt does not lower the line; that happens in UpdateLine, once no unmasked input
// is left.
int Sega32mDriver::AcknowledgeIrq(int) { return instance_ ? instance_->irq_.GetVector() : kVectorFF; }

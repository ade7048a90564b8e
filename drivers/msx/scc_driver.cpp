/*
 * Runs a game's own sound code on an emulated Z80 and passes its port and memory writes to the PSG
 * and the SCC. Open loads the ROM, maps one of four layouts, writes the boot program and then
 * starts the chips; loading comes first because mapping and patching work on the loaded image.
 * Play and Stop reset the Z80 and restart it in the boot program, and Play hands over the song
 * through RAM bytes 0x0005 and 0x0006. Update runs the Z80, while OnTimer raises its interrupt.
 * The static Z80 callbacks reach the driver through instance_.
 */
#include "drivers/msx/scc_driver.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/k051649.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "msx";
// Index + 1 = variant.
constexpr const char* kSubtypes[] = {"scc", "scc+", "konami_psg"};

// Spliced into each of the three records below, so a change here reaches every subtype. The
// numbers are decimal: 24576 is 0x6000 and 65536 is 0x10000.
#define SCC_COMMON_OPTIONS                                                                              \
  {"mapadr", 24576, "map adderss"}, {"mapofs", 65536, "map offset"},                                   \
      {"init_adr", 0, "init procedure adderss", {"if 0, disable"}},                                    \
      {"cmd_adr", 24576, "sound code procedure adderss"}, {"irq_adr", 24576, "interrupt procedure adderss"}, \
      {"use_classic_ssg", 1, "use classic's AY-3-8910 sound engine", {"if 0, use M88 sound engine"}},  \
      {"force_tone", 0, "write a value 00h in a port 07h, 38h is written in instead", {"if 1, enable"}}

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "scc",
     {"KONAMI MSX (SCC)"},
     {{"code", "program code"}},
     {{"psg_mix", 100, "AY-3-8910 mixing level"}, {"scc_mix", 133, "051649 mixing level"}, SCC_COMMON_OPTIONS}},
    {kTag,
     "scc+",
     {"KONAMI MSX (SCC+)"},
     {{"code", "program code"}},
     {{"psg_mix", 100, "AY-3-8910 mixing level"}, {"scc_mix", 133, "051649 mixing level"}, SCC_COMMON_OPTIONS}},
    {kTag,
     "konami_psg",
     {"KONAMI MSX (PSG)"},
     {{"code", "program code"}},
     {{"psg_mix", 100, "AY-3-8910 mixing level"}, SCC_COMMON_OPTIONS, {"usas", 0, "if non-zero, for USAS"}}},
    {},
};
#undef SCC_COMMON_OPTIONS

// The boot program in page 0 (bytes not listed stay 0).
struct BootBlock {
  // Both the RAM offset and the Z80 address, since all four layouts map RAM from 0x0000.
  uint16_t at;
  std::initializer_list<uint8_t> bytes;
};
// The wait loop starts at 0x000A: JR Z with 0xFA (-6) jumps from 0x0010 back there until the flag
// is non-zero. Interrupts stay off from the DI at 0x0013 up to the sound-code call. Nothing
// between the two calls changes HL, so the 4000h left by layout 2's init reaches the sound-code
// routine.
const BootBlock kBoot[] = {
    {0x0000, {0xED, 0x56, 0xC3, 0x07, 0x00}},                    // IM 1 / JP 0007h
    {0x0007, {0x31, 0x80, 0xF3, 0x3A, 0x05, 0x00, 0xB7, 0x28, 0xFA}},  // SP; wait for the command flag
    {0x0010, {0xCD, 0x30, 0x00}},                                // CALL init
    {0x0013, {0xF3, 0xAF, 0x32, 0x05, 0x00, 0x3A, 0x06, 0x00}},  // DI; clear the flag; A := code
    {0x001B, {0xCD, 0x00, 0x60}},                                // CALL cmd
    {0x001E, {0xFB, 0x18, 0xFE}},                                // EI; idle
    {0x0021, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0x0030, {0xC9}},                                            // the empty init
    {0x0031, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    // Interrupt: save, CALL irq, restore, EI, RET.
    {0x0038, {0xF3, 0xF5, 0xC5, 0xD5, 0xE5, 0xDD, 0xE5, 0xFD, 0xE5, 0xCD, 0x22, 0x64, 0xFD, 0xE1, 0xDD, 0xE1,
              0xE1, 0xD1, 0xC1, 0xF1, 0xFB, 0xC9}},
    {0x004E, {0xFF, 0xFF}},
    // Start of layout 3: CALL 4400h, clear 4240h, CALL 4ED7h, JP 0000h.
    {0x0050, {0xCD, 0x00, 0x44, 0xAF, 0x32, 0x40, 0x42, 0xCD, 0xD7, 0x4E, 0xC3, 0x00, 0x00}},
    // Init of layout 2: clear 9DC5h-9FFFh, CALL 8229h, HL := 4000h.
    {0x0060, {0x21, 0xC5, 0x9D, 0x5D, 0x54, 0x13, 0x36, 0x00, 0x01, 0x3A, 0x02, 0xED, 0xB0, 0xCD, 0x29, 0x82,
              0x21, 0x00, 0x40, 0xC9}},
    {0x0093, {0xC3, 0x02, 0x11, 0xC3, 0x0E, 0x11}},  // WRTPSG, RDPSG
    {0x1102, {0xF3, 0xD3, 0xA0, 0xF5, 0x7B, 0xD3, 0xA1, 0xFB, 0xF1, 0xC9, 0x00, 0x00, 0xD3, 0xA0, 0xDB, 0xA2,
              0xC9}},
};
// The three operands are the bytes right after a CALL opcode (0xCD at 0x0010, 0x001B and 0x0041).
// Moving code in kBoot means moving these constants with it.
constexpr uint16_t kInitOperand = 0x0011;
constexpr uint16_t kCmdOperand = 0x001C;
constexpr uint16_t kIrqOperand = 0x0042;
// The flag and the code byte after it fill the gap between the JP at 0x0002-0x0004 and the code at
// 0x0007. kBoot lists neither, so WriteBoot leaves both alone.
constexpr uint16_t kCommandFlag = 0x0005;
constexpr uint16_t kLayout3Start = 0x0050;
// The clear works by an overlapping LDIR: HL is 9DC5h, DE 9DC6h and BC 023Ah, so the zero stored
// at 9DC5h is copied 570 times, the last time to 9FFFh.
constexpr uint16_t kLayout2Init = 0x0060;

// Layout 3: the bank of each sound code's data.
constexpr uint8_t kLayout3Banks[128] = {
    0x00, 0x00, 0x00, 0x00, 0x05, 0x05, 0x05, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
    0x02, 0x09, 0x09, 0x03, 0x03, 0x08, 0x01, 0x07, 0x0C, 0x11, 0x0C, 0x00, 0x00, 0x10, 0x01, 0x01,
    0x0C, 0x0D, 0x03, 0x03, 0x0E, 0x0E, 0x01, 0x12, 0x0F, 0x10, 0x13, 0x11, 0x12, 0x12, 0x00, 0x09,
    0x0B, 0x0E, 0x09, 0x0F, 0x03, 0x0A, 0x0A, 0x0A, 0x0A, 0x06, 0x0C, 0x03, 0x11, 0x09, 0x04, 0x05,
    0x01, 0x03, 0x09, 0x0B, 0x0C, 0x0D, 0x13, 0x13, 0x13, 0x14, 0x14, 0x14, 0x02, 0x08, 0x08, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x09, 0x00, 0x02, 0x02, 0x0A,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
};

// In the PSG's mixer register a set bit turns a source off: bits 0-2 are the tones, bits 3-5 the
// noise. 0x38 therefore leaves three tones on, while 0 would add noise to all three channels.
constexpr uint8_t kToneOnNoiseOff = 0x38;
constexpr uint8_t kMixerRegister = 7;

}  // namespace

SS_BOARD_FACTORY_INDEXED(SccDriver, kTag, kSubtypes, kRecords, 1);

// The ROM buffer is cleared too: bytes outside the code items read 0.
SccDriver::SccDriver(int variant)
    : ssBoardDriver(0.0), variant_(variant), ram_(new uint8_t[kRamSize]()), rom_(new uint8_t[kRomSize]()) {
  frame_timer_ = OwnTimer(kFrameTimerId, 1.0 / 60.0);
  slice_timer_ = Own(new ssTimer(kSliceTimerId));
  memory_view_ = Own(new ssMemoryDump(kViewSize));
}

SccDriver::~SccDriver() {
  // Only the current instance clears the pointer, so destroying an older driver does not cut the
  // callbacks off from a newer one.
  if (instance_ == this) instance_ = nullptr;
}

// ---- Open ------------------------------------------------------------------------

bool SccDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "KONAMI MSX", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910", variant_ == kScc ? "SCC" : variant_ == kSccPlus ? "SCC+" : "");
  // The period is two output samples: at 44,100 Hz about 45 microseconds, or some 162 Z80 cycles.
  ssBoardArmTimer(*slice_timer_, 2.0 / task.GetSettings().effective_sampling_rate());
  if (variant_ == kScc) scc_ = Own(new ss051649(ss051649::kType051649));
  // The PSG-only variant leaves scc_ null, which is why its users test it first.
  if (variant_ == kSccPlus) scc_ = Own(new ss051649(ss051649::kType052539));

  // The window's start lies below 0xC000 and its ROM offset inside the ROM;
  // the routines are Z80 addresses.
  mapadr_ = ssBoardOption(*this, config, "mapadr", 0x6000, 0, 0xBFFF);
  mapofs_ = ssBoardOption(*this, config, "mapofs", 0x10000, 0, static_cast<int32_t>(kRomSize) - 0x100);
  init_adr_ = ssBoardOption(*this, config, "init_adr", 0, 0, 0xFFFF);
  cmd_adr_ = ssBoardOption(*this, config, "cmd_adr", 0x6000, 0, 0xFFFF);
  irq_adr_ = ssBoardOption(*this, config, "irq_adr", 0x6422, 0, 0xFFFF);
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 100);
  const int scc_mix = ssBoardOptionOr(config, "scc_mix", 133);
  // Layouts 0 to 3 exist; another plays nothing.
  if (!ssBoardOptionInRange(*this, config, "sub_type", sub_type_, 0, 3, &sub_type_)) return false;
  const int use_classic_ssg = ssBoardOptionOr(config, "use_classic_ssg", 1);
  force_tone_ = ssBoardOptionOr(config, "force_tone", force_tone_);

  if (!LoadCode(config)) return false;

  cpu_.Init(&z80_info, &SccDriver::AcknowledgeIrq);
  opened_ = true;
  cpumem_set_bus16_be();
  MapLayout();
  WriteBoot();
  PatchGame();
  // These go in after MapLayout has set the plain memory map. WriteMemory has no branch for
  // 0x6000, 0x8000 or 0xA000, so a write it receives there changes nothing.
  cpumem_install_write(0x6000, 0x6000, &SccDriver::WriteMemory);
  cpumem_install_write(0x8000, 0x8000, &SccDriver::WriteMemory);
  cpumem_install_write(0x9000, 0x9000, &SccDriver::WriteMemory);
  cpumem_install_write(0xA000, 0xA000, &SccDriver::WriteMemory);
  cpumem_install_write(0xB000, 0xB000, &SccDriver::WriteMemory);
  cpumem_install_write(0x9800, 0x98FF, &SccDriver::WriteMemory);
  cpumem_install_write(0xB800, 0xB8AF, &SccDriver::WriteMemory);
  cpumem_finish_map();
  cpumem_set_port_read(&SccDriver::ReadPort);
  cpumem_set_port_write(&SccDriver::WritePort);
  cpu_.Reset();
  SetRegister(Z80_SP, 0xFFFE);

  psg_ = Own(ssAY8910::Create(ssAY8910::kAY8910, use_classic_ssg ? SS_ENGINE_CLASSIC : SS_ENGINE_FMSYN, 1, task.GetChipSettings()));
  task.StartChip(psg_, psg_mix, kPsgClock, 0, 0);
  if (scc_) {
    task.StartChip(scc_, scc_mix, kPsgClock);
  }
  memory_view_->SetMemory(ram_.get() + kViewAt, kViewSize);
  task.AddChip(memory_view_);
  // WritePsg uses psg_ without a test, so this has to follow the chip's creation.
  WritePsg(kMixerRegister, kToneOnNoiseOff);
  // About 2.8 ms of Z80 time. The command flag is still 0, so the boot program stays in its wait
  // loop.
  cpu_.Execute(kStartCycles);
  return true;
}

// Each "code" item whole at its offset, cut at the buffer's end. A missing
// archive or item leaves the buffer as it was.
bool SccDriver::LoadCode(ssIfDriverConfig* config) {
  const ssBoardRegion region{"code", rom_.get(), kRomSize, false};
  return ssBoardLoadRegions(*this, config, &region, 1, ssBoardErrorStyle::kLenient);
}

// The window mapadr-0xBFFF at ROM offset mapofs, when it lies inside both.
void SccDriver::MapWindow() {
  if (mapadr_ < 0 || mapadr_ > 0xBFFF || mapofs_ < 0) return;
  // Rounds the start down to a 256-byte boundary. mapofs_ belongs to this rounded address: with
  // mapadr_ 0x6080, the ROM byte at mapofs_ appears at 0x6000.
  const uint32_t first = static_cast<uint32_t>(mapadr_) & ~0xFFu;
  // With the defaults the window takes 0x6000 bytes from 0x10000 and ends at 0x16000. At mapofs_
  // 0x7C000 it would end at 0x82000, past the 0x80000 buffer, and the earlier mapping stays.
  if (uint64_t(mapofs_) + (0xC000 - first) > kRomSize) return;
  cpumem_map_rom(first, 0xBFFF, rom_.get() + mapofs_);
}

void SccDriver::MapLayout() {
  uint8_t* ram = ram_.get();
  uint8_t* rom = rom_.get();
  switch (sub_type_) {
    case 0:
    case 1:
      cpumem_map_rom(0x0000, 0x3FFF, ram);
      cpumem_map_rom(0x4000, 0x5FFF, rom);
      MapWindow();
      cpumem_map_read(0xC000, 0xFFFF, ram + 0xC000);
      cpumem_map_write(0x0000, 0x3FFF, ram);
      cpumem_map_write(0xC000, 0xFFFF, ram + 0xC000);
      break;
    case 2:
      cpumem_map_code_ram(0x0000, 0xFFFF, ram);
      // The Z80 runs this copy, not the ROM buffer; the init at 0x0060 calls into it at 8229h.
      std::memcpy(ram + 0x8000, rom, 0x2000);
      break;
    case 3:
      cpumem_map_code_ram(0x0000, 0x3FFF, ram);
      // The start program stores a zero at 4240h, which lies in this range and so in the ROM
      // buffer.
      cpumem_map_code_ram(0x4000, 0x9FFF, rom);
      cpumem_map_ram(0xA000, 0xFFFF, ram + 0xA000);
      // Only a first filling: Play overwrites these 8 KB with the bank of the chosen code.
      std::memcpy(ram + 0xA000, rom + 0x6000, 0x2000);
      break;
    default:
      break;
  }
}

void SccDriver::WriteBoot() {
  uint8_t* ram = ram_.get();
  for (const BootBlock& b : kBoot) std::copy(b.bytes.begin(), b.bytes.end(), ram + b.at);
  auto word = [ram](uint16_t at, int value) {
    ram[at] = static_cast<uint8_t>(value);
    ram[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  // With init_adr_ 0 the operand keeps 0030h, a lone RET, so the init call returns at once. Layout
  // 2 overrides any init_adr_ with its own routine.
  if (init_adr_) word(kInitOperand, init_adr_);
  if (sub_type_ == 2) word(kInitOperand, kLayout2Init);
  word(kCmdOperand, cmd_adr_);
  word(kIrqOperand, irq_adr_);
}

void SccDriver::PatchGame() {
  switch (sub_type_) {
    case 1:
      // Zero is the Z80's NOP. The ROM starts at 0x4000 in this layout, so these are addresses
      // 0x5685 and 0x56AD.
      std::memset(rom_.get() + 0x1685, 0, 6);
      std::memset(rom_.get() + 0x16AD, 0, 6);
      break;
    case 2:
      // 0xC9 is RET: a call to either address returns at once. Both lie in the RAM that Play and
      // Stop clear, so each writes them again.
      ram_[0xC2ED] = ram_[0xC2FB] = 0xC9;
      break;
    case 3:
      rom_[0x171F] = rom_[0x172C] = 0xC9;
      break;
    default:
      break;
  }
}

// ---- Songs -----------------------------------------------------------------------

void SccDriver::CopyRom(uint8_t* to, size_t from, size_t length) {
  // A start past the ROM copies nothing, and a length that runs over the end is cut. The untouched
  // part of the target keeps its old bytes.
  if (from >= kRomSize) return;
  std::memcpy(to, rom_.get() + from, std::min(length, size_t(kRomSize) - from));
}

void SccDriver::SetRegister(int n, int value) { cpu_set_int(&z80_info, CPU_INFO_REGISTER + n, value); }

bool SccDriver::Play(int code) {
  if (!opened_) return false;
  cpu_.Reset();
  uint8_t* ram = ram_.get();
  // Has to come before the switch, which places values in this same area for layouts 1 and 2.
  std::memset(ram + 0xC000, 0, 0x4000);
  if (scc_) scc_->Reset();
  const uint32_t c = static_cast<uint32_t>(code);
  switch (sub_type_) {
    case 0:
    case 1:
      // Puts back the window that a bank write of the previous song may have replaced at
      // 0xA000-0xBFFF.
      if (variant_ == kScc) MapWindow();
      ram[kCommandFlag] = 1;
      ram[kCommandFlag + 1] = static_cast<uint8_t>(c);
      // Forgets the last bank, so the new song's first selection remaps even if it repeats the old
      // song's number.
      bank_a000_ = 0xFF;
      if (sub_type_ == 1) {
        ram[0xC121] = 1;
        // The boot program passes just the low byte in A. Code 0x0123 gives 0x23 at 0x0006 and
        // 0x01 here.
        ram[0xC122] = static_cast<uint8_t>(c >> 8);
      }
      SetRegister(Z80_PC, 0);
      SetRegister(Z80_SP, 0xFFFE);
      break;
    case 2:
      // The code packs a ROM offset above bit 14 and a length in the low 14 bits. Code 0x18001000
      // gives offset 0x6000 and length 0x1000, so ROM 0x8000-0x8FFF goes to RAM 0x4000. The length
      // is at most 0x3FFF, which keeps the copy below the program at 0x8000.
      CopyRom(ram + 0x4000, 0x2000 + (c >> 14), c & 0x3FFF);
      ram[0xC2ED] = ram[0xC2FB] = 0xC9;
      ram[kCommandFlag] = 1;
      ram[kCommandFlag + 1] = 0xFF;
      ram[0xA000] = 1;
      SetRegister(Z80_PC, 0);
      SetRegister(Z80_SP, 0xFFFE);
      // Layouts 2 and 3 switch the chip on here; in 0 and 1 that is left to the game's write to
      // 0x9000.
      if (scc_) scc_->SetEnabled(true);
      break;
    case 3: {
      // A negative code is a large unsigned number and also becomes 0. A table entry of 5 copies
      // from 0x6000 + 5 * 0x2000 = 0x10000.
      const uint32_t n = c < 128 ? c : 0;
      CopyRom(ram + 0xA000, 0x6000 + size_t(kLayout3Banks[n]) * kBankSize, kBankSize);
      ram[kCommandFlag] = 1;
      ram[kCommandFlag + 1] = static_cast<uint8_t>(n);
      // The start program makes two calls before the boot program loads its own stack pointer, so
      // it depends on this one.
      SetRegister(Z80_SP, 0xFFFE);
      SetRegister(Z80_PC, kLayout3Start);
      if (scc_) scc_->SetEnabled(true);
      break;
    }
    default:
      break;
  }
  cpu_.Execute(kStartCycles);
  return true;
}

bool SccDriver::Stop() {
  if (!opened_) return false;
  // Zero in the volume registers 8-10 silences the three channels; the mixer is set to tones only
  // afterwards.
  for (int r = 0; r < 16; ++r) WritePsg(uint8_t(r), r == kMixerRegister && force_tone_ ? kToneOnNoiseOff : 0);
  WritePsg(kMixerRegister, kToneOnNoiseOff);
  if (scc_) scc_->Reset();
  cpu_.Reset();
  std::memset(ram_.get() + 0xC000, 0, 0x4000);
  switch (sub_type_) {
    case 0:
    case 1:
      if (variant_ == kScc) MapWindow();
      SetRegister(Z80_PC, 0);
      break;
    case 2:
      ram_[0xC2ED] = ram_[0xC2FB] = 0xC9;
      SetRegister(Z80_PC, 0);
      break;
    case 3:
      SetRegister(Z80_PC, kLayout3Start);
      break;
    default:
      break;
  }
  if (sub_type_ >= 0 && sub_type_ <= 3) SetRegister(Z80_SP, 0xFFFE);
  // About 14 ms of Z80 time, five times what Play allows.
  cpu_.Execute(kStopCycles);
  return true;
}

void SccDriver::WritePsg(uint8_t reg, uint8_t value) {
  psg_->Write(0xA0, reg);
  // Keeps the latch equal to the chip's selected register, which WritePort reads to recognise a
  // mixer write.
  ports_[0xA0] = reg;
  psg_->Write(0xA1, value);
  ports_[0xA1] = value;
}

void SccDriver::Update(double step_seconds, double) {
  if (opened_) cpu_.RunFor(step_seconds, kCpuClock);
}

void SccDriver::OnTimer(int id) {
  // The pulse leads to 0x0038, as the boot program selects IM 1. It has no effect while the Z80
  // has interrupts disabled.
  if (id == kFrameTimerId && opened_) cpu_.PulseLine(0);
}

// ---- Functions given to the Z80 --------------------------------------------------

void SccDriver::WriteMemory(uint32_t address, uint32_t value) {
  SccDriver* d = instance_;
  if (!d) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  if (a == 0x9000) {
    // Only the low six bits count: 0x3F, 0x7F and 0xFF enable the chip, and 0x3E disables it.
    if (d->scc_) d->scc_->SetEnabled((v & 0x3F) == 0x3F);
  } else if (a == 0xB000) {
    // The bank register moves data reads only; a bank number past the
    // 512 KB buffer wraps as the mapper's unused high bits would.
    if (d->sub_type_ != 2 && v != d->bank_a000_) {
      d->bank_a000_ = v;
      // The buffer holds 64 banks, so 0x45 selects bank 5, at offset 0xA000.
      cpumem_map_read(0xA000, 0xBFFF, d->rom_.get() + size_t(v % (kRomSize / kBankSize)) * kBankSize);
    }
  } else if ((a >= 0x9800 && a <= 0x98FF) || (a >= 0xB800 && a <= 0xB8AF)) {
    if (d->scc_ && d->scc_->IsEnabled()) d->scc_->Write(a, v);
  }
}

uint8_t SccDriver::ReadPort(uint16_t port) {
  SccDriver* d = instance_;
  if (!d) return 0xFF;
  // The Z80 puts a register on the upper half of the port address, so only the low byte names the
  // port.
  const uint8_t p = static_cast<uint8_t>(port);
  if ((p == 0xA0 || p == 0xA1) && d->psg_) return d->psg_->Read();
  return d->ports_[p];
}

void SccDriver::WritePort(uint16_t port, uint8_t value) {
  SccDriver* d = instance_;
  if (!d) return;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == 0xA0 || p == 0xA1) {
    // The test uses the register latched by the last write to 0xA0. A game that writes 0 to
    // register 7 gets 0x38, and the latch keeps the changed value too.
    if (p == 0xA1 && d->force_tone_ && d->ports_[0xA0] == kMixerRegister && value == 0) value = kToneOnNoiseOff;
    if (d->psg_) d->psg_->Write(p, value);
  }
  d->ports_[p] = value;
}

int SccDriver::AcknowledgeIrq(int line) {
  SccDriver* d = instance_;
  // IM 1 ignores the value on the bus; 0xFF would be RST 38h, which leads to the same address.
  return d ? d->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF;
}

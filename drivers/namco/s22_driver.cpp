/*
 * Runs an M37710 with a BIOS and a separate program against a C352, for three boards that differ
 * in memory map and interrupt source. Open loads the three regions, starts the MCU, lays out the
 * map, checks the BIOS and only then resets the MCU and starts the chip. The static bus handlers
 * serve registers, internal RAM and chip, and on NB-1 also shared RAM and BIOS. Play and Stop
 * write into shared_, where the MCU program picks the request up.
 */
#include "drivers/namco/s22_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/timer/emutimer.h"
#include "cpu/kit/m37710/m37710.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/c352.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "namco";
// Same order as kTitles, which is read at variant_ - 1: variant 1 is the first entry.
constexpr const char* kSubtypes[] = {"nb1", "system11", "system22"};
constexpr const char* kTitles[] = {"NAMCO NB-1", "NAMCO SYSTEM11", "NAMCO SYSTEM22"};

constexpr int kPcmMix = NamcoC352Board::kPcmMix;

#define NAMCO_S22_RECORD(subtype, title)                                                              \
  {kTag,                                                                                              \
   subtype,                                                                                           \
   {title},                                                                                           \
   {{"bios", "BIOS code"}, {"code", "MCU code"}, {"pcm", "PCM data for C352"}},                       \
   {{"pcm_mix", kPcmMix, "C352 mixing level"},                                                        \
    {"pcm_size", NamcoS22Driver::kDefaultPcmSize, "C352 PCM data size"}}}

const ssDriverTypeRecord kRecords[] = {
    NAMCO_S22_RECORD("nb1", "NAMCO NB-1"),
    NAMCO_S22_RECORD("system11", "NAMCO SYSTEM-11"),
    NAMCO_S22_RECORD("system22", "NAMCO SYSTEM-22"),
    {},
};
#undef NAMCO_S22_RECORD

constexpr uint32_t kBiosStringAt = 0xC000;
constexpr char kNbBios[] = "NB-BIOS  ver1.50";
constexpr char kNstx[] = "NSTX7702";
constexpr size_t kBlankedBytes = 256;

// A branch to itself in the BIOS: the MCU waits for its next interrupt.
constexpr uint8_t kIdleLoop[2] = {0xF0, 0xFC};

}  // namespace

SS_BOARD_FACTORY_INDEXED(NamcoS22Driver, kTag, kSubtypes, kRecords, 1);

NamcoS22Driver::NamcoS22Driver(int variant)
    : NamcoC352Board(variant, Clock(variant), kTimerId), bios_(new uint8_t[kBiosSize]()) {}

// TestBios may overwrite the start of the program, so it runs after loading and before Reset. The
// chip gets the full MCU clock, unlike the H8 boards, which halve it.
bool NamcoS22Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_ - 1], driver_cpu::kM37710, driver_cpu::kNone, "C352");
  if (!AllocatePcm(config, kDefaultPcmSize)) return false;

  const ssBoardRegion regions[] = {
      {"bios", bios_.get(), kBiosSize, false},
      {"code", code_.get(), kCodeSize, false},
      {"pcm", pcm_.get(), size_t(pcm_size_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_clear_context(&m37710_info);
  icount_ = StartMcu(&m37710_info);

  BuildMap();
  TestBios();
  cpumem_set_port_read(&NamcoS22Driver::PortRead);
  cpumem_set_port_write(&NamcoS22Driver::PortWrite);
  cpu_.Reset();

  StartC352(config, uint32_t(clock_));
  return true;
}

// NB-1 sends the whole low 64 KB through the handlers and maps the BIOS there for fetching alone.
// The other two use handlers just for the low 4 KB and for words in the chip window; shared RAM
// and ROM are mapped directly.
void NamcoS22Driver::BuildMap() {
  if (variant_ == kNB1) {
    cpumem_set_bus24_le();
    cpumem_install_read8(0x0000, 0xFFFF, &NamcoS22Driver::ByteRead);
    cpumem_install_read16(0x0000, 0xFFFF, &NamcoS22Driver::WordRead);
    cpumem_install_write8(0x0000, 0xFFFF, &NamcoS22Driver::ByteWrite);
    cpumem_install_write16(0x0000, 0xFFFF, &NamcoS22Driver::WordWrite);
    // One 64 KB page: the BIOS region is indexed by MCU address.
    cpumem_map_fetch(0xC000, 0xFFFF, bios_.get());
    cpumem_map_rom(0x200000, 0x27FFFF, code_.get());
  } else {
    cpumem_set_bus20_le();
    cpumem_install_read8(0x0000, 0x0FFF, &NamcoS22Driver::ByteRead);
    cpumem_install_read16(0x0000, 0x0FFF, &NamcoS22Driver::WordRead);
    cpumem_install_write8(0x0000, 0x0FFF, &NamcoS22Driver::ByteWrite);
    cpumem_install_write16(0x0000, 0x0FFF, &NamcoS22Driver::WordWrite);
    cpumem_install_read16(0x2000, 0x2FFF, &NamcoS22Driver::WordRead);
    cpumem_install_write16(0x2000, 0x2FFF, &NamcoS22Driver::WordWrite);
    cpumem_map_ram(0x4000, 0xBFFF, shared_);
    // The MCU runs its BIOS and its program from these blocks, so they are
    // fetched as well as read.
    cpumem_map_rom(0xC000, 0xFFFF, bios_.get() + 0xC000);
    // The same 512 KB of program appears three times: at 0x80000-0xFFFFF, 0x200000-0x27FFFF and
    // 0x280000-0x2FFFFF.
    for (uint32_t start : {0x80000u, 0x200000u, 0x280000u}) {
      const uint32_t end = start == 0x80000u ? 0xFFFFFu : start + 0x7FFFFu;
      cpumem_map_rom(start, end, code_.get());
    }
  }
  cpumem_finish_map();
}

// Looks for a known text at 0xC000, leaving out the string's closing zero. Without it, NB-1 has
// the first 256 bytes of its program set to 0xFF and gets no timer interrupts. The other boards
// are blanked only if BIOS and program also differ in their first 256 bytes, so an image loaded
// into both regions keeps its program.
void NamcoS22Driver::TestBios() {
  const uint8_t* at = bios_.get() + kBiosStringAt;
  if (variant_ == kNB1) {
    nb_bios_ = std::memcmp(at, kNbBios, sizeof(kNbBios) - 1) == 0;
    if (!nb_bios_) std::memset(code_.get(), 0xFF, kBlankedBytes);
    return;
  }
  nstx_ = std::memcmp(at, kNstx, sizeof(kNstx) - 1) == 0;
  if (!nstx_ && std::memcmp(bios_.get(), code_.get(), kBlankedBytes) != 0)
    std::memset(code_.get(), 0xFF, kBlankedBytes);
}

// Serves NB-1 with a recognised BIOS and nothing else. The line is raised, the MCU runs for 2
// cycles to notice it, and the line drops again, so one tick gives one short pulse.
void NamcoS22Driver::OnTimer(int id) {
  if (variant_ != kNB1 || !nb_bios_ || id != kTimerId) return;
  cpu_.SetLine(kTimerLine, CPU_LINE_ASSERT);
  RunSlice(2);
  cpu_.SetLine(kTimerLine, CPU_LINE_CLEAR);
}

// Low byte first, the reverse of the H8 boards: code 0x0123 is stored as 0x23, 0x41, which the
// little-endian MCU reads as the word 0x4123. Bit 6 of the second byte marks the request.
bool NamcoS22Driver::Play(int code) {
  const int base = Base();
  shared_[base] = static_cast<uint8_t>(code);
  shared_[base + 1] = static_cast<uint8_t>((code >> 8) | 0x40);
  return true;
}

bool NamcoS22Driver::Stop() {
  shared_[Base() + kStopOffset] = 0x5A;
  return true;
}

// True when the MCU polls one of three internal-RAM bytes, finds it 0 and stands at the wait loop
// in the BIOS. The cheap tests on value and address come first, since this runs for each byte read
// of internal RAM.
bool NamcoS22Driver::IdleAt(uint32_t address, uint8_t value) {
  if (value != 0 || (address != 0x81 && address != 0x83 && address != 0x85)) return false;
  const uint64_t pc = static_cast<uint64_t>(cpu_.GetRegister(M37710_PC)) & 0xFFFFFF;
  // Both loop bytes must lie in the BIOS buffer; a PC in the program ROM above it is never taken
  // for idle.
  if (pc + 1 >= uint64_t(kBiosSize)) return false;
  return bios_[pc] == kIdleLoop[0] && bios_[pc + 1] == kIdleLoop[1];
}

uint32_t NamcoS22Driver::ByteRead(uint32_t address) {
  NamcoS22Driver* d = instance_;
  if (!d) return 0;
  const uint32_t a = address & 0xFFFFFF;
  if (a < 0x80) return m37710_internal_r(int(a));
  if (a < 0x280) {
    const uint8_t value = d->internal_ram_[a - 0x80];
    if (d->IdleAt(a, value)) {
      // Waiting for an interrupt needs no more cycles, so the slice ends here. The counter is
      // noted first, to give the timers the position of this read.
      if (d->icount_) emutimer_mark_cycles(*d->icount_);
      d->cpu_.EndSlice();
    }
    return value;
  }
  // Two bytes per register: 0x2006 is register 3.
  if (a >= 0x2000 && a < 0x3000) return d->c352_ ? d->c352_->Read((a - 0x2000) >> 1) : 0;
  if (a >= 0x4000 && a < 0xC000) return d->shared_[a - 0x4000];
  // The buffer is indexed by the full 16-bit address, so 0xC000 is not subtracted.
  if (a >= 0xC000 && a < 0x10000) return d->bios_[a & 0xFFFF];
  return 0;
}

uint32_t NamcoS22Driver::WordRead(uint32_t address) {
  NamcoS22Driver* d = instance_;
  if (!d) return 0;
  const uint32_t a = address & 0xFFFFFF;
  if (a < 0x80) return m37710_internal_word_r(int(a >> 1), 0);
  auto word = [](const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8)); };
  if (a < 0x280) return word(d->internal_ram_ + (a - 0x80));
  if (a >= 0x2000 && a < 0x3000) return d->c352_ ? d->c352_->Read((a - 0x2000) >> 1) : 0;
  // The bound is one lower than for bytes: 0xBFFE takes the last two bytes of shared_, and 0xBFFF
  // would need one beyond them.
  if (a >= 0x4000 && a < 0xBFFF) return word(d->shared_ + (a - 0x4000));
  if (a >= 0xC000 && a < 0x10000) return word(d->bios_.get() + a);
  return 0;
}

void NamcoS22Driver::ByteWrite(uint32_t address, uint32_t value) {
  NamcoS22Driver* d = instance_;
  if (!d) return;
  const uint32_t a = address & 0xFFFFFF;
  const uint8_t b = static_cast<uint8_t>(value);
  if (a < 0x80) {
    m37710_internal_w(int(a), b);
  } else if (a < 0x280) {
    d->internal_ram_[a - 0x80] = b;
  } else if (a >= 0x2000 && a < 0x3000) {
    if (d->c352_) d->c352_->Write((a - 0x2000) >> 1, b);
  } else if (a >= 0x4000 && a < 0xC000) {
    d->shared_[a - 0x4000] = b;
  }
}

// Words are stored low byte first, to match WordRead. Addresses outside the ranges tested here,
// the BIOS among them, drop the write.
void NamcoS22Driver::WordWrite(uint32_t address, uint32_t value) {
  NamcoS22Driver* d = instance_;
  if (!d) return;
  const uint32_t a = address & 0xFFFFFF;
  auto store = [value](uint8_t* p) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
  };
  if (a < 0x80) {
    m37710_internal_word_w(int(a >> 1), static_cast<uint16_t>(value), 0);
  } else if (a < 0x280) {
    store(d->internal_ram_ + (a - 0x80));
  } else if (a >= 0x2000 && a < 0x3000) {
    if (d->c352_) d->c352_->Write((a - 0x2000) >> 1, static_cast<uint16_t>(value));
  } else if (a >= 0x4000 && a < 0xBFFF) {
    // The word written at 0xA47C on NB-1 is kept as written.
    store(d->shared_ + (a - 0x4000));
  }
}

uint8_t NamcoS22Driver::PortRead(uint16_t port) {
  NamcoS22Driver* d = instance_;
  if (!d) return 0;
  const int p = port & 0xFF;
  uint8_t value = d->ports_[p];
  // With an NSTX7702 BIOS bit 4 of port 4 reads as 1 whatever was written: a stored 0x00 reads
  // 0x10. The latch itself stays unchanged.
  if (p == 4 && d->nstx_) value |= 0x10;
  return value;
}

void NamcoS22Driver::PortWrite(uint16_t port, uint8_t value) {
  // The mask folds the port number into 0-255, the same as in PortRead, so both reach the same
  // latch.
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

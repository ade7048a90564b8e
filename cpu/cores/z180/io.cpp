// The MMU and the 64 internal I/O registers. Of the on-chip peripherals only
// the MMU, the I/O relocation and the DMA channels act; the timers, serial
// channels, clocked serial port, free-running counter and refresh control
// hold what the program writes and never change by themselves.
#include <array>

#include "cpu/cores/z180/internal.h"

namespace {

// The register bits a write takes from the value (the others keep their
// state) and the bits a read returns (the others read 0). Registers without
// an entry take and return all eight bits.
struct Masks {
  std::array<uint8_t, 64> write;
  std::array<uint8_t, 64> read;
};

constexpr Masks make_masks() {
  Masks m{};
  m.write.fill(0xFF);
  m.read.fill(0xFF);
  auto takes = [&m](int a, uint8_t bits) { m.write[a] = bits; };
  auto keeps = [&m](int a, uint8_t bits) { m.write[a] = static_cast<uint8_t>(~bits); };
  auto reads = [&m](int a, uint8_t bits) { m.read[a] = bits; };
  takes(Z180_STAT0, 0x09);  // TDRE reads 1: nothing is ever being sent
  takes(Z180_STAT1, 0x0D);
  takes(Z180_CNTR, 0x7F);
  keeps(0x12, 0x02);
  keeps(0x13, 0x02);
  takes(0x1E, 0x80);
  reads(0x1E, 0x80);
  // The bank bytes of the DMA addresses hold address bits 16 to 19.
  for (int a : {int{Z180_SAR0B}, int{Z180_DAR0B}, int{Z180_MAR1B}, 0x2D}) {
    takes(a, 0x0F);
    reads(a, 0x0F);
  }
  // DSTAT: DE1, DE0, DIE1 and DIE0 come from the value; DWE1, DWE0 and DME
  // keep their state (DME is set by the rule below).
  takes(Z180_DSTAT, 0xCC);
  reads(Z180_DSTAT, 0xFD);
  takes(Z180_DMODE, 0x3E);
  reads(Z180_DMODE, 0x3E);
  takes(Z180_IL, 0xE0);
  reads(Z180_IL, 0xE0);
  keeps(Z180_ITC, 0x78);
  reads(Z180_ITC, 0xC7);
  keeps(Z180_RCR, 0x3C);
  reads(Z180_RCR, 0xC3);
  return m;
}

constexpr Masks kMasks = make_masks();

constexpr uint8_t kStat0Tdre = 0x02;

// Timer data: reading the low byte while the timer is stopped (TDE clear in
// TCR) latches the high byte, which the next high-byte read returns.
uint8_t read_timer_low(int timer, uint8_t address) {
  z180_context& c = z180_ctx;
  if (!(c.io[Z180_TCR] & (1u << timer))) {
    c.tmdr_high[timer] = c.io[address + 1];
    c.tmdr_latch = static_cast<uint8_t>(c.tmdr_latch | (1u << timer));
  }
  return c.io[address];
}

uint8_t read_timer_high(int timer, uint8_t address) {
  z180_context& c = z180_ctx;
  const uint8_t bit = static_cast<uint8_t>(1u << timer);
  if (c.tmdr_latch & bit) {
    c.tmdr_latch = static_cast<uint8_t>(c.tmdr_latch & ~bit);
    return c.tmdr_high[timer];
  }
  return c.io[address];
}

}  // namespace

// CBAR's low digit is the first page of the bank area, its high digit the
// first page of common area 1; BBR and CBR are added to the logical page in
// 4 KB units, wrapping within the 1 MB physical space.
void z180_mmu_update() {
  z180_context& c = z180_ctx;
  const unsigned bank = c.io[Z180_CBAR] & 0x0F;
  const unsigned common1 = c.io[Z180_CBAR] >> 4;
  for (unsigned page = 0; page < 16; ++page) {
    const uint32_t logical = page << 12;
    if (page < bank) c.mmu[page] = logical;
    else if (page < common1) c.mmu[page] = ((uint32_t{c.io[Z180_BBR]} << 12) + logical) & 0xFFFFF;
    else c.mmu[page] = ((uint32_t{c.io[Z180_CBR]} << 12) + logical) & 0xFFFFF;
  }
}

// The board's port handler sees every internal access first, with the full
// port address; what it answers is dropped.
uint8_t z180_read_io_register(uint16_t port) {
  (void)cpumem_port_read(port);
  const uint8_t a = port & 0x3F;
  switch (a) {
    case Z180_STAT0: return static_cast<uint8_t>(z180_ctx.io[a] | kStat0Tdre);
    case Z180_TMDR0L: return read_timer_low(0, a);
    case Z180_TMDR0H: return read_timer_high(0, a);
    case Z180_TMDR1L: return read_timer_low(1, a);
    case Z180_TMDR1H: return read_timer_high(1, a);
    default: return static_cast<uint8_t>(z180_ctx.io[a] & kMasks.read[a]);
  }
}

void z180_write_io_register(uint16_t port, uint8_t value) {
  cpumem_port_write(port, value);
  const uint8_t a = port & 0x3F;
  uint8_t& reg = z180_ctx.io[a];
  const uint8_t takes = kMasks.write[a];
  reg = static_cast<uint8_t>((reg & ~takes) | (value & takes));
  switch (a) {
    case Z180_DSTAT:
      // A channel enabled with its write-enable bit clear enables the DMA
      // as a whole; no write clears DME.
      if ((value & (Z180_DSTAT_DE1 | Z180_DSTAT_DWE1)) == Z180_DSTAT_DE1 ||
          (value & (Z180_DSTAT_DE0 | Z180_DSTAT_DWE0)) == Z180_DSTAT_DE0)
        reg |= Z180_DSTAT_DME;
      return;
    case Z180_CBR:
    case Z180_BBR:
    case Z180_CBAR: z180_mmu_update(); return;
    default: return;
  }
}

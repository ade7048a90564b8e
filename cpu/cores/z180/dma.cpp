// The two DMA channels. Channel 0 moves memory to memory or between memory
// and a port, in burst mode (the whole block before the next instruction) or
// cycle-steal mode (one byte after each instruction); channel 1 moves one
// byte per instruction between memory and an outside port while DREQ1 is
// asserted. Memory is addressed physically (no MMU); each pass costs 6
// cycles.
#include "cpu/cores/z180/internal.h"

namespace {

constexpr int kPassCycles = 6;

uint32_t load20(uint8_t low) {
  const uint8_t* io = z180_ctx.io;
  return static_cast<uint32_t>(io[low] | (io[low + 1] << 8) | ((io[low + 2] & 0x0F) << 16));
}

void store20(uint8_t low, uint32_t address) {
  uint8_t* io = z180_ctx.io;
  io[low] = static_cast<uint8_t>(address);
  io[low + 1] = static_cast<uint8_t>(address >> 8);
  io[low + 2] = static_cast<uint8_t>((address >> 16) & 0x0F);
}

unsigned load16(uint8_t low) { return z180_ctx.io[low] | (z180_ctx.io[low + 1] << 8); }

void store16(uint8_t low, unsigned value) {
  z180_ctx.io[low] = static_cast<uint8_t>(value);
  z180_ctx.io[low + 1] = static_cast<uint8_t>(value >> 8);
}

// Address steps of the channel 0 modes: +1, -1 or fixed.
enum Step : int { kUp = 1, kDown = -1, kFixed = 0 };

struct Mode0 {
  enum Kind : uint8_t { kNone, kMemToMem, kPortToMem, kMemToPort } kind;
  int dar_step;
  int sar_step;
};

// By DMODE bits 5 to 2 (DM1 DM0 SM1 SM0).
constexpr Mode0 kModes0[16] = {
    {Mode0::kMemToMem, kUp, kUp},       {Mode0::kMemToMem, kUp, kDown},
    {Mode0::kMemToMem, kUp, kFixed},    {Mode0::kPortToMem, kUp, kFixed},
    {Mode0::kMemToMem, kDown, kUp},     {Mode0::kMemToMem, kDown, kDown},
    {Mode0::kMemToMem, kDown, kFixed},  {Mode0::kPortToMem, kDown, kFixed},
    {Mode0::kMemToMem, kFixed, kUp},    {Mode0::kMemToMem, kFixed, kDown},
    {Mode0::kNone, kFixed, kFixed},     {Mode0::kNone, kFixed, kFixed},
    {Mode0::kMemToPort, kFixed, kUp},   {Mode0::kMemToPort, kFixed, kDown},
    {Mode0::kNone, kFixed, kFixed},     {Mode0::kNone, kFixed, kFixed},
};

}  // namespace

void z180_dma0() {
  z180_context& c = z180_ctx;
  uint8_t& dstat = c.io[Z180_DSTAT];
  if (!(dstat & Z180_DSTAT_DE0)) return;
  unsigned bcr = load16(Z180_BCR0L);
  if (bcr == 0) {
    dstat &= static_cast<uint8_t>(~Z180_DSTAT_DE0);
    return;
  }
  const uint8_t dmode = c.io[Z180_DMODE];
  unsigned passes = (dmode & Z180_DMODE_MMOD) ? bcr : 1;
  uint32_t sar = load20(Z180_SAR0L);
  uint32_t dar = load20(Z180_DAR0L);
  const Mode0& mode = kModes0[(dmode >> 2) & 0x0F];
  // DCNTL bit 0: a request is taken as an edge, so each I/O transfer
  // consumes it.
  const bool edge_request = c.io[Z180_DCNTL] & 0x01;

  while (passes > 0) {
    if (bcr == 1) c.io_lines |= Z180_TEND0;
    const bool request = c.io_lines & Z180_DREQ0;
    bool moved = false;
    switch (mode.kind) {
      case Mode0::kMemToMem:
        cpumem_write8(dar, cpumem_read8(sar));
        moved = true;
        break;
      case Mode0::kPortToMem:
        if (request) cpumem_write8(dar, z180_port_in(static_cast<uint16_t>(sar)));
        moved = request;
        break;
      case Mode0::kMemToPort:
        if (request) z180_port_out(static_cast<uint16_t>(dar), cpumem_read8(sar));
        moved = request;
        break;
      case Mode0::kNone: break;
    }
    if (moved) {
      dar = (dar + static_cast<uint32_t>(mode.dar_step)) & 0xFFFFF;
      sar = (sar + static_cast<uint32_t>(mode.sar_step)) & 0xFFFFF;
    }
    const bool last = moved && mode.kind != Mode0::kMemToMem && edge_request;
    if (last) c.io_lines &= ~Z180_DREQ0;
    --bcr;
    z180_cycles_left -= kPassCycles;
    if (z180_cycles_left < 0 || last) break;
    --passes;
  }
  store20(Z180_SAR0L, sar);
  store20(Z180_DAR0L, dar);
  store16(Z180_BCR0L, bcr & 0xFFFF);

  if (bcr == 0) {
    c.io_lines &= ~Z180_TEND0;
    dstat &= static_cast<uint8_t>(~Z180_DSTAT_DE0);
    if ((dstat & Z180_DSTAT_DIE0) && c.iff1) z180_take_interrupt(Z180_DMA0);
  }
}

void z180_dma1() {
  z180_context& c = z180_ctx;
  uint8_t& dstat = c.io[Z180_DSTAT];
  if (!(dstat & Z180_DSTAT_DE1) || !(c.io_lines & Z180_DREQ1)) return;
  unsigned bcr = load16(Z180_BCR1L);
  if (bcr == 0) {
    dstat &= static_cast<uint8_t>(~Z180_DSTAT_DE1);
    return;
  }
  uint32_t mar = load20(Z180_MAR1L);
  const uint16_t iar = static_cast<uint16_t>(load16(Z180_IAR1L));
  if (bcr == 1) c.io_lines |= Z180_TEND1;
  // DCNTL bits 1 and 0: bit 1 memory from the port, bit 0 MAR counting down.
  const uint8_t dcntl = c.io[Z180_DCNTL];
  if (dcntl & 0x02) cpumem_write8(mar, cpumem_port_read(iar));
  else cpumem_port_write(iar, cpumem_read8(mar));
  mar = (dcntl & 0x01) ? mar - 1 : mar + 1;
  if (dcntl & 0x02) c.io_lines &= ~Z180_DREQ1;
  store20(Z180_MAR1L, mar & 0xFFFFF);
  store16(Z180_BCR1L, (bcr - 1) & 0xFFFF);
  z180_cycles_left -= kPassCycles;
}

// The Z180's MMU, the internal I/O registers and their relocation, and the
// two DMA channels.
#include <gtest/gtest.h>

#include "cpu/cores/z180/internal.h"
#include "tests/cpu/cores/z180/z180_board.h"

namespace {

using namespace z180_test;

class Z180Mmu : public testing::Test {
protected:
  void SetUp() override { fresh_core(); }
  board b;
};

TEST_F(Z180Mmu, PageBasesFollowCbarBbrAndCbr) {
  const struct {
    uint8_t cbar, bbr, cbr;
    uint32_t bases[16];
  } cases[] = {
      // Common area 0 (pages 0-3), bank area (4-7) at BBR, common area 1 (8-15) at CBR.
      {0x84, 0x10, 0x20,
       {0x00000, 0x01000, 0x02000, 0x03000, 0x14000, 0x15000, 0x16000, 0x17000, 0x28000, 0x29000, 0x2A000,
        0x2B000, 0x2C000, 0x2D000, 0x2E000, 0x2F000}},
      // The sum wraps within 1 MB: CBR 0xFF puts page 15 at 0x0E000.
      {0xF0, 0x00, 0xFF,
       {0x00000, 0x01000, 0x02000, 0x03000, 0x04000, 0x05000, 0x06000, 0x07000, 0x08000, 0x09000, 0x0A000,
        0x0B000, 0x0C000, 0x0D000, 0x0E000, 0x0E000}},
      // Bank area starting above common area 1: from page 8 on all is common area 1.
      {0x48, 0x30, 0x01,
       {0x00000, 0x01000, 0x02000, 0x03000, 0x04000, 0x05000, 0x06000, 0x07000, 0x09000, 0x0A000, 0x0B000,
        0x0C000, 0x0D000, 0x0E000, 0x0F000, 0x10000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "CBAR " << std::hex << int{c.cbar});
    // Through the port writes of the program's registers.
    z180_write_io_register(Z180_CBAR, c.cbar);
    z180_write_io_register(Z180_BBR, c.bbr);
    z180_write_io_register(Z180_CBR, c.cbr);
    const z180_context ctx = context();
    for (int p = 0; p < 16; ++p) EXPECT_EQ(ctx.mmu[p], c.bases[p]) << "page " << p;
  }
}

TEST_F(Z180Mmu, EveryAccessGoesThroughItsOwnPage) {
  set_io(Z180_CBAR, 0x84);
  set_io(Z180_BBR, 0x10);
  set_io(Z180_CBR, 0x20);
  // The program at logical 0x4000 is fetched from 0x14000; the stack below
  // logical 0xF000 lies in common area 1 below 0x2F000.
  b.load(0x14000, {0x21, 0xEF, 0xBE,   // LD HL,BEEFh
                   0x22, 0xFF, 0x3F,   // LD (3FFFh),HL: across the page edge
                   0x31, 0x00, 0xF0,   // LD SP,F000h
                   0xE5,               // PUSH HL
                   0x3A, 0x00, 0x80}); // LD A,(8000h)
  b[0x28000] = 0x77;
  set_reg(Z180_PC, 0x4000);
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(b[0x03FFF], 0xEF);  // L in common area 0
  EXPECT_EQ(b[0x14000], 0xBE);  // H in the bank area (over the LD HL opcode)
  EXPECT_EQ(b[0x2EFFE], 0xEF);  // PUSH: low byte at SP
  EXPECT_EQ(b[0x2EFFF], 0xBE);
  EXPECT_EQ(reg(Z180_AF) >> 8, 0x77);
}

// ---- Internal registers ----------------------------------------------------------------

TEST_F(Z180Mmu, PortsSelectTheInternalBlockByIcr) {
  set_io(Z180_ICR, 0x40);
  set_io(Z180_STAT1, 0x0D);
  b.load(0, {0xDB, 0x45,         // IN A,(45h): port 0x0045, register 0x05
             0x57,               // LD D,A
             0xAF,               // XOR A
             0xDB, 0x05,         // IN A,(05h): port 0x0005 is outside
             0x5F,               // LD E,A
             0x3E, 0x01,         // LD A,1
             0xDB, 0x45,         // IN A,(45h) with A = 1: port 0x0145 is outside
             0x67,               // LD H,A
             0xAF,               // XOR A
             0xD3, 0x7F});       // OUT (7Fh),A: ICR = 0, the block moves back at once
  for (int i = 0; i < 10; ++i) step();
  EXPECT_EQ(reg(Z180_DE), 0x0D5A);
  EXPECT_EQ(reg(Z180_HL) >> 8, 0x5A);
  // The board saw every access, the internal ones with the full address.
  EXPECT_EQ(port_reads, (std::vector<uint16_t>{0x0045, 0x0005, 0x0145}));
  EXPECT_EQ(port_writes, (std::vector<port_access>{{0x007F, 0x00}}));
  EXPECT_EQ(io(Z180_ICR), 0x00);
  b.load(15, {0xDB, 0x05});  // IN A,(05h): now STAT1
  step();
  EXPECT_EQ(reg(Z180_AF) >> 8, 0x0D);
}

TEST_F(Z180Mmu, RegisterWritesKeepAndReadsMaskTheirBits) {
  const struct {
    uint8_t address;
    uint8_t before;  // stored raw first
    uint8_t write;
    uint8_t stored;
    uint8_t reads;
  } cases[] = {
      {Z180_STAT0, 0x00, 0x00, 0x00, 0x02},  // TDRE always reads 1
      {Z180_STAT0, 0x00, 0xFF, 0x09, 0x0B},
      {Z180_STAT1, 0x00, 0xFF, 0x0D, 0x0D},
      {Z180_CNTR, 0x80, 0x07, 0x87, 0x87},
      {0x12, 0x02, 0x00, 0x02, 0x02},
      {0x1E, 0x7F, 0xFF, 0xFF, 0x80},
      {0x1E, 0x7F, 0x00, 0x7F, 0x00},
      {Z180_SAR0B, 0x00, 0xFF, 0x0F, 0x0F},
      {0x2D, 0xF0, 0x03, 0xF3, 0x03},
      {Z180_DMODE, 0x00, 0xFF, 0x3E, 0x3E},
      {Z180_IL, 0x00, 0xFF, 0xE0, 0xE0},
      {Z180_ITC, 0x78, 0x00, 0x78, 0x40},
      {Z180_RCR, 0xC0, 0xFF, 0xC3, 0xC3},
      {Z180_CNTLA0, 0x10, 0xA5, 0xA5, 0xA5},
      // DSTAT takes DE1, DE0, DIE1, DIE0; DME is set by a channel enabled
      // with its write-enable bit clear, and no write clears it.
      {Z180_DSTAT, 0x30, 0x40, 0x71, 0x71},
      {Z180_DSTAT, 0x30, 0x50, 0x70, 0x70},
      {Z180_DSTAT, 0x30, 0x80, 0xB1, 0xB1},
      {Z180_DSTAT, 0x30, 0xA0, 0xB0, 0xB0},
      {Z180_DSTAT, 0x31, 0x0C, 0x3D, 0x3D},
      {Z180_DSTAT, 0x02, 0x00, 0x02, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "register " << std::hex << int{c.address} << " write " << int{c.write});
    set_io(c.address, c.before);
    port_writes.clear();
    port_reads.clear();
    z180_write_io_register(c.address, c.write);
    EXPECT_EQ(io(c.address), c.stored);
    EXPECT_EQ(z180_read_io_register(c.address), c.reads);
    EXPECT_EQ(port_writes, (std::vector<port_access>{{c.address, c.write}}));
    EXPECT_EQ(port_reads, (std::vector<uint16_t>{c.address}));
  }
}

TEST_F(Z180Mmu, TimerDataHighByteIsLatchedByTheLowByteRead) {
  for (int timer = 0; timer < 2; ++timer) {
    SCOPED_TRACE(timer);
    const uint8_t low = timer == 0 ? Z180_TMDR0L : Z180_TMDR1L;
    const uint8_t high = static_cast<uint8_t>(low + 1);
    set_io(Z180_TCR, 0x00);  // timer stopped
    z180_write_io_register(low, 0x34);
    z180_write_io_register(high, 0x12);
    EXPECT_EQ(z180_read_io_register(low), 0x34);
    z180_write_io_register(high, 0x56);
    EXPECT_EQ(z180_read_io_register(high), 0x12);  // the value from before the write
    EXPECT_EQ(z180_read_io_register(high), 0x56);  // the latch is used once
    // A running timer (TDE set) latches nothing.
    set_io(Z180_TCR, timer == 0 ? 0x01 : 0x02);
    EXPECT_EQ(z180_read_io_register(low), 0x34);
    z180_write_io_register(high, 0x78);
    EXPECT_EQ(z180_read_io_register(high), 0x78);
  }
}

// ---- DMA ---------------------------------------------------------------------------------

class Z180Dma : public Z180Mmu {
protected:
  void SetUp() override {
    Z180Mmu::SetUp();
    b.fill(0, 0x100, 0x00);  // NOPs
    set_reg(Z180_SP, 0x8000);
  }
  static void channel0(uint32_t sar, uint32_t dar, unsigned bcr, uint8_t dmode, uint8_t dstat) {
    set_io(Z180_SAR0L, sar & 0xFF);
    set_io(Z180_SAR0H, (sar >> 8) & 0xFF);
    set_io(Z180_SAR0B, sar >> 16);
    set_io(Z180_DAR0L, dar & 0xFF);
    set_io(Z180_DAR0H, (dar >> 8) & 0xFF);
    set_io(Z180_DAR0B, dar >> 16);
    set_io(Z180_BCR0L, bcr & 0xFF);
    set_io(Z180_BCR0H, bcr >> 8);
    set_io(Z180_DMODE, dmode);
    set_io(Z180_DSTAT, dstat);
  }
  static unsigned bcr0() { return static_cast<unsigned>(io(Z180_BCR0L) | (io(Z180_BCR0H) << 8)); }
};

TEST_F(Z180Dma, CycleStealMovesAByteAfterEachInstructionThenInterrupts) {
  b.load(0x11000, {0x11, 0x22, 0x33});
  b.load(0x1248, {0x00, 0x30});  // channel 0 vector: I = 12h, IL = 40h, offset 8
  set_reg(Z180_I, 0x12);
  set_io(Z180_IL, 0x40);
  set_reg(Z180_IFF1, 1);
  channel0(0x11000, 0x22000, 3, 0x00, Z180_DSTAT_DE0 | Z180_DSTAT_DIE0 | Z180_DSTAT_DME);

  EXPECT_EQ(step(), 3 + 6);  // the NOP, then one pass
  EXPECT_EQ(b[0x22000], 0x11);
  EXPECT_EQ(b[0x22001], 0x00);
  EXPECT_EQ(bcr0(), 2u);
  EXPECT_EQ(step(), 9);
  EXPECT_EQ(b[0x22001], 0x22);
  // The last byte ends the block: DE0 clears and the vector at offset 8 is
  // called (16 cycles, charged at the end of the call).
  EXPECT_EQ(step(), 9 + 16);
  EXPECT_EQ(b[0x22002], 0x33);
  EXPECT_EQ(reg(Z180_PC), 0x3000);
  EXPECT_EQ(b[0x7FFE], 0x03);  // return address after the third NOP
  EXPECT_EQ(reg(Z180_IFF1), 0);
  EXPECT_EQ(io(Z180_DSTAT) & Z180_DSTAT_DE0, 0);
  EXPECT_EQ(io(Z180_DSTAT) & Z180_DSTAT_DME, Z180_DSTAT_DME);
  EXPECT_EQ(reg(Z180_IO_LINES) & Z180_TEND0, 0);
  EXPECT_EQ(io(Z180_SAR0L) | (io(Z180_SAR0H) << 8) | (io(Z180_SAR0B) << 16), 0x11003);
  EXPECT_EQ(io(Z180_DAR0L) | (io(Z180_DAR0H) << 8) | (io(Z180_DAR0B) << 16), 0x22003);
}

TEST_F(Z180Dma, BlockEndWithInterruptsDisabledAcceptsNothing) {
  channel0(0x11000, 0x22000, 1, 0x00, Z180_DSTAT_DE0 | Z180_DSTAT_DIE0 | Z180_DSTAT_DME);
  EXPECT_EQ(step(), 9);
  EXPECT_EQ(reg(Z180_PC), 1);
  EXPECT_EQ(io(Z180_DSTAT) & Z180_DSTAT_DE0, 0);
}

TEST_F(Z180Dma, BurstMovesTheBlockBeforeTheNextInstruction) {
  b.load(0x11000, {0x11, 0x22, 0x33});
  channel0(0x11002, 0x22000, 3, Z180_DMODE_MMOD | 0x04, Z180_DSTAT_DE0 | Z180_DSTAT_DME);  // SAR counts down
  // Three passes (18 cycles) first, then 82 cycles of NOPs: 28 of them.
  EXPECT_EQ(z180_execute(100), 102);
  EXPECT_EQ(b[0x22000], 0x33);
  EXPECT_EQ(b[0x22001], 0x22);
  EXPECT_EQ(b[0x22002], 0x11);
  EXPECT_EQ(reg(Z180_PC), 28);

  // A burst cut by the end of a call goes on before the next instruction.
  set_reg(Z180_PC, 0);
  channel0(0x11000, 0x23000, 3, Z180_DMODE_MMOD, Z180_DSTAT_DE0 | Z180_DSTAT_DME);
  EXPECT_EQ(z180_execute(7), 12);  // two passes, the second overdraws; no instruction
  EXPECT_EQ(bcr0(), 1u);
  EXPECT_EQ(reg(Z180_PC), 0);
  EXPECT_EQ(z180_execute(4), 6);
  EXPECT_EQ(b[0x23002], 0x33);
  EXPECT_EQ(reg(Z180_PC), 0);
  EXPECT_EQ(z180_execute(3), 3);  // the channel is done: a plain NOP
  EXPECT_EQ(reg(Z180_PC), 1);
}

TEST_F(Z180Dma, IoBlockWithoutRequestCountsDownAndMovesNothing) {
  b.fill(0x22000, 4, 0xEE);
  channel0(0x00080, 0x22000, 3, 0x0C, Z180_DSTAT_DE0 | Z180_DSTAT_DME);  // port[SAR] to memory
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(step(), 9) << i;
    EXPECT_EQ(bcr0(), 2u - static_cast<unsigned>(i));
  }
  EXPECT_EQ(io(Z180_DSTAT) & Z180_DSTAT_DE0, 0);
  EXPECT_EQ(b[0x22000], 0xEE);
  EXPECT_TRUE(port_reads.empty());
  EXPECT_EQ(io(Z180_DAR0L), 0x00);  // DAR does not move without a transfer
}

TEST_F(Z180Dma, IoTransfersFollowTheRequestAndTheRelocation) {
  // Port to memory with an edge request (DCNTL bit 0): one byte per request.
  set_io(Z180_DCNTL, 0x01);
  set_reg(Z180_IO_LINES, Z180_DREQ0);
  channel0(0x00080, 0x22000, 2, 0x0C, Z180_DSTAT_DE0 | Z180_DSTAT_DME);
  step();
  EXPECT_EQ(b[0x22000], 0x5A);
  EXPECT_EQ(port_reads, (std::vector<uint16_t>{0x0080}));
  EXPECT_EQ(reg(Z180_IO_LINES) & Z180_DREQ0, 0);  // the request is used up
  step();
  EXPECT_EQ(b[0x22001], 0x00);
  EXPECT_EQ(bcr0(), 0u);

  // Memory to a port that is an internal register: it takes IL's write rule,
  // and the board sees the write with the full address.
  b[0x11000] = 0xFF;
  port_writes.clear();
  set_io(Z180_DCNTL, 0x00);
  set_reg(Z180_IO_LINES, Z180_DREQ0);
  channel0(0x11000, 0x00033, 1, 0x30, Z180_DSTAT_DE0 | Z180_DSTAT_DME);
  step();
  EXPECT_EQ(io(Z180_IL), 0xE0);
  EXPECT_EQ(port_writes, (std::vector<port_access>{{0x0033, 0xFF}}));
  EXPECT_EQ(reg(Z180_IO_LINES) & Z180_DREQ0, Z180_DREQ0);  // a level request stays
}

TEST_F(Z180Dma, ChannelOneMovesToAnOutsidePortWhileRequested) {
  b.load(0x11000, {0xA1, 0xA2});
  set_io(Z180_MAR1L, 0x00);
  set_io(Z180_MAR1H, 0x10);
  set_io(Z180_MAR1B, 0x01);
  set_io(Z180_IAR1L, 0x10);  // would be an internal register; channel 1 always goes outside
  set_io(Z180_IAR1H, 0x00);
  set_io(Z180_BCR1L, 2);
  set_io(Z180_DSTAT, Z180_DSTAT_DE1 | Z180_DSTAT_DME);
  EXPECT_EQ(step(), 3);  // no DREQ1: nothing
  set_reg(Z180_IO_LINES, Z180_DREQ1);
  EXPECT_EQ(step(), 9);
  EXPECT_EQ(step(), 9);
  EXPECT_EQ(port_writes, (std::vector<port_access>{{0x0010, 0xA1}, {0x0010, 0xA2}}));
  EXPECT_EQ(io(Z180_TCR), 0x00);  // register 0x10 was not written
  EXPECT_NE(reg(Z180_IO_LINES) & Z180_TEND1, 0);  // set at the last transfer
  EXPECT_EQ(io(Z180_MAR1L) | (io(Z180_MAR1H) << 8) | (io(Z180_MAR1B) << 16), 0x11002);
  EXPECT_EQ(step(), 3);  // BCR1 is 0: DE1 clears
  EXPECT_EQ(io(Z180_DSTAT) & Z180_DSTAT_DE1, 0);

  // Port to memory (DCNTL bit 1) uses up the request.
  port_answer = 0x66;
  set_io(Z180_DCNTL, 0x02);
  set_io(Z180_BCR1L, 1);
  set_io(Z180_DSTAT, Z180_DSTAT_DE1 | Z180_DSTAT_DME);
  step();
  EXPECT_EQ(b[0x11002], 0x66);
  EXPECT_EQ(reg(Z180_IO_LINES) & Z180_DREQ1, 0);
}

TEST_F(Z180Dma, EnabledDmaRunsOneInstructionWithNoCyclesLeft) {
  set_io(Z180_DSTAT, Z180_DSTAT_DME);  // DME set, no channel enabled
  EXPECT_EQ(z180_execute(0), 3);
  EXPECT_EQ(reg(Z180_PC), 1);
  set_io(Z180_DSTAT, 0x30);
  EXPECT_EQ(z180_execute(0), 0);  // without DMA the loop tests first
  EXPECT_EQ(reg(Z180_PC), 1);
}

}  // namespace

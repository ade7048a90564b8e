// The 8259 pair and the 8253 counter records: initialisation sequences,
// priorities, end of interrupt, special mask mode, the cascade, and the
// counters' byte order, latches and modes.
#include <gtest/gtest.h>

#include "machines/hosts/pc_interrupts.h"

namespace {

// The PC-98's power-on pair (vectors 08h and 10h, slave on line 7), all
// lines unmasked unless a test masks them.
PicPair pc98_pair() {
  PicPair p{};
  p.master = {0x11, 0x08, 0x80, 0x1D, 0x00, 0, 0, 0, 0, 0};
  p.slave = {0x11, 0x10, 0x07, 0x09, 0x00, 0, 0, 0, 0, 0};
  return p;
}

TEST(Pic, InitialisationSequences) {
  const struct {
    const char* name;
    uint8_t icw1;
    uint8_t writes[4];
    int count;
    uint8_t icw2, icw3, icw4, imr;
  } cases[] = {
      {"ICW1 with ICW4", 0x11, {0x08, 0x80, 0x1D, 0x7D}, 4, 0x08, 0x80, 0x1D, 0x7D},
      {"ICW1 without ICW4: the third write is IMR", 0x10, {0x20, 0x04, 0x55, 0x00}, 3, 0x20, 0x04, 0x00, 0x55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PicState pic{};
    pic.isr = 0x04;
    pic.imr = 0xFF;
    pic_write(pic, false, c.icw1);
    EXPECT_EQ(pic.imr, 0);
    EXPECT_EQ(pic.isr, 0x04);  // ISR keeps its bits
    for (int i = 0; i < c.count; ++i) pic_write(pic, true, c.writes[i]);
    EXPECT_EQ(pic.icw2, c.icw2);
    EXPECT_EQ(pic.icw3, c.icw3);
    EXPECT_EQ(pic.icw4, c.icw4);
    EXPECT_EQ(pic.imr, c.imr);
    EXPECT_EQ(pic.init_step, 0);
  }
}

TEST(Pic, ReadSelectAndOcw3) {
  PicState pic{};
  pic.irr = 0x12;
  pic.isr = 0x40;
  pic.imr = 0x99;
  EXPECT_EQ(pic_read(pic, false), 0x12);
  pic_write(pic, false, 0x0B);  // OCW3: read ISR
  EXPECT_EQ(pic_read(pic, false), 0x40);
  EXPECT_EQ(pic_read(pic, true), 0x99);
  pic_write(pic, false, 0x48);  // bit 1 clear: only the read select is kept
  EXPECT_EQ(pic.ocw3, 0x01);
  pic_write(pic, false, 0x6B);  // special mask mode on (bits 6 and 5), read ISR
  EXPECT_EQ(pic.ocw3 & 0x20, 0x20);
  EXPECT_EQ(pic_read(pic, false), 0x40);
  pic_write(pic, false, 0x0A);  // read IRR: without bit 6 special mask mode stays
  EXPECT_EQ(pic.ocw3 & 0x21, 0x20);
  EXPECT_EQ(pic_read(pic, false), 0x12);
}

TEST(Pic, EndOfInterruptCommands) {
  const struct {
    const char* name;
    uint8_t isr, base, command;
    uint8_t isr_out, base_out;
  } cases[] = {
      {"0x20 with ISR 0 changes nothing", 0x00, 3, 0x20, 0x00, 3},
      {"0x20 ends the highest in service", 0x14, 0, 0x20, 0x10, 0},
      {"0x20 searches from the priority base", 0x14, 3, 0x20, 0x04, 3},
      {"0xA0 ends it and makes it the lowest", 0x14, 0, 0xA0, 0x10, 3},
      {"0x65 ends line 5 alone", 0x24, 0, 0x65, 0x04, 0},
      {"0xC3 sets the lowest to line 3", 0x24, 0, 0xC3, 0x24, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PicState pic{};
    pic.isr = c.isr;
    pic.priority_base = c.base;
    pic_write(pic, false, c.command);
    EXPECT_EQ(pic.isr, c.isr_out);
    EXPECT_EQ(pic.priority_base, c.base_out);
  }
}

TEST(Pic, NestingSpecialMaskAndAutomaticEnd) {
  PicPair p = pc98_pair();
  pic_raise(p.master, 3);
  EXPECT_EQ(pic_accept(p, PicAcknowledge::kClearRequest), 0x0B);
  EXPECT_EQ(p.master.isr, 0x08);
  EXPECT_EQ(p.master.irr, 0x00);
  // Line 5 is below the line in service: it waits; line 1 is above it.
  pic_raise(p.master, 5);
  EXPECT_EQ(pic_accept(p, PicAcknowledge::kClearRequest), -1);
  pic_raise(p.master, 1);
  EXPECT_EQ(pic_accept(p, PicAcknowledge::kClearRequest), 0x09);
  pic_write(p.master, false, 0x20);  // ends line 1
  EXPECT_EQ(pic_accept(p, PicAcknowledge::kClearRequest), -1);
  // Special mask mode takes it at once.
  pic_write(p.master, false, 0x6B);
  EXPECT_EQ(pic_accept(p, PicAcknowledge::kClearRequest), 0x0D);
  EXPECT_EQ(p.master.isr, 0x28);

  // Automatic end of interrupt: ISR stays 0, requests back to back.
  PicPair a = pc98_pair();
  a.master.icw4 |= 0x02;
  pic_raise(a.master, 0);
  pic_raise(a.master, 2);
  EXPECT_EQ(pic_accept(a, PicAcknowledge::kClearRequest), 0x08);
  EXPECT_EQ(pic_accept(a, PicAcknowledge::kClearRequest), 0x0A);
  EXPECT_EQ(a.master.isr, 0);
}

TEST(Pic, CascadeThroughMasterLineSeven) {
  PicPair p = pc98_pair();
  pic_raise(p.slave, 4);  // IRQ 12
  p.master.imr = 0x80;    // the slave's line masked in the master
  EXPECT_EQ(pic_accept(p, PicAcknowledge::kClearRequest), -1);
  p.master.imr = 0x00;
  EXPECT_EQ(pic_accept(p, PicAcknowledge::kClearRequest), 0x14);
  EXPECT_EQ(p.master.isr, 0x80);
  EXPECT_EQ(p.slave.isr, 0x10);
  EXPECT_EQ(p.slave.irr, 0x00);
  // Masked in the slave: nothing pending there.
  pic_raise(p.slave, 1);
  p.slave.imr = 0x02;
  EXPECT_EQ(pic_accept(p, PicAcknowledge::kClearRequest), -1);
  EXPECT_TRUE(pic_unmasked_in_service(p));
  p.master.imr = 0x80;
  p.slave.imr = 0xFF;
  EXPECT_FALSE(pic_unmasked_in_service(p));

  // A level-triggered slave keeps its request and the master's cascade bit.
  PicPair l = pc98_pair();
  l.slave.icw1 |= 0x08;
  pic_raise(l.slave, 2);
  pic_raise(l.master, 7);
  EXPECT_EQ(pic_accept(l, PicAcknowledge::kLevelKeepsRequest), 0x12);
  EXPECT_EQ(l.slave.irr, 0x04);
  EXPECT_EQ(l.master.irr, 0x80);
}

TEST(Pic, PortDecodingOfTheMachines) {
  const struct {
    const char* name;
    const PicPorts& ports;
    uint32_t master_even, master_odd, slave_even, slave_odd;
  } cases[] = {
      {"PC-98", kPc98PicPorts, 0x00, 0x02, 0x08, 0x0A},
      {"PC-88VA", kPc88VaPicPorts, 0x188, 0x18A, 0x184, 0x186},
      {"PC/AT", kAtPicPorts, 0x20, 0x21, 0xA0, 0xA1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PicPair p{};
    p.master.irr = 0x11;
    p.slave.irr = 0x22;
    pic_port_write(p, c.ports, c.master_odd, 0x33);
    pic_port_write(p, c.ports, c.slave_odd, 0x44);
    EXPECT_EQ(p.master.imr, 0x33);
    EXPECT_EQ(p.slave.imr, 0x44);
    EXPECT_EQ(pic_port_read(p, c.ports, c.master_even), 0x11);
    EXPECT_EQ(pic_port_read(p, c.ports, c.slave_even), 0x22);
    pic_port_write(p, c.ports, c.slave_even, 0x11);  // ICW1 to the slave only
    EXPECT_EQ(p.slave.init_step, 1);
    EXPECT_EQ(p.master.init_step, 0);
  }
}

// ---- 8253 ---------------------------------------------------------------------------

TEST(Pit, ByteOrderAndCountOfZero) {
  PitChannel ch{};
  pit_power_on(ch, 0x70);
  pit_control(ch, 0x36, 0);  // low then high, mode 3
  EXPECT_EQ(ch.control, 0x76);
  EXPECT_EQ(pit_load(ch, 0x00), 0u);  // the low byte waits
  EXPECT_EQ(pit_load(ch, 0x00), 65536u);
  EXPECT_EQ(ch.control & 0x40, 0);

  const struct {
    uint8_t control, byte;
    uint32_t n;
    uint16_t count;
  } single[] = {{0x10, 0x34, 0x34, 0x0034}, {0x20, 0x12, 0x1200, 0x1200}, {0x10, 0x00, 65536, 0}};
  for (const auto& c : single) {
    PitChannel s{};
    pit_control(s, c.control, 0);
    EXPECT_EQ(pit_load(s, c.byte), c.n);
    EXPECT_EQ(s.count, c.count);
  }
}

TEST(Pit, ReadsAndLatches) {
  PitChannel ch{};
  pit_control(ch, 0x36, 0);
  EXPECT_EQ(pit_read(ch, 0x1234), 0x34);
  EXPECT_EQ(pit_read(ch, 0x1234), 0x12);
  // A latch in access mode 3 serves low, then high, whatever the counter does.
  pit_control(ch, 0x00, 0xABCD);
  EXPECT_EQ(pit_read(ch, 0x1111), 0xCD);
  EXPECT_EQ(pit_read(ch, 0x2222), 0xAB);
  EXPECT_EQ(pit_read(ch, 0x3344), 0x44);  // the running count again
  // Access mode 1: one read per latch.
  PitChannel low{};
  pit_control(low, 0x10, 0);
  pit_control(low, 0x00, 0x0055);
  EXPECT_EQ(pit_read(low, 0x0077), 0x55);
  EXPECT_EQ(pit_read(low, 0x0077), 0x77);
}

TEST(Pit, ModesTwoAndThreeRepeatOthersFireOnce) {
  const struct {
    uint8_t control;
    bool repeats;
  } cases[] = {{0x30, false}, {0x32, false}, {0x34, true}, {0x36, true}, {0x38, false}, {0x3C, false}, {0x3E, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.control));
    PitChannel ch{};
    pit_control(ch, c.control, 0);
    pit_load(ch, 0x00);
    pit_load(ch, 0x10);
    EXPECT_TRUE(pit_expired(ch));
    EXPECT_EQ(pit_expired(ch), c.repeats);
    pit_load(ch, 0x00);
    pit_load(ch, 0x10);  // a new count arms it again
    EXPECT_TRUE(pit_expired(ch));
  }
}

TEST(Pit, CountDownWrapsAtThirtyTwoBits) {
  EXPECT_EQ(pit_count_down(0x7FFFFFF0u + 0x6000u, 0x7FFFFFF0u), 0x6000);
  EXPECT_EQ(pit_count_down(0x00000010u, 0xFFFFFFF0u), 0x0020);  // the deadline wrapped
}

}  // namespace

#include <gtest/gtest.h>

#include "drivers/seibu/seibu_irq.h"

namespace {

TEST(SeibuFlagIrq, CommandFirstThenFmThenNothingUntilServiceEnds) {
  SeibuFlagIrq irq;
  EXPECT_FALSE(irq.Line());
  irq.RaiseFm();
  irq.RaiseCommand();
  EXPECT_TRUE(irq.Line());
  EXPECT_EQ(irq.Acknowledge(), 0xDF);
  EXPECT_TRUE(irq.Line());  // the FM source still waits
  EXPECT_EQ(irq.Acknowledge(), 0xD7);
  EXPECT_FALSE(irq.Line());
  EXPECT_EQ(irq.Acknowledge(), 0);
  // A new command while the last is in service waits for its end.
  irq.RaiseCommand();
  EXPECT_FALSE(irq.Line());
  EXPECT_EQ(irq.Acknowledge(), 0);
  irq.EndCommand();
  EXPECT_TRUE(irq.Line());
  EXPECT_EQ(irq.Acknowledge(), 0xDF);
  // The FM source stays pending until the chip releases it.
  irq.EndFm();
  EXPECT_EQ(irq.Acknowledge(), 0xD7);
  irq.EndFm();
  irq.ReleaseFm();
  EXPECT_FALSE(irq.Line());
  EXPECT_EQ(irq.Acknowledge(), 0);
}

TEST(SeibuVectorIrq, EachSourceClearsItsBits) {
  struct Step {
    void (SeibuVectorIrq::*op)();
    uint8_t vector;
    bool line;
  };
  const Step steps[] = {
      {&SeibuVectorIrq::RaiseCommand, 0xDF, true}, {&SeibuVectorIrq::RaiseFm, 0xD7, true},
      {&SeibuVectorIrq::ReleaseFm, 0xFF, false},  // the command's bit goes with it
      {&SeibuVectorIrq::RaiseFm, 0xD7, true},      {&SeibuVectorIrq::RaiseCommand, 0xD7, true},
      {&SeibuVectorIrq::Clear, 0xFF, false},
  };
  SeibuVectorIrq irq;
  EXPECT_EQ(irq.Vector(), 0xFF);
  int n = 0;
  for (const Step& s : steps) {
    (irq.*s.op)();
    EXPECT_EQ(irq.Vector(), s.vector) << "step " << n;
    EXPECT_EQ(irq.Line(), s.line) << "step " << n;
    ++n;
  }
}

}  // namespace

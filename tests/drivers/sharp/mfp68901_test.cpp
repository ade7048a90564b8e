// The MC68901 model on its own: vectors, timer periods, the request path
// through enable, pending, mask and in-service, and the acknowledge.
#include <gtest/gtest.h>

#include <vector>

#include "core/timer.h"
#include "drivers/sharp/mfp68901.h"

namespace {

struct Line {
  std::vector<int> changes;  // 1 assert, 0 clear, in order
  int state = 0;
  static void Handler(void* self, int level, int state) {
    auto* l = static_cast<Line*>(self);
    EXPECT_EQ(level, 6);
    l->changes.push_back(state);
    l->state = state;
  }
};

struct MfpTest : ::testing::Test {
  Mfp68901 mfp;
  Line line;
  void SetUp() override {
    mfp.Init(4000000, 6, 5, 6);
    mfp.SetLineHandler(&Line::Handler, &line);
    mfp.WriteRegister(Mfp68901::kVector, 0x40);
  }
  void Enable(uint16_t channels) {
    mfp.WriteRegister(Mfp68901::kEnableA, uint8_t(channels >> 8));
    mfp.WriteRegister(Mfp68901::kEnableB, uint8_t(channels));
    mfp.WriteRegister(Mfp68901::kMaskA, uint8_t(channels >> 8));
    mfp.WriteRegister(Mfp68901::kMaskB, uint8_t(channels));
  }
};

TEST_F(MfpTest, ChannelsAnswerTheirVectors) {
  Enable(0x2018);
  struct Case {
    int channel;
    int vector;
  } cases[] = {{3, 0x43}, {4, 0x44}, {13, 0x4D}};
  for (const Case& c : cases) {
    mfp.SetInput(c.channel, 1);
    ASSERT_EQ(line.state, 1) << c.channel;
    EXPECT_EQ(mfp.Acknowledge(), c.vector);
    EXPECT_EQ(line.state, 0);
    mfp.SetInput(c.channel, 0);
  }
  EXPECT_EQ(mfp.Acknowledge(), Mfp68901::kSpurious);
}

TEST_F(MfpTest, TimerPeriods) {
  // Event mode counts the 55.45 Hz vertical-display pulses.
  mfp.WriteRegister(Mfp68901::kTimerAData, 1);
  mfp.WriteRegister(Mfp68901::kTimerAControl, 0x08);
  EXPECT_DOUBLE_EQ(mfp.timer(Mfp68901::kTimerA)->period, 1.0 / 55.45);
  EXPECT_TRUE(mfp.timer(Mfp68901::kTimerA)->enabled);
  // Delay mode: prescale 4 x 200 counts of the 4 MHz clock.
  mfp.WriteRegister(Mfp68901::kTimerAData, 200);
  mfp.WriteRegister(Mfp68901::kTimerAControl, 0x01);
  EXPECT_DOUBLE_EQ(mfp.timer(Mfp68901::kTimerA)->period, 200e-6);
  // Timer D: prescale 200, data 0 counts 256.
  mfp.WriteRegister(Mfp68901::kTimerDData, 0);
  mfp.WriteRegister(Mfp68901::kTimerCDControl, 0x77);
  EXPECT_DOUBLE_EQ(mfp.TimerPeriod(Mfp68901::kTimerD), 256.0 * 200 / 4000000);
  EXPECT_TRUE(mfp.timer(Mfp68901::kTimerD)->enabled);
  EXPECT_EQ(mfp.ReadRegister(Mfp68901::kTimerCDControl), 0x77);
  mfp.WriteRegister(Mfp68901::kTimerCDControl, 0x70);
  EXPECT_FALSE(mfp.timer(Mfp68901::kTimerD)->enabled);
  // A data write waits for the next expiry, which loads the count.
  mfp.WriteRegister(Mfp68901::kTimerAData, 100);
  EXPECT_DOUBLE_EQ(mfp.timer(Mfp68901::kTimerA)->period, 200e-6);
  mfp.OnTimerExpired(Mfp68901::kTimerA);
  EXPECT_DOUBLE_EQ(mfp.timer(Mfp68901::kTimerA)->period, 100e-6);
  EXPECT_EQ(mfp.ReadRegister(Mfp68901::kTimerAData), 100);
}

TEST_F(MfpTest, DisabledChannelsLatchNothingAndDropTheirRequests) {
  mfp.SetInput(3, 1);
  EXPECT_EQ(mfp.requests(), 0);
  EXPECT_EQ(mfp.pending(), 0);
  EXPECT_TRUE(line.changes.empty());
  // Masked: pending but not signalled; disabling the channel drops it.
  mfp.WriteRegister(Mfp68901::kEnableB, 0x08);
  mfp.SetInput(3, 1);
  EXPECT_EQ(mfp.pending(), 0x08);
  EXPECT_TRUE(line.changes.empty());
  mfp.WriteRegister(Mfp68901::kEnableB, 0x00);
  EXPECT_EQ(mfp.pending(), 0);
  mfp.WriteRegister(Mfp68901::kMaskB, 0x08);
  EXPECT_TRUE(line.changes.empty());
}

TEST_F(MfpTest, SoftwareEndOfInterruptKeepsTheChannelInService) {
  Enable(0x0008);
  mfp.WriteRegister(Mfp68901::kVector, 0x48);
  mfp.SetInput(3, 1);
  EXPECT_EQ(mfp.Acknowledge(), 0x43);
  EXPECT_EQ(mfp.in_service(), 0x08);
  mfp.SetInput(3, 0);
  mfp.SetInput(3, 1);  // pending again, but not signalled while in service
  EXPECT_EQ(mfp.pending(), 0x08);
  EXPECT_EQ(line.state, 0);
  mfp.WriteRegister(Mfp68901::kInServiceB, 0x00);
  EXPECT_EQ(line.state, 1);
  EXPECT_EQ(mfp.Acknowledge(), 0x43);
}

// A signalled request survives whatever evaluates the controller before the
// processor takes it; only the acknowledge or software ends it.
TEST_F(MfpTest, SignalledRequestWaitsForTheAcknowledge) {
  Enable(0x0018);
  mfp.SetInput(3, 1);
  ASSERT_EQ(line.state, 1);
  mfp.WriteRegister(Mfp68901::kMaskA, 0x00);  // an unrelated register write
  mfp.WriteRegister(Mfp68901::kTimerCDControl, 0x71);
  EXPECT_EQ(line.state, 1);
  EXPECT_EQ(mfp.signalled_channel(), 3);
  // A higher channel takes the line over; both are served in turn.
  mfp.OnTimerExpired(Mfp68901::kTimerD);
  EXPECT_EQ(mfp.signalled_channel(), 4);
  EXPECT_EQ(mfp.Acknowledge(), 0x44);
  EXPECT_EQ(line.state, 1);
  EXPECT_EQ(mfp.Acknowledge(), 0x43);
  EXPECT_EQ(line.state, 0);
  // Software clearing the pending bit withdraws it.
  mfp.SetInput(3, 0);
  mfp.SetInput(3, 1);
  mfp.WriteRegister(Mfp68901::kPendingB, 0x00);
  EXPECT_EQ(line.state, 0);
  EXPECT_EQ(mfp.Acknowledge(), Mfp68901::kSpurious);
}

}  // namespace

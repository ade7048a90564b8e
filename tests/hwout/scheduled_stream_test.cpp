/*
 * Checks a stream that collects timed register writes into batches and passes them to the hardware
 * once a clock reaches their due time. Write adds to the open batch, Advance closes it and moves
 * the base time on, and SendDueBatches delivers what is due and returns how long to wait. Most
 * tests call SendDueBatches themselves on a fake clock, so the timing is exact; the ones that ask
 * for it start the real sender thread. A recording access stands in for the hardware, and Reset
 * and WriteNow reach it without going through the queue.
 */
#include "hwout/scheduled_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "tests/hwout/hw_fixture.h"

namespace {

using hwtest::FakeClock;
using hwtest::RecordingAccess;

// A stream on the test's clock, opened on a recording access; the sender
// thread runs only when asked for, otherwise the test runs its passes.
struct StreamTest : ::testing::Test {
  // Must stay declared before the stream, which is constructed from it and destroyed before it.
  FakeClock clock;
  ssRomeoStream stream{clock};
  // Borrowed: OpenOn moves ownership into the stream and keeps this pointer to look at the
  // recorded writes. It is null until OpenOn has run.
  RecordingAccess* access = nullptr;

  // found_as is the value the access reports when probed, and OpenWith must return it. For the
  // Gimic case the first access reports 0, meaning nothing found, so the stream falls through to
  // the second.
  void OpenOn(int found_as, bool sender = false, bool as_gimic = false) {
    auto a = std::make_unique<RecordingAccess>(found_as, &clock);
    access = a.get();
    if (as_gimic)
      ASSERT_EQ(stream.OpenWith(std::make_unique<RecordingAccess>(0), std::move(a), sender), found_as);
    else
      ASSERT_EQ(stream.OpenWith(std::move(a), nullptr, sender), found_as);
  }
  // Leaves out the time stamps, so that whole sequences can be compared with a list of port and
  // value pairs.
  std::vector<std::pair<int, uint32_t>> Sent() {
    std::vector<std::pair<int, uint32_t>> out;
    for (const auto& w : access->Writes()) out.emplace_back(w.port, w.value);
    return out;
  }
};

TEST_F(StreamTest, WithoutHardwareTheStreamStaysClosedAndIgnoresEverything) {
  // Both accesses report 0, so there is nothing to open. The calls that follow must do nothing,
  // without the caller having to check IsOpen first.
  ASSERT_EQ(stream.OpenWith(std::make_unique<RecordingAccess>(0), std::make_unique<RecordingAccess>(0)), 0);
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_FALSE(stream.IsSenderRunning());
  stream.SetLatency(0.5);
  stream.Write(ssRealPortCode(SS_PORT_OPM_ADDRESS, 0), 0x08);
  stream.Advance(0.01);
  EXPECT_EQ(stream.GetQueuedBatches(), 0u);
  EXPECT_EQ(stream.IsChipPresent(SS_REAL_OPM, 0), 0);
  EXPECT_FALSE(stream.SupportsOpmClock(4000000));

  // The libraries the player would load are not there either.
  ssRealChipSettings missing;
  missing.pcidebug_library = "/nonexistent/pcidebug.dll";
  missing.c86ctl_library = "/nonexistent/c86ctl.dll";
  stream.Configure(missing);
  EXPECT_EQ(stream.Open(), 0);
  EXPECT_FALSE(stream.IsSenderRunning());
}

TEST_F(StreamTest, OpenStartsTheSenderAndCloseEndsIt) {
  OpenOn(1, /*sender=*/true);
  EXPECT_TRUE(stream.IsOpen());
  EXPECT_TRUE(stream.IsSenderRunning());
  EXPECT_FALSE(stream.IsGimic());
  stream.Close();
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_FALSE(stream.IsSenderRunning());
}

TEST_F(StreamTest, SecondAccessCountsAsGimic) {
  OpenOn(1, false, /*as_gimic=*/true);
  EXPECT_TRUE(stream.IsGimic());
  EXPECT_EQ(stream.IsChipPresent(SS_REAL_OPL3, 2), SS_REAL_OPL3);  // forwarded to the access
}

TEST_F(StreamTest, BatchOfTheSecondStepCarriesTheBlockBaseTime) {
  OpenOn(1);
  // The base time is the clock in milliseconds plus the latency: 100000 + 500. A batch is stamped
  // with the base time as it stood before its own Advance, so the batch below is due at 100500
  // while the base moves on to 100510.
  EXPECT_DOUBLE_EQ(stream.SetLatency(0.5), 100500.0);
  stream.Advance(0.010);  // nothing written: no batch, base time unchanged
  EXPECT_EQ(stream.GetQueuedBatches(), 0u);
  EXPECT_DOUBLE_EQ(stream.GetBaseTime(), 100500.0);
  stream.Write(ssRealPortCode(SS_PORT_OPM_ADDRESS, 0), 0x28);
  stream.Write(ssRealPortCode(SS_PORT_OPM_DATA, 0), 0x4A);
  stream.Advance(0.010);
  EXPECT_EQ(stream.GetQueuedBatches(), 1u);
  EXPECT_DOUBLE_EQ(stream.GetBaseTime(), 100510.0);

  // One millisecond early nothing may go out, and the return value is the 1 ms left to wait.
  clock.ms = 100499;
  EXPECT_EQ(stream.SendDueBatches(), 1);
  EXPECT_EQ(access->WriteCount(), 0u) << "never before the batch is due";
  clock.ms = 100500;
  EXPECT_EQ(stream.SendDueBatches(), ssRomeoStream::kMaxWaitMs);
  EXPECT_EQ(Sent(), (std::vector<std::pair<int, uint32_t>>{{0, 0x28}, {1, 0x4A}}));
}

// The wait is 1 ms while the next batch is less than 5 ms away, then the exact distance, and never
// more than 16 ms: 4 gives 1, 5 gives 5, 40 gives 16.
TEST_F(StreamTest, SenderWaitFollowsTheNextDueTime) {
  OpenOn(1);
  struct {
    int due_in_ms;
    int wait;
  } cases[] = {{3, 1}, {4, 1}, {5, 5}, {12, 12}, {16, 16}, {40, 16}};
  for (auto c : cases) {
    // Drops the batch left by the previous row, which is never sent. The clock is read after this
    // call because a reset sleeps, and the due time is counted from that reading.
    stream.Reset(SS_REAL_OPM);
    const uint32_t now = clock.ms;
    stream.SetLatency(c.due_in_ms / 1000.0);
    stream.Write(0, 1);
    stream.Advance(0.001);
    ASSERT_EQ(clock.ms, now);
    EXPECT_EQ(stream.SendDueBatches(), c.wait) << "due in " << c.due_in_ms << " ms";
  }
  stream.Reset(SS_REAL_OPM);
  EXPECT_EQ(stream.SendDueBatches(), ssRomeoStream::kMaxWaitMs) << "empty queue";
}

TEST_F(StreamTest, BatchesGoWholeInOrderUpToTheFirstThatIsNotDue) {
  OpenOn(1);
  stream.SetLatency(0.0);
  for (int batch = 0; batch < 3; ++batch) {
    for (int i = 0; i < 3; ++i) stream.Write(batch, i);
    stream.Advance(0.010);  // due at +0, +10, +20 ms
  }
  // Now the batches due at +0 and +10 go out, as a due time equal to the clock counts as due. The
  // third is due at +20, so the wait returned is 10.
  clock.ms += 10;
  EXPECT_EQ(stream.SendDueBatches(), 10);
  EXPECT_EQ(Sent(), (std::vector<std::pair<int, uint32_t>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
  EXPECT_EQ(stream.GetQueuedBatches(), 1u);
}

TEST_F(StreamTest, RingWrapsAndABatchAcrossTheWrapIsSentInOrder) {
  OpenOn(1);
  stream.SetLatency(0.0);
  // Filling and sending this many entries leaves the ring empty but positioned four entries before
  // its end, so the next batch of ten has to cross the wrap.
  const int first = int(ssRomeoStream::kRingEntries) - 4;
  for (int i = 0; i < first; ++i) stream.Write(SS_PORT_OPM_DATA, i & 0xFF);
  stream.Advance(0.001);
  stream.SendDueBatches();
  ASSERT_EQ(access->WriteCount(), size_t(first));
  for (int i = 0; i < 10; ++i) stream.Write(SS_PORT_OPNA_DATA1, i);  // entries 262140-262143, then 0-5
  stream.Advance(0.001);
  // The first Advance moved the base time by 1 ms, so the second batch is due 1 ms after the
  // first.
  clock.ms += 1;
  stream.SendDueBatches();
  const auto writes = access->Writes();
  ASSERT_EQ(writes.size(), size_t(first) + 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(writes[first + i].port, SS_PORT_OPNA_DATA1);
    EXPECT_EQ(writes[first + i].value, uint32_t(i));
  }
  EXPECT_EQ(stream.GetDroppedWrites(), 0u);
}

TEST_F(StreamTest, FullRingDropsNewWritesInsteadOfOverwritingUnsentOnes) {
  OpenOn(1);
  stream.SetLatency(0.0);
  // One entry less than the ring size is the most it holds. With five more writes than that, the
  // five newest are refused and counted, and the values 0 to capacity - 1 survive.
  const int capacity = int(ssRomeoStream::kRingEntries) - 1;
  for (int i = 0; i < capacity + 5; ++i) stream.Write(SS_PORT_OPM_DATA, i);
  EXPECT_EQ(stream.GetDroppedWrites(), 5u);
  stream.Advance(0.001);
  stream.SendDueBatches();
  const auto writes = access->Writes();
  ASSERT_EQ(writes.size(), size_t(capacity));
  // ASSERT stops at the first mismatch; an EXPECT could report one failure for each of the quarter
  // million entries.
  for (int i = 0; i < capacity; ++i) ASSERT_EQ(writes[i].value, uint32_t(i)) << "entry " << i;
  // Sent slots are free again.
  stream.Write(SS_PORT_OPM_DATA, 7);
  stream.Advance(0.001);
  clock.ms += 1;
  stream.SendDueBatches();
  EXPECT_EQ(access->WriteCount(), size_t(capacity) + 1);
  // The count of dropped writes is a running total: sending the queue does not clear it, and the
  // write that fitted did not add to it.
  EXPECT_EQ(stream.GetDroppedWrites(), 5u);
}

// The sequences a reset writes, built as the chips' silencing rules read.
std::vector<std::pair<int, uint32_t>> ExpectedSilence(int m) {
  std::vector<std::pair<int, uint32_t>> w;
  // One register write is two port writes: the register number to port a, then the value to port
  // d.
  auto pair = [&w](int a, int r, int d, int v) {
    w.emplace_back(a, r);
    w.emplace_back(d, v);
  };
  if (m & 1) {
    // For i = 1 this sets registers 0x81, 0x85, 0x89 and 0x8D to 0xFF and then writes 1 to
    // register 0x28.
    for (int i = 0; i < 3; ++i) {
      for (int r : {0x80, 0x84, 0x88, 0x8C}) pair(3, r + i, 4, 0xFF);
      pair(3, 0x28, 4, i);
    }
    // The second half has its own ports, 5 and 6, for the 0x80 registers, but register 0x28 is
    // still written through ports 3 and 4. Its values are 4, 5 and 6; 3 is skipped.
    for (int i = 0; i < 3; ++i) {
      for (int r : {0x80, 0x84, 0x88, 0x8C}) pair(5, r + i, 6, 0xFF);
      pair(3, 0x28, 4, i + 4);
    }
    for (int r : {8, 9, 10}) pair(3, r, 4, 0);
    pair(3, 7, 4, 0x3F);
  }
  if (m & 2)
    for (int i = 0; i < 8; ++i) {
      for (int r : {0xE0, 0xE8, 0xF0, 0xF8}) pair(0, r + i, 1, 0xFF);
      pair(0, 0x08, 1, i);
    }
  if (m & 8) {
    // This single write comes ahead of the loop, which then clears registers 6 to 31 through both
    // port pairs, one register at a time.
    pair(11, 0x05, 13, 1);
    for (int i = 6; i < 32; ++i) {
      pair(10, i, 12, 0);
      pair(11, i, 13, 0);
    }
  }
  if (m & 16) {
    pair(14, 0x0E, 15, 0);
    for (int i = 0; i < 9; ++i) {
      pair(14, 0x20 + i, 15, 0);
      pair(14, 0x30 + i, 15, 0xFF);
    }
  }
  // Both bits select the same ports, so the sequence is written once even when both are set, as
  // they are in 0xAF.
  if (m & (32 | 128)) {
    for (int r : {8, 9, 10}) pair(16, r, 17, 0);
    pair(16, 7, 17, 0x3F);
  }
  return w;
}

TEST_F(StreamTest, ResetSilencesTheKindsInTheMaskAndDropsTheQueue) {
  OpenOn(1);
  // Mask 0 stands for the default set 0xAF, which is 128 + 32 + 8 + 4 + 2 + 1 and so lacks bit 16.
  struct {
    int mask;
    int sent_as;
  } cases[] = {{0, 0xAF}, {0xAF, 0xAF}, {SS_REAL_OPLL, SS_REAL_OPLL}, {SS_REAL_PSG, SS_REAL_PSG}};
  for (auto c : cases) {
    stream.SetLatency(0.0);
    // Queues a write that is already due. It must be thrown away by the reset and not sent, so it
    // may not show up among the writes compared below.
    stream.Write(SS_PORT_OPM_ADDRESS, 0x20);
    stream.Advance(0.01);
    ASSERT_EQ(stream.GetQueuedBatches(), 1u);
    const size_t before = access->WriteCount();
    const uint64_t slept = clock.slept_ms;
    stream.Reset(c.mask);
    auto writes = Sent();
    // Cuts off what earlier rows wrote; the access keeps one record for the whole test.
    writes.erase(writes.begin(), writes.begin() + long(before));
    EXPECT_EQ(writes, ExpectedSilence(c.sent_as)) << "mask " << c.mask;
    EXPECT_EQ(access->Resets().back(), c.sent_as);
    EXPECT_EQ(clock.slept_ms - slept, 200u);
    EXPECT_EQ(stream.GetQueuedBatches(), 0u);
    // Advance had moved the base time 10 ms ahead. The reset puts it back, and it ends up 200 ms
    // behind the clock, the same length as the sleep.
    EXPECT_DOUBLE_EQ(stream.GetBaseTime(), double(clock.ms.load() - 200));
  }
  // The default mask has no OPLL sequence.
  for (const auto& w : ExpectedSilence(0xAF)) EXPECT_NE(w.first, SS_PORT_OPLL_ADDRESS);
}

TEST_F(StreamTest, WriteNowMapsBothPartsToTheirPorts) {
  OpenOn(1);
  // Registers 0x00 to 0xFF use ports 3 and 4, 0x100 to 0x1FF use 5 and 6 with the low byte as
  // register number, and anything outside is ignored. The slot adds 0x100 to the port for each
  // step: register 0x1FF in slot 2 goes to 0x205 and 0x206. Nothing calls SendDueBatches here,
  // since these writes bypass the queue.
  struct {
    int reg, data, slot;
    std::vector<std::pair<int, uint32_t>> sent;
  } cases[] = {
      {0x00, 0x12, 0, {{3, 0x00}, {4, 0x12}}},
      {0xFF, 0x34, 1, {{0x103, 0xFF}, {0x104, 0x34}}},
      {0x100, 0x56, 0, {{5, 0x00}, {6, 0x56}}},
      {0x1FF, 0x78, 2, {{0x205, 0xFF}, {0x206, 0x78}}},
      {0x200, 0x9A, 0, {}},
      {-1, 0xBC, 0, {}},
  };
  for (const auto& c : cases) {
    const size_t before = access->WriteCount();
    stream.WriteNow(c.reg, c.data, c.slot);
    auto writes = Sent();
    writes.erase(writes.begin(), writes.begin() + long(before));
    EXPECT_EQ(writes, c.sent) << "register " << c.reg;
  }
}

// With the sender thread: what the hardware receives follows the clock.
TEST_F(StreamTest, SenderThreadDeliversEachBatchOnlyOnceItIsDue) {
  OpenOn(1, /*sender=*/true, /*as_gimic=*/true);
  stream.SetLatency(0.050);
  for (int batch = 0; batch < 3; ++batch) {
    stream.Write(SS_PORT_OPM_ADDRESS, 0x20 + batch);
    stream.Write(SS_PORT_OPM_DATA, batch);
    stream.Advance(0.020);  // due at +50, +70, +90 ms
    stream.Wake();
  }
  stream.Flush();
  // Polls in real time, as the sender is a real thread, and gives up after five seconds. It
  // returns the count reached, so both too few and too many writes fail the comparison.
  auto wait_for = [this](size_t n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (access->WriteCount() < n && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return access->WriteCount();
  };
  const uint32_t start = clock.ms;
  // Gives the thread real time in which a premature write would show up, while the test leaves the
  // fake clock before the first due time.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(access->WriteCount(), 0u);
  clock.ms = start + 75;  // the first two are due
  EXPECT_EQ(wait_for(4), 4u);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(access->WriteCount(), 4u);
  // Exactly the due time of the third batch, not past it.
  clock.ms = start + 90;
  EXPECT_EQ(wait_for(6), 6u);
  const auto writes = access->Writes();
  // Each batch is two writes, so i / 2 is the batch and i % 2 the port. For i = 3 that is port 1,
  // value 1, sent no earlier than start + 70.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(writes[i].port, i % 2);
    EXPECT_EQ(writes[i].value, uint32_t(i % 2 ? i / 2 : 0x20 + i / 2));
    EXPECT_GE(writes[i].ms, start + 50 + 20 * uint32_t(i / 2)) << "write " << i;
  }
  stream.Close();
  EXPECT_FALSE(stream.IsSenderRunning());
}

}  // namespace

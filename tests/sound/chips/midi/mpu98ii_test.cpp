// ssMPU98II as the host's music program drives it: commands, acknowledges
// and the response queue, UART mode, the tempo clock through the scheduler,
// the play tracks and the conductor asking the host for events, clock to
// host, and the messages that follow a command; MIDI through the real
// stream.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "sound/chips/mpu98ii.h"
#include "tests/sound/chips/midi/midi_fixture.h"

namespace {

using miditest::Bytes;
using miditest::Messages;

enum : uint32_t { kData = 0, kCommand = 1 };

class Mpu : public miditest::StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    mpu = std::make_unique<ssMPU98II>(0, 0, ssMIDIOUT::kModeStream, ssMIDIOUTStream::kGS);
    ASSERT_TRUE(mpu->Init(44100));
    mpu->SetIrqCallback(&irq, [](void* user, int level) { static_cast<std::vector<int>*>(user)->push_back(level); });
    Flush();
  }
  void TearDown() override {
    mpu.reset();
    StreamFixture::TearDown();
  }
  void Command(uint8_t c) { mpu->Write(kCommand, c); }
  void Command(uint8_t c, uint8_t d) {
    Command(c);
    mpu->Write(kData, d);
  }
  void Data(const Bytes& bytes) {
    for (uint8_t b : bytes) mpu->Write(kData, b);
  }
  // Reads everything the queue holds (and a pending request last).
  Bytes Drain() {
    Bytes out;
    while (!(mpu->Read(kCommand) & 0x80)) out.push_back(mpu->Read(kData));
    return out;
  }

  std::unique_ptr<ssMPU98II> mpu;
  std::vector<int> irq;
};

TEST_F(Mpu, CommandAcknowledgeThenResponse) {
  EXPECT_EQ(mpu->Read(kCommand), 0xBF);  // nothing to read
  Command(0xAC);
  EXPECT_EQ(irq, (std::vector<int>{1}));
  EXPECT_EQ(mpu->Read(kCommand) & 0x80, 0);
  EXPECT_EQ(mpu->Read(kData), 0xFE);
  EXPECT_EQ(irq, (std::vector<int>{1}));
  EXPECT_EQ(mpu->Read(kData), 1);
  EXPECT_EQ(irq, (std::vector<int>{1, 0}));  // the queue ran empty
  EXPECT_EQ(mpu->Read(kData), 1);            // the last value again
  EXPECT_EQ(irq, (std::vector<int>{1, 0, 0}));

  const struct {
    uint8_t command;
    Bytes answer;
  } cases[] = {{0xAB, {0xFE, 0}}, {0xAD, {0xFE, 0}}, {0xAF, {0xFE, 100}}, {0xA3, {0xFE, 0}},
               {0x86, {0xFE}},    {0x40, {0xFE}},    {0xE2, {0xFE}}};
  for (const auto& c : cases) {
    Command(c.command);
    EXPECT_EQ(Drain(), c.answer) << std::hex << int(c.command);
    if (c.command == 0xE2) mpu->Write(kData, 0);
  }
}

TEST_F(Mpu, StatusBusyBitTogglesWhileTheQueueHoldsData) {
  Command(0xAC);
  EXPECT_EQ(mpu->Read(kCommand), 0x3F);  // data ready, not busy
  EXPECT_EQ(mpu->Read(kCommand), 0x7F);  // busy after the previous read
  EXPECT_EQ(mpu->Read(kCommand), 0x3F);
}

TEST_F(Mpu, AFullQueueDropsFurtherAcknowledges) {
  for (int i = 0; i < 130; ++i) Command(0x86);
  EXPECT_EQ(mpu->GetQueueCount(), 128);
  Command(0xAC);  // neither the acknowledge nor the response fits
  const Bytes all = Drain();
  EXPECT_EQ(all, Bytes(128, 0xFE));
}

TEST_F(Mpu, UartModePassesDataAndOnlyResetLeavesIt) {
  Command(0x3F);
  EXPECT_EQ(Drain(), Bytes{0xFE});
  Messages notes_off;
  for (uint8_t n = 0; n < 16; ++n) notes_off.push_back({uint8_t(0xB0 + n), 123, 0});
  EXPECT_EQ(Flush(), notes_off);
  ASSERT_TRUE(mpu->InUartMode());

  Data({0x90, 0x3C, 0x64});
  EXPECT_EQ(mpu->Read(kCommand) & 0x40, 0x40);  // busy taking the byte
  EXPECT_EQ(Flush(), (Messages{{0x90, 0x3C, 0x64}}));
  Command(0x3F);
  Command(0xAC);
  EXPECT_EQ(mpu->GetQueueCount(), 0);  // ignored, no acknowledge
  Command(0xFF);
  EXPECT_FALSE(mpu->InUartMode());
  EXPECT_EQ(mpu->GetQueueCount(), 0);  // left without an acknowledge
  Command(0xAC);
  EXPECT_EQ(Drain(), (Bytes{0xFE, 1}));
}

TEST_F(Mpu, TempoRelativeTempoAndTimebaseSetThePeriod) {
  EXPECT_DOUBLE_EQ(mpu->GetPeriod(), 0.005);
  const struct {
    const char* what;
    std::vector<std::pair<uint8_t, int>> commands;  // command, data (-1 none)
    uint8_t tempo;
    double period;
  } cases[] = {
      {"tempo 2 is 4, rate at least 10", {{0xE0, 2}}, 4, 5.0 / (10 * 5)},
      {"tempo 255 is 250", {{0xE0, 255}}, 250, 5.0 / (500 * 5)},
      {"tempo 120", {{0xE0, 120}}, 120, 5.0 / (240 * 5)},
      {"half relative tempo", {{0xE1, 0x20}}, 100, 5.0 / (100 * 5)},
      {"relative tempo back to 1.0", {{0xE1, 0x20}, {0xB1, -1}}, 100, 0.005},
      {"timebase 192", {{0xC8, -1}}, 100, 5.0 / (200 * 8)},
      {"fixed rate leaves the timebase out", {{0x93, -1}, {0xC2, -1}}, 100, 5.0 / 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Command(0xFF);
    for (const auto& [command, data] : c.commands) {
      Command(command);
      if (data >= 0) mpu->Write(kData, uint8_t(data));
    }
    EXPECT_EQ(mpu->GetTempo(), c.tempo);
    EXPECT_DOUBLE_EQ(mpu->GetPeriod(), c.period);
    Drain();
  }
}

// ---- the tempo clock through the scheduler ------------------------------------------

class HostDriver : public ssSoundDriver {
 public:
  ssMPU98II* mpu = nullptr;
  std::vector<double> ticks;
  bool Open(ssIfDriverConfig*) override { return true; }
  void Update(double, double) override {}
  void OnTimer(int id) override {
    if (id != 3) return;
    ticks.push_back(ssSoundTask::GetInstance().GetNow());
    mpu->OnTimer();
  }
  bool Play(int) override { return true; }
  bool Stop() override { return true; }
};

void Generate(double seconds) {
  auto& task = ssSoundTask::GetInstance();
  std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
  unsigned frames = unsigned(seconds * 44100);
  for (unsigned done = 0; done < frames; done += 1024) task.Generate(std::min(1024u, frames - done));
}

TEST_F(Mpu, TimerTicksEveryPeriodWhilePlaying) {
  HostDriver* host = nullptr;
  ssMPU98II* chip = nullptr;
  ssSoundTask::GetInstance().ChangeDriver(
      [&]() -> ssSoundDriver* {
        host = new HostDriver;
        chip = new ssMPU98II(0, 3, ssMIDIOUT::kModeStream, ssMIDIOUTStream::kGS);
        chip->Init(44100);
        host->mpu = chip;
        return host;
      },
      nullptr);
  ASSERT_NE(host, nullptr);
  std::unique_ptr<ssMPU98II> owned(chip);
  Generate(0.05);
  EXPECT_TRUE(host->ticks.empty());  // stopped after reset

  chip->Write(kCommand, 0x0A);  // play start
  Generate(0.1);
  ASSERT_GE(host->ticks.size(), 15u);
  EXPECT_NEAR(double(host->ticks.size()), 0.1 / 0.005, 1.5);
  for (size_t i = 1; i < host->ticks.size(); ++i) ASSERT_NEAR(host->ticks[i] - host->ticks[i - 1], 0.005, 1e-9);

  chip->Write(kCommand, 0xE0);  // tempo 200: twice as fast from the next tick on
  chip->Write(kData, 200);
  host->ticks.clear();
  Generate(0.1);
  ASSERT_GE(host->ticks.size(), 30u);
  for (size_t i = 1; i < host->ticks.size(); ++i) ASSERT_NEAR(host->ticks[i] - host->ticks[i - 1], 0.0025, 1e-9);

  chip->Write(kCommand, 0x05);  // play stop
  host->ticks.clear();
  Generate(0.05);
  EXPECT_LE(host->ticks.size(), 1u);  // at most the tick already due
  ssSoundTask::GetInstance().ChangeDriver(static_cast<ssSoundDriver*>(nullptr), nullptr);
  owned.reset();
}

// ---- play tracks and the conductor --------------------------------------------------

TEST_F(Mpu, PlayTrackAsksForEventsAndSendsThemAtTheirStep) {
  Command(0xEC, 0x01);  // track 0 active
  Command(0x0A);        // play start
  Drain();
  mpu->OnTimer();
  EXPECT_EQ(Drain(), Bytes{0xF0});  // request for track 0

  Data({0x00, 0x90, 0x3C, 0x64});  // now: note on
  EXPECT_EQ(Flush(), (Messages{{0x90, 0x3C, 0x64}}));
  EXPECT_EQ(Drain(), Bytes{0xF0});  // asks for the next one
  Data({0x02, 0x3C, 0x00});         // two steps later, running status
  EXPECT_EQ(Drain(), Bytes{});
  mpu->OnTimer();
  EXPECT_EQ(Flush(), Messages{});
  mpu->OnTimer();
  EXPECT_EQ(Flush(), (Messages{{0x90, 0x3C, 0x00}}));
  EXPECT_EQ(Drain(), Bytes{0xF0});

  Command(0xA0);  // the step countdown of track 0
  EXPECT_EQ(Drain(), (Bytes{0xFE, 0}));

  Data({0x00, 0xFC});  // end of track
  EXPECT_EQ(Drain(), Bytes{0xFC});
  EXPECT_EQ(mpu->GetActiveTracks(), 0);
  mpu->OnTimer();
  mpu->OnTimer();
  EXPECT_EQ(Drain(), Bytes{});
}

TEST_F(Mpu, TimingOverflowAsksTheNextTrack) {
  Command(0xEC, 0x05);  // tracks 0 and 2
  Command(0x0A);
  Drain();
  mpu->OnTimer();
  EXPECT_EQ(Drain(), Bytes{0xF0});
  Data({0xF8});  // no event for a while
  EXPECT_EQ(Drain(), Bytes{0xF2});
  Data({0x00, 0xC2, 0x05});
  EXPECT_EQ(Flush(), (Messages{{0xC2, 0x05}}));
  EXPECT_EQ(Drain(), Bytes{0xF2});
}

TEST_F(Mpu, ConductorChangesTheTempoAtItsStep) {
  Command(0x8F);  // conductor on
  Command(0x0A);
  Drain();
  mpu->OnTimer();
  EXPECT_EQ(Drain(), Bytes{0xF9});
  Data({0x00, 0xE0, 120});  // now: tempo 120
  EXPECT_EQ(mpu->GetTempo(), 120);
  EXPECT_DOUBLE_EQ(mpu->GetPeriod(), 5.0 / (240 * 5));
  EXPECT_EQ(Drain(), Bytes{0xF9});  // same step: asks again
  Data({0x03, 0xFC});               // end of the conductor track
  EXPECT_EQ(Drain(), Bytes{0xFC});
  mpu->OnTimer();
  mpu->OnTimer();
  EXPECT_EQ(Drain(), Bytes{});
  mpu->OnTimer();
  EXPECT_EQ(Drain(), Bytes{0xF9});  // three steps on
}

TEST_F(Mpu, ClockToHostSendsFDOnItsCycle) {
  Command(0xE7, (2 << 2) | 1);  // beats of 3, 2, 2, 2 ticks
  Command(0x95);                // clock to host on: the timer runs without playing
  Drain();
  ASSERT_TRUE(mpu->GetTimer()->enabled);
  std::vector<int> fd_ticks;
  for (int t = 1; t <= 12; ++t) {
    mpu->OnTimer();
    for (uint8_t b : Drain()) {
      EXPECT_EQ(b, 0xFD);
      fd_ticks.push_back(t);
    }
  }
  EXPECT_EQ(fd_ticks, (std::vector<int>{3, 5, 7, 9, 12}));
  irq.clear();
  Command(0x94);
  EXPECT_FALSE(mpu->GetTimer()->enabled);
  EXPECT_EQ(irq.front(), 0);  // lowered, then raised by the acknowledge
}

TEST_F(Mpu, MessagesThatFollowACommand) {
  const struct {
    const char* what;
    uint8_t command;
    Bytes data;
    Messages sent;
  } cases[] = {
      {"MIDI message", 0xD0, {0x91, 0x40, 0x7F}, {{0x91, 0x40, 0x7F}}},
      {"MIDI message on running status", 0xD0, {0x41, 0x7F}, {{0x91, 0x41, 0x7F}}},
      {"two-byte message", 0xD3, {0xC4, 0x10}, {{0xC4, 0x10}}},
      {"exclusive", 0xDF, {0xF0, 0x41, 0x10, 0x42, 0xF7}, {{0xF0, 0x41, 0x10, 0x42, 0xF7}}},
      {"song position is not sent", 0xDF, {0xF2, 0x01, 0x02}, {}},
      {"other system message ends at once", 0xDF, {0xF6}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Command(c.command);
    Data(c.data);
    EXPECT_EQ(Flush(), c.sent);
    EXPECT_EQ(Drain(), Bytes{0xFE});
  }
}

TEST_F(Mpu, ResetSilencesStopsTheClockAndRestoresTheDefaults) {
  Command(0xE0, 180);
  Command(0xEC, 0xFF);
  Command(0x0A);
  ASSERT_TRUE(mpu->GetTimer()->enabled);
  Drain();
  Flush();
  Command(0xFF);
  EXPECT_EQ(Drain(), Bytes{0xFE});
  EXPECT_EQ(Flush().size(), 16u);  // all notes off on every channel
  EXPECT_FALSE(mpu->GetTimer()->enabled);
  EXPECT_EQ(mpu->GetTempo(), 100);
  EXPECT_EQ(mpu->GetActiveTracks(), 0);
  EXPECT_DOUBLE_EQ(mpu->GetPeriod(), 0.005);
  EXPECT_EQ(mpu->Read(7), 0xFF);  // no such port
}

}  // namespace

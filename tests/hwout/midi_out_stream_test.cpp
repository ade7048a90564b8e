// The MIDI stream against a port that records what it is sent and a clock
// the test moves; the serial port on a pseudo-terminal; a system MIDI port
// where there is one.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hwout/midi_out_stream.h"
#include "hwout/midi_ports.h"
#include "tests/hwout/hw_fixture.h"
#include "tests/hwout/pseudo_terminal.h"
#include "tests/hwout/recording_midi_port.h"

namespace {

using miditest::RecordingPort;
using miditest::Sent;

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;

// The stream is driven by hand: each test calls SendDueBatches itself and moves the clock, so what
// is sent and when depends on the test alone. What the ports record goes into one shared record.
class MidiStream : public ::testing::Test {
 protected:
  void SetUp() override {
    // The port objects come and go with every reopening, but each one writes to the same record,
    // so the open and close counts add up across them.
    stream.SetPortFactory([this](bool serial) { return std::make_unique<RecordingPort>(&sent, serial); });
    // Looks up the member at the time of the call, so a test can assign a new choice and have it
    // used at the next Reset.
    stream.Configure([this](int module) { return choice(module); });
    ASSERT_EQ(stream.OpenWithoutSender(), 1);
  }
  // Writes bytes, closes them into a batch due now, and sends it.
  void Send(const Bytes& bytes) {
    for (uint8_t b : bytes) stream.Write(b);
    // With no latency the closed batch is already due on a clock that has not moved, so a single
    // SendDueBatches is enough.
    stream.SetLatency(0);
    stream.Advance(0.001);
    stream.SendDueBatches();
  }
  hwtest::FakeClock clock;
  ssMIDIOUTStream stream{clock};
  Sent sent;
  std::function<ssMidiPortChoice(int)> choice = [](int) { return ssMidiPortChoice{0, false, 31250}; };
};

// Reset sends controllers 121 (reset all controllers) and 123 (all notes off) to each of the 16
// channels, 32 messages in all. The pause after an exclusive message depends on the module: for
// 100 bytes it is 100 / 4 + 32 = 57 ms for kMT32 and 100 / 16 + 2 = 8 ms for kGS.
TEST_F(MidiStream, ResetSendsTheControllersChannelByChannelAndSetsThePacing) {
  stream.SetModule(ssMIDIOUTStream::kMT32);
  stream.Reset(0);
  Messages want;
  for (uint8_t n = 0; n < 16; ++n) {
    want.push_back({uint8_t(0xB0 + n), 121, 0});
    want.push_back({uint8_t(0xB0 + n), 123, 0});
  }
  EXPECT_EQ(sent.messages, want);
  EXPECT_EQ(stream.ExclusivePause(100), 100 / 4 + 32);
  EXPECT_EQ(sent.closes, 1);  // the port is opened anew for the module
  EXPECT_EQ(sent.opens, 2);
  stream.SetModule(ssMIDIOUTStream::kGS);
  stream.Reset(0);
  EXPECT_EQ(stream.ExclusivePause(100), 100 / 16 + 2);
}

// A program change takes one data byte, so in C0 05 06 the 06 completes a second message under the
// status C0. Real-time bytes and F1 with its data byte send nothing, and a new status discards an
// unfinished message.
TEST_F(MidiStream, ParserAssemblesShortAndExclusiveMessages) {
  const struct {
    const char* what;
    Bytes in;
    Messages out;
  } cases[] = {
      {"running status", {0xC0, 0x05, 0x06}, {{0xC0, 0x05}, {0xC0, 0x06}}},
      {"note on, running", {0x90, 0x3C, 0x64, 0x40, 0x64}, {{0x90, 0x3C, 0x64}, {0x90, 0x40, 0x64}}},
      {"real-time bytes inside", {0x90, 0xF8, 0x3C, 0xFE, 0x64}, {{0x90, 0x3C, 0x64}}},
      {"exclusive", {0xF0, 0x41, 0x10, 0xF7}, {{0xF0, 0x41, 0x10, 0xF7}}},
      {"song position and a new status", {0xF1, 0x12, 0xB1, 0x07, 0x64}, {{0xB1, 0x07, 0x64}}},
      {"status interrupts a message", {0x90, 0x3C, 0xC2, 0x01}, {{0xC2, 0x01}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sent.messages.clear();
    Send(c.in);
    EXPECT_EQ(sent.messages, c.out);
    // Back at state 0 no message is half read, so the cases can share one stream.
    EXPECT_EQ(stream.GetParserState(), 0);
  }
}

TEST_F(MidiStream, AnExclusiveMessageTooLongForTheBufferIsDroppedAtItsLimit) {
  Bytes in = {0xF0};
  while (in.size() < 5000) in.push_back(0x11);
  // The 4,096th byte drops the message; the rest is read as new data under
  // the running status.
  in.push_back(0xF7);
  in.push_back(0xC3);
  in.push_back(0x10);
  Send(in);
  ASSERT_FALSE(sent.messages.empty());
  // A message cut at the limit and sent anyway would show up here with exactly 4,096 bytes.
  for (const Bytes& m : sent.messages) EXPECT_NE(m.size(), 4096u);
  EXPECT_EQ(sent.messages.back(), (Bytes{0xC3, 0x10}));
}

// The bank select goes out as received; the correction is a second bank select sent just before
// the program change, once the program is known. Bank 9 with program 4 thus gives bank 9, bank 8,
// program 4. On channel 9 the program number itself is replaced. The bank cases use separate
// channels so that no bank carries over to the next case.
TEST_F(MidiStream, Sc55BankAndDrumKitRewrites) {
  stream.SetModule(ssMIDIOUTStream::kSC55);
  const struct {
    const char* what;
    Bytes in;
    Messages out;
  } cases[] = {
      {"bank 8, program 0", {0xB0, 0x00, 8, 0xC0, 0}, {{0xB0, 0, 8}, {0xB0, 0, 0}, {0xC0, 0}}},
      {"bank 9, program 4", {0xB1, 0x00, 9, 0xC1, 4}, {{0xB1, 0, 9}, {0xB1, 0, 8}, {0xC1, 4}}},
      {"bank 8, program 4 stays", {0xB2, 0x00, 8, 0xC2, 4}, {{0xB2, 0, 8}, {0xC2, 4}}},
      {"bank 127 is left alone", {0xB3, 0x00, 127, 0xC3, 0}, {{0xB3, 0, 127}, {0xC3, 0}}},
      {"drum kit 30 becomes 25", {0xC9, 30}, {{0xC9, 25}}},
      {"drum kit 7 becomes 0", {0xC9, 7}, {{0xC9, 0}}},
      {"drum kit 127", {0xC9, 127}, {{0xC9, 127}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sent.messages.clear();
    Send(c.in);
    EXPECT_EQ(sent.messages, c.out);
  }
}

// SendDueBatches returns the milliseconds to wait before the next call, at most 10. The batch is
// due 20 ms after the start, and its own 5 ms of audio do not count: after 12 ms, 20 - 12 = 8
// remain.
TEST_F(MidiStream, BatchesGoFromOneMillisecondBeforeTheirTime) {
  stream.SetLatency(0.020);  // 20 ms ahead
  for (uint8_t b : {0xC0, 0x01}) stream.Write(b);
  stream.Advance(0.005);
  EXPECT_EQ(stream.SendDueBatches(), 10);  // more than 10 ms: 10
  clock.ms += 12;                          // 8 ms ahead
  EXPECT_EQ(stream.SendDueBatches(), 8);
  clock.ms += 4;  // 4 ms ahead: woken every millisecond
  EXPECT_EQ(stream.SendDueBatches(), 1);
  EXPECT_TRUE(sent.messages.empty());
  clock.ms += 3;  // 1 ms ahead: sent
  EXPECT_EQ(stream.SendDueBatches(), 10);
  EXPECT_EQ(sent.messages, (Messages{{0xC0, 0x01}}));
  // A batch that is late goes at once.
  stream.SetLatency(-0.5);
  stream.Write(0xC0);
  stream.Write(0x02);
  stream.Advance(0.005);
  stream.SendDueBatches();
  EXPECT_EQ(sent.messages.size(), 2u);
}

// SendLong answering false means that the port still holds the message. The stream then stays in
// state 8 and keeps C0 05 back until OnPortDone has slept for the pause of the 3-byte message and
// released it.
TEST_F(MidiStream, APendingExclusiveMessageHoldsTheRestUntilThePortIsDone) {
  sent.long_done = false;
  Send({0xF0, 0x41, 0xF7, 0xC0, 0x05});
  EXPECT_EQ(stream.GetParserState(), 8);
  EXPECT_EQ(sent.messages.size(), 1u);
  EXPECT_EQ(stream.SendDueBatches(), 10);  // nothing more while pending
  const uint64_t slept = clock.slept_ms;
  stream.OnPortDone();
  EXPECT_EQ(clock.slept_ms - slept, uint64_t(stream.ExclusivePause(3)));
  EXPECT_EQ(sent.releases, 1);
  stream.SendDueBatches();
  EXPECT_EQ(sent.messages.back(), (Bytes{0xC0, 0x05}));
}

TEST_F(MidiStream, CloseWaitsForThePortToFinishAPendingExclusiveMessage) {
  sent.long_done = false;
  Send({0xF0, 0x41, 0x10, 0xF7});
  ASSERT_EQ(stream.GetParserState(), 8);
  ASSERT_NE(sent.done, nullptr);
  std::thread device([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Set before the event, so that a release made without waiting for the event finds the flag
    // still false and fails the check on released_after_finish.
    sent.device_finished = true;
    sent.done->set();
  });
  stream.Close();
  device.join();
  EXPECT_EQ(sent.releases, 1);
  EXPECT_TRUE(sent.released_after_finish);
  EXPECT_EQ(sent.closes, 1);
  EXPECT_FALSE(stream.IsOpen());
}

// The ring holds one byte less than its size, so 100 bytes too many lose 101. Were unsent bytes
// overwritten instead, the C0 05 pairs would no longer come out whole.
TEST_F(MidiStream, AProducerFarAheadOfTheSenderLosesItsNewBytesNotTheUnsentOnes) {
  for (uint32_t i = 0; i < ssMIDIOUTStream::kRingBytes + 100; ++i) stream.Write(i % 2 ? 0x05 : 0xC0);
  EXPECT_EQ(stream.GetDroppedBytes(), 101u);
  stream.SetLatency(0);
  stream.Advance(0.001);
  stream.SendDueBatches();
  ASSERT_FALSE(sent.messages.empty());
  for (const Bytes& m : sent.messages) EXPECT_EQ(m, (Bytes{0xC0, 0x05}));
}

TEST_F(MidiStream, EachModuleTypeOpensItsOwnOutput) {
  choice = [](int module) { return ssMidiPortChoice{module, module == 3, 38400 + module}; };
  stream.SetModule(3);
  stream.Reset(0);
  ASSERT_FALSE(sent.opened.empty());
  EXPECT_EQ(sent.opened.back().number, 3);
  EXPECT_TRUE(sent.opened.back().serial);
  EXPECT_EQ(sent.opened.back().baud_rate, 38403);
  // A port that does not open leaves the stream closed: bytes are dropped.
  choice = [](int) { return ssMidiPortChoice{-1, false, 31250}; };
  // Reset asks for the choice again; the recording port refuses the negative number.
  stream.Reset(0);
  EXPECT_FALSE(stream.IsOpen());
  stream.Write(0xC0);
  // The dropped count covers a full ring only, not bytes written while the stream is closed.
  EXPECT_EQ(stream.GetDroppedBytes(), 0u);
}

TEST(MidiSerialPort, WritesWholeMessagesAt31250Baud8N1) {
  hwtest::PseudoTerminal line;
  ASSERT_TRUE(line.ok());
  ssMIDIOUTStream::ssCOMPort port(line.slave());
  ASSERT_TRUE(port.Open(1, nullptr, 31250));
  // Short messages are packed with the status in the lowest byte. C3 has one data byte, so the 7F
  // is not sent: 2 + 3 + 5 bytes make the 10 read below.
  EXPECT_TRUE(port.SendShort(0xC3 | 0x10 << 8 | 0x7F << 16));
  EXPECT_TRUE(port.SendShort(0x90 | 0x3C << 8 | 0x64 << 16));
  const uint8_t sysex[] = {0xF0, 0x41, 0x10, 0x42, 0xF7};
  EXPECT_TRUE(port.SendLong(sysex, 5));
  EXPECT_EQ(line.Read(10, 1000), (Bytes{0xC3, 0x10, 0x90, 0x3C, 0x64, 0xF0, 0x41, 0x10, 0x42, 0xF7}));
  port.Close();
  // Port numbers count from 1 and device files from 0, so port 1 is ttyS0.
  EXPECT_EQ(ssMIDIOUTStream::ssCOMPort::DevicePath("/dev/ttyS%d", 1), "/dev/ttyS0");
  // Only "%d" is replaced: other conversions stay text.
  EXPECT_EQ(ssMIDIOUTStream::ssCOMPort::DevicePath("/dev/%s%n%d", 3), "/dev/%s%n2");
  ssMIDIOUTStream::ssCOMPort missing("/nonexistent/tty");
  EXPECT_FALSE(missing.Open(1, nullptr, 31250));
}

TEST(MidiDevicePort, OpensAPortByNumberWhereTheSystemHasOne) {
  if (ssMIDIOUTStream::ssMIDIPort::PortCount() == 0) GTEST_SKIP() << "no MIDI output port on this system";
  ssMIDIOUTStream::ssMIDIPort port;
  EXPECT_TRUE(port.Open(0, nullptr, 0));
  EXPECT_TRUE(port.SendShort(0xC0 | 1 << 8));
  port.Close();
  // A number far beyond the ports of the system must make Open fail.
  EXPECT_FALSE(port.Open(1 << 20, nullptr, 0));
}

}  // namespace

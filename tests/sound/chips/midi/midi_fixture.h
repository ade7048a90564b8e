// The MIDI chips' tests play into the real MIDI stream, installed as the
// process's stream, with a port that records what the stream sends it and a
// clock the test moves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "hwout/midi_out_stream.h"
#include "tests/hwout/hw_fixture.h"
#include "tests/hwout/recording_midi_port.h"

namespace miditest {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;

class StreamFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ssSoundTask::DestroyInstance();
    ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
    stream.SetPortFactory([this](bool serial) { return std::make_unique<RecordingPort>(&sent, serial); });
    stream.Configure([](int) { return ssMidiPortChoice{0, false, 31250}; });
    ASSERT_EQ(stream.OpenWithoutSender(), 1);
    ssMIDIOUTStream::SetInstance(&stream);
  }
  void TearDown() override {
    ssMIDIOUTStream::SetInstance(nullptr);
    ssSoundTask::DestroyInstance();
  }
  // Sends what the chip has written so far and returns the messages the
  // port got since the last call.
  Messages Flush() {
    stream.SetLatency(0);
    stream.Advance(0.001);
    stream.SendDueBatches();
    Messages out = std::move(sent.messages);
    sent.messages.clear();
    return out;
  }

  hwtest::FakeClock clock;
  ssMIDIOUTStream stream{clock};
  Sent sent;
};

}  // namespace miditest

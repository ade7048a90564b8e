// A MIDI port that records what the MIDI stream sends it: short messages
// as their bytes, exclusive messages whole, and every open with its choice.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "hwout/midi_out_stream.h"
#include "hwout/midi_ports.h"

namespace miditest {

struct Sent {
  std::vector<std::vector<uint8_t>> messages;  // short messages as their bytes, exclusive ones whole
  int opens = 0, closes = 0, releases = 0;
  std::vector<ssMidiPortChoice> opened;
  bool long_done = true;  // what SendLong answers
  plat::Event* done = nullptr;  // the stream's port-done event, from Open
  std::atomic<bool> device_finished{false};  // set by a test's "device"
  bool released_after_finish = false;
};

class RecordingPort : public ssMIDIOUTStream::ssIfMIDIPort {
 public:
  RecordingPort(Sent* sent, bool serial) : sent_(sent), serial_(serial) {}
  bool Open(int number, plat::Event* done, int baud) override {
    ++sent_->opens;
    sent_->opened.push_back({number, serial_, baud});
    sent_->done = done;
    return number >= 0;
  }
  void Close() override { ++sent_->closes; }
  void ResetPort() override {}
  bool SendShort(uint32_t m) override {
    std::vector<uint8_t> bytes = {uint8_t(m), uint8_t(m >> 8), uint8_t(m >> 16)};
    bytes.resize(size_t(ssShortMessageLength(m)));
    sent_->messages.push_back(bytes);
    return true;
  }
  bool SendLong(const uint8_t* b, int n) override {
    sent_->messages.emplace_back(b, b + n);
    return sent_->long_done;
  }
  void ReleaseLong() override {
    ++sent_->releases;
    sent_->released_after_finish = sent_->device_finished.load();
  }

 private:
  Sent* sent_;
  bool serial_;
};

}  // namespace miditest

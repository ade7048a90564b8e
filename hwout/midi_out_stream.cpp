// The MIDI stream's life cycle, parser and sender.
#include "hwout/midi_out_stream.h"

#include <mutex>

#include "hwout/hw_clock.h"
#include "hwout/midi_ports.h"

namespace {

// An installed stream takes precedence in GetInstance and is not owned. g_instance is owned, made
// on first demand, and is the one DestroyInstance deletes.
ssMIDIOUTStream* g_installed = nullptr;
std::unique_ptr<ssMIDIOUTStream> g_instance;

// The SC-55's variations per program: a bank above the limit does not exist
// for that program.
int sc55_variation_limit(int program) {
  // Sc55Rewrite compares the limit with the bank rounded down to a multiple of 8: for program 4
  // bank 10 counts as 8 and passes, bank 16 does not.
  switch (program) {
    case 4: case 5: case 6: case 14: case 16: case 17: case 19: case 21: case 24: case 26: case 27: case 28:
    case 30: case 31: case 38: case 39: case 48: case 50: case 61: case 62: case 63: case 80: case 107:
    case 115: case 116: case 117: case 118:
      return 8;
    case 25: return 16;
    case 120: case 123: return 2;
    case 121: return 1;
    case 122: case 124: case 126: return 5;
    case 125: return 9;
    case 127: return 3;
    default: return 0;
  }
}

// The SC-55's drum kits: the largest kit number not above the program.
int sc55_drum_kit(int program) {
  // Must stay ascending, since the loop keeps the last match: program 30 gives kit 25 and program
  // 126 gives kit 56. The leading 0 means every program finds a kit.
  static const int kKits[] = {0, 8, 16, 24, 25, 32, 40, 48, 56, 127};
  int kit = 0;
  for (int k : kKits)
    if (k <= program) kit = k;
  return kit;
}

}  // namespace

std::atomic<ssMIDIOUTStream::SystemPortMaker> ssMIDIOUTStream::system_port_{nullptr};

ssMIDIOUTStream::ssMIDIOUTStream() : ssMIDIOUTStream(ssSystemHwClock()) {}
ssMIDIOUTStream::ssMIDIOUTStream(ssHwClock& clock) : clock_(&clock) {}
ssMIDIOUTStream::~ssMIDIOUTStream() { Close(); }

ssMIDIOUTStream* ssMIDIOUTStream::GetInstance() {
  if (g_installed) return g_installed;
  if (!g_instance) g_instance = std::make_unique<ssMIDIOUTStream>();
  return g_instance.get();
}
void ssMIDIOUTStream::SetInstance(ssMIDIOUTStream* stream) { g_installed = stream; }
void ssMIDIOUTStream::DestroyInstance() { g_instance.reset(); }

bool ssMIDIOUTStream::OpenPort() {
  const int module = GetModule();
  const ssMidiPortChoice choice = choose_ ? choose_(module) : ssMidiPortChoice{};
  // A port maker set on this stream wins over the process-wide one.
  if (make_port_) {
    port_ = make_port_(choice.serial);
  } else if (SystemPortMaker make = system_port_.load(std::memory_order_acquire)) {
    port_ = make(choice.serial, serial_pattern_);
  }
  if (!port_ || !port_->Open(choice.number, &port_done_, choice.baud_rate)) {
    // A port that failed to open is dropped, so a non-null port_ means an opened one.
    port_.reset();
    return false;
  }
  return true;
}

void ssMIDIOUTStream::ClosePort() {
  if (port_) port_->Close();
  port_.reset();
}

void ssMIDIOUTStream::ResetState() {
  state_ = 0;
  length_ = 0;
  pending_length_ = 0;
  for (uint8_t& b : bank_) b = 0;
}

int ssMIDIOUTStream::OpenWithoutSender() {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (IsOpen()) return 1;
  if (!OpenPort()) return 0;
  ring_.Start();
  ResetState();
  base_time_.store(clock_->NowMs(), std::memory_order_relaxed);
  // Clears signals from an earlier session, so that an old stop cannot end the new sender at once.
  stop_.reset();
  wake_.reset();
  port_done_.reset();
  // Set last, after the ring, parser state and base time are ready for use.
  open_.store(1, std::memory_order_release);
  return 1;
}

int ssMIDIOUTStream::Open() {
  if (IsOpen()) return 1;
  if (!OpenWithoutSender()) return 0;
  sender_.start([this] { SenderMain(); }, plat::ThreadPriority::AboveNormal, "mirl midi");
  return 1;
}

void ssMIDIOUTStream::Close() {
  if (!IsOpen()) return;
  // The sender takes lock_ while it sends, so it is stopped and joined before the lock is taken
  // here; joining under the lock could deadlock. A stream opened by OpenWithoutSender has no
  // thread to join.
  if (sender_.started()) {
    stop_.set();
    sender_.join();
  }
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (state_ == 8) {
    // The device finishes the exclusive message it was given first.
    port_done_.wait(5000);
    if (port_) port_->ReleaseLong();
    state_ = 0;
  }
  open_.store(0, std::memory_order_release);
  ClosePort();
  ring_.DropBatches();
}

void ssMIDIOUTStream::Reset(int) {
  if (!IsOpen()) return;
  std::lock_guard<plat::CriticalSection> guard(lock_);
  base_time_.store(clock_->NowMs(), std::memory_order_relaxed);
  ring_.Rewind();
  if (state_ == 8 && port_) port_->ReleaseLong();
  pending_length_ = 0;
  state_ = 0;
  if (port_) {
    // Short messages carry the status in the low byte, then the data bytes: on channel 3 the first
    // one is 0x79B3. They must go out before the port is closed below.
    for (uint32_t n = 0; n < 16; ++n) {
      port_->SendShort(0xB0 | n | 121 << 8);  // reset all controllers
      port_->SendShort(0xB0 | n | 123 << 8);  // all notes off
    }
  }
  const int module = GetModule();
  if (module == kMT32 || module == kCM64) {
    addend_ = 32;
    divisor_ = 4;
  } else {
    addend_ = 2;
    divisor_ = 16;
  }
  multiplier_ = 1;
  // A module type changed by SetModule takes effect here.
  ClosePort();
  open_.store(OpenPort() ? 1 : 0, std::memory_order_release);
}

void ssMIDIOUTStream::Write(uint8_t byte) {
  if (!IsOpen()) return;
  ring_.Push(byte);  // a full ring drops the byte rather than an unsent one
}

double ssMIDIOUTStream::SetLatency(double seconds) {
  // Moves the base time to now plus the latency: at 10000 ms, 0.25 seconds gives 10250.
  const double t = clock_->NowMs() + seconds * 1000.0;
  base_time_.store(t, std::memory_order_relaxed);
  return t;
}

void ssMIDIOUTStream::Advance(double seconds) {
  if (IsOpen()) ring_.CloseBatchAt(base_time_, seconds);
}

void ssMIDIOUTStream::Flush() {
  if (!IsOpen() || !ring_.BatchQueued()) return;
  wake_.set();
  clock_->Yield();
}

// Remembers each channel's bank select, which passes unchanged, and adjusts a later program change
// to a tone the module has. Corrective bank selects are sent from here, ahead of the program
// change the caller sends, because a bank select takes effect only with the next program change.
void ssMIDIOUTStream::Sc55Rewrite(uint32_t& message) {
  const uint32_t status = message & 0xFF;
  const uint32_t channel = status & 0x0F;
  if ((status & 0xF0) == 0xB0 && ((message >> 8) & 0xFF) == 0) {
    bank_[channel] = uint8_t((message >> 16) & 0x7F);
    return;
  }
  if ((status & 0xF0) != 0xC0) return;
  int program = int((message >> 8) & 0x7F);
  // Channel index 9 is the drum channel, where the program number picks a kit.
  if (channel == 9) program = sc55_drum_kit(program);
  int bank = bank_[channel];
  if (bank != 127) {
    // A bank the program has no variation in falls back to the capital
    // tone; a bank between variations rounds down to one.
    if ((bank & ~7) > sc55_variation_limit(program)) {
      port_->SendShort(0xB0 | channel);
      // The stored bank follows what was sent, so the next program change starts from the module's
      // actual bank.
      bank_[channel] = 0;
    } else if (program < 121 && bank % 8 != 0) {
      // Program 4 with bank 10 is sent as bank 8.
      bank &= ~7;
      port_->SendShort(0xB0 | channel | uint32_t(bank) << 16);
      bank_[channel] = uint8_t(bank);
    }
  }
  message = status | uint32_t(program) << 8;
}

void ssMIDIOUTStream::SendShortMessage(uint32_t message) {
  if (!port_) return;
  if (GetModule() == kSC55) Sc55Rewrite(message);
  port_->SendShort(message);
}

// Takes one byte and returns false only when a long message is still with the port. States: 0
// between messages, 1 and 2 channel messages with one or two data bytes, 3 exclusive, 4 to 7 other
// system messages, 8 waiting for the port.
bool ssMIDIOUTStream::Parse(uint8_t b) {
  switch (b) {
    // These may arrive in the middle of another message, so they leave the parser state alone;
    // they are not passed to the port.
    case 0xF8: case 0xFA: case 0xFB: case 0xFC: case 0xFE: case 0xFF:
      return true;  // real-time bytes
    default:
      break;
  }
  // A status byte inside an unfinished channel message abandons that message and starts a new one.
  if (state_ == 0 || ((state_ == 1 || state_ == 2) && b >= 0x80)) {
    length_ = 0;
    if (b >= 0x80) {
      running_status_ = b;
      switch (b & 0xF0) {
        case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0: state_ = 2; break;
        case 0xC0: case 0xD0: state_ = 1; break;
        default:
          switch (b) {
            case 0xF0: state_ = 3; break;
            case 0xF1: state_ = 4; break;
            case 0xF2: state_ = 7; break;
            case 0xF3: state_ = 6; break;
            case 0xF6: state_ = 5; break;
            default: return true;  // starts nothing
          }
      }
    } else {
      // Running status: in 90 3C 40 3E 40 the second pair has no status of its own, so 0x90 is put
      // in front and 3E is stored next.
      message_[0] = running_status_;
      length_ = 1;
      const int high = running_status_ & 0xF0;
      state_ = high == 0xC0 || high == 0xD0 ? 1 : 2;
    }
  }
  if (length_ < kMessageBytes) message_[length_++] = b;
  switch (state_) {
    case 1:
      if (length_ == 2) {
        SendShortMessage(message_[0] | uint32_t(message_[1]) << 8);
        state_ = 0;
      }
      break;
    case 2:
      if (length_ == 3) {
        SendShortMessage(message_[0] | uint32_t(message_[1]) << 8 | uint32_t(message_[2]) << 16);
        state_ = 0;
      }
      break;
    case 3:
      if (b == 0xF7) {
        // With no port the message counts as sent, so parsing goes on.
        if (!port_ || port_->SendLong(message_, length_)) {
          state_ = 0;
        } else {
          // OnPortDone works out its pause from this length. While state 8 lasts SendDueBatches
          // parses nothing, so message_ stays intact for the port.
          pending_length_ = length_;
          state_ = 8;
          return false;
        }
      } else if (length_ >= kMessageBytes) {
        state_ = 0;  // too long for the buffer: dropped
      }
      break;
    // States 4 to 7 only count off the message's bytes, status included, and send nothing: 0xF2
    // ends after three bytes, 0xF6 after one.
    case 4: if (length_ >= 2) state_ = 0; break;
    case 5: if (length_ >= 1) state_ = 0; break;
    case 6: if (length_ >= 2) state_ = 0; break;
    case 7: if (length_ >= 3) state_ = 0; break;
    default: break;
  }
  return true;
}

// Sends every batch that is due and returns how many milliseconds the sender may wait before it
// looks again.
int ssMIDIOUTStream::SendDueBatches() {
  uint32_t now = clock_->NowMs();
  std::unique_lock<plat::CriticalSection> guard(lock_);
  while (ring_.HasBatch()) {
    if (state_ == 8) return kMaxWaitMs;  // until the port is done
    // Wrap-safe: sent from 1 ms before its time.
    const int32_t ahead = static_cast<int32_t>(ring_.Front().due - now);
    // With due at 5 and now at 4294967291, just before the wrap, ahead is 10 and the batch waits.
    if (ahead > 1) return ssStreamWait(ahead, kMaxWaitMs);
    auto& batch = ring_.Front();
    bool waiting = false;
    // Compared with != because ring positions can wrap, so the end may be the smaller number.
    for (uint32_t i = batch.begin; i != batch.end;) {
      const uint8_t b = ring_.At(i);
      i = ring_.Next(i);
      // If the exclusive message ended the batch nothing is left over: the batch is popped as
      // usual and the state test at the loop's top does the waiting.
      if (!Parse(b) && i != batch.end) {
        // The rest waits for the port.
        batch.begin = i;
        ring_.Release(i);
        waiting = true;
        break;
      }
    }
    if (waiting) return kMaxWaitMs;
    ring_.Release(batch.end);
    ring_.PopFront();
    // The lock is let go between batches so that Reset or OnPortDone can get in. The queue and the
    // time are therefore looked at afresh afterwards.
    guard.unlock();
    clock_->Yield();
    now = clock_->NowMs();
    guard.lock();
  }
  return kMaxWaitMs;
}

void ssMIDIOUTStream::OnPortDone() {
  {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    // Reset may already have released the message, in which case the signal is stale and only the
    // flush remains.
    if (state_ == 8) {
      // Sleeps with the lock held, so no batch can go out during the pause after an exclusive
      // message.
      clock_->SleepMs(uint32_t(ExclusivePause(pending_length_)));
      if (port_) port_->ReleaseLong();
      pending_length_ = 0;
      state_ = 0;
    }
  }
  // Wakes the sender for what was held back; with nothing queued it does nothing.
  Flush();
}

void ssMIDIOUTStream::SenderMain() {
  plat::Event* events[] = {&stop_, &wake_, &port_done_};
  int timeout = kMaxWaitMs;
  for (;;) {
    // The result is the index in events: 0 stop, 1 wake, 2 port done. A wake or a timeout both
    // lead to SendDueBatches, which sets the next timeout.
    const int which = plat::Event::wait_any(events, static_cast<uint32_t>(timeout));
    if (which == 0) break;
    if (which == 2) {
      OnPortDone();
      continue;
    }
    timeout = SendDueBatches();
  }
}

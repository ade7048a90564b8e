// The intelligent mode: the tempo clock, the host's answers to the unit's
// requests for track and conductor data, and the messages that follow a
// command.
#include "sound/chips/mpu98ii.h"

namespace {

constexpr uint8_t kTimingLimit = 0xF0;    // timing bytes from here mean "no event"
constexpr uint8_t kEndOfTrack = 0xFC;
constexpr uint8_t kClockToHost = 0xFD;
constexpr uint8_t kRequestTrack = 0xF0;   // + track number
constexpr uint8_t kRequestConductor = 0xF9;

// Length of a MIDI message by its status byte (0 for a data byte).
int message_length(uint8_t status) {
  switch (status >> 4) {
    case 0x8: case 0x9: case 0xA: case 0xB: case 0xE: return 3;
    case 0xC: case 0xD: return 2;
    case 0xF: return 1;
    default: return 0;
  }
}

}  // namespace

// ---- the timer ------------------------------------------------------------------

void ssMPU98II::StartTimer() {
  timer_->period = period_;
  timer_->due = timer_->current + period_;
  timer_->enabled = true;
}

void ssMPU98II::StopTimer() { timer_->enabled = false; }

void ssMPU98II::OnTimer() {
  if (!TimerRunning()) return;
  if (ClockToHostOn()) {
    ClockToHost& c = clock_to_host_;
    if (c.countdown == 0) c.countdown = c.cycle[c.beat++ & 3];
    if (--c.countdown == 0) {
      Push(kClockToHost);
      Irq(1);
    }
  }
  if (Playing()) {
    if (pending_steps_++ == 0) {
      StepCountdowns();
      cursor_ = kCursorConductor;
      EventScan();
    }
    if (pending_steps_ == 2) pending_steps_ = 0;
  }
  // The scheduler moved the due time on by the period the timer had; the
  // next tick follows this one by the current period.
  timer_->due += period_ - timer_->period;
  timer_->period = period_;
}

// ---- event scan -----------------------------------------------------------------

void ssMPU98II::StepCountdowns() {
  if (ConductorOn() && conductor_.timing != 0) --conductor_.timing;
  for (int t = 0; t < kTracks; ++t)
    if (((active_tracks_ >> t) & 1) && tracks_[t].countdown != 0) --tracks_[t].countdown;
}

// Sends what is due at the cursor and asks the host for the next event;
// past the last track, takes a step that was held up by the host.
void ssMPU98II::EventScan() {
  for (;;) {
    if (cursor_ == kCursorConductor) {
      if (ConductorOn() && conductor_.timing == 0) {
        conductor_.phase = kTimingByte | kCommandByte;
        request_ = kRequestConductor;
        Irq(1);
        return;
      }
      cursor_ = kCursorFirstTrack;
    }
    for (; cursor_ >= kCursorFirstTrack && cursor_ < kCursorFirstTrack + kTracks; ++cursor_) {
      const int t = cursor_ - kCursorFirstTrack;
      Track& track = tracks_[t];
      if (!((active_tracks_ >> t) & 1) || track.countdown != 0) continue;
      if (track.length != 0 && track.expected == 0) {
        const int length = track.length;
        track.length = 0;
        if (track.message[0] == kEndOfTrack) {
          active_tracks_ &= uint8_t(~(1 << t));
          WriteByte(kEndOfTrack);
          Push(kEndOfTrack);
          Irq(1);
          return;
        }
        if (track.message[0] & 0x80) Send(track.message, length);
      }
      request_ = uint8_t(kRequestTrack + t);
      receive_phase_ = kReceiveTiming;
      Irq(1);
      return;
    }
    cursor_ = kCursorIdle;
    if (pending_steps_ == 0 || --pending_steps_ == 0) return;
    StepCountdowns();
    cursor_ = kCursorConductor;
  }
}

// ---- track data -----------------------------------------------------------------

// The host's answer to a track request: a timing byte, then one message
// (a status byte or running-status data, and its data bytes).
void ssMPU98II::TrackData(uint8_t d) {
  if (cursor_ < kCursorFirstTrack || cursor_ >= kCursorFirstTrack + kTracks) {
    receive_phase_ = 0;
    return;
  }
  Track& track = tracks_[cursor_ - kCursorFirstTrack];
  if (receive_phase_ & kReceiveTiming) {
    receive_phase_ &= uint8_t(~kReceiveTiming);
    track.length = 0;
    if (d < kTimingLimit) {
      track.countdown = d;
      receive_phase_ |= kReceiveFirst;
    } else {
      track.countdown = kTimingLimit;
      track.expected = 0;
      EventScan();
    }
    return;
  }
  if (receive_phase_ & kReceiveFirst) {
    receive_phase_ = uint8_t((receive_phase_ & ~kReceiveFirst) | kReceiveCollect);
    if (d & 0x80) {
      track.expected = uint8_t(d >= 0xF0 ? 1 : message_length(d));
      if (d < 0xF0) track.running_status = d;
    } else {
      track.message[0] = track.running_status;
      track.length = 1;
      track.expected = uint8_t(message_length(track.running_status) == 2 ? 1 : 2);
    }
  }
  if (receive_phase_ & kReceiveCollect) {
    if (track.expected != 0 && track.length < sizeof track.message) {
      track.message[track.length++] = d;
      --track.expected;
    }
    if (track.expected == 0) {
      receive_phase_ &= uint8_t(~kReceiveCollect);
      EventScan();
    }
  }
}

// ---- conductor data and command messages --------------------------------------------

// One byte of a message that follows a command (or a conductor command):
// one MIDI message, sent when complete, or one system message, of which only
// an exclusive message is sent.
void ssMPU98II::Feed(Assembler& a, uint8_t d) {
  if (a.phase & kMidiMessage) {
    if (a.phase & kFirstByte) {
      a.phase &= uint8_t(~kFirstByte);
      a.length = 0;
      if (d & 0x80) {
        a.needed = message_length(d);
        if (d < 0xF0) a.running_status = d;
      } else {
        // Data without a running status is not a message.
        if (!(a.running_status & 0x80)) {
          a.phase &= uint8_t(~kMidiMessage);
          return;
        }
        a.buffer[a.length++] = a.running_status;
        a.needed = message_length(a.running_status);
      }
    }
    if (a.length < int(sizeof a.buffer)) a.buffer[a.length++] = d;
    if (a.length >= a.needed) {
      Send(a.buffer, a.length);
      a.phase &= uint8_t(~kMidiMessage);
    }
    return;
  }
  if (a.phase & kSystemMessage) {
    if (a.phase & kFirstByte) {
      a.phase &= uint8_t(~kFirstByte);
      a.length = 0;
    }
    const bool fits = a.length < int(sizeof a.buffer);
    if (fits) a.buffer[a.length++] = d;
    switch (a.buffer[0]) {
      case 0xF0:
        if (d == 0xF7) {
          // An exclusive message longer than the buffer is not sent cut short.
          if (fits) Send(a.buffer, a.length);
          a.phase &= uint8_t(~kSystemMessage);
        }
        break;
      case 0xF2:
      case 0xF3:
        if (a.length >= 3) a.phase &= uint8_t(~kSystemMessage);
        break;
      default: a.phase &= uint8_t(~kSystemMessage); break;
    }
  }
}

// The host's answer to a conductor request: a timing byte and a command,
// possibly with its data byte or message.
void ssMPU98II::ConductorData(uint8_t d) {
  Assembler& c = conductor_;
  if (c.phase & (kMidiMessage | kSystemMessage)) {
    Feed(c, d);
  } else if (c.phase & kTimingByte) {
    if (d < kTimingLimit) {
      c.timing = d;
      c.phase &= uint8_t(~kTimingByte);
    } else {
      c.timing = kTimingLimit;
      c.phase &= uint8_t(~(kTimingByte | kCommandByte));
    }
  } else if (c.phase & kCommandByte) {
    if (d < kTimingLimit) {
      c.command = d;
      const Action action = RunCommand(d);
      if (action.response >= 0) {
        Push(uint8_t(action.response));
        Irq(1);
      }
      c.phase = action.phase;
      if (c.phase != kDataByte) EventScan();
    } else {
      c.phase = 0;
      if (d == kEndOfTrack) {
        WriteByte(kEndOfTrack);
        Push(kEndOfTrack);
        Irq(1);
      }
      EventScan();
    }
  } else if (c.phase & kDataByte) {
    c.phase = 0;
    CommandData(c.command, d);
    EventScan();
  } else {
    c.phase = 0;
  }
}

/*
 * Decodes what the host writes to the two ports and keeps the byte queue, status and interrupt
 * level it reads back. A data byte goes to the first taker in a fixed order: MIDI in UART mode,
 * then a command still waiting for data, then a track answer, then the conductor. RunCommand and
 * CommandData serve both port commands and those in the conductor track, so acknowledging is left
 * to WriteCommand. Init must succeed before the ports are used, and the timer then runs only while
 * playing or clock-to-host needs it.
 */
#include "sound/chips/mpu98ii.h"

#include <algorithm>

namespace {

constexpr uint8_t kStatusNotReadable = 0x80;  // nothing to read
constexpr uint8_t kStatusBusy = 0x40;         // not ready for a byte
constexpr uint8_t kCommandUart = 0x3F;
constexpr uint8_t kCommandReset = 0xFF;
constexpr uint8_t kCommandClockToHostOff = 0x94;
constexpr uint8_t kCommandClockToHostOn = 0x95;

// Clock-to-host cycles: the rows added to the base count of each beat of a
// four-beat cycle, by the low two bits of the data byte.
constexpr uint8_t kClockToHostRows[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};

}  // namespace

ssMPU98II::ssMPU98II(uint32_t, int timer_id, int mode, int module_type)
    : ssMIDIOUT(mode, module_type), timer_(std::make_unique<ssTimer>(timer_id)) {
  timer_->enabled = false;
  timer_->period = period_;
}

ssMPU98II::~ssMPU98II() { timer_.reset(); }

bool ssMPU98II::Init(int output_rate) {
  if (!ssMIDIOUT::Init(output_rate)) return false;
  queue_ = Queue{};
  status_ = 0x3F;
  uart_ = 0;
  data_latch_ = kAck;
  clock_to_host_.beat = 0;
  ResetIntelligent();
  return true;
}

void ssMPU98II::SetIrqCallback(void* user, IrqCallback callback) {
  irq_user_ = user;
  irq_ = callback;
}

void ssMPU98II::Irq(int level) {
  if (irq_) irq_(irq_user_, level);
}

// Leaves the queue, the status byte, UART mode and the clock-to-host beat alone, and does not stop
// the timer, so a caller that needs it stopped does that itself.
void ssMPU98II::ResetIntelligent() {
  receive_phase_ = 0;
  pending_steps_ = 0;
  cursor_ = kCursorIdle;
  request_ = 0;
  command_sender_ = Assembler{};
  for (Track& t : tracks_) t = Track{};
  conductor_ = Assembler{};
  clock_source_ = 0;
  metronome_mode_ = 1;
  clocks_per_beat_ = 12;
  beats_per_measure_ = 8;
  // Must agree with the default Tempo: 64 x 100 x 2 / 64 = 200, times 5 is 1000, and 5 / 1000 =
  // 0.005.
  period_ = 0.005;
  switches_a_ = 0x50;
  switches_b_ = 0x01;
  tempo_ = Tempo{};
  clock_to_host_.countdown = 0;
  std::fill(std::begin(clock_to_host_.cycle), std::end(clock_to_host_.cycle), uint8_t(60));
  active_tracks_ = 0;
  play_counter_option_ = 0;
  accepted_channels_ = 0xFFFF;
}

// r = relative tempo x tempo x 2 / 64 (truncated), at least 10, times the
// timebase code unless the rate is fixed; one tick every 5 / r seconds.
void ssMPU98II::UpdatePeriod() {
  int r = tempo_.relative * tempo_.tempo * 2 / 64;
  // The floor comes before the timebase and keeps the division below from meeting zero: relative
  // tempo 0 gives 10, times 5 is 50, a tick every 0.1 s.
  r = std::max(r, 10);
  tempo_.half = uint8_t(r / 2);
  if (!(switches_b_ & kSwitchBFixedRate)) r *= tempo_.timebase;
  // A running timer is not touched here; OnTimer takes the new period over at its next tick.
  period_ = 5.0 / double(r);
}

// ---- ports --------------------------------------------------------------------

uint8_t ssMPU98II::Read(uint32_t port) {
  switch (port) {
    case 0: return ReadData();
    case 1: return ReadStatus();
    default: return 0xFF;
  }
}

void ssMPU98II::Write(uint32_t port, uint8_t data) {
  if (port == 0) WriteData(data);
  else if (port == 1) WriteCommand(data);
}

uint8_t ssMPU98II::ReadStatus() {
  const bool readable = queue_.count != 0 || request_ != 0;
  // The value is taken before the busy bit changes, so with a byte queued after Init successive
  // reads give 0x3F, 0x7F, 0x3F. With nothing to read the first gives 0xBF.
  const uint8_t value = status_ | (readable ? 0 : kStatusNotReadable);
  if (status_ & kStatusBusy) status_ &= uint8_t(~kStatusBusy);
  else if (queue_.count != 0) status_ |= kStatusBusy;
  return value;
}

uint8_t ssMPU98II::ReadData() {
  // Queued bytes go out ahead of a request, so the host sees earlier acknowledges and responses
  // first. The interrupt drops with the last byte only if no request is waiting.
  if (queue_.count != 0) {
    data_latch_ = queue_.bytes[queue_.read];
    queue_.read = (queue_.read + 1) % kQueueSize;
    --queue_.count;
    if (queue_.count == 0 && request_ == 0) Irq(0);
    return data_latch_;
  }
  if (request_ != 0) {
    data_latch_ = request_;
    // A request is handed out once; further reads with an empty queue repeat the latch and lower
    // the interrupt.
    request_ = 0;
    return data_latch_;
  }
  Irq(0);
  return data_latch_;
}

// A full queue drops the byte.
void ssMPU98II::Push(uint8_t b) {
  if (queue_.count >= kQueueSize) return;
  queue_.bytes[(queue_.read + queue_.count) % kQueueSize] = b;
  ++queue_.count;
}

void ssMPU98II::Send(const uint8_t* bytes, int length) {
  for (int i = 0; i < length; ++i) WriteByte(bytes[i]);
}

void ssMPU98II::AllNotesOff() {
  for (int ch = 0; ch < 16; ++ch) {
    const uint8_t message[3] = {uint8_t(0xB0 + ch), 123, 0};
    Send(message, 3);
  }
}

// ---- commands -------------------------------------------------------------------

void ssMPU98II::WriteCommand(uint8_t command) {
  if (uart_) {
    // Leaving UART mode sends no acknowledge and resets nothing else; a second 0xFF is then run as
    // a normal reset.
    if (command == kCommandReset) uart_ = 0;
    return;
  }
  command_sender_.command = command;
  const Action action = RunCommand(command);
  // The acknowledge precedes the response: 0xAF after a reset queues 0xFE, then 100.
  Push(kAck);
  Irq(1);
  if (action.response >= 0) Push(uint8_t(action.response));
  // Set last, because a reset run by RunCommand clears the whole assembler.
  command_sender_.phase = action.phase;
}

ssMPU98II::Action ssMPU98II::RunCommand(uint8_t c) {
  Action a;
  if (c >= 0x01 && c <= 0x2B) {
    // Bits 2-3 alone decide: 0x05 stops, 0x0A starts, and other values change nothing.
    const int play = (c >> 2) & 3;  // 01 stop, 10 start
    if (play == 1) {
      // Clock-to-host shares this timer, so stopping play must not stop its ticks.
      if (Playing() && !ClockToHostOn()) StopTimer();
      switches_a_ &= uint8_t(~kSwitchAPlaying);
      receive_phase_ = 0;
      cursor_ = kCursorIdle;
      request_ = 0;
      for (Track& t : tracks_) t = Track{};
      conductor_ = Assembler{};
    } else if (play == 2) {
      if (!Playing() && !ClockToHostOn() && !TimerRunning()) StartTimer();
      switches_a_ |= kSwitchAPlaying;
      // A zero count makes the first tick scan for events at once.
      pending_steps_ = 0;
    }
    return a;
  }
  if (c >= 0x80 && c <= 0x82) {
    clock_source_ = uint8_t(c - 0x80);
  } else if (c >= 0x83 && c <= 0x85) {
    metronome_mode_ = uint8_t(c - 0x83);
  } else if (c >= 0x86 && c <= 0x9F) {
    // Odd commands set, even ones clear bit (command >> 1) & 7 of switches
    // A (0x86-0x8F, bits 3-7) or B (0x90-0x9F).
    uint8_t& switches = c < 0x90 ? switches_a_ : switches_b_;
    // 0x95 gives (0x95 >> 1) & 7 = 2, so it sets bit 0x04 of B; 0x8F gives 7 and sets the
    // conductor bit of A.
    const uint8_t bit = uint8_t(1 << ((c >> 1) & 7));
    if (c & 1) switches |= bit;
    else switches &= uint8_t(~bit);
    if (c == kCommandClockToHostOff && TimerRunning()) {
      StopTimer();
      Irq(0);
    } else if (c == kCommandClockToHostOn && !TimerRunning()) {
      StartTimer();
    }
  } else if (c >= 0xA0 && c <= 0xA7) {
    a.response = tracks_[c - 0xA0].countdown;
  } else if (c == 0xAB || c == 0xAD) {
    a.response = 0;
  } else if (c == 0xAC) {
    a.response = 1;
  } else if (c == 0xAF) {
    a.response = tempo_.tempo;
  } else if (c == 0xB1) {
    tempo_.relative = 0x40;
    UpdatePeriod();
  } else if (c == 0xB8) {
    // Zero means due, so every active track is served when the next scan reaches it.
    for (Track& t : tracks_) t.countdown = 0;
  } else if (c == 0xB9) {
    AllNotesOff();
  } else if (c >= 0xC2 && c <= 0xC8) {
    const uint8_t code = c & 15;
    if (code != tempo_.timebase) {
      tempo_.timebase = code;
      UpdatePeriod();
    }
  } else if (c >= 0xD0 && c <= 0xD7) {
    // The message bytes follow on the data port, or in the conductor's data, and Feed collects
    // them.
    a.phase = kFirstByte | kMidiMessage;
  } else if (c == 0xDF) {
    a.phase = kFirstByte | kSystemMessage;
  } else if ((c >= 0xE0 && c <= 0xE2) || c == 0xE4 || c == 0xE6 || c == 0xE7 || (c >= 0xEC && c <= 0xEF)) {
    a.phase = kDataByte;
  } else if (c == kCommandUart) {
    uart_ = 1;
    AllNotesOff();
  } else if (c == kCommandReset) {
    AllNotesOff();
    StopTimer();
    ResetIntelligent();
  }
  return a;
}

// The data byte that completes a command.
void ssMPU98II::CommandData(uint8_t c, uint8_t d) {
  switch (c) {
    case 0xE0: {
      // Tempo 0 is stored as 4. At relative tempo 0x40 that gives 8, which UpdatePeriod still
      // raises to 10.
      const uint8_t tempo = std::clamp<uint8_t>(d, 4, 250);
      if (tempo != tempo_.tempo) {
        tempo_.tempo = tempo;
        UpdatePeriod();
      }
      break;
    }
    case 0xE1:
      if (d != tempo_.relative) {
        tempo_.relative = d;
        UpdatePeriod();
      }
      break;
    case 0xE4: clocks_per_beat_ = d; break;
    case 0xE6: beats_per_measure_ = d; break;
    case 0xE7: {
      // The low two bits spread the remainder over four beats: 14 gives base 3 and row 2, so 4, 3,
      // 4, 3, which adds up to 14. A base of 0 counts as 64.
      const int base = (d >> 2) ? (d >> 2) : 64;
      for (int i = 0; i < 4; ++i) clock_to_host_.cycle[i] = uint8_t(base + kClockToHostRows[d & 3][i]);
      // Zero makes the next clock-to-host tick load a count from the new cycle.
      clock_to_host_.countdown = 0;
      break;
    }
    case 0xEC: active_tracks_ = d; break;
    case 0xED: play_counter_option_ = d; break;
    case 0xEE: accepted_channels_ = uint16_t((accepted_channels_ & 0xFF00) | d); break;
    case 0xEF: accepted_channels_ = uint16_t((accepted_channels_ & 0x00FF) | d << 8); break;
    default: break;  // 0xE2
  }
}

// ---- data -----------------------------------------------------------------------

void ssMPU98II::WriteData(uint8_t d) {
  if (uart_) {
    WriteByte(d);
    // The next status read shows busy once and clears it.
    status_ |= kStatusBusy;
    return;
  }
  Assembler& cs = command_sender_;
  // Checked before the track phase, so a command's data is not mistaken for the answer to an
  // outstanding track request.
  if (cs.phase != 0) {
    if (cs.phase == kDataByte) {
      cs.phase = 0;
      CommandData(cs.command, d);
    } else if (cs.phase & (kMidiMessage | kSystemMessage)) {
      // The phase stays set between bytes; Feed clears it when the message is complete.
      Feed(cs, d);
    } else {
      cs.phase = 0;
    }
    return;
  }
  if (receive_phase_ != 0) {
    TrackData(d);
    return;
  }
  ConductorData(d);
}

// MPU-98II: an MPU-401 class MIDI processing unit as the emulated machine's
// music program sees it, in front of the MIDI-out chip (every MIDI byte it
// sends goes through ssMIDIOUT::WriteByte).
//
// Two ports: 0 data, 1 command (write) and status (read); on the PC-98 the
// host maps 0xE0D0 and 0xE0D2 to them. The host reads acknowledges (0xFE),
// command responses and requests from a 128-byte queue and gets an
// interrupt while there is something to read. UART mode (command 0x3F)
// passes data bytes straight to MIDI until 0xFF. The intelligent mode runs a
// tempo clock and, on each step, asks the host for the next events of up to
// eight play tracks (request 0xF0 + track) and of the conductor track (0xF9),
// and sends their messages at their time.
//
// Status byte: bit 7 set while nothing can be read (queue empty, no
// request); bit 6 set while the unit is busy taking a byte.
//
// Timer: the tempo clock ticks every 5 / r seconds with
// r = max(10, relative tempo x tempo x 2 / 64) x timebase code (the
// timebase is left out in fixed-rate mode), 0.005 s after reset (tempo 100,
// relative tempo 0x40, code 5 = 120 ticks per beat). The host routes the
// timer's OnTimer to this chip.
//
// Threads: every call comes from the emulated machine on the sound thread;
// the interrupt callback is called synchronously from them.
#pragma once

#include <cstdint>
#include <memory>

#include "core/timer.h"
#include "sound/chips/midiout.h"

class ssMPU98II : public ssMIDIOUT {
 public:
  using IrqCallback = void (*)(void* user, int level);
  static constexpr int kQueueSize = 128;
  static constexpr int kTracks = 8;
  static constexpr uint8_t kAck = 0xFE;

  // Event cursor values.
  enum Cursor : uint8_t { kCursorIdle = 0, kCursorConductor = 1, kCursorFirstTrack = 2 };
  // Message assembler phases (bits).
  enum Phase : uint8_t {
    kTimingByte = 0x01,
    kCommandByte = 0x02,
    kDataByte = 0x08,
    kMidiMessage = 0x10,
    kSystemMessage = 0x20,
    kFirstByte = 0x80,
  };
  // Receive phase bits of the play tracks.
  enum Receive : uint8_t { kReceiveTiming = 0x01, kReceiveFirst = 0x02, kReceiveCollect = 0x04 };
  // Switch bits.
  enum : uint8_t {
    kSwitchAPlaying = 0x01,
    kSwitchAConductor = 0x80,
    kSwitchBFixedRate = 0x02,
    kSwitchBClockToHost = 0x04,
  };

  // The clock is not used: the unit runs in emulated time on its timer.
  ssMPU98II(uint32_t clock, int timer_id, int mode, int module_type);
  ~ssMPU98II() override;

  // ---- mpu98ii.cpp: ports, queue, commands ---------------------------------------
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(int output_rate);
  void SetIrqCallback(void* user, IrqCallback callback);
  uint8_t Read(uint32_t port);
  void Write(uint32_t port, uint8_t data);

  // ---- mpu98ii_play.cpp: the tempo clock and the tracks ------------------------
  void OnTimer();

  // ---- state, for tests and the host ------------------------------------------
  ssTimer* GetTimer() const { return timer_.get(); }
  double GetPeriod() const { return period_; }
  bool InUartMode() const { return uart_ != 0; }
  uint8_t GetTempo() const { return tempo_.tempo; }
  uint8_t GetActiveTracks() const { return active_tracks_; }
  int GetQueueCount() const { return queue_.count; }

 private:
  // A command's result: the phase of what follows it, and a response byte
  // (-1 for none).
  struct Action {
    uint8_t phase = 0;
    int response = -1;
  };
  struct Assembler {
    uint8_t phase = 0;
    uint8_t timing = 0;  // the conductor's step countdown
    uint8_t command = 0;
    uint8_t running_status = 0;
    int length = 0;
    int needed = 0;
    uint8_t buffer[512] = {};
  };
  struct Track {
    uint8_t countdown = 0;  // steps until the stored message is due
    uint8_t length = 0;
    uint8_t expected = 0;   // bytes still to come
    uint8_t running_status = 0;
    uint8_t message[4] = {};
  };
  struct Tempo {
    uint8_t tempo = 100;          // beats per minute
    uint8_t relative = 0x40;      // 0x40 = 1.0
    uint8_t half = 100;
    uint8_t timebase = 5;         // 24 x code ticks per beat, 2-8
  };
  struct ClockToHost {
    uint8_t countdown = 0;
    uint8_t beat = 0;
    uint8_t cycle[4] = {60, 60, 60, 60};
  };
  struct Queue {
    int count = 0;
    int read = 0;
    uint8_t bytes[kQueueSize] = {};
  };

  // ---- mpu98ii.cpp ------------------------------------------------------------
  Action RunCommand(uint8_t command);
  void CommandData(uint8_t command, uint8_t d);
  void WriteData(uint8_t d);
  void WriteCommand(uint8_t command);
  uint8_t ReadData();
  uint8_t ReadStatus();
  void Push(uint8_t b);
  void Irq(int level);
  void AllNotesOff();
  void Send(const uint8_t* bytes, int length);
  void ResetIntelligent();
  void UpdatePeriod();
  bool Playing() const { return switches_a_ & kSwitchAPlaying; }
  bool ClockToHostOn() const { return switches_b_ & kSwitchBClockToHost; }
  bool ConductorOn() const { return switches_a_ & kSwitchAConductor; }

  // ---- mpu98ii_play.cpp -------------------------------------------------------
  void Feed(Assembler& a, uint8_t d);
  void TrackData(uint8_t d);
  void ConductorData(uint8_t d);
  void EventScan();
  void StepCountdowns();
  void StartTimer();
  void StopTimer();
  bool TimerRunning() const { return timer_->enabled; }

  uint8_t data_latch_ = kAck;
  double period_ = 0.005;
  uint8_t cursor_ = kCursorIdle;
  uint8_t request_ = 0;  // answered by a data read when the queue is empty
  ClockToHost clock_to_host_;
  uint8_t active_tracks_ = 0;
  uint8_t status_ = 0x3F;
  int uart_ = 0;
  uint8_t switches_a_ = 0x50, switches_b_ = 0x01;
  Tempo tempo_;
  uint8_t receive_phase_ = 0;
  uint8_t pending_steps_ = 0;
  // Stored only: the unit plays no metronome and follows no outside clock.
  uint8_t clock_source_ = 0, metronome_mode_ = 1, clocks_per_beat_ = 12, beats_per_measure_ = 8;
  uint8_t play_counter_option_ = 0;
  uint16_t accepted_channels_ = 0xFFFF;
  Queue queue_;
  Assembler command_sender_;
  Track tracks_[kTracks];
  Assembler conductor_;
  std::unique_ptr<ssTimer> timer_;
  IrqCallback irq_ = nullptr;
  void* irq_user_ = nullptr;
};

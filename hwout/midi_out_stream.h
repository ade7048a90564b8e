// The MIDI stream: the MIDI bytes that emulated MIDI interfaces send, handed
// to a MIDI output port or a serial port at the wall-clock time at which the
// corresponding audio is heard. It shares the ring, batch and timing scheme
// of the register stream (a ring of bytes) and adds a parser that assembles
// short and system-exclusive messages and, for the SC-55, rewrites bank and
// drum-kit selections.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hwout/scheduled_stream.h"
#include "hwout/stream_ring.h"
#include "platform/sync.h"

class ssHwClock;

// Where the MIDI of one module type goes: a port number, or with serial set
// a serial port ("COM" and its number in the settings).
struct ssMidiPortChoice {
  int number = -1;
  bool serial = false;
  int baud_rate = 31250;
};

class ssMIDIOUTStream : public ssIfScheduledStream {
 public:
  static constexpr uint32_t kRingBytes = 65536;
  static constexpr int kMessageBytes = 4096;
  static constexpr int kMaxWaitMs = 10;

  // Module types.
  enum Module : int { kMT32 = 1, kCM64 = 2, kSC55 = 3, kGM = 4, kGS = 5, kM1 = 6, kSC88 = 7, kSC88Pro = 8 };

  class ssIfMIDIPort {
   public:
    virtual ~ssIfMIDIPort() = default;
    virtual bool Open(int number, plat::Event* done, int baud_rate) = 0;
    virtual void Close() = 0;
    virtual void ResetPort() = 0;
    // status | data1 << 8 | data2 << 16
    virtual bool SendShort(uint32_t message) = 0;
    // True when the message is done; false: still being sent, the done
    // event is signalled when it is.
    virtual bool SendLong(const uint8_t* bytes, int length) = 0;
    virtual void ReleaseLong() = 0;
  };
  class ssMIDIPort;
  class ssCOMPort;

  ssMIDIOUTStream();  // on the system clock
  explicit ssMIDIOUTStream(ssHwClock& clock);
  ~ssMIDIOUTStream() override;
  ssMIDIOUTStream(const ssMIDIOUTStream&) = delete;
  ssMIDIOUTStream& operator=(const ssMIDIOUTStream&) = delete;

  // The installed stream, or the process-wide one (created on first use).
  static ssMIDIOUTStream* GetInstance();
  // Installs a stream (not owned; null restores the process-wide one).
  static void SetInstance(ssMIDIOUTStream* stream);
  static void DestroyInstance();

  // The output of each module type (the settings' output_midi_device*).
  void Configure(std::function<ssMidiPortChoice(int module)> choose) { choose_ = std::move(choose); }
  // The path of serial port n ("COM" n): the pattern with the number
  // minus one in place of its first "%d" ("/dev/ttyS%d": COM1 is /dev/ttyS0).
  void SetSerialPattern(std::string pattern) { serial_pattern_ = std::move(pattern); }
  // Tests: the ports are made here instead (serial flag -> port).
  void SetPortFactory(std::function<std::unique_ptr<ssIfMIDIPort>(bool serial)> make) { make_port_ = std::move(make); }
  // Lets every stream without a port factory open the system's MIDI and
  // serial ports (midi_ports.cpp). The player's start-up does it; until then
  // a stream opens no port, so a program that never starts the real
  // hardware (the renderer) links no MIDI library.
  static void UseSystemPorts();

  int Open() override;
  // Open without the sender thread (tests drive SendDueBatches).
  int OpenWithoutSender();
  void Close() override;
  int IsChipPresent(int, int) override { return open_.load(std::memory_order_acquire); }
  void Reset(int) override;
  double SetLatency(double seconds) override;
  void Advance(double seconds) override;
  void Flush() override;
  void Wake() override {}
  bool OpenPort();
  void ClosePort();

  // One MIDI byte (no lock); dropped while closed or when the ring holds
  // kRingBytes - 1 unsent bytes.
  void Write(uint8_t byte);
  void SetModule(int module) { module_.store(module, std::memory_order_relaxed); }
  int GetModule() const { return module_.load(std::memory_order_relaxed); }

  // One pass of the sender: parses and sends the due batches; returns the
  // wait until the next pass in milliseconds.
  int SendDueBatches();
  // The port signalled that a pending exclusive message is done.
  void OnPortDone();

  bool IsOpen() const { return open_.load(std::memory_order_acquire) != 0; }
  uint64_t GetDroppedBytes() const { return ring_.Dropped(); }
  int GetParserState() const { return state_; }
  // The pause after an exclusive message of `length` bytes (milliseconds).
  int ExclusivePause(int length) const { return multiplier_ * length / divisor_ + addend_; }

 private:
  // What UseSystemPorts installs: the port for a serial flag and the serial
  // path pattern.
  using SystemPortMaker = std::unique_ptr<ssIfMIDIPort> (*)(bool serial, const std::string& serial_pattern);
  static std::atomic<SystemPortMaker> system_port_;

  void SenderMain();
  // Feeds one byte to the parser; false when it entered the pending state.
  bool Parse(uint8_t b);
  void SendShortMessage(uint32_t message);
  void Sc55Rewrite(uint32_t& message);
  void ResetState();

  ssHwClock* clock_;
  std::function<ssMidiPortChoice(int)> choose_;
  std::function<std::unique_ptr<ssIfMIDIPort>(bool)> make_port_;
  std::string serial_pattern_ = "/dev/ttyS%d";
  std::atomic<int> open_{0};
  std::atomic<int> module_{0};
  plat::Event wake_, port_done_, stop_;
  plat::Thread sender_;
  plat::CriticalSection lock_;
  std::atomic<double> base_time_{0.0};
  ssStreamRing<uint8_t> ring_{kRingBytes, lock_};
  int state_ = 0;
  uint8_t message_[kMessageBytes] = {};
  int length_ = 0;
  uint8_t running_status_ = 0;
  int pending_length_ = 0;
  int addend_ = 2, multiplier_ = 1, divisor_ = 16;
  uint8_t bank_[16] = {};
  std::unique_ptr<ssIfMIDIPort> port_;
};

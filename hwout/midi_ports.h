// The MIDI stream's two outputs: a MIDI output port of the system (by
// number, through RtMidi) and a serial port (8 data bits, no parity, one
// stop bit, at the MIDI rate of 31,250 baud or another given one).
#pragma once

#include <memory>
#include <string>

#include "hwout/midi_out_stream.h"

class RtMidiOut;

class ssMIDIOUTStream::ssMIDIPort : public ssMIDIOUTStream::ssIfMIDIPort {
 public:
  ssMIDIPort();
  ~ssMIDIPort() override;
  bool Open(int number, plat::Event* done, int baud_rate) override;
  void Close() override;
  void ResetPort() override;
  bool SendShort(uint32_t message) override;
  // Sent whole before it returns: always done (true).
  bool SendLong(const uint8_t* bytes, int length) override;
  void ReleaseLong() override {}

  // The number of output ports the system has.
  static int PortCount();

 private:
  std::unique_ptr<RtMidiOut> out_;
};

class ssMIDIOUTStream::ssCOMPort : public ssMIDIOUTStream::ssIfMIDIPort {
 public:
  // pattern: the device path of "COM" n, its first "%d" standing for n - 1
  // ("/dev/ttyS%d"); a pattern without one is the path itself.
  explicit ssCOMPort(std::string pattern) : pattern_(std::move(pattern)) {}
  ~ssCOMPort() override { Close(); }
  bool Open(int number, plat::Event* done, int baud_rate) override;
  void Close() override;
  void ResetPort() override {}
  // Two bytes for program change and channel pressure, three otherwise.
  bool SendShort(uint32_t message) override;
  bool SendLong(const uint8_t* bytes, int length) override;
  void ReleaseLong() override {}

  static std::string DevicePath(const std::string& pattern, int number);

 private:
  bool WriteAll(const uint8_t* bytes, int length);
  std::string pattern_;
  int fd_ = -1;
};

// Sets 8N1, no flow control, RTS off and the baud rate (any rate, through
// the kernel's custom-rate interface) on an open serial device.
bool ssConfigureSerial(int fd, int baud_rate);

// The bytes of a short message: 2 for 0xCn and 0xDn, else 3.
int ssShortMessageLength(uint32_t message);

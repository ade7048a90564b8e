/*
 * Delivers finished MIDI messages to a system output port through RtMidi or to a serial device
 * through POSIX calls. UseSystemPorts installs a maker function, and the serial flag passed to it
 * picks which of the two port classes is built. Both ports send synchronously, so a long message
 * is reported done on return and the done event handed to Open goes unused. Each Open begins with
 * Close, and sending on a port that is not open puts nothing out.
 */
#include "hwout/midi_ports.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <RtMidi.h>

#include <cerrno>

// Only the high nibble of the status byte, the lowest byte of the packed word, decides. For 0x05C3
// the nibble is 0xC0, so the length is 2 and the bytes sent are C3 05.
int ssShortMessageLength(uint32_t message) {
  const uint32_t high = message & 0xF0;
  return high == 0xC0 || high == 0xD0 ? 2 : 3;
}

// ---- the system's ports -----------------------------------------------------

namespace {
std::unique_ptr<ssMIDIOUTStream::ssIfMIDIPort> make_system_port(bool serial, const std::string& serial_pattern) {
  if (serial) return std::make_unique<ssMIDIOUTStream::ssCOMPort>(serial_pattern);
  return std::make_unique<ssMIDIOUTStream::ssMIDIPort>();
}
}  // namespace

void ssMIDIOUTStream::UseSystemPorts() { system_port_.store(&make_system_port, std::memory_order_release); }

// ---- MIDI output port ------------------------------------------------------

ssMIDIOUTStream::ssMIDIPort::ssMIDIPort() = default;
ssMIDIOUTStream::ssMIDIPort::~ssMIDIPort() { Close(); }

int ssMIDIOUTStream::ssMIDIPort::PortCount() {
  try {
    RtMidiOut probe;
    return static_cast<int>(probe.getPortCount());
  } catch (const RtMidiError&) {
    return 0;
  }
}

bool ssMIDIOUTStream::ssMIDIPort::Open(int number, plat::Event*, int) {
  Close();
  // No port chosen (the default -1): the system's MIDI service is not even
  // asked, so a machine without one stays quiet.
  if (number < 0) return false;
  try {
    auto out = std::make_unique<RtMidiOut>();
    if (number < 0 || number >= static_cast<int>(out->getPortCount())) return false;
    out->openPort(static_cast<unsigned>(number), "mirl");
    if (!out->isPortOpen()) return false;
    // The object becomes the member only once its port is open, so a failed attempt leaves the
    // port closed.
    out_ = std::move(out);
  } catch (const RtMidiError&) {
    return false;
  }
  // Must follow the assignment above, because SendShort refuses to send while out_ is null.
  ResetPort();
  return true;
}

void ssMIDIOUTStream::ssMIDIPort::Close() {
  if (!out_) return;
  // The note-offs need the port still open, so they go out before closePort.
  ResetPort();
  try {
    out_->closePort();
  } catch (const RtMidiError&) {
  }
  out_.reset();
}

void ssMIDIOUTStream::ssMIDIPort::ResetPort() {
  // Every note off on every channel, as a device reset does.
  for (uint32_t n = 0; n < 16; ++n) SendShort(0xB0 | n | 123 << 8);
}

bool ssMIDIOUTStream::ssMIDIPort::SendShort(uint32_t message) {
  if (!out_) return false;
  const unsigned char bytes[3] = {static_cast<unsigned char>(message), static_cast<unsigned char>(message >> 8),
                                  static_cast<unsigned char>(message >> 16)};
  try {
    out_->sendMessage(bytes, static_cast<size_t>(ssShortMessageLength(message)));
  } catch (const RtMidiError&) {
    return false;
  }
  return true;
}

bool ssMIDIOUTStream::ssMIDIPort::SendLong(const uint8_t* bytes, int length) {
  if (!out_ || length <= 0) return true;
  try {
    out_->sendMessage(bytes, static_cast<size_t>(length));
  } catch (const RtMidiError&) {
  }
  // True even after an error: false would mean the message is still being sent, and this port
  // never signals the done event that would end that wait.
  return true;
}

// ---- serial port -------------------------------------------------------------

std::string ssMIDIOUTStream::ssCOMPort::DevicePath(const std::string& pattern, int number) {
  // The pattern comes from the settings: only its first "%d" is replaced,
  // never handed to printf.
  const size_t at = pattern.find("%d");
  // With "/dev/ttyS%d" and number 3, the text before the marker is kept and 3 - 1 is appended,
  // giving "/dev/ttyS2".
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + std::to_string(number - 1) + pattern.substr(at + 2);
}

bool ssMIDIOUTStream::ssCOMPort::Open(int number, plat::Event*, int baud_rate) {
  Close();
  // Ports count from 1, so this turns away 0 as well as the default -1.
  if (number < 1) return false;
  const std::string path = DevicePath(pattern_, number);
  // O_NOCTTY keeps the device from becoming the process's controlling terminal, and O_CLOEXEC
  // keeps the descriptor out of programs started by exec.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // Not shared: nobody else may open it while it is ours.
  ioctl(fd, TIOCEXCL);
  if (!ssConfigureSerial(fd, baud_rate)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void ssMIDIOUTStream::ssCOMPort::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ssMIDIOUTStream::ssCOMPort::WriteAll(const uint8_t* bytes, int length) {
  if (fd_ < 0) return false;
  while (length > 0) {
    // write may accept only part of the bytes, so the loop moves on by the count taken; a call
    // interrupted by a signal is repeated with the same bytes.
    const ssize_t n = ::write(fd_, bytes, static_cast<size_t>(length));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // write errors are not reported further
    }
    bytes += n;
    length -= static_cast<int>(n);
  }
  return true;
}

bool ssMIDIOUTStream::ssCOMPort::SendShort(uint32_t message) {
  const uint8_t bytes[3] = {uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16)};
  return WriteAll(bytes, ssShortMessageLength(message));
}

bool ssMIDIOUTStream::ssCOMPort::SendLong(const uint8_t* bytes, int length) {
  WriteAll(bytes, length);
  return true;
}

// The sound output device: a looping ring of 16-bit stereo PCM that the
// player writes ahead of the play cursor, played by SDL audio. The SDL
// callback copies from the ring and advances the play cursor.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

class AudioDevice {
 public:
  AudioDevice() = default;
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Output devices in the order the system reports them. Entry 0 is always
  // the primary (default) device; entries 1.. name the system's devices.
  static std::vector<std::string> enumerate();

  // Opens device number index of enumerate() (an index outside the list
  // opens the default device) with the primary format 16-bit stereo PCM at
  // sampling_rate Hz. False when no device can be opened.
  bool open(int index, int sampling_rate);

  // Makes the looping buffer of bytes bytes (a whole number of 4-byte
  // frames), filled with silence. False when the buffer cannot be made
  // (device not open, size 0, not a multiple of 4, or no memory).
  bool create_buffer(uint32_t bytes);

  void close();
  bool is_open() const { return device_ != 0; }
  bool has_buffer() const { return !ring_.empty(); }
  int sampling_rate() const { return rate_; }
  uint32_t buffer_bytes() const { return static_cast<uint32_t>(ring_.size()); }
  // The name of the device that was opened ("" for the default device).
  const std::string& device_name() const { return name_; }
  // Why the last open or create_buffer failed, in words for the user (the
  // sound library's own error and the audio driver it tried); empty after
  // one that worked.
  const std::string& error() const { return error_; }

  // Starts or stops looping playback (the ring keeps its content).
  bool play();
  void stop();
  bool playing() const { return playing_.load(); }

  // Byte offsets in the ring: play is the next byte the device takes, write
  // the first byte that may safely be written (here the same offset, since
  // every byte before it has been copied out already).
  void get_position(uint32_t* play, uint32_t* write) const;

  // Copies bytes into the ring at offset, wrapping at its end. False when
  // there is no buffer, the offset is outside it or bytes exceeds its size.
  bool write(uint32_t offset, const void* data, uint32_t bytes);
  // Copies bytes out of the ring from offset, wrapping (false as write()).
  bool read(uint32_t offset, void* data, uint32_t bytes) const;
  // Fills the whole ring with silence.
  void clear();
  // Moves the play cursor to offset 0 (DirectSound's SetCurrentPosition(0)).
  void rewind();

  // Total bytes the device has taken since play() (for tests and meters).
  uint64_t bytes_played() const { return played_.load(); }

 private:
  static void callback(void* self, uint8_t* stream, int len);
  void fill(uint8_t* stream, int len);

  uint32_t device_ = 0;
  bool subsystem_ = false;
  int rate_ = 0;
  std::string name_;
  std::string error_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> ring_;
  uint32_t play_pos_ = 0;
  std::atomic<bool> playing_{false};
  std::atomic<uint64_t> played_{0};
};

}  // namespace plat

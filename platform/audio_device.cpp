/*
 * Plays a looping byte ring through an SDL audio device. open() must succeed before
 * create_buffer(), and both before play(); after that the owner keeps the ring filled with write()
 * while SDL's audio thread drains it through callback() and fill(). The ring's bytes and the play
 * cursor are shared by the two threads, and mutex_ guards their copying and moving. close() undoes
 * all of it, and open() runs it first, so a device can be reopened at another rate.
 */
#include "platform/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace plat {
namespace {

// Largest ring accepted: 8 seconds of 192 kHz 16-bit stereo, with room.
constexpr uint32_t kMaxRingBytes = 64u << 20;

bool init_audio() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

// "the audio driver \"alsa\"" when one was asked for or is running.
std::string driver_words() {
  const char* running = SDL_GetCurrentAudioDriver();
  const char* asked = SDL_getenv("SDL_AUDIODRIVER");
  // After a failed start no driver is current, so the requested one is named instead.
  const char* name = running && *running ? running : asked && *asked ? asked : nullptr;
  return name ? std::string("the audio driver \"") + name + "\"" : std::string("the sound library");
}

}  // namespace

AudioDevice::~AudioDevice() { close(); }

std::vector<std::string> AudioDevice::enumerate() {
  std::vector<std::string> names = {"Primary Sound Driver"};
  if (!init_audio()) return names;
  int n = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    // A nameless device still takes its slot, because open() maps entry i + 1 back to SDL device
    // i.
    names.emplace_back(name ? name : "");
  }
  // SDL counts subsystem starts, so this undoes only the start above and leaves an already open
  // device running.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

bool AudioDevice::open(int index, int sampling_rate) {
  close();
  error_.clear();
  if (sampling_rate <= 0) {
    error_ = "the sampling rate " + std::to_string(sampling_rate) + " Hz is not above 0";
    return false;
  }
  if (!init_audio()) {
    error_ = "the sound device: " + driver_words() + " cannot start: " + SDL_GetError();
    return false;
  }
  subsystem_ = true;
  name_.clear();
  // Index 0 or one past the list leaves name_ empty, which opens the default device below.
  if (index > 0 && index <= SDL_GetNumAudioDevices(0)) {
    const char* name = SDL_GetAudioDeviceName(index - 1, 0);
    if (name) name_ = name;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = sampling_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  // With no allowed changes (the last 0), SDL converts to the hardware's format itself, so fill()
  // can rely on 16-bit stereo at the requested rate. The device starts paused.
  device_ = SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 0, &want, &have, 0);
  if (device_ == 0 && !name_.empty()) {
    // Falling back to the default device also clears the name, so device_name() reports what was
    // really opened.
    name_.clear();
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (device_ == 0) {
    error_ = "the sound device cannot be opened by " + driver_words() + ": " + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return false;
  }
  rate_ = sampling_rate;
  return true;
}

bool AudioDevice::create_buffer(uint32_t bytes) {
  if (device_ == 0 || bytes == 0 || bytes % 4 != 0 || bytes > kMaxRingBytes) {
    error_ = "the sound buffer of " + std::to_string(bytes) + " bytes cannot be made" +
             (bytes > kMaxRingBytes ? " (more than " + std::to_string(kMaxRingBytes) + " bytes)" : std::string());
    return false;
  }
  // Allocated before any lock is taken, so the audio thread is not held up and a failure leaves
  // the old ring in place.
  std::vector<uint8_t> ring;
  try {
    ring.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    error_ = "no memory for the sound buffer of " + std::to_string(bytes) + " bytes";
    return false;
  }
  // Device lock first, then mutex_: the order the audio thread takes them in, since SDL holds the
  // device lock around the callback. The reverse order could deadlock.
  SDL_LockAudioDevice(device_);
  {
    std::lock_guard lock(mutex_);
    ring_.swap(ring);
    play_pos_ = 0;
  }
  SDL_UnlockAudioDevice(device_);
  return true;
}

void AudioDevice::close() {
  if (device_ != 0) {
    // Must come before mutex_ is taken: closing waits for a running callback, which may itself be
    // waiting for mutex_.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
  std::lock_guard lock(mutex_);
  ring_.clear();
  ring_.shrink_to_fit();
  play_pos_ = 0;
  playing_ = false;
  rate_ = 0;
}

bool AudioDevice::play() {
  if (device_ == 0 || ring_.empty()) return false;
  playing_ = true;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::stop() {
  if (device_ == 0) return;
  SDL_PauseAudioDevice(device_, 1);
  playing_ = false;
}

void AudioDevice::get_position(uint32_t* play, uint32_t* write) const {
  std::lock_guard lock(mutex_);
  if (play) *play = play_pos_;
  if (write) *write = play_pos_;
}

bool AudioDevice::write(uint32_t offset, const void* data, uint32_t bytes) {
  std::lock_guard lock(mutex_);
  const uint32_t size = static_cast<uint32_t>(ring_.size());
  if (size == 0 || offset >= size || bytes > size || (bytes && !data)) return false;
  const uint8_t* src = static_cast<const uint8_t*>(data);
  // For example, 8 bytes at offset 12 of a 16-byte ring put 4 at the end and 4 at the start.
  uint32_t first = std::min(bytes, size - offset);
  std::memcpy(ring_.data() + offset, src, first);
  if (bytes > first) std::memcpy(ring_.data(), src + first, bytes - first);
  return true;
}

bool AudioDevice::read(uint32_t offset, void* data, uint32_t bytes) const {
  std::lock_guard lock(mutex_);
  const uint32_t size = static_cast<uint32_t>(ring_.size());
  if (size == 0 || offset >= size || bytes > size || (bytes && !data)) return false;
  uint8_t* dst = static_cast<uint8_t*>(data);
  uint32_t first = std::min(bytes, size - offset);
  std::memcpy(dst, ring_.data() + offset, first);
  if (bytes > first) std::memcpy(dst + first, ring_.data(), bytes - first);
  return true;
}

void AudioDevice::clear() {
  std::lock_guard lock(mutex_);
  std::fill(ring_.begin(), ring_.end(), uint8_t{0});
}

void AudioDevice::rewind() {
  std::lock_guard lock(mutex_);
  play_pos_ = 0;
}

void AudioDevice::callback(void* self, uint8_t* stream, int len) {
  static_cast<AudioDevice*>(self)->fill(stream, len);
}

void AudioDevice::fill(uint8_t* stream, int len) {
  std::lock_guard lock(mutex_);
  const uint32_t size = static_cast<uint32_t>(ring_.size());
  if (size == 0 || len <= 0) {
    // Without a ring the device gets silence, and neither the cursor nor played_ moves.
    if (len > 0) std::memset(stream, 0, static_cast<size_t>(len));
    return;
  }
  uint32_t left = static_cast<uint32_t>(len);
  while (left > 0) {
    // Loops because a request can cross the ring's end or exceed its size: 200 bytes from 4000 in
    // a 4096-byte ring copy 96, then 104, leaving the cursor at 104.
    uint32_t n = std::min(left, size - play_pos_);
    std::memcpy(stream, ring_.data() + play_pos_, n);
    stream += n;
    left -= n;
    play_pos_ = (play_pos_ + n) % size;
  }
  played_ += static_cast<uint64_t>(len);
}

}  // namespace plat

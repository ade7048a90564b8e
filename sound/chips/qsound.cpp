/*
 * Drives a QSound DSP model from port writes and renders it as interleaved 32-bit stereo. Init
 * must run first: it builds the table that ties register numbers to voice, echo, filter and delay
 * fields, loads the DSP ROM and creates one resampler per side. Write then collects a 16-bit value
 * byte by byte and hands it to WriteRegister, which stores it through that table and also updates
 * the register image and the channel display. Render steps the DSP at its own rate and pulls
 * output-rate samples from the resamplers.
 */
#include "sound/chips/qsound.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive/unzip.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"
#include "sound/chips/resampler.h"

namespace {

// Display slots of a voice's image row: the eight voice registers, the pan
// and the echo level.
constexpr int kSlotRate = 2;
constexpr int kSlotVolume = 6;
constexpr int kSlotPan = 8;
constexpr int kSlotEcho = 9;

// Display pan of pan register (bits 0-5) - 16, limited to 0-32.
constexpr uint8_t kPanDisplay[33] = {1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  8,  9,  10, 10,
                                     10, 11, 12, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19};

// A rate of 3440 plays 440 Hz.
constexpr double kRateOf440 = 3440.0;

}  // namespace

ssQSound::ssQSound() { register_area_size_ = kImageSize; }

ssQSound::~ssQSound() {
  resampler_free(left_);
  resampler_free(right_);
}

void ssQSound::BuildRegisterMap() {
  // Registers left without a field stay null here; WriteRegister tests for that and drops their
  // data.
  std::fill(std::begin(map_), std::end(map_), nullptr);
  for (int v = 0; v < kPcmVoices; ++v) {
    // The first register of each block holds the next voice's bank.
    map_[8 * v + 0] = &pcm_[(v + 1) % kPcmVoices].bank;
    map_[8 * v + 1] = &pcm_[v].address;
    map_[8 * v + 2] = &pcm_[v].rate;
    map_[8 * v + 3] = &pcm_[v].phase;
    map_[8 * v + 4] = &pcm_[v].loop;
    map_[8 * v + 5] = &pcm_[v].end;
    map_[8 * v + 6] = &pcm_[v].volume;
    map_[0x80 + v] = &pan_[v];
    map_[0xBA + v] = &pcm_[v].echo;
  }
  // The ADPCM pans follow the PCM pans in pan_. The ranges leave room for three voices: a fourth
  // would run into 0x93 and 0xD6, which are assigned separately.
  for (int a = 0; a < kAdpcmVoices; ++a) {
    map_[0x90 + a] = &pan_[kPcmVoices + a];
    map_[0xCA + 4 * a + 0] = &adpcm_[a].start;
    map_[0xCA + 4 * a + 1] = &adpcm_[a].end;
    map_[0xCA + 4 * a + 2] = &adpcm_[a].bank;
    map_[0xCA + 4 * a + 3] = &adpcm_[a].volume;
    map_[0xD6 + a] = &adpcm_[a].key;
  }
  map_[0x93] = &echo_.feedback;
  map_[0xD9] = &echo_.end;
  map_[0xDA] = &fir_[kWetLeft].table;
  map_[0xDB] = &fir_[kDryLeft].table;
  map_[0xDC] = &fir_[kWetRight].table;
  map_[0xDD] = &fir_[kDryRight].table;
  map_[0xDE] = &delay_[kWetLeft].delay;
  map_[0xDF] = &delay_[kDryLeft].delay;
  map_[0xE0] = &delay_[kWetRight].delay;
  map_[0xE1] = &delay_[kDryRight].delay;
  map_[0xE2] = &delay_update_;
  map_[0xE3] = &next_state_;
  map_[0xE4] = &delay_[kWetLeft].volume;
  map_[0xE5] = &delay_[kDryLeft].volume;
  map_[0xE6] = &delay_[kWetRight].volume;
  map_[0xE7] = &delay_[kDryRight].volume;
}

namespace {
// Member names compare case-blind, as the archive set finds them.
bool same_name(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  // The casts matter because tolower is undefined for negative char values other than EOF.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

// Without the right ROM every pan, filter and ADPCM step coefficient would
// be 0 and the chip silent: a ROM missing, unreadable, short or of another
// CRC-32 fails Init with its reason.
bool ssQSound::LoadDspRom() {
  std::memset(dsp_, 0, sizeof(dsp_));
  load_error_.clear();
  ssUnZip zip;
  if (!zip.Open(kDspRomArchive)) {
    load_error_ = std::string("File open error: ") + kDspRomArchive + ".zip";
    return false;
  }
  uint8_t image[kDspRomBytes] = {};
  const int32_t got = zip.ReadFile(kDspRomName, image, sizeof(image), kDspRomBytes, kDspRomCrc);
  if (got == kDspRomBytes) {
    // Words are stored low byte first: bytes 34 12 (hex) become 0x1234.
    for (int n = 0; n < kDspRomWords; ++n) dsp_[n] = int16_t(image[2 * n] | (image[2 * n + 1] << 8));
  } else if (got >= 0) {
    load_error_ = std::string("File read error: ") + kDspRomName + " (" + std::to_string(got) + " of " +
                  std::to_string(kDspRomBytes) + " bytes)";
  } else if (got < -1) {
    load_error_ = std::string("File read error: ") + kDspRomName;
  } else {
    // Not there by name and CRC-32: another file under the name, or none.
    load_error_ = std::string("Archive not found: ") + kDspRomName;
    for (const ssUnZip::Member& m : zip.ListMembers()) {
      if (!same_name(m.name, kDspRomName)) continue;
      char text[96];
      std::snprintf(text, sizeof text, "Invalid file format: %s (CRC-32 %08X, not %08X)", kDspRomName,
                    static_cast<unsigned>(m.crc32), static_cast<unsigned>(kDspRomCrc));
      load_error_ = text;
      break;
    }
  }
  zip.Close();
  return load_error_.empty();
}

bool ssQSound::Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size) {
  BuildRegisterMap();
  name_ = "QSound";
  clock_ = clock;
  // A failed load returns before the sample ROM pointer and the resamplers are touched, so those
  // keep their earlier state.
  if (!LoadDspRom()) return false;
  rom_ = rom;
  rom_size_ = rom ? rom_size : 0;
  // The division is done in integers, so the DSP rate is a whole number of hertz with any fraction
  // dropped.
  dsp_rate_ = double(clock / kClockDivider);
  output_rate_ = double(output_rate);
  // This object owns both resamplers, so a repeated Init has to free the old pair before creating
  // one for the new rates.
  resampler_free(left_);
  resampler_free(right_);
  left_ = resampler_create(dsp_rate_, output_rate_, 1);
  right_ = resampler_create(dsp_rate_, output_rate_, 1);
  for (int v = 0; v < kPcmVoices; ++v) chip_init_channel(info_[v], "QSOUND", v, "%s #%d", 0, 0);
  std::fill(std::begin(key_), std::end(key_), 0u);
  ssSoundChip::SetMuteMask(0);
  ready_ = 0;
  state_ = next_state_ = 0;
  counter_ = 0;
  out_[0] = out_[1] = 0;
  time_ = 0;
  if (left_) resampler_reset(left_);
  if (right_) resampler_reset(right_);
  return true;
}

void ssQSound::Write(int port, uint8_t data) {
  switch (port & 3) {
    case 0:
      latch_ = uint16_t((latch_ & 0x00FF) | (data << 8));
      break;
    case 1:
      latch_ = uint16_t((latch_ & 0xFF00) | data);
      break;
    // The write to port 2 names the register and commits the latch, so both data bytes must come
    // first. The latch is kept afterwards, and a further port 2 write sends the same value to
    // another register.
    case 2:
      WriteRegister(data, latch_);
      break;
    default:
      break;
  }
}

// Meters from the volume and the pan: left (32 - c) / 32 and right c / 32
// of the volume, with c the pan register's position from its centre.
void ssQSound::ShowLevels(int voice) {
  const int64_t v = int16_t(pcm_[voice].volume);
  const int64_t c = int64_t(pan_[voice] & 0x3F) - 16;
  // Volume 2048 with pan 0x20 has c = 16: 2048 * 16 * 127 / 262112 gives 15, so both sides show
  // 45. The clamp handles negative volumes, pans outside 0x10-0x30 and loud voices. Tripling after
  // the integer division makes the levels move in steps of three.
  const int left = int(std::clamp<int64_t>(3 * (v * (32 - c) * 127 / 262112), 0, 127));
  const int right = int(std::clamp<int64_t>(3 * (v * c * 127 / 262112), 0, 127));
  info_[voice].SetLevels(left, right);
}

void ssQSound::WriteRegister(uint8_t reg, uint16_t data) {
  uint16_t old = 0;
  if (uint16_t* field = map_[reg]) {
    // The old value is read before the store so that changes can be detected below; the store
    // comes before ShowLevels, which reads the new volume and pan back from the fields.
    old = *field;
    *field = data;
  }
  ready_ = 0;

  int voice = -1, slot = -1;
  if (reg < 0x80) {
    voice = reg >> 3;
    slot = reg & 7;
  } else if (reg < 0x90) {
    voice = reg & 15;
    slot = kSlotPan;
  } else if (reg >= 0xBA && reg < 0xBA + kPcmVoices) {
    voice = reg - 0xBA;
    slot = kSlotEcho;
  }
  // Other registers have already taken effect through the map; they just have no display row.
  if (voice < 0) return;
  // A row is 16 big-endian words: the volume of voice 2 lands at byte (2 * 16 + 6) * 2 = 76.
  uint8_t* row = image_ + (voice * 16 + slot) * 2;
  row[0] = uint8_t(data >> 8);
  row[1] = uint8_t(data);

  ssChannelInfo& info = info_[voice];
  const bool changed = data != old;
  switch (slot) {
    case kSlotRate:
      info.note = note_from_frequency(std::trunc(data * 440.0 / kRateOf440));
      if (data == 0) {
        key_[voice] = 0;
        info.KeyOff();
      } else if (changed && key_[voice]) {
        info.KeyOn();
        ShowLevels(voice);
      }
      break;
    case kSlotVolume:
      if (data == 0) {
        key_[voice] = 0;
        info.KeyOff();
      } else if (!key_[voice] || changed) {
        key_[voice] = 1;
        info.KeyOn();
        ShowLevels(voice);
      }
      break;
    case kSlotPan:
      // The centre, 0x20, gives index 16 and display pan 10.
      info.pan = kPanDisplay[std::clamp((data & 0x3F) - 16, 0, 32)];
      if (changed && key_[voice]) {
        info.KeyOn();
        ShowLevels(voice);
      }
      break;
    default:
      break;
  }
}

ssChannelInfo* ssQSound::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kPcmVoices ? &info_[channel] : nullptr;
}

int ssQSound::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(image_, kImageSize, dest, max_len, start);
}

// Each output frame runs the DSP samples that fall due before it, then
// reads both resamplers.
void ssQSound::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
  // Without both resamplers the buffer stays silent, as it was cleared just above.
  if (!left_ || !right_) return;
  for (unsigned i = 0; i < frames; ++i) {
    // time_ carries the remainder across frames and calls. With a DSP rate of 3 and an output rate
    // of 2, time_ goes 0, 2, 4 for two steps and leaves 1; the next frame takes one step and
    // leaves 0, so three steps serve two frames.
    while (time_ < dsp_rate_) {
      time_ += output_rate_;
      StepDsp();
      resampler_push(left_, 0, out_[0]);
      resampler_push(right_, 0, out_[1]);
    }
    time_ -= dsp_rate_;
    out[2 * i] = int32_t(resampler_output(left_, 0));
    out[2 * i + 1] = int32_t(resampler_output(right_, 0));
  }
}

// The six rhythm instruments of the fmsyn OPNA, played from 16-bit mono
// WAV files: "2608_BD.WAV", "2608_SD.WAV", "2608_TOP.WAV", "2608_HH.WAV",
// "2608_TOM.WAV" and "2608_RIM.WAV" ("2608_RYM.WAV" when the last one is
// missing).
#include <algorithm>
#include <cstring>

#include "sound/fm/engines/fmsyn_fileio.h"
#include "sound/fm/engines/fmsyn_opna.h"

namespace FM {

namespace {

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

// The header as the rhythm files have it: "RIFF", size, "WAVE", "fmt ",
// then from byte 16 the format chunk's size and body; chunks follow until
// "data". Every size comes from the file: a chunk that runs past the end of
// the file loads what is there.
bool OPNA::LoadRhythmSample(Rhythm& r, const std::string& path) {
  FileIO file;
  if (!file.Open(path, FileIO::kReadOnly)) return false;
  uint8_t fmt[24];
  if (!file.Seek(16, FileIO::kBegin) || file.Read(fmt, sizeof fmt) != int64_t(sizeof fmt)) return false;
  const uint32_t fmt_size = le32(fmt);
  const uint16_t tag = le16(fmt + 4), channels = le16(fmt + 6);
  const uint32_t rate = le32(fmt + 8);
  if (!file.Seek(int64_t(fmt_size) - 20, FileIO::kCurrent)) return false;
  uint32_t data_size = 0;
  for (;;) {
    uint8_t chunk[8];
    if (file.Read(chunk, sizeof chunk) != int64_t(sizeof chunk)) return false;
    if (std::memcmp(chunk, "data", 4) == 0) {
      data_size = le32(chunk + 4);
      break;
    }
    if (!file.Seek(int64_t(le32(chunk + 4)), FileIO::kCurrent)) return false;
  }
  if (data_size > kMaxRhythmBytes || tag != 1 || channels > 1) return false;
  std::vector<uint8_t> bytes(data_size & ~1u);
  const int64_t got = file.Read(bytes.data(), int64_t(bytes.size()));
  if (got < 0) return false;
  std::vector<int16_t> samples(size_t(got) / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(le16(&bytes[2 * i]));
  r.samples = std::move(samples);
  r.rate = rate;
  r.step = uint32_t(uint64_t(rate) * 1024 / rate_);
  r.size = uint32_t(r.samples.size() * 1024);
  r.position = r.size;
  return true;
}

bool OPNA::LoadRhythmSamples(const char* directory) {
  const std::string dir = directory ? directory : "";
  for (Rhythm& r : rhythm_) r.position = ~0u;
  bool ok = true;
  for (int i = 0; i < kInstruments && ok; ++i) {
    Rhythm& r = rhythm_[i];
    ok = LoadRhythmSample(r, dir + "2608_" + kRhythmNames[i] + ".WAV");
    if (!ok && i == kInstruments - 1) ok = LoadRhythmSample(r, dir + "2608_RYM.WAV");
  }
  if (!ok) {
    for (Rhythm& r : rhythm_) {
      r.samples.clear();
      r.samples.shrink_to_fit();
      r.size = r.position = 0;
      r.rate = r.step = 0;
    }
  }
  return ok;
}

void OPNA::MixRhythm(int32_t* buffer, int frames) {
  if (rhythm_total_volume_ >= 128 || rhythm_[0].samples.empty() || !rhythm_keys_) return;
  for (int i = 0; i < kInstruments; ++i) {
    if (!(rhythm_keys_ & (1u << i))) continue;
    Rhythm& r = rhythm_[i];
    const int att = std::clamp(rhythm_total_level_ + rhythm_total_volume_ + r.level + r.volume, -31, 127);
    const int v = AttenuationTable(att) >> 4;
    const bool muted = (sample_mute_ >> i) & 1;
    const int32_t left = (!muted && (r.pan & 2)) ? ~0 : 0;
    const int32_t right = (!muted && (r.pan & 1)) ? ~0 : 0;
    for (int f = 0; f < frames && r.position < r.size; ++f) {
      const int s = (r.samples[r.position / 1024] * v) >> 12;
      r.position += r.step;
      buffer[2 * f] += s & left;
      buffer[2 * f + 1] += s & right;
    }
  }
}

}  // namespace FM

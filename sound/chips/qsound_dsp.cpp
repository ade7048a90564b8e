// What the QSound DSP program computes per sample, state by state.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sound/chips/qsound.h"

namespace {

constexpr uint16_t kDefaultPan = 0x120;    // centre of the pan tables
constexpr uint16_t kDefaultBank = 0x8000;
constexpr uint16_t kLineVolume = 0x3FFF;
constexpr int32_t kMixLimit = (1 << 29) - 1;
constexpr int32_t kPositionLimit = 0x7FFFFFF;  // 16.12 voice positions

int32_t Clamp16(int64_t v) { return int32_t(std::clamp<int64_t>(v, -32768, 32767)); }

// n taps: the newest input meets the last coefficient, the n - 1 older
// inputs (oldest first, from the ring position) the others. The ring is
// walked in its two contiguous runs.
int64_t RunFir(ssQSound::Fir& f, int16_t input) {
  const int n = f.taps;
  if (n <= 0) return 0;
  const int older = n - 1;
  if (f.position >= older) f.position = 0;
  const int p = f.position;
  const int16_t* c = f.coefficient;
  int64_t acc = 0;
  for (int k = 0; k < older - p; ++k) acc += int32_t(f.history[p + k]) * c[k];
  for (int k = older - p; k < older; ++k) acc += int32_t(f.history[k - (older - p)]) * c[k];
  acc += int32_t(input) * c[older];
  if (older > 0) {
    f.history[p] = input;
    f.position = p + 1 >= older ? 0 : p + 1;
  }
  return -4 * acc;
}

// A delay line takes its input, then answers the entry at its read
// position times its volume.
int32_t RunDelay(ssQSound::DelayLine& d, int16_t input) {
  d.line[d.write] = input;
  if (++d.write >= ssQSound::kDelaySize) d.write = 0;
  const int32_t value = int32_t(d.line[d.read]) * int16_t(d.volume);
  if (++d.read >= ssQSound::kDelaySize) d.read = 0;
  return value;
}

void UpdateReadPosition(ssQSound::DelayLine& d) {
  int r = (int(d.write) - int(d.delay)) % ssQSound::kDelaySize;
  if (r < 0) r += ssQSound::kDelaySize;
  d.read = uint16_t(r);
}

}  // namespace

void ssQSound::StepDsp() {
  switch (state_) {
    case kNormal1:
    case kNormal2:
      NormalStep();
      break;
    case kRefresh1:
      Refresh(kFilterSize, 0, kNormal1);
      break;
    case kRefresh2:
      Refresh(45, 44, kNormal2);
      break;
    default:
      InitialisationStep();
      break;
  }
}

// Three samples: the first clears the voices and sets up the mode's delays,
// filter tables and echo, the next two wait; then the refresh runs.
void ssQSound::InitialisationStep() {
  if (counter_ >= 2) {
    state_ = next_state_;
    counter_ = 0;
    return;
  }
  if (counter_ == 1) {
    counter_ = 2;
    return;
  }
  std::memset(pcm_, 0, sizeof(pcm_));
  std::memset(adpcm_, 0, sizeof(adpcm_));
  std::memset(voice_out_, 0, sizeof(voice_out_));
  for (Fir& f : fir_) {
    f.taps = 0;
    f.position = 0;
    std::memset(f.history, 0, sizeof(f.history));
  }
  std::memset(delay_, 0, sizeof(delay_));
  std::memset(&echo_, 0, sizeof(echo_));
  std::fill(std::begin(pan_), std::end(pan_), kDefaultPan);
  for (PcmVoice& p : pcm_) p.bank = kDefaultBank;
  for (AdpcmVoice& a : adpcm_) a.bank = kDefaultBank;

  if (state_ == kInit2) {
    delay_[kWetLeft].delay = 1;
    fir_[kWetLeft].table = fir_[kDryLeft].table = kFilterTable2Left;
    fir_[kWetRight].table = fir_[kDryRight].table = kFilterTable2Right;
    echo_.end = kEchoBase2 + 6;
    next_state_ = kRefresh2;
  } else {
    delay_[kDryLeft].delay = 46;
    delay_[kDryRight].delay = 48;
    fir_[kWetLeft].table = kFilterTable1 + kFilterSize;
    fir_[kWetRight].table = kFilterTable1 + 2 * kFilterSize;
    echo_.end = kEchoBase1 + 6;
    next_state_ = kRefresh1;
  }
  for (DelayLine& d : delay_) d.volume = kLineVolume;
  delay_update_ = 1;
  counter_ = 1;
}

// Loads the coefficients from the filters' table positions.
void ssQSound::Refresh(int wet_taps, int dry_taps, uint16_t normal_state) {
  const int taps[4] = {wet_taps, wet_taps, dry_taps, dry_taps};
  for (int i = 0; i < 4; ++i) {
    Fir& f = fir_[i];
    if (taps[i] == 0) continue;
    f.taps = taps[i];
    for (int k = 0; k < f.taps; ++k) f.coefficient[k] = Rom(f.table + k);
  }
  state_ = next_state_ = normal_state;
}

uint8_t ssQSound::SampleByte(uint16_t bank, uint16_t address) const {
  const size_t at = (size_t(bank & 0x7FFF) << 16) | address;
  return at < rom_size_ ? rom_[at] : 0;
}

// PCM voices: the sample times the volume; the 16.12 position advances by
// the rate and loops back by the loop length at the end address. A muted
// voice stands still.
int64_t ssQSound::StepPcm() {
  const uint64_t mute = GetMuteMask();
  int64_t echo = 0;
  for (int v = 0; v < kPcmVoices; ++v) {
    if ((mute >> v) & 1) {
      voice_out_[v] = 0;
      continue;
    }
    PcmVoice& p = pcm_[v];
    const int32_t sample = int16_t(uint16_t(SampleByte(p.bank, p.address) << 8));
    voice_out_[v] = int16_t((int32_t(int16_t(p.volume)) * sample) >> 14);
    echo += int64_t(int16_t(p.echo)) * voice_out_[v] * 4;
    int32_t position = ((int32_t(int16_t(p.address)) * 4096) | (p.phase >> 4)) + p.rate;
    if ((position >> 12) >= int16_t(p.end)) position -= int32_t(p.loop) << 12;
    position = std::clamp(position, -kPositionLimit - 1, kPositionLimit);
    p.address = uint16_t(position >> 12);
    p.phase = uint16_t((position << 4) & 0xFFFF);
  }
  return echo;
}

// One ADPCM voice per sample in turn, a nibble each: voices 0-2 take their
// high nibbles in the first three samples of the cycle, their low nibbles
// in the last three.
void ssQSound::StepAdpcm() {
  const int a = int(counter_ % 3);
  const int nibble = int(counter_ / 3);
  AdpcmVoice& d = adpcm_[a];
  int32_t s = voice_out_[kPcmVoices + a];
  int step;
  if (nibble == 0) {
    if (d.address == d.end) d.current_volume = 0;
    if (d.key) {
      d.address = d.start;
      d.current_volume = d.volume;
      d.step_size = 10;
      d.key = 0;
      s = 0;
    }
    step = int8_t(SampleByte(d.bank, d.address) & 0xF0) >> 4;
  } else {
    step = int8_t(uint8_t(SampleByte(d.bank, d.address) << 4)) >> 4;
    ++d.address;
  }
  int32_t delta = ((1 + std::abs(2 * step)) * int32_t(d.step_size)) >> 1;
  if (step <= 0) delta = -delta;
  const int32_t n = Clamp16(int64_t(s) + delta);
  d.step_size = uint16_t(std::clamp((int32_t(Rom(kAdpcmStepTable + step)) * int32_t(d.step_size)) >> 6, 1, 2000));
  voice_out_[kPcmVoices + a] = int16_t((n * int32_t(int16_t(d.current_volume))) >> 16);
}

// The echo line's output averages two neighbouring entries; the entry
// read is replaced by the voices' echo sum plus the fed-back average.
int32_t ssQSound::StepEcho(int64_t echo_input) {
  const int16_t t = echo_.line[echo_.position];
  const int32_t a = (int32_t(int16_t(echo_.last)) + t) >> 1;
  echo_.last = uint16_t(t);
  echo_.line[echo_.position] = int16_t((echo_input + int64_t(int16_t(echo_.feedback)) * a * 4) >> 16);
  if (++echo_.position >= echo_.length) echo_.position = 0;
  return a * (1 << 14);
}

// One side: the voices through the dry and the wet pan laws (the echo
// enters the dry left and the wet right), the wet sum through its FIR
// filter (and the dry sum through its own in mode 2), both through their
// delay lines.
void ssQSound::StepSide(int side, int32_t echo, bool mode2) {
  int64_t dry = side == 0 ? echo : 0;
  int64_t wet = side == 1 ? echo : 0;
  const int table = kPanChannel * side;
  for (int i = 0; i < kVoices; ++i) {
    dry -= int64_t(voice_out_[i]) * Rom(pan_[i] + table + kDryPanTable);
    wet -= int64_t(voice_out_[i]) * Rom(pan_[i] + table + kWetPanTable);
  }
  dry = std::clamp<int64_t>(dry, -kMixLimit, kMixLimit);
  wet = std::clamp<int64_t>(wet, -kMixLimit, kMixLimit);

  Fir& wet_fir = fir_[kWetLeft + side];
  const int64_t w = RunFir(wet_fir, int16_t((wet * 4) >> 16));
  int64_t x = dry * 4;
  if (mode2) x = RunFir(fir_[kDryLeft + side], int16_t(x >> 16));

  DelayLine& wet_line = delay_[kWetLeft + side];
  DelayLine& dry_line = delay_[kDryLeft + side];
  const int64_t sum = int64_t(RunDelay(wet_line, int16_t(w >> 16))) + RunDelay(dry_line, int16_t(x >> 16));
  out_[side] = int16_t(std::clamp<int64_t>((sum + 0x2000) >> 14, -32767, 32767));
  if (delay_update_) {
    UpdateReadPosition(wet_line);
    UpdateReadPosition(dry_line);
  }
}

void ssQSound::NormalStep() {
  const bool mode2 = state_ == kNormal2;
  ready_ = 0x80;
  const int length = int(echo_.end) - (mode2 ? kEchoBase2 : kEchoBase1);
  echo_.length = uint16_t(std::clamp(length, 0, kEchoSize));

  const int64_t echo_input = StepPcm();
  StepAdpcm();
  const int32_t echo = StepEcho(echo_input);
  StepSide(0, echo, mode2);
  StepSide(1, echo, mode2);

  ++counter_;
  delay_update_ = 0;
  if (counter_ >= kCycle) {
    state_ = next_state_;
    counter_ = 0;
  }
}

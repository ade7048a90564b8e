/*
 * Renders ES5505 and ES5506 voices from classic cores and keeps a display of what the program
 * writes. Init installs the ROM regions, then StartCore takes an instance and starts it; the
 * register calls use the token this yields, so Init comes first. A write goes to the core, then to
 * the register mirror and the channel view. Render pulls blocks from the core, has FormPair reduce
 * each sample to a stereo pair, and resamples the pairs to the output rate.
 */
#include "sound/chips/es5505.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/es5510/es5510.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

// Process-wide sets of core instances in use, one per class.
ssCoreSlots<2> es5505_instances;
ssCoreSlots<2> es5506_instances;

constexpr int kNoteEntries = 32768;
constexpr uint8_t kNoteOff = 127;   // frequency value 0
constexpr uint8_t kNoteHigh = 132;  // values of 0x8000 and above

// ES5505 register numbers the display follows.
constexpr uint32_t kRegControl = 0;
constexpr uint32_t kRegFrequency = 1;
constexpr uint32_t kRegVolumeLeft = 8;
constexpr uint32_t kRegVolumeRight = 9;
constexpr uint32_t kRegPage = 15;
constexpr uint32_t kES5506PageOffset = 0x3F;  // register 15, lane 3

inline int32_t clamp16(int32_t v) { return std::clamp(v, -32768, 32767); }

}  // namespace

// ---- shared --------------------------------------------------------------------

ssES550xChip::ssES550xChip(int32_t type, ssCoreSlots<2>& instances) : type_(type), instances_(instances) {
  // One core call makes at most ES5506_BLOCK samples, whatever the chip rate.
  scratch_.assign(size_t(ES5506_BLOCK) * (kCoreChannels + 2), 0);
  // One block for each core channel comes first, then the left and the right block of finished
  // pairs. The pointers lead into scratch_, so resizing it would leave them dangling.
  for (int k = 0; k < kCoreChannels; ++k) core_out_[k] = scratch_.data() + size_t(k) * ES5506_BLOCK;
  pair_left_ = scratch_.data() + size_t(kCoreChannels) * ES5506_BLOCK;
  pair_right_ = pair_left_ + ES5506_BLOCK;
}

ssES550xChip::~ssES550xChip() {
  if (instance_ < 0) return;
  instances_.Release(instance_, type_, token_);
}

bool ssES550xChip::StartCore(uint32_t clock, int output_rate, const char* name, sound_info_fn info, const void* config) {
  clock_ = clock;
  name_ = name;
  output_rate_ = chip_start_context(output_rate)->sample_rate;
  // A second Init keeps the slot it has. With both slots taken the display is still filled in, but
  // the start fails below.
  if (instance_ < 0) instance_ = instances_.Take();
  for (int c = 0; c < kChannels; ++c) chip_init_channel(channels_[c], name, c, "%s #%d", 1, 0);
  note_.assign(kNoteEntries, 0);
  note_[0] = kNoteOff;
  for (int i = 1; i < kNoteEntries; ++i) {
    // An entry is 126 less the note of clock / (8 i), so it rises with the register value. At 16
    // MHz entry 4545 gives 440 Hz, note 57, and holds 69; entry 9090 is an octave lower and holds
    // 81. Note 127 would give -1 and is kept at 0.
    const double n = std::trunc(12.0 * std::log2(double(clock) / (8.0 * i) / 440.0) + 57.0 + 0.5);
    note_[i] = uint8_t(std::max(0, 126 - int(std::clamp(n, 0.0, 127.0))));
  }
  phase_ = 0;
  previous_[0] = previous_[1] = current_[0] = current_[1] = 0;
  // The base call, since no core may be running yet; the override after the start passes the mask
  // to the core.
  ssSoundChip::SetMuteMask(0);
  if (instance_ < 0) return false;
  if (token_) chip_stream_unregister(type_, token_);  // a second Init starts afresh
  chip_set_index(type_);
  token_ = ssStartCore(info, instance_, clock, config);
  SetMuteMask(0);
  return token_ != nullptr;
}

int32_t ssES550xChip::Word(int32_t sum) { return clamp16(sum >> kWordShift); }

uint8_t ssES550xChip::NoteOf(uint32_t value) const {
  // frequency_ can reach 17 bits, so values past the table are caught before the lookup.
  if (value >= 0x8000 || note_.empty()) return kNoteHigh;
  return note_[value];
}

ssChannelInfo* ssES550xChip::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &channels_[channel] : nullptr;
}

void ssES550xChip::SetMuteMask(uint64_t mask) {
  ssSoundChip::SetMuteMask(mask);
  es5506_set_mute_mask(token_, uint32_t(mask));
}

void ssES550xChip::ShowControl(int voice, uint32_t data) {
  if ((data & ES5506_CTRL_STOPS) == ES5506_CTRL_STOPS)
    channels_[voice].KeyOff();
  else
    channels_[voice].KeyOn();
}

void ssES550xChip::ShowFrequency(int voice) { channels_[voice].note = NoteOf(frequency_[voice]); }

void ssES550xChip::ShowLevels(int voice, int left_byte, int right_byte) {
  ssChannelInfo& info = channels_[voice];
  // Halving keeps the levels within 0-127. Bytes 200 and 60 become 100 and 30, which put the pan
  // at 5, left of the centre 10.
  const int left = left_byte >> 1;
  const int right = right_byte >> 1;
  info.SetLevels(left, right);
  chip_set_pan_from_levels(info, left, right, 256);
}

void ssES550xChip::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 2 || !outputs[0] || !outputs[1]) return;
  auto* out_left = static_cast<int32_t*>(outputs[0]);
  auto* out_right = static_cast<int32_t*>(outputs[1]);
  std::fill(out_left, out_left + frames, 0);
  std::fill(out_right, out_right + frames, 0);
  const chip_stream_update_fn update = instance_ >= 0 && token_ ? chip_stream_callback(type_, instance_) : nullptr;
  if (!update) return;

  const int64_t step = es5506_resample_step(token_);
  int available = 0;
  int used = 0;
  for (unsigned f = 0; f < frames; ++f) {
    while (phase_ >= kOne) {
      if (used == available) {
        // The core samples the rest of this request will use up, so none is left over when the
        // local counters go. With 3 frames to go, a step of 24576 and phase_ 20000 it is (2 x
        // 24576 + 20000) >> 14 = 4. A need beyond one block is met by further passes.
        const int64_t need = ((int64_t(frames - f) - 1) * step + phase_) >> 14;
        available = int(std::min<int64_t>(need, ES5506_BLOCK));
        used = 0;
        update(token_, 0, core_out_, available);
        for (int i = 0; i < available; ++i) FormPair(i, pair_left_[i], pair_right_[i]);
      }
      phase_ -= kOne;
      previous_[0] = current_[0];
      previous_[1] = current_[1];
      current_[0] = pair_left_[used];
      current_[1] = pair_right_[used];
      ++used;
    }
    // A linear blend: previous 1000, current 2000 and phase_ 4096 give 1250. Phase 0 gives the
    // previous sample, so the output trails the core by one sample.
    const int64_t back = kOne - phase_;
    out_left[f] = clamp16(int32_t((back * previous_[0] + int64_t(phase_) * current_[0]) >> 14));
    out_right[f] = clamp16(int32_t((back * previous_[1] + int64_t(phase_) * current_[1]) >> 14));
    phase_ = int32_t(phase_ + step);
  }
}

// ---- ES5505 --------------------------------------------------------------------

ssES5505::ssES5505() : ssES550xChip(CHIP_TYPE_ES5505, es5505_instances) { register_area_size_ = kRegisterArea; }

bool ssES5505::Init(uint32_t clock, int output_rate, const void* rom, uint32_t rom_size, ES5510* dsp) {
  dsp_ = dsp;
  chip_start_context(output_rate);
  // Both regions get the same image; a null rom counts as empty whatever its stated size.
  chip_region_set(0, rom, rom ? rom_size : 0);
  chip_region_set(1, rom, rom ? rom_size : 0);
  config_ = es5505_start_config{1, 1, nullptr, nullptr, 4};
  return StartCore(clock, output_rate, "ES5505", es5505_info, &config_);
}

uint16_t ssES5505::Read(uint32_t address, uint16_t) { return es5505_reg_read(token_, (address >> 1) & 0xF); }

// A clear byte in the mask means that byte is written. Pages 0-31 fill the first half of the
// mirror and drive the display, pages 32-63 fill the second half, and higher pages reach the core
// alone. Register 8 of page 33 lands at 1024 + 32 + 16 = 1072.
void ssES5505::Write(uint32_t address, uint16_t data, uint16_t mask) {
  const uint32_t r = (address >> 1) & 0xF;
  es5505_reg_write(token_, r, data, mask);
  if (r == kRegPage) {
    page_ = data & 0x7F;
    return;
  }
  const uint32_t v = page_ & 0x1F;
  const uint32_t at = address & 0x1E;  // the register at twice its number, big-endian
  if (page_ < 32) {
    mirror_[32 * v + at] = uint8_t(data >> 8);
    mirror_[32 * v + at + 1] = uint8_t(data);
  } else if (page_ < 64) {
    mirror_[1024 + 32 * v + at] = uint8_t(data >> 8);
    mirror_[1024 + 32 * v + at + 1] = uint8_t(data);
    return;
  } else {
    return;
  }
  const int voice = int(v);
  switch (r) {
    case kRegControl:
      if ((mask & 0xFF) == 0) ShowControl(voice, data);
      break;
    case kRegFrequency:
      // The two data bytes sit one bit up in frequency_ and are replaced separately: 0x1234
      // written whole gives 0x2468.
      if ((mask & 0xFF) == 0) frequency_[voice] = (frequency_[voice] & ~0x1FEu) | uint32_t(data & 0xFF) << 1;
      if ((mask & 0xFF00) == 0) frequency_[voice] = (frequency_[voice] & ~0x1FE00u) | uint32_t(data >> 8) << 9;
      ShowFrequency(voice);
      break;
    case kRegVolumeLeft:
    case kRegVolumeRight:
      // Both high bytes come from the mirror, already updated above, because the pan needs the two
      // sides together.
      ShowLevels(voice, mirror_[32 * v + 2 * kRegVolumeLeft], mirror_[32 * v + 2 * kRegVolumeRight]);
      break;
    default: break;
  }
}

void ssES5505::SetVoiceBank(int voice, uint32_t offset) {
  if (es5506_chip_state* core = GetCore(); core && voice >= 0 && voice < kChannels)
    core->voices[voice].bank_offset = offset;
}

int ssES5505::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kRegisterArea, dest, max_len, start);
}

void ssES5505::FormPair(int i, int32_t& left, int32_t& right) {
  left = Word(core_out_[0][i]);
  right = Word(core_out_[1][i]);
  if (!dsp_) return;
  // The serial inputs have to be set before the program runs, and its results read after it. With
  // HaltLine set the program is not run, but serial outputs 6 and 7 are still added. The sums may
  // pass 16 bits; Render clips them.
  for (int k = 2; k < kCoreChannels; ++k) dsp_->SetSerial(k - 2, Word(core_out_[k][i]));
  if (!dsp_->HaltLine) dsp_->Execute(256);
  left += dsp_->GetSerial(6);
  right += dsp_->GetSerial(7);
}

// ---- ES5506 --------------------------------------------------------------------

ssES5506::ssES5506() : ssES550xChip(CHIP_TYPE_ES5506, es5506_instances) {}

bool ssES5506::Init(uint32_t clock, int output_rate, Rom rom0, Rom rom1, Rom rom2, Rom rom3, es5506_irq_fn irq) {
  chip_start_context(output_rate);
  const Rom roms[4] = {rom0, rom1, rom2, rom3};
  for (int b = 0; b < 4; ++b) chip_region_set(b, roms[b].data, roms[b].data ? roms[b].size : 0);
  config_ = es5506_start_config{{0, 1, 2, 3}, irq, nullptr, 4};
  return StartCore(clock, output_rate, "ES5506", es5506_info, &config_);
}

uint8_t ssES5506::Read(uint32_t address) { return es5506_reg_read(token_, (address >> 1) & 0xFF); }

void ssES5506::Write(uint32_t address, uint8_t data) {
  const uint32_t r = (address >> 1) & 0xFF;
  es5506_reg_write(token_, r, data);
  if (r == kES5506PageOffset) {
    page_ = data & 0x7F;
    return;
  }
  // Voice pages are 0-31; writes to higher pages reach the core but neither the mirror nor the
  // display.
  if (page_ >= 32) return;
  // One mirror byte for each pair of lanes of registers 0-15.
  const uint32_t d = (address >> 2) & 0x7F;
  if (d >= 32) return;
  const uint32_t v = page_ & 0x1F;
  const int voice = int(v);
  mirror_[32 * v + d] = data;
  switch (d) {
    case 0: ShowControl(voice, data); break;
    case 1:
      if (data) frequency_[voice] = (frequency_[voice] & ~0x1FEu) | uint32_t(data) << 1;
      ShowFrequency(voice);
      break;
    case 8:
    case 9: ShowLevels(voice, mirror_[32 * v + 16], mirror_[32 * v + 18]); break;
    default: break;
  }
}

int ssES5506::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kMirrorSize, dest, max_len, start);
}

void ssES5506::FormPair(int i, int32_t& left, int32_t& right) {
  // Core channels past the first two do not reach the output here.
  left = Word(core_out_[0][i]);
  right = Word(core_out_[1][i]);
}

#include "sound/chips/midiout.h"

#include <cstring>
#include <mutex>

#include "hwout/midi_out_stream.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

// MIDI controllers the channel view follows.
enum : uint8_t {
  kControlVolume = 7,
  kControlPan = 10,
  kAllSoundOff = 120,
  kResetControllers = 121,
  kAllNotesOff = 123,
};
constexpr uint8_t kActiveSensing = 0xFE;

// The MT-32 and the CM-64: their pan runs from right (0) to left (127), the
// other modules' the other way round, and they know no all-sound-off.
bool mt32_family(int module) { return module == ssMIDIOUTStream::kMT32 || module == ssMIDIOUTStream::kCM64; }

// The state a status byte opens; -1 for the bytes from 0xF4 up that leave
// the state as it is (real-time bytes, 0xF4, 0xF5, 0xF7).
int state_of_status(uint8_t b) {
  if (b >= 0xC0 && b <= 0xDF) return ssMIDIOUT::kOneData;
  if (b < 0xF0) return ssMIDIOUT::kTwoData;
  switch (b) {
    case 0xF0: return ssMIDIOUT::kExclusive;
    case 0xF1: return ssMIDIOUT::kQuarterFrame;
    case 0xF2: return ssMIDIOUT::kSongPosition;
    case 0xF3: return ssMIDIOUT::kSongSelect;
    case 0xF6: return ssMIDIOUT::kTuneRequest;
    default: return -1;
  }
}

}  // namespace

ssMIDIOUT::ssMIDIOUT(int mode, int module_type) : mode_(mode), module_(module_type) {
  register_area_size_ = kBufferSize;
  for (int i = 0; i < kChannels; ++i) chip_init_channel_label(channels_[i], nullptr);
}

ssMIDIOUT::~ssMIDIOUT() { CloseOutput(); }

const char* ssMIDIOUT::Label(int mode, int module_type) {
  if (mode == kModeMT32Emu) return "MT-32 EMU";
  if (mode == kModeVermouth) return "Vermouth";
  switch (module_type) {
    case ssMIDIOUTStream::kMT32: return "MT-32";
    case ssMIDIOUTStream::kCM64: return "CM-64";
    case ssMIDIOUTStream::kSC55: return "SC-55";
    case ssMIDIOUTStream::kGM: return "GM";
    case ssMIDIOUTStream::kGS: return "GS";
    case ssMIDIOUTStream::kM1: return "M1";
    case ssMIDIOUTStream::kSC88: return "SC-88";
    case ssMIDIOUTStream::kSC88Pro: return "SC-88Pro";
    default: return "MIDI";
  }
}

bool ssMIDIOUT::Init(int output_rate) {
  const int rate = output_rate;
  bool opened = false;
  switch (mode_) {
    case kModeStream: opened = OpenStream(); break;
    case kModeMT32Emu: opened = OpenMT32Emu(rate); break;
    case kModeVermouth: opened = OpenVermouth(rate); break;
    default: break;
  }
  if (!opened) return false;

  const char* label = Label(mode_, module_);
  name_ = label;
  parser_.position = 0;
  std::memset(parser_.buffer, 0, sizeof parser_.buffer);
  for (int i = 0; i < kChannels; ++i) {
    ssChannelInfo& ch = channels_[i];
    chip_init_channel(ch, label, i, "%s #%d", /*level_style=*/1);
    ch.levels[0] = 127;
    ch.levels[1] = 127;
  }
  SetMuteMask(0);
  return true;
}

// ---- the parser -------------------------------------------------------------------

// Starts a message with b: a status byte becomes the running status (a
// note-on to a muted channel goes out as a note-off of the same key); a data
// byte continues the running status.
void ssMIDIOUT::BeginMessage(uint8_t& b) {
  Parser& p = parser_;
  p.position = 0;
  if (b & 0x80) {
    p.running_status = b;
    const int state = state_of_status(b);
    if (state >= 0) p.state = state;
    if ((b & 0xF0) == 0x90 && ((mute_mask_.load(std::memory_order_relaxed) >> (b & 15)) & 1)) b = uint8_t(0x80 | (b & 15));
  } else {
    p.buffer[0] = p.running_status;
    p.position = 1;
    p.state = kTwoData;
  }
}

bool ssMIDIOUT::MessageComplete(uint8_t b) const {
  const int n = parser_.position;
  switch (parser_.state) {
    case kOneData: return n == 2;
    case kTwoData: return n == 3;
    case kExclusive: return b == 0xF7;
    case kQuarterFrame: return n == 2;
    case kTuneRequest: return n == 1;
    case kSongSelect: return n == 2;
    case kSongPosition: return n == 3;
    default: return false;
  }
}

void ssMIDIOUT::WriteByte(uint8_t b) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  Parser& p = parser_;
  const bool channel_message = p.state == kOneData || p.state == kTwoData;
  if (p.state == kIdle || (channel_message && (b & 0x80))) BeginMessage(b);
  p.buffer[p.position] = b;
  if (++p.position == kBufferSize) p.position = 0;
  if (MessageComplete(b)) {
    if (p.state == kOneData || p.state == kTwoData) ShowMessage();
    p.state = kIdle;
  }
  Output(b);
}

// The channel records from a complete channel message.
void ssMIDIOUT::ShowMessage() {
  const uint8_t s = parser_.buffer[0];
  const uint8_t d1 = parser_.buffer[1] & 0x7F;
  const uint8_t d2 = parser_.buffer[2] & 0x7F;
  if (s == kActiveSensing) {
    for (ssChannelInfo& ch : channels_) ch.status = 0;
    return;
  }
  ssChannelInfo& ch = channels_[s & 15];
  switch (s & 0xF0) {
    case 0x90:
      if (d2 != 0) {
        ch.status = 255;
        ch.note = d1;
      } else {
        ch.KeyOff();
      }
      break;
    case 0x80: ch.KeyOff(); break;
    case 0xB0:
      switch (d1) {
        case kAllSoundOff:
        case kResetControllers:
        case kAllNotesOff: ch.status = 0; break;
        case kControlVolume: ch.SetLevel(d2); break;
        case kControlPan: {
          const int v = mt32_family(module_) ? 127 - d2 : d2;
          ch.pan = uint8_t(1 + v / 7);  // 1 left .. 19 right
          break;
        }
        default: break;
      }
      break;
    default: break;
  }
}

// ---- base operations ------------------------------------------------------------

ssOutputFormat ssMIDIOUT::GetOutputFormat(int) {
  return mode_ == kModeVermouth ? SS_OUTPUT_STEREO32 : SS_OUTPUT_STEREO16;
}

ssChannelInfo* ssMIDIOUT::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &channels_[channel] : nullptr;
}

int ssMIDIOUT::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(parser_.buffer, kBufferSize, dest, max_len, start);
}

void ssMIDIOUT::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs || !outputs[0]) return;
  if (mode_ == kModeMT32Emu && synth_.render) {
    reinterpret_cast<Synth::Mix16>(synth_.render)(static_cast<int16_t*>(outputs[0]), frames);
  } else if (mode_ == kModeVermouth && synth_.render) {
    reinterpret_cast<Synth::Mix32>(synth_.render)(static_cast<int32_t*>(outputs[0]), frames);
  } else {
    const size_t frame_bytes = mode_ == kModeVermouth ? 2 * sizeof(int32_t) : 2 * sizeof(int16_t);
    std::memset(outputs[0], 0, frames * frame_bytes);
  }
}

// A channel whose mute bit changes while no message is in progress is
// silenced at the module: all notes off on the MT-32 and CM-64 (which know
// no all-sound-off), all sound off elsewhere.
void ssMIDIOUT::SetMuteMask(uint64_t mask) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  const uint64_t changed = mute_mask_.load(std::memory_order_relaxed) ^ mask;
  const uint8_t silence = mt32_family(module_) ? kAllNotesOff : kAllSoundOff;
  for (int i = 0; i < kChannels; ++i) {
    if (!((changed >> i) & 1) || parser_.state != kIdle) continue;
    WriteByte(uint8_t(0xB0 + i));
    WriteByte(silence);
    WriteByte(0);
  }
  ssSoundChip::SetMuteMask(mask);
}

/*
 * Plays 8-bit ROM samples for a set of voices whose registers live in a byte mirror. Init fixes
 * the rates and the pitch step table, Write stores a byte and updates the channel display, and
 * Render clears the output and adds each running voice to it. The mirror works in both directions:
 * rendering writes the current address and the stop flag back into it, so the host can read a
 * voice's progress there and the next block resumes from it.
 */
#include "sound/chips/segapcm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

// Meter level of a volume byte: log2(volume + 1) x 64 / 3 (0, 21, 33, 42,
// ..., 128 at 63, 170 at 255).
struct LevelTable {
  uint8_t v[256];
  LevelTable() {
    for (int i = 0; i < 256; ++i) v[i] = uint8_t(std::trunc(std::log2(double(i + 1)) * 64.0 / 3.0));
  }
};
const LevelTable kLevels;

// Display pan of a volume pair: 0 when both volume bytes are 0, else from
// their meter levels (a difference of 6.4 is one pan step).
uint8_t PanOf(uint8_t left_byte, uint8_t right_byte) {
  if (left_byte == 0 && right_byte == 0) return 0;
  const int a = kLevels.v[left_byte], b = kLevels.v[right_byte];
  // The scale runs from 1 (left only) through 10 (equal) to 19 (right only). Volumes 63 and 31
  // have levels 128 and 106; 22 / 6.4 truncates to 3, giving 7, left of centre.
  if (a == b) return 10;
  if (b == 0) return 1;
  if (a == 0) return 19;
  const int q = std::clamp(int(std::trunc((a - b) / 6.4)), -9, 9);
  return uint8_t(10 - q);
}

// Pitch byte p plays p / 256 sample bytes per chip sample; 256 would be A.
uint8_t NoteOfPitch(uint8_t pitch) {
  // Zero has no logarithm. Pitch 128 comes to 45.5, truncated to 45.
  if (pitch == 0) return 0;
  const double n = std::trunc(12.0 * std::log2((pitch * 440.0 / 256.0) / 440.0) + 57.0 + 0.5);
  return uint8_t(std::clamp(n, 0.0, 127.0));
}

}  // namespace

uint8_t ssSEGAPCM::LevelOf(uint8_t volume) { return kLevels.v[volume]; }

ssSEGAPCM::ssSEGAPCM(int type) : type_(type), voices_(type == 0 ? 8 : 16) {
  register_area_size_ = kImageSize;
  // A zero flag byte means a running voice, so each one is marked stopped before the first Render.
  for (int v = 0; v < voices_; ++v) mirror_[BlockOf(v) + kFlags] = kStopped | kNoLoop;
}

bool ssSEGAPCM::Init(uint32_t clock, int output_rate, int bank_size, int bank_mask, const uint8_t* rom, size_t rom_size) {
  output_rate_ = uint32_t(output_rate);
  name_ = type_ == 2 ? "315-5218" : "SEGAPCM";
  clock_ = clock;
  chip_rate_ = type_ == 0 ? clock >> 7 : clock >> 9;
  bank_size_ = bank_size;
  bank_mask_ = bank_mask;
  rom_ = rom;
  rom_size_ = rom ? rom_size : 0;
  // With equal chip and output rates, pitch 0x80 gives 32768, half a sample byte per frame.
  for (int p = 0; p < 256; ++p)
    step_[p] = int32_t(std::trunc(p * double(chip_rate_) * 256.0 / double(output_rate_)));
  for (int v = 0; v < kMaxVoices; ++v) chip_init_channel(info_[v], name_.c_str(), v, "%s #%d", 1, 0);
  ssSoundChip::SetMuteMask(0);
  return true;
}

ssChannelInfo* ssSEGAPCM::GetChannelInfo(int channel) {
  return channel >= 0 && channel < voices_ ? &info_[channel] : nullptr;
}

int ssSEGAPCM::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kImageSize, dest, max_len, start);
}

// The meters show the volume bytes' levels, at most 127.
void ssSEGAPCM::UpdateLevels(int voice) {
  const int block = BlockOf(voice);
  // The pan needs both volumes, so Write must have stored the new byte before this runs.
  const uint8_t l = mirror_[block + kLeftVolume], r = mirror_[block + kRightVolume];
  ssChannelInfo& info = info_[voice];
  info.SetLevels(std::min<int>(kLevels.v[l], 127), std::min<int>(kLevels.v[r], 127));
  info.pan = PanOf(l, r);
}

void ssSEGAPCM::Write(int address, uint8_t data) {
  mirror_[address & (kMirrorSize - 1)] = data;
  // Type 0 decodes three voice bits only, so writes below its blocks reach
  // the display of voice v & 7 as well.
  const int voice = ((address & 0xFF) >> 3) & (type_ == 0 ? 7 : 15);
  ssChannelInfo& info = info_[voice];
  // Bits 3-6 drop out here: on types 1 and 2, 0x8E is the flag byte of voice 1.
  switch (address & 0x87) {
    case kLeftVolume:
    case kRightVolume:
      UpdateLevels(voice);
      break;
    case kPitch:
      info.note = NoteOfPitch(data);
      break;
    case kFlags:
      if (data & kStopped) {
        info.KeyOff();
      } else {
        // The bank is taken on each write with the stop bit clear, even if the voice is already
        // running.
        voice_[voice].bank_offset = (data & bank_mask_) * bank_size_;
        info.KeyOn();
      }
      break;
    default:
      break;
  }
}

void ssSEGAPCM::RenderVoice(int v, int32_t* out, unsigned frames, bool muted) {
  uint8_t* reg = mirror_ + BlockOf(v);
  Voice& voice = voice_[v];
  uint32_t address = (uint32_t(reg[kAddressHigh]) << 24) | (uint32_t(reg[kAddressLow]) << 16) | voice.fraction;
  const uint32_t loop = (uint32_t(reg[kLoopHigh]) << 24) | (uint32_t(reg[kLoopLow]) << 16);
  const uint8_t end = uint8_t(reg[kEndPage] + 1);
  const uint32_t step = uint32_t(step_[reg[kPitch]]);
  // The chip doubles the 7-bit volumes in eight bits: 0x80 plays as 0.
  const int32_t left = uint8_t(reg[kLeftVolume] * 2), right = uint8_t(reg[kRightVolume] * 2);
  const size_t base = size_t(std::max(voice.bank_offset, 0));
  for (unsigned i = 0; i < frames; ++i) {
    // The end is checked before the read, so the first byte past the end page is not heard.
    if ((address >> 24) == end) {
      if (reg[kFlags] & kNoLoop) {
        reg[kFlags] |= kStopped;
        info_[v].KeyOff();
        break;
      }
      address = loop;
    }
    // A muted voice still advances and can end, so it is in the right place when unmuted.
    if (!muted) {
      const int32_t s = int32_t(RomByte(base + (address >> 16))) - 128;
      out[2 * i] += left * s;
      out[2 * i + 1] += right * s;
    }
    address += step;
  }
  reg[kAddressLow] = uint8_t(address >> 16);
  reg[kAddressHigh] = uint8_t(address >> 24);
  // The fraction has no register, so it is kept here between blocks. A voice that ended drops it
  // and restarts on a whole byte.
  voice.fraction = (reg[kFlags] & kStopped) ? 0 : uint16_t(address);
}

void ssSEGAPCM::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
  const uint64_t mute = GetMuteMask();
  for (int v = 0; v < voices_; ++v) {
    if (mirror_[BlockOf(v) + kFlags] & kStopped) continue;
    RenderVoice(v, out, frames, (mute >> v) & 1);
  }
}

// The YMF262 front end's real-chip transform, mute re-sends and channel view.
#include "sound/chips/channel_view.h"
#include "sound/fm/ymf262.h"

namespace {

inline int bank_of(int reg) { return reg & 0x100; }
inline int record_base(int bank) { return bank ? 9 : 0; }

// Carrier level registers 0x43-0x45, 0x4B-0x4D, 0x53-0x55 of a bank.
inline bool is_carrier_level(int low) {
  return low >= 0x40 && low <= 0x55 && kOplSlotChannel[low & 0x1F] >= 0 && opl_is_carrier(low & 0x1F);
}

// Record pan of the output bits A (left) and B (right) of 0xC0-0xC8.
constexpr uint8_t kPanOfOutputs[4] = {0, 1, 19, 10};

}  // namespace

// ---- real chip ---------------------------------------------------------------------------

int ssYMF262::OperatorOwner(int reg) const {
  const int bank = bank_of(reg);
  const int low = reg & 0xFF;
  if (low < 0x40 || low > 0x55) return -1;
  int c = kOplSlotChannel[low & 0x1F];
  if (c < 0) return -1;
  if (bank == 0 && c >= 6 && (mirror_[0xBD] & kOplRhythmMode)) return kBD + opl_rhythm_voice(low & 0x1F);
  if (c < 6 && PairJoined(bank, c % 3)) c %= 3;
  return record_base(bank) + c;
}

uint8_t ssYMF262::MaskForRealChip(int reg, int data) const {
  reg &= 0x1FF;
  const int bank = bank_of(reg);
  const int low = reg & 0xFF;
  if (low >= 0xB0 && low <= 0xB8)
    return uint8_t(IsMuted(record_base(bank) + low - 0xB0) ? data & ~kOplKeyOn : data);
  if (reg == 0xBD) {
    if (!(data & kOplRhythmMode)) return uint8_t(data);
    for (int v = 0; v < kOplRhythmVoices; ++v)
      if (IsMuted(kBD + v)) data &= ~kOplRhythmKey[v];
    return uint8_t(data);
  }
  const int owner = OperatorOwner(reg);
  if (owner >= 0 && IsMuted(owner)) return 0x3F;
  return uint8_t(data);
}

// The two level registers of a channel (and of its pair's second channel
// when joined) or a rhythm voice's, through the transform.
void ssYMF262::ResendLevels(int bit) {
  auto resend = [this](int bank, const OplLevelRegs& regs) {
    for (int k = 0; k < regs.n; ++k) {
      const int reg = bank + regs.reg[k];
      SendReal(reg, MaskForRealChip(reg, mirror_[reg]));
    }
  };
  if (bit >= kBD) {
    resend(0, opl_rhythm_levels(bit - kBD));
    return;
  }
  const int bank = bit >= 9 ? 0x100 : 0;
  if (bank && !opl3_mode_) return;
  const int c = bit % 9;
  resend(bank, opl_channel_levels(c));
  if (c < 3 && PairJoined(bank, c)) resend(bank, opl_channel_levels(c + 3));
}

// ---- channel view --------------------------------------------------------------------------

void ssYMF262::UpdateView(int reg, int data) {
  const int bank = bank_of(reg);
  const int low = reg & 0xFF;
  if (reg == 0x104) {
    for (int p = 0; p < 6; ++p) four_op_[p] = uint8_t((data >> p) & 1);
  } else if (low >= 0xB0 && low <= 0xB8) {
    ShowKey(bank, low - 0xB0, data);
  } else if (is_carrier_level(low)) {
    ShowCarrierLevel(bank, kOplSlotChannel[low & 0x1F], data);
  } else if (reg == 0xBD) {
    ShowRhythm(data);
  } else if (low >= 0xC0 && low <= 0xC8 && opl3_mode_) {
    ShowPan(bank, low - 0xC0, data);
  }
}

// The second channel of a joined pair shows nothing of its own.
void ssYMF262::ShowKey(int bank, int c, int data) {
  if (c >= 3 && c < 6 && PairJoined(bank, c - 3)) return;
  const uint8_t note = notes_[((data << 8) + mirror_[bank + 0xA0 + c]) & 0x1FFF];
  ssChannelInfo& info = channels_[record_base(bank) + c];
  info.note = note;
  if (bank == 0) {
    const OplFollowers f = opl_followers(c);
    for (int k = 0; k < f.n; ++k) channels_[kBD + f.voice[k]].note = note;
  }
  opl_set_record_key(info, data & kOplKeyOn);
}

// A joined pair shows its last operator's level on its first channel.
void ssYMF262::ShowCarrierLevel(int bank, int c, int data) {
  const int level = 127 - 2 * (data & 0x3F);
  int shown = c;
  if (c < 3 && PairJoined(bank, c)) return;
  if (c >= 3 && c < 6 && PairJoined(bank, c - 3)) shown = c - 3;
  SetRecordLevel(record_base(bank) + shown, level);
  if (bank != 0) return;
  const OplFollowers f = opl_followers(c);
  for (int k = 0; k < f.n; ++k) SetRecordLevel(kBD + f.voice[k], level);
}

void ssYMF262::ShowRhythm(int data) {
  if (!(data & kOplRhythmMode)) return;
  for (int c = 6; c < 9; ++c) channels_[c].KeyOff();
  for (int v = 0; v < kOplRhythmVoices; ++v) opl_set_record_key(channels_[kBD + v], data & kOplRhythmKey[v]);
}

// The pan of outputs A and B; the record keeps its last carrier level.
void ssYMF262::ShowPan(int bank, int c, int data) {
  if (c >= 3 && c < 6 && PairJoined(bank, c - 3)) return;
  const int record = record_base(bank) + c;
  channels_[record].pan = kPanOfOutputs[(data >> 4) & 3];
  chip_set_level_by_pan(channels_[record], carrier_level_[record]);
}

void ssYMF262::SetRecordLevel(int record, int level) {
  carrier_level_[record] = level;
  chip_set_level_by_pan(channels_[record], level);
}

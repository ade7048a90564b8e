// A chip with every envelope off renders through a shorter path than the
// one computing every slot; both must leave the same outputs and state.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "classic/sound/opl.h"
#include "classic/sound/ymf262.h"

namespace {

constexpr int32_t kClock = 14318180;

// Two chips given the same writes: `fast` rendered by ymf262_update (the
// silent path wherever it applies), `full` by ymf262_update_every_slot.
class Pair {
 public:
  Pair() : fast(ymf262_init(kClock, 44100)), full(ymf262_init(kClock, 44100)) {}
  ~Pair() {
    ymf262_shutdown(fast);
    ymf262_shutdown(full);
  }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;

  void W(int reg, int value) {
    for (ymf262_chip_state* c : {fast, full}) {
      ymf262_write(c, (reg & 0x100) ? 2 : 0, reg & 0xFF);
      ymf262_write(c, (reg & 0x100) ? 3 : 1, value);
    }
  }

  // `frames` samples in blocks of uneven sizes, compared sample by sample.
  void Render(int frames) {
    while (frames > 0) {
      seed_ = seed_ * 1103515245u + 12345u;
      const int n = std::min(frames, 1 + int((seed_ >> 16) % 300));
      std::array<std::vector<int32_t>, 4> a, b;
      int32_t *pa[4], *pb[4];
      for (int k = 0; k < 4; ++k) {
        a[size_t(k)].assign(size_t(n), 0x5A5A5A5A);
        b[size_t(k)].assign(size_t(n), 0x5A5A5A5A);
        pa[k] = a[size_t(k)].data();
        pb[k] = b[size_t(k)].data();
      }
      ymf262_update(fast, pa, n);
      ymf262_update_every_slot(full, pb, n);
      for (int k = 0; k < 4; ++k) ASSERT_EQ(a[size_t(k)], b[size_t(k)]) << "output " << k << " at sample " << done_;
      done_ += n;
      frames -= n;
      ExpectSameState();
      if (::testing::Test::HasFailure()) return;
    }
  }

  bool AllOff() const {
    for (const ymf262_channel_state& ch : fast->channels)
      for (const ymf262_slot_state& s : ch.slots)
        if (s.env_state != OPL_EG_OFF) return false;
    return true;
  }

  ymf262_chip_state* fast;
  ymf262_chip_state* full;

 private:
  void ExpectSameState() {
    for (int c = 0; c < YMF262_CHANNELS; ++c)
      for (int k = 0; k < 2; ++k) {
        const ymf262_slot_state& x = fast->channels[c].slots[k];
        const ymf262_slot_state& y = full->channels[c].slots[k];
        EXPECT_EQ(x.phase, y.phase) << "channel " << c << " slot " << k << " at sample " << done_;
        EXPECT_EQ(x.attenuation, y.attenuation) << "channel " << c << " slot " << k;
        EXPECT_EQ(x.env_state, y.env_state) << "channel " << c << " slot " << k;
        EXPECT_EQ(x.mod_out[0], y.mod_out[0]) << "channel " << c << " slot " << k;
        EXPECT_EQ(x.mod_out[1], y.mod_out[1]) << "channel " << c << " slot " << k;
      }
    EXPECT_EQ(fast->env_ticks, full->env_ticks);
    EXPECT_EQ(fast->env_clock, full->env_clock);
    EXPECT_EQ(fast->tremolo_counter, full->tremolo_counter);
    EXPECT_EQ(fast->tremolo_level, full->tremolo_level);
    EXPECT_EQ(fast->vibrato_counter, full->vibrato_counter);
    EXPECT_EQ(fast->vibrato_column, full->vibrato_column);
    EXPECT_EQ(fast->noise_shift, full->noise_shift);
    EXPECT_EQ(fast->noise_clock, full->noise_clock);
    EXPECT_EQ(fast->mod_input, full->mod_input);
    EXPECT_EQ(fast->mod_input2, full->mod_input2);
    for (int c = 0; c < YMF262_CHANNELS; ++c) EXPECT_EQ(fast->channel_sum[c], full->channel_sum[c]) << c;
  }

  uint32_t seed_ = 7;
  int done_ = 0;
};

constexpr int SlotOffset(int c) { return (c / 3) * 8 + c % 3; }

// Every operator of channel c with tremolo, vibrato (on odd channels) and
// feedback, a fast attack and a release fast enough to end within a second.
void Voice(Pair& p, int c, int tl) {
  const int bank = c >= 9 ? 0x100 : 0;
  for (int k = 0; k < 2; ++k) {
    const int r = bank + SlotOffset(c % 9) + 3 * k;
    p.W(0x20 + r, 0x80 | ((c & 1) ? 0x40 : 0) | 0x20 | (1 + k + c % 3));
    p.W(0x40 + r, k ? tl : 0x10);
    p.W(0x60 + r, 0xD4);
    p.W(0x80 + r, 0x2A);
    p.W(0xE0 + r, (c + k) % 8);
  }
  p.W(bank + 0xC0 + c % 9, 0x30 | ((c % 7) << 1) | (c & 1));
}

void Key(Pair& p, int c, bool on) {
  const int bank = c >= 9 ? 0x100 : 0;
  const int fnum = 0x120 + 37 * c;
  p.W(bank + 0xA0 + c % 9, fnum & 0xFF);
  p.W(bank + 0xB0 + c % 9, (on ? 0x20 : 0) | ((2 + c % 5) << 2) | (fnum >> 8));
}

TEST(Ymf262Silent, SilentStretchesLeaveTheStateTheFullPathLeaves) {
  Pair p;
  p.W(0x105, 1);
  p.W(0x104, 0x05);  // pairs 0+3 and 2+5 joined
  p.W(0xBD, 0xC0);   // deep tremolo and vibrato
  for (int c = 0; c < YMF262_CHANNELS; ++c) Voice(p, c, 4 * (c % 6));
  p.Render(500);  // silent from the start
  for (int c = 0; c < YMF262_CHANNELS; c += 2) Key(p, c, true);
  p.Render(3000);
  for (int c = 0; c < YMF262_CHANNELS; ++c) Key(p, c, false);
  p.Render(60000);
  ASSERT_TRUE(p.AllOff()) << "the release must end within the stretch for the silent path to be taken";
  p.Render(20000);

  // The rhythm voices take the noise and phase bits the silent stretch left.
  p.W(0xBD, 0xE0 | 0x1F);
  p.Render(4000);
  p.W(0xBD, 0xE0);
  p.Render(60000);
  ASSERT_TRUE(p.AllOff());
  p.Render(7000);
  for (int c = 1; c < YMF262_CHANNELS; c += 2) Key(p, c, true);
  p.Render(4000);
}

}  // namespace

// The NES chip class over the engine: the channel list the header's
// expansion bits build, mutes by list index, silence outside songs and the
// channel view the hooks keep.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/sound_task.h"
#include "players/nesgb/n163/n163.h"
#include "players/nesgb/nsf_player.h"
#include "players/nesgb/vrc6/vrc6.h"
#include "sound/chips/nes_apu.h"
#include "tests/players/nesgb/nsf_image.h"

namespace {

using nsftest::NsfImage;

// Builds an image whose code at 0x8000 starts a steady tone on pulse 1 and whose code at 0x8080
// returns at once. 0x4015 is written first because a disabled channel ignores the length load in
// 0x4003. 0xBF holds constant volume 15 with the length counter halted, so the tone does not die
// away. The period is 0x0FD = 253, about 440 Hz on an NTSC clock.
NsfImage ToneImage(uint8_t devices) {
  NsfImage image;
  image.devices = devices;
  image.at(0x8000, nsftest::Writes({{0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0xFD}, {0x4003, 0x00}}));
  image.at(0x8080, {nsftest::RTS});
  return image;
}

struct NesChipTest : ::testing::Test {
  std::unique_ptr<ssNESAPU> chip;
  void SetUp() override {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
    chip = std::make_unique<ssNESAPU>();
  }
  void TearDown() override { chip.reset(); }
  bool Init(const std::vector<uint8_t>& bytes) { return chip->Init(bytes.data(), uint32_t(bytes.size()), 44100); }
  // Mono, one sample a frame. The 0x5555 fill makes any sample that Render does not write count as
  // sound in Silent.
  std::vector<int16_t> Render(unsigned frames) {
    std::vector<int16_t> out(frames, 0x5555);
    void* outputs[1] = {out.data()};
    chip->Render(outputs, frames, 1);
    return out;
  }
  static bool Silent(const std::vector<int16_t>& x) {
    for (int16_t v : x)
      if (v) return false;
    return true;
  }
};

TEST_F(NesChipTest, ExpansionBitsBuildTheChannelList) {
  ASSERT_TRUE(Init(ToneImage(NSF_DEVICE_VRC6 | NSF_DEVICE_N163).bytes()));
  // Five 2A03 channels come first, then three for VRC6 and eight for N163.
  ASSERT_EQ(chip->GetChannelCount(), 16);
  EXPECT_STREQ(chip->GetChannelInfo(0)->name, "RP2A03 PULSE 1");
  EXPECT_STREQ(chip->GetChannelInfo(4)->name, "RP2A03 DPCM");
  EXPECT_STREQ(chip->GetChannelInfo(5)->name, "VRC6 PULSE 1");
  EXPECT_STREQ(chip->GetChannelInfo(7)->name, "VRC6 SAW");
  EXPECT_STREQ(chip->GetChannelInfo(8)->name, "N16x Ch1");
  EXPECT_STREQ(chip->GetChannelInfo(15)->name, "N16x Ch8");
  EXPECT_EQ(chip->GetChannelInfo(16), nullptr);
  EXPECT_EQ(chip->GetFirstChannel(nes_apu::kVrc6), 5);
  EXPECT_EQ(chip->GetFirstChannel(nes_apu::kN163), 8);
  // Bit 9 of the list mutes N163 channel 2 only.
  chip->SetMuteMask(1u << 9);
  EXPECT_TRUE(nsf_n163_channel(1).muted);
  EXPECT_FALSE(nsf_n163_channel(0).muted);
  EXPECT_FALSE(nsf_vrc6_pulse(0).muted);
  EXPECT_EQ(chip->GetMuteMask(), 1u << 9);

  const char* names[] = {"RP2C33 PWM", "VRC7 Ch6", "SUNSOFT 5B Ch3", "MMC5 D/A"};
  // A second Init on the same chip has to rebuild the list, not add to it. FDS takes index 5, VRC7
  // 6-11, the 5B 12-14 and MMC5 15-17, so each name checked below is the last of its unit.
  ASSERT_TRUE(Init(ToneImage(NSF_DEVICE_FDS | NSF_DEVICE_VRC7 | NSF_DEVICE_SUNSOFT5B | NSF_DEVICE_MMC5).bytes()));
  EXPECT_EQ(chip->GetChannelCount(), 5 + 1 + 6 + 3 + 3);
  EXPECT_STREQ(chip->GetChannelInfo(5)->name, names[0]);
  EXPECT_STREQ(chip->GetChannelInfo(11)->name, names[1]);
  EXPECT_STREQ(chip->GetChannelInfo(14)->name, names[2]);
  EXPECT_STREQ(chip->GetChannelInfo(17)->name, names[3]);
}

TEST_F(NesChipTest, AnImageThatIsNoNsfIsRefused) {
  std::vector<uint8_t> junk(256, 0x20);
  EXPECT_FALSE(Init(junk));
  EXPECT_EQ(chip->GetChannelCount(), 5);
  EXPECT_EQ(chip->GetMuteMask(), 0u);
  // After a good image with expansions, a refused one leaves the 2A03 alone.
  ASSERT_TRUE(Init(ToneImage(NSF_DEVICE_N163).bytes()));
  // Bit 8 is an N163 channel here. Once the list is back to five entries that bit would point past
  // its end, so the refused Init must clear the mask too.
  chip->SetMuteMask(0x100);
  std::vector<uint8_t> cut = ToneImage(0).bytes();
  // 100 bytes is less than the 128-byte NSF header.
  cut.resize(100);
  EXPECT_FALSE(Init(cut));
  EXPECT_EQ(chip->GetChannelCount(), 5);
  EXPECT_EQ(chip->GetMuteMask(), 0u);
}

TEST_F(NesChipTest, SilentAndIdleOutsideASong) {
  ASSERT_TRUE(Init(ToneImage(0).bytes()));
  // Silence alone could hide a player that still runs. The unchanged accumulator shows that
  // rendering outside a song does not advance the play timing.
  const uint32_t before = nsf_player_state().play_accumulator;
  EXPECT_TRUE(Silent(Render(2000)));
  EXPECT_EQ(nsf_player_state().play_accumulator, before);
  chip->StartSong(0);
  EXPECT_TRUE(chip->IsPlaying());
  EXPECT_FALSE(Silent(Render(4000)));
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
  // The note table is indexed by the raw period, here the 253 that the tone's init code wrote.
  EXPECT_EQ(chip->GetChannelInfo(0)->note, chip->GetApuNotes()[253]);
  chip->StopSong();
  EXPECT_FALSE(chip->IsPlaying());
  EXPECT_TRUE(Silent(Render(2000)));
}

TEST_F(NesChipTest, HooksKeepTheViews) {
  ASSERT_TRUE(Init(ToneImage(NSF_DEVICE_VRC7 | NSF_DEVICE_SUNSOFT5B | NSF_DEVICE_N163).bytes()));
  const int vrc7 = chip->GetFirstChannel(nes_apu::kVrc7);
  ssNESAPU::Vrc7Hook(0x30, 0x10, chip.get());  // instrument 1, volume 0 (loudest)
  EXPECT_EQ(chip->GetChannelInfo(vrc7)->levels[0], 120);
  // The low nibble is an attenuation, so 15 shows as level 0, the reverse of a volume register.
  ssNESAPU::Vrc7Hook(0x31, 0x1F, chip.get());
  EXPECT_EQ(chip->GetChannelInfo(vrc7 + 1)->levels[0], 0);
  EXPECT_EQ(chip->GetImage()[nes_apu::kImageVrc7 + 0x30], 0x10);

  // A 5B mixer write keys off only the 5B channel it silences.
  const int s5b = chip->GetFirstChannel(nes_apu::kSunsoft5b);
  // Every channel starts as keyed on, so a hook that used an index of its own unit instead of the
  // list index would show up on a 2A03 channel.
  for (int c = 0; c < chip->GetChannelCount(); ++c) chip->GetChannelInfo(c)->status = 255;
  // Register 7 disables with set bits. 0x09 sets bit 0 (tone) and bit 3 (noise) of the first
  // channel, and the other two keep both sources.
  ssNESAPU::Sunsoft5bHook(7, 0x09, chip.get());
  for (int c = 0; c < chip->GetChannelCount(); ++c)
    EXPECT_EQ(chip->GetChannelInfo(c)->status, c == s5b ? 0x80 : 255) << c;

  // N163 wave memory below the channel blocks only reaches the image.
  const int n163 = chip->GetFirstChannel(nes_apu::kN163);
  ssNESAPU::N163Hook(0x10, 0xAB, chip.get());
  EXPECT_EQ(chip->GetImage()[nes_apu::kImageN163 + 0x10], 0xAB);
  // The eight-byte channel blocks fill the top of N163 memory, channel 8 having the last one,
  // 0x78-0x7F. Volume 15 shows as 15 x 8 = 120.
  ssNESAPU::N163Hook(0x7F, 0x0F, chip.get());  // channel 8's volume
  EXPECT_EQ(chip->GetChannelInfo(n163 + 7)->levels[0], 120);
  EXPECT_EQ(chip->GetChannelInfo(n163 + 7)->status, 255);

  // The 2A03's DPCM: enabling shows full level, disabling keys it off.
  ssNESAPU::ApuHook(0x15, 0x10, chip.get());
  EXPECT_EQ(chip->GetChannelInfo(4)->levels[0], 120);
  ssNESAPU::ApuHook(0x15, 0x00, chip.get());
  EXPECT_EQ(chip->GetChannelInfo(4)->status & 0x7F, 0);

  uint8_t dump[4] = {};
  EXPECT_EQ(chip->DumpRegisters(dump, 4, 0x15), 4);
  // Reading from offset 512 returns no bytes, where the call above filled all four.
  EXPECT_EQ(chip->DumpRegisters(dump, 4, 512), 0);
}

TEST_F(NesChipTest, MixVolumesReachTheRecord) {
  // A volume is one 32-bit word and must come back unchanged: both halves of the first value
  // count, and -10 survives storage as unsigned. The write to unit 7 must not disturb unit 6 next
  // to it.
  chip->SetMixVolume(0, (56 << 16) + 3);
  chip->SetMixVolume(6, -10);
  chip->SetMixVolume(7, 99);  // no such unit
  EXPECT_EQ(chip->GetVolumes().value[0], (56u << 16) + 3);
  EXPECT_EQ(int32_t(chip->GetVolumes().value[6]), -10);
}

}  // namespace

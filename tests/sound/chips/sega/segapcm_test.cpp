#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/chips/segapcm.h"
#include "tests/sound/chips/sample_player_util.h"
#include "tests/sound/chips/signal.h"

namespace {

using playertest::RenderSides;

constexpr uint32_t kClock = 16000000;  // chip rate 125,000 Hz on type 0, 31,250 Hz otherwise
constexpr int kBank = 0x10000;
constexpr int kHigh = 0xC0;  // sample bytes that play +64 and -64
constexpr int kLow = 0x40;

std::unique_ptr<ssSEGAPCM> Make(int type, const std::vector<uint8_t>& rom, int bank_mask = 0,
                                int bank_size = kBank) {
  playertest::UseOutputRate();
  auto chip = std::make_unique<ssSEGAPCM>(type);
  EXPECT_TRUE(chip->Init(kClock, playertest::kRate, bank_size, bank_mask, rom.data(), rom.size()));
  return chip;
}

struct Voice {
  uint16_t address = 0;  // start address, bits 16-31 of the voice address
  uint16_t loop = 0;
  uint8_t end_page = 0;
  uint8_t pitch = 128;
  uint8_t left = 0x40, right = 0x40;
  uint8_t flags = 0;     // bit 1 no loop; bank bits
};

void Start(ssSEGAPCM& chip, int v, const Voice& s) {
  const int block = chip.BlockOf(v);
  chip.Write(block + ssSEGAPCM::kLeftVolume, s.left);
  chip.Write(block + ssSEGAPCM::kRightVolume, s.right);
  chip.Write(block + ssSEGAPCM::kLoopLow, uint8_t(s.loop));
  chip.Write(block + ssSEGAPCM::kLoopHigh, uint8_t(s.loop >> 8));
  chip.Write(block + ssSEGAPCM::kEndPage, s.end_page);
  chip.Write(block + ssSEGAPCM::kPitch, s.pitch);
  chip.Write(block + ssSEGAPCM::kAddressLow, uint8_t(s.address));
  chip.Write(block + ssSEGAPCM::kAddressHigh, uint8_t(s.address >> 8));
  chip.Write(block + ssSEGAPCM::kFlags, s.flags);
}

// Frames until the address leaves a page entered at its start: the step
// is pitch x chip rate x 256 / output rate in 1/65536 bytes.
int FramesPerPage(const ssSEGAPCM& chip, uint8_t pitch) {
  const double step = chip.GetStep(pitch);
  return int(std::ceil(256 * 65536.0 / step));
}

TEST(SegaPcm, RatesTablesAndChannels) {
  const std::vector<uint8_t> rom(kBank, 0x80);
  auto chip0 = Make(0, rom);
  EXPECT_EQ(chip0->GetChipRate(), 125000u);
  EXPECT_EQ(chip0->GetStep(128), 92879);  // trunc(128 x 125000 x 256 / 44100)
  EXPECT_EQ(chip0->GetStep(0), 0);
  EXPECT_EQ(chip0->GetChannelCount(), 8);
  EXPECT_EQ(chip0->GetChannelInfo(8), nullptr);
  EXPECT_STREQ(chip0->GetChannelInfo(0)->name, "SEGAPCM #0");
  EXPECT_EQ(chip0->GetChannelInfo(0)->decay, 1);
  auto chip2 = Make(2, rom);
  EXPECT_EQ(chip2->GetChipRate(), 31250u);
  EXPECT_EQ(chip2->GetChannelCount(), 16);
  EXPECT_STREQ(chip2->GetChannelInfo(15)->name, "315-5218 #15");
  EXPECT_EQ(chip2->GetOutputFormat(0), SS_OUTPUT_STEREO32);

  struct LevelCase {
    uint8_t volume, level;
  } levels[] = {{0, 0}, {1, 21}, {7, 64}, {63, 128}, {255, 170}};
  for (const LevelCase& c : levels) EXPECT_EQ(ssSEGAPCM::LevelOf(c.volume), c.level) << int(c.volume);

  // Every voice starts stopped with no loop.
  for (int v = 0; v < 8; ++v) EXPECT_EQ(chip0->Read(chip0->BlockOf(v) + ssSEGAPCM::kFlags), 3) << v;
  EXPECT_EQ(chip0->BlockOf(3), 0x58);
  EXPECT_EQ(chip2->BlockOf(3), 0x18);
}

TEST(SegaPcm, ViewShowsVolumeLevelsPanAndPitchNote) {
  const std::vector<uint8_t> rom(kBank, 0x80);
  auto chip = Make(1, rom);
  struct Case {
    uint8_t left, right;
    uint8_t level_left, level_right, pan;
  } cases[] = {
      {0, 0, 0, 0, 0},    {63, 63, 127, 127, 10}, {1, 0, 21, 0, 1},
      {0, 7, 0, 64, 19},  {7, 1, 64, 21, 4},     {1, 63, 21, 127, 19},
  };
  for (const Case& c : cases) {
    chip->Write(0x22, c.left);  // voice 4
    chip->Write(0x23, c.right);
    const ssChannelInfo* info = chip->GetChannelInfo(4);
    EXPECT_EQ(info->levels[0], c.level_left) << int(c.left) << "," << int(c.right);
    EXPECT_EQ(info->levels[1], c.level_right) << int(c.left) << "," << int(c.right);
    EXPECT_EQ(info->pan, c.pan) << int(c.left) << "," << int(c.right);
  }
  struct NoteCase {
    uint8_t pitch, note;
  } notes[] = {{0, 0}, {64, 33}, {128, 45}, {255, 57}};
  for (const NoteCase& c : notes) {
    chip->Write(0x27, c.pitch);
    EXPECT_EQ(chip->GetChannelInfo(4)->note, c.note) << int(c.pitch);
  }
  // Clearing the stop bit shows a key-on; setting it keeps only the event.
  chip->Write(0xA6, 0x00);
  EXPECT_EQ(chip->GetChannelInfo(4)->status, 255);
  chip->Write(0xA6, 0x01);
  EXPECT_EQ(chip->GetChannelInfo(4)->status, 0x80);
}

TEST(SegaPcm, Type0ReadsVoiceBlocksFrom0x40AndStillShowsWritesBelow) {
  std::vector<uint8_t> rom(kBank, kHigh);
  auto chip = Make(0, rom);
  Voice s;
  s.address = 0x0100;
  s.end_page = 0x7F;
  Start(*chip, 3, s);
  const auto out = RenderSides(*chip, 100);
  EXPECT_EQ(out.left[0], 0x80 * 64);  // volume 0x40 doubled, sample +64
  EXPECT_EQ(out.right[99], 0x80 * 64);
  // The address is written back into 0xC0 + 8v and 0xC0 + 8v + 1.
  const uint32_t bytes = uint32_t(100ull * chip->GetStep(128) >> 16);
  EXPECT_EQ(chip->Read(0xDC), uint8_t(bytes));
  EXPECT_EQ(chip->Read(0xDD), uint8_t(0x01 + (bytes >> 8)));

  // Writes below 0x40 reach voice v & 7's display, not its sound: the
  // pitch byte's note, and levels taken from the voice's own block.
  chip->Write(0x1F, 64);
  EXPECT_EQ(chip->GetChannelInfo(3)->note, 33);
  chip->GetChannelInfo(3)->levels[0] = 0;
  chip->Write(0x1A, 0x00);
  EXPECT_EQ(chip->GetChannelInfo(3)->levels[0], 127);  // level 128 of volume 0x40, at most 127
  const auto later = RenderSides(*chip, 100);
  EXPECT_EQ(later.left[0], 0x80 * 64);
  const uint32_t more = uint32_t(200ull * chip->GetStep(128) >> 16);
  EXPECT_EQ(chip->Read(0xDC), uint8_t(more));
}

TEST(SegaPcm, EndPage0xFFEndsWhenTheAddressWrapsToPage0) {
  std::vector<uint8_t> rom(kBank, 0x80);
  for (int i = 0; i < 256; ++i) rom[0xFF00 + i] = kHigh;
  for (int i = 0; i < 256; ++i) rom[0x1000 + i] = kLow;
  for (uint8_t flags : {uint8_t(0x00), uint8_t(ssSEGAPCM::kNoLoop)}) {
    auto chip = Make(1, rom);
    Voice s;
    s.address = 0xFF00;
    s.loop = 0x1000;
    s.end_page = 0xFF;
    s.flags = flags;
    Start(*chip, 2, s);
    const int page = FramesPerPage(*chip, 128);
    const auto out = RenderSides(*chip, page + 20);
    EXPECT_EQ(out.left[0], 0x80 * 64);
    EXPECT_EQ(out.left[page - 1], 0x80 * 64) << int(flags);
    const uint8_t status = chip->GetChannelInfo(2)->status;
    const int b = chip->BlockOf(2);
    if (flags == 0) {
      // The loop address follows.
      EXPECT_EQ(out.left[page], -0x80 * 64);
      EXPECT_EQ(chip->Read(b + ssSEGAPCM::kFlags) & 1, 0);
      EXPECT_EQ(chip->Read(b + ssSEGAPCM::kAddressHigh), 0x10);
      EXPECT_EQ(status, 255);
    } else {
      // The stop bit ends the voice at the end page instead.
      EXPECT_EQ(out.left[page], 0);
      EXPECT_EQ(out.left[page + 19], 0);
      EXPECT_EQ(chip->Read(b + ssSEGAPCM::kFlags) & 1, 1);
      EXPECT_EQ(chip->Read(b + ssSEGAPCM::kAddressHigh), 0x00);
      EXPECT_EQ(status, 0x80);
    }
  }
}

TEST(SegaPcm, VolumeIsDoubledInEightBits) {
  // 0x80 doubled wraps to 0 and plays silent.
  struct Case {
    uint8_t volume;
    int32_t gain;
  } cases[] = {{0x01, 2}, {0x40, 0x80}, {0x7F, 0xFE}, {0x80, 0}, {0xC0, 0x80}};
  const std::vector<uint8_t> rom(kBank, kHigh);
  for (const Case& c : cases) {
    auto chip = Make(1, rom);
    Voice s;
    s.left = c.volume;
    s.right = 0x10;
    s.end_page = 0x7F;
    Start(*chip, 0, s);
    const auto out = RenderSides(*chip, 16);
    EXPECT_EQ(out.left[5], c.gain * 64) << int(c.volume);
    EXPECT_EQ(out.right[5], 0x20 * 64) << int(c.volume);
  }
}

TEST(SegaPcm, BankBitsPickTheBankAtKeyOn) {
  std::vector<uint8_t> rom(4 * kBank);
  for (int b = 0; b < 4; ++b)
    for (int i = 0; i < kBank; ++i) rom[size_t(b) * kBank + i] = uint8_t(0x80 + 16 * (b + 1));
  // Bank bits 2-3 in 16 KB units: bank b at b x 64 KB.
  auto chip = Make(1, rom, 0x0C, 0x4000);
  for (int b = 0; b < 4; ++b) {
    Voice s;
    s.end_page = 0x7F;
    s.flags = uint8_t((b << 2) | 0x10);  // bit 4 lies outside the mask
    Start(*chip, b, s);
    EXPECT_EQ(chip->GetBankOffset(b), b * kBank) << b;
  }
  const auto out = RenderSides(*chip, 8);
  EXPECT_EQ(out.left[3], 0x80 * 16 * (1 + 2 + 3 + 4));
}

TEST(SegaPcm, PitchBytePlaysPitchOver256SamplesPerChipSample) {
  // Page 0 holds eight periods of a 32-byte sine; the voice loops over it.
  std::vector<uint8_t> rom(kBank, 0x80);
  for (int i = 0; i < 256; ++i) rom[i] = uint8_t(0x80 + std::lround(100 * std::sin(2 * M_PI * i / 32)));
  struct Case {
    int type;
    uint8_t pitch;
  } cases[] = {{0, 128}, {0, 64}, {0, 21}, {1, 255}, {1, 160}};
  for (const Case& c : cases) {
    auto chip = Make(c.type, rom);
    Voice s;
    s.pitch = c.pitch;
    Start(*chip, 1, s);
    const auto out = RenderSides(*chip, 65536);
    // p / 256 bytes per chip sample; the jump to the loop address drops
    // the step's overshoot, so the page lasts a whole number of frames.
    const double nominal = c.pitch / 256.0 * chip->GetChipRate() / 32;
    const double hz = 8.0 * playertest::kRate / FramesPerPage(*chip, c.pitch);
    EXPECT_NEAR(sigtest::Cents(hz, nominal), 0.0, 6.0) << c.type << " " << int(c.pitch);
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(out.left, playertest::kRate), hz), 0.0, 1.0)
        << c.type << " " << int(c.pitch);
    EXPECT_NEAR(sigtest::Cents(sigtest::Frequency(out.left, playertest::kRate), hz), 0.0, 0.5)
        << c.type << " " << int(c.pitch);
  }
}

TEST(SegaPcm, ReadsStayInsideTheRom) {
  // 0x180 bytes: page 1 is half there; the rest of the page and a bank
  // past the image play silent.
  std::vector<uint8_t> rom(0x180, kHigh);
  auto chip = Make(1, rom, 0x30);
  Voice s;
  s.address = 0x0100;
  s.loop = 0x0100;
  s.end_page = 0x01;
  Start(*chip, 0, s);
  Voice far = s;
  far.flags = 0x30;
  Start(*chip, 1, far);
  const int half = int(std::ceil(128 * 65536.0 / chip->GetStep(128)));
  const int page = FramesPerPage(*chip, 128);
  const auto out = RenderSides(*chip, page + 10);
  EXPECT_EQ(out.left[half - 1], 0x80 * 64);
  for (int i = half; i < page; ++i) ASSERT_EQ(out.left[i], 0) << i;
  EXPECT_EQ(out.left[page + 1], 0x80 * 64);  // looped back into the image
}

TEST(SegaPcm, MutedVoiceAdvancesSilently) {
  const std::vector<uint8_t> rom(kBank, kHigh);
  auto chip = Make(1, rom);
  Voice s;
  s.end_page = 0x7F;
  Start(*chip, 6, s);
  chip->SetMuteMask(1u << 6);
  const auto out = RenderSides(*chip, 100);
  EXPECT_TRUE(playertest::AllZero(out.left));
  EXPECT_EQ(chip->Read(0x30 + 0x84), uint8_t(100ull * chip->GetStep(128) >> 16));

  uint8_t image[16];
  chip->Write(0x7FF, 0x5A);  // stored in the 2048-byte space, outside the view
  EXPECT_EQ(chip->Read(0xFFF), 0x5A);
  EXPECT_EQ(chip->DumpRegisters(image, 16, 250), 6);
  EXPECT_EQ(chip->DumpRegisters(image, 16, 256), 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/timer.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sms_driver.h"
#include "sound/chips/sn76496.h"
#include "sound/fm/ym2413.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/crc_forge.h"

namespace {

using boardtest::Image;

constexpr int kTonePeriod = 254;
constexpr uint32_t kForgedCrc = 0x5A5A0105;
// RAM the fixture's routines write: the code seen in A, port 0xF7, init runs,
// update runs.
constexpr uint16_t kSeenA = 0xC100, kSeenHigh = 0xC101, kInits = 0xC102, kUpdates = 0xC103;

// A cartridge with a sound init routine at 0x1000 (keeps A and port 0xF7,
// counts its runs) and an update routine at 0x1100 (counts frames and keys a
// PSG tone). Each 16 KB bank starts with its own number.
std::vector<uint8_t> Cartridge(size_t size = 0x8000) {
  Image p(size);
  for (size_t b = 0; b * 0x4000 < size; ++b) p.at(b * 0x4000 + 0x0800).emit({uint8_t(0xB0 + b)});
  p.at(0x1000).emit({0x32, 0x00, 0xC1, 0xDB, 0xF7, 0x32, 0x01, 0xC1, 0x21, 0x02, 0xC1, 0x34, 0xC9});
  p.at(0x1100).emit({0x21, 0x03, 0xC1, 0x34,                                       // INC (C103h)
                     0x3E, uint8_t(0x80 | (kTonePeriod & 0x0F)), 0xD3, 0x7F,      // tone 0 period
                     0x3E, uint8_t(kTonePeriod >> 4), 0xD3, 0x7F, 0x3E, 0x90, 0xD3, 0x7F, 0xC9});
  return p.bytes;
}

std::vector<uint8_t> Forged(size_t size = 0x8000) {
  std::vector<uint8_t> c = Cartridge(size);
  mirl_test::ForgeCrc(c, c.size(), kForgedCrc);
  return c;
}

SmsTitleEntry Row(uint8_t ntsc = 1, uint8_t flags = 0) {
  return {kForgedCrc, ntsc, flags, 0xDFF0, 0x1000, 0x1100, {0xFF, 0xFF, 0xFF}, -1, 0, nullptr};
}

struct SmsTest : boardtest::BoardTest {
  SmsTitleEntry rows[2] = {Row(), {}};
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sega);
    SMSDriver::SetTitles(SMSDriver::kMasterSystem, rows);
  }
  void TearDown() override {
    BoardTest::TearDown();
    SMSDriver::SetTitles(SMSDriver::kMasterSystem, nullptr);
  }
  void Load(const std::vector<uint8_t>& cart, const std::string& type = "sms",
            const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("smsfix", {{"cart.sms", cart}});
    Entry("sega", type, "smsfix", {{"code", "cart.sms"}}, options);
  }
  SMSDriver* d() { return driver<SMSDriver>(); }
  uint8_t Ram(uint16_t a) { return d()->GetZ80Image()[a]; }
};

TEST_F(SmsTest, CodeReachesTheInitRoutineAndTheUpdateRoutineKeysTheTone) {
  Load(Forged());
  ASSERT_TRUE(Start()) << task().GetDriver()->GetErrorText();
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetClock(), SMSDriver::kNtscClock);
  EXPECT_NEAR(d()->GetTimer()->period, 262.0 * 228.0 / 3579545.0, 1e-12);
  EXPECT_EQ(d()->GetFm(), nullptr);  // the row does not use the FM unit
  // The stub over the first bytes.
  EXPECT_EQ(d()->Peek(0x0000), 0xED);
  EXPECT_EQ(d()->Peek(0x0038), 0xF5);
  EXPECT_EQ(d()->Peek(0x0066), 0xED);

  Render(0.1);
  EXPECT_EQ(Ram(kUpdates), 0);  // no frame interrupts before a code
  ASSERT_TRUE(d()->Play(0x0103));
  ASSERT_TRUE(d()->Play(0x0105));  // only the last is fetched
  const std::vector<double> out = Render(1.5);
  EXPECT_EQ(Ram(kSeenA), 0x05);
  EXPECT_EQ(Ram(kSeenHigh), 0x01);
  EXPECT_EQ(Ram(kInits), 1);
  EXPECT_NEAR(Ram(kUpdates), 90, 2);
  EXPECT_EQ(d()->Peek(0xE100), 0x05);  // 0xE000-0xFFFB mirror the RAM
  const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 65536, 100, 4000), 3579540.0 / (32 * kTonePeriod), 1.0);

  // Stop with the default stop -1: the PSG silenced, no more frames.
  ASSERT_TRUE(d()->Stop());
  EXPECT_FALSE(d()->IsPlaying());
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(d()->GetPsg()->GetRegister(ch * 2 + 1), 0x0F) << ch;
  const uint8_t frames = Ram(kUpdates);
  const std::vector<double> after = Render(0.5);
  EXPECT_EQ(Ram(kUpdates), frames);
  EXPECT_LT(sigtest::AcRms(std::vector<double>(after.begin() + Rate() / 10, after.end())), 1e-4);
}

TEST_F(SmsTest, StopCodeIsSentAsARequest) {
  Load(Forged(), "sms", {{"stop", 0}});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(d()->Play(7));
  Render(0.2);
  ASSERT_TRUE(d()->Stop());
  EXPECT_TRUE(d()->IsPlaying());
  Render(0.2);
  EXPECT_EQ(Ram(kSeenA), 0);
  EXPECT_EQ(Ram(kInits), 2);
}

TEST_F(SmsTest, RegionChoiceAndTheFmUnit) {
  rows[0] = Row(0, SMSDriver::kFlagFm);  // an FM title marked PAL
  Load(Forged());
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetClock(), SMSDriver::kNtscClock);
  ASSERT_NE(d()->GetFm(), nullptr);
  EXPECT_TRUE(InMixer(d()->GetFm()));
  // Port 0xF2: the detect latch with the FM unit.
  d()->PortWrite(0xF2, 0x03);
  EXPECT_EQ(d()->PortRead(0xF2), 0x03);

  Load(Forged(), "sms", {{"disable_fm", 1}});
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetClock(), SMSDriver::kPalClock);
  EXPECT_NEAR(d()->GetTimer()->period, 0.020120133621475435, 1e-12);
  EXPECT_EQ(d()->GetFm(), nullptr);
  EXPECT_EQ(d()->PortRead(0xF2), 0xFF);

  Load(Forged(), "sms", {{"disable_fm", 1}, {"clock_type", 1}});
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetClock(), SMSDriver::kNtscClock);
}

TEST_F(SmsTest, MapperRegistersAndBanks) {
  Load(Forged(0x20000));  // 8 banks
  ASSERT_TRUE(Start());
  ASSERT_EQ(d()->GetBankCount(), 8u);
  EXPECT_EQ(d()->Peek(0x4800), 0xB1);
  EXPECT_EQ(d()->Peek(0x8800), 0xB2);
  d()->WriteSegaMapper(0xFFFF, 0x85);
  EXPECT_EQ(d()->Peek(0x8800), 0xB5);
  EXPECT_EQ(d()->Peek(0xFFFF), 0x05);
  d()->WriteSegaMapper(0xFFFF, 0x0A);  // past the cartridge: the default bank
  EXPECT_EQ(d()->Peek(0x8800), 0xB2);
  d()->WriteSegaMapper(0xFFFE, 0x03);
  EXPECT_EQ(d()->Peek(0xFFFE), 0x03);
  EXPECT_EQ(d()->Peek(0x4800), 0xB3);
  d()->WriteSegaMapper(0xFFFD, 0x04);  // slot 0 past its first 1 KB
  EXPECT_EQ(d()->Peek(0x0800), 0xB4);
  EXPECT_EQ(d()->Peek(0x0000), 0xED);  // the stub stays
  // Cartridge RAM over slot 2.
  d()->WriteSegaMapper(0xFFFC, 0x08);
  EXPECT_EQ(d()->Peek(0xFFFC), 0x08);
  EXPECT_EQ(d()->Peek(0x8800), 0x00);
}

TEST_F(SmsTest, ShortCartridgesShowOpenBusPastTheImage) {
  Load(Forged(0x4000));  // one bank: slots 1 and 2 have none of their own
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetBankCount(), 1u);
  EXPECT_EQ(d()->Peek(0x4800), 0xFF);
  EXPECT_EQ(d()->Peek(0x8800), 0xFF);
  d()->WriteSegaMapper(0xFFFF, 0x00);
  EXPECT_EQ(d()->Peek(0x8800), 0xB0);

  // A second code item replaces the first: nothing of a longer first image
  // stays visible.
  std::vector<uint8_t> first = Cartridge(0x8000);
  first[0x4800] = 0xAB;
  ASSERT_TRUE(StartTitle("sega", "sms", "smsfix", {{"big.sms", first}, {"cart.sms", Forged(0x4000)}},
                         {{"code", "big.sms"}, {"code", "cart.sms"}}));
  EXPECT_EQ(d()->GetBankCount(), 1u);
  EXPECT_EQ(d()->Peek(0x4800), 0xFF);
}

TEST_F(SmsTest, RefusalsAndErrors) {
  struct Case {
    const char* type;
    std::vector<uint8_t> cart;
    const char* prefix;
    const char* names;  // what the text names: the member, or the archive
  };
  const Case cases[] = {
      {"gamegear", Forged(), "Unsupported cartridge: cart.sms (CRC-32 ", "cart.sms"},  // a Master System row
      {"sms", Cartridge(), "Unsupported cartridge: cart.sms (CRC-32 ", "cart.sms"},    // unknown CRC
      {"sms", std::vector<uint8_t>(0x200001), "Unsupported file type: ", "smsfix"},  // past the mappers
  };
  for (const Case& c : cases) {
    Load(c.cart, c.type);
    EXPECT_FALSE(Start()) << c.type;
    ASSERT_NE(task().GetDriver(), nullptr);
    EXPECT_EQ(task().GetDriver()->GetErrorText().rfind(c.prefix, 0), 0u) << task().GetDriver()->GetErrorText();
    EXPECT_NE(task().GetDriver()->GetErrorText().find(c.names), std::string::npos);
  }
  Entry("sega", "sms", "smsfix", {{"code", "gone.sms"}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive not found: gone.sms");
}

TEST_F(SmsTest, CartridgeFixRowWritesItsByte) {
  rows[0].crc = 0x5CBD1163;
  std::vector<uint8_t> cart = Cartridge();
  mirl_test::ForgeCrc(cart, cart.size(), 0x5CBD1163);
  Load(cart);
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetCartridge()[0x594D], 0xC9);
  const SmsRomFix* fix = SMSDriver::FindFix(0x5CBD1163);
  ASSERT_NE(fix, nullptr);
  EXPECT_EQ(fix->offset1, 0x594D);
}

// The cartridge as the player reaches it: the title list, the catalogue and
// the sound task, with the test's Master System row.
TEST(SmsCatalogue, CodeFromTheTitleListPlaysTheTone) {
  const SmsTitleEntry rows[] = {Row(), {}};
  SMSDriver::SetTitles(SMSDriver::kMasterSystem, rows);
  boardtest::ExpectCatalogueTone({.family = "sega", .type = "sms", .archive = "smscat",
                                  .members = {{"cart.sms", Forged()}}, .roms = {{"code", "cart.sms"}},
                                  .code = 0x0105, .play_ms = 1500},
                                 {.hz = 3579540.0 / (32 * kTonePeriod), .skip = 0.3,
                                  .fft = 32768, .lo_hz = 100, .hi_hz = 4000});
  SMSDriver::SetTitles(SMSDriver::kMasterSystem, nullptr);
}

}  // namespace

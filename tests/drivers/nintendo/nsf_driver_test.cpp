// The NSF and GBS driver through the player's own wiring: hand-made NSF
// images (a 6502 init routine that keys a tone) zipped for a title-list entry
// or opened as files, chosen through the registry as the player chooses a
// driver, with the pitch of what is heard checked by FFT.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drivers/families/driver_families.h"
#include "drivers/nintendo/nintendo_family.h"
#include "drivers/nintendo/nsf_driver.h"
#include "players/nesgb/nsf_engine.h"
#include "players/nesgb/gbs_player.h"
#include "sound/chips/dmg.h"
#include "sound/chips/nes_apu.h"
#include "tests/drivers/board_fixture.h"
#include "tests/players/nesgb/expansion_fixture.h"
#include "tests/players/nesgb/gbs_image.h"
#include "tests/players/nesgb/nsf_image.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"
#include "titles/driver_config.h"
#include "core/chip_level.h"
#include "core/message_log.h"

namespace {

using nsftest::NsfImage;

// Pulse 1 at timer 253 (440.4 Hz), constant volume 15, duty 2.
NsfImage PulseImage() {
  NsfImage image;
  image.songs = 3;
  image.at(0x8000, nsftest::Writes({{0x4015, 0x01}, {0x4000, 0xBF}, {0x4001, 0x00}, {0x4002, 0xFD}, {0x4003, 0x00}}));
  image.at(0x8080, {nsftest::RTS});
  return image;
}
constexpr double kPulseHz = 1789772.7272 / (16.0 * 254.0);

// VRC6 pulse 1 at period 399 (279.7 Hz), duty 8/16, volume 15; the 2A03 silent.
NsfImage Vrc6Image() {
  NsfImage image;
  image.devices = NSF_DEVICE_VRC6;
  image.at(0x8000, nsftest::Writes({{0x9000, 0x7F}, {0x9001, 0x8F}, {0x9002, 0x81}}));
  image.at(0x8080, {nsftest::RTS});
  return image;
}
constexpr double kVrc6Hz = 1789772.7272 / (16.0 * 400.0);

void SetText(std::vector<uint8_t>& bytes, size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

struct NsfTest : boardtest::BoardTest {
  std::unique_ptr<ssDriverConfig> file_entry;
  std::shared_ptr<ssBindConfig> binding;

  void SetUp() override { SetUpBoard(&ssRegisterFamily_nintendo); }
  NSFDriver* nsf() { return driver<NSFDriver>(); }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (std::filesystem::path(user.root()) / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // Opens a file as a drop does: through its extension's binding.
  bool OpenFile(const std::string& path, const std::string& family, const std::string& type) {
    binding = std::make_shared<ssBindConfig>();
    binding->SetDriver(family);
    binding->SetDriverType(type);
    const std::string ext = std::filesystem::path(path).extension().string().substr(1);
    binding->AddExtension(ext);
    task().SetBindingLookup([b = binding, ext](const std::string& e) -> std::shared_ptr<ssIfDriverConfig> {
      return e == ext ? b : nullptr;
    });
    file_entry = std::make_unique<ssDriverConfig>(true);
    file_entry->archive = path;
    return task().OpenFile(file_entry.get());
  }
  double Peak(const std::vector<double>& x) { return sigtest::PeakFrequency(x, Rate(), 65536, 50.0); }
  double Tail(const std::vector<double>& x) {
    double tail = 0;
    for (size_t i = x.size() / 2; i < x.size(); ++i) tail = std::max(tail, std::fabs(x[i]));
    return tail;
  }
};

// Heard from a zipped title-list entry: the tone's pitch, then silence after Stop.
TEST_F(NsfTest, ZippedEntryPlaysThePulseToneAndStopSilences) {
  MakeArchive("nsfgame", {{"song.nsf", PulseImage().bytes()}});
  Entry("nes", "nsf", "nsfgame", {{"code", "song.nsf", 0}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  NSFDriver* d = nsf();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetNesChip(), nullptr);
  EXPECT_TRUE(InMixer(d->GetNesChip()));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "NES");
  // Before any song the chip is silent.
  EXPECT_EQ(Tail(Render(0.1)), 0.0);
  ASSERT_TRUE(d->Play(0));
  const std::vector<double> tone = Render(1.7);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::Cents(Peak(tone), kPulseHz), 0.0, 5.0);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(Tail(Render(0.2)), 0.0);
}

// An expansion device's tone reaches the mix through the same path.
TEST_F(NsfTest, Vrc6PulseIsHeard) {
  MakeArchive("vrc6game", {{"vrc6.nsf", Vrc6Image().bytes()}});
  Entry("nes", "nsf", "vrc6game", {{"code", "vrc6.nsf", 0}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  EXPECT_EQ(nsf()->GetNesChip()->GetChannelCount(), 8);
  ASSERT_TRUE(nsf()->Play(0));
  const std::vector<double> tone = Render(1.7);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::Cents(Peak(tone), kVrc6Hz), 0.0, 5.0);
}

// Options reach the chip: unit 0 packs the tone and DPCM levels.
TEST_F(NsfTest, MixOptionsBecomeUnitVolumes) {
  MakeArchive("mixgame", {{"song.nsf", PulseImage().bytes()}});
  Entry("nes", "nsf", "mixgame", {{"code", "song.nsf", 0}}, {{"apu_mix", 200}, {"vrc6_mix", 300}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  const NsfVolumes& v = nsf()->GetNesChip()->GetVolumes();
  EXPECT_EQ(v.value[0], 56u << 16);
  EXPECT_EQ(static_cast<int32_t>(v.value[1]), -44);
  EXPECT_EQ(v.value[2], 0u);
}

// Song codes count from 0; a code past the last song plays the last.
TEST_F(NsfTest, PlayStartsSongCodePlusOne) {
  NsfImage image = PulseImage();
  image.songs = 12;
  ASSERT_TRUE(StartTitle("nes", "nsf", "many", {{"a.nsf", image.bytes()}}, {{"code", "a.nsf", 0}}));
  nsf()->Play(3);
  EXPECT_EQ(nsf_get_song(), 4);
  ASSERT_TRUE(StartTitle("nes", "nsf", "three", {{"b.nsf", PulseImage().bytes()}}, {{"code", "b.nsf", 0}}));
  nsf()->Play(3);
  EXPECT_EQ(nsf_get_song(), 3);
}

// Files opened directly are named from the header's texts.
TEST_F(NsfTest, FileTitlesAndSongCodes) {
  struct Case {
    std::string file, title, artist, copyright, expected;
  };
  const Case cases[] = {
      {"foo.nsf", "Foo", "", "", "Foo / UNKNOWN / UNKNOWN"},
      {"bar.nsf", "", "", "", "[NSF] bar"},
      {"baz.nsf", "", "Someone", "", "NO TITLE / Someone / UNKNOWN"},
      {"full.nsf", "T", "A", "C", "T / A / C"},
  };
  for (const Case& c : cases) {
    NsfImage image = PulseImage();
    image.songs = 12;
    std::vector<uint8_t> bytes = image.bytes();
    SetText(bytes, 0x0E, c.title);
    SetText(bytes, 0x2E, c.artist);
    SetText(bytes, 0x4E, c.copyright);
    ASSERT_TRUE(OpenFile(WriteFile(c.file, bytes), "nes", "nsf")) << task().GetDriverErrorText();
    EXPECT_EQ(file_entry->name, c.expected);
    ASSERT_EQ(file_entry->titles.size(), 12u);
    EXPECT_EQ(file_entry->titles[0].code, 0);
    EXPECT_EQ(file_entry->titles[0].name, "SOUND CODE 00");
    EXPECT_EQ(file_entry->titles[11].code, 11);
    EXPECT_EQ(file_entry->titles[11].name, "SOUND CODE 0b");
  }
  // A 32-byte title without its zero byte stops at the field's end.
  std::vector<uint8_t> bytes = PulseImage().bytes();
  SetText(bytes, 0x0E, std::string(32, 'X'));
  ASSERT_TRUE(OpenFile(WriteFile("long.nsf", bytes), "nes", "nsf"));
  EXPECT_EQ(file_entry->name, std::string(32, 'X') + " / UNKNOWN / UNKNOWN");
}

// A directly opened NEZ file is a zip: its first entry whose name holds "nsf" plays.
TEST_F(NsfTest, NezFileLoadsItsNsfEntry) {
  const std::string zip = (std::filesystem::path(user.root()) / "pack.nez").string();
  ASSERT_TRUE(mirl_test::WriteZip(zip, {{"readme.txt", {'h', 'i'}}, {"Song.NSF", PulseImage().bytes()}}));
  ASSERT_TRUE(OpenFile(zip, "nes", "nez")) << task().GetDriverErrorText();
  EXPECT_EQ(nsf()->GetImageSize(), PulseImage().bytes().size());
  ASSERT_TRUE(nsf()->Play(0));
  EXPECT_NEAR(sigtest::Cents(Peak(Render(1.7)), kPulseHz), 0.0, 5.0);

  const std::string other = (std::filesystem::path(user.root()) / "none.nez").string();
  ASSERT_TRUE(mirl_test::WriteZip(other, {{"readme.txt", {'h', 'i'}}}));
  EXPECT_FALSE(OpenFile(other, "nes", "nez"));
  EXPECT_EQ(task().GetDriverErrorText(), "File open error: " + other);
}

// A title-list entry's archive may be a ".nez" file in a search folder.
TEST_F(NsfTest, EntryArchivesMayBeNezFiles) {
  const std::string nez = (std::filesystem::path(user.root()) / "pack.nez").string();
  ASSERT_TRUE(mirl_test::WriteZip(nez, {{"tune.nsf", PulseImage().bytes()}}));
  Entry("nes", "nez", "pack", {{"code", "tune.nsf", 0}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  EXPECT_EQ(nsf()->GetVariant(), NSFDriver::kNez);
  ASSERT_TRUE(nsf()->Play(0));
  EXPECT_NEAR(sigtest::Cents(Peak(Render(1.7)), kPulseHz), 0.0, 5.0);
}

// An image of 1 MB loads whole; a longer one is cut to 1 MB.
TEST_F(NsfTest, ImagesAreCutAtOneMegabyte) {
  for (size_t extra : {size_t(0), size_t(4096)}) {
    std::vector<uint8_t> bytes = PulseImage().bytes();
    bytes.resize(NSFDriver::kImageCapacity + extra, 0x55);
    ASSERT_TRUE(OpenFile(WriteFile("big.nsf", bytes), "nes", "nsf")) << task().GetDriverErrorText();
    EXPECT_EQ(nsf()->GetImageSize(), NSFDriver::kImageCapacity);
    EXPECT_EQ(nsf()->GetImage()[NSFDriver::kImageCapacity - 1], 0x55);
  }
}

// Bad files fail Open with a clear message and leave no chip behind.
TEST_F(NsfTest, LoadErrorsNameTheirKind) {
  const std::string missing = (std::filesystem::path(user.root()) / "missing.nsf").string();
  EXPECT_FALSE(OpenFile(missing, "nes", "nsf"));
  EXPECT_EQ(task().GetDriverErrorText(), "File open error: " + missing);

  const std::string empty = WriteFile("empty.nsf", {});
  EXPECT_FALSE(OpenFile(empty, "nes", "nsf"));
  EXPECT_EQ(task().GetDriverErrorText(), "File read error: " + empty);

  // A right signature in front of a truncated header.
  std::vector<uint8_t> truncated = PulseImage().bytes();
  truncated.resize(40);
  const std::string cut = WriteFile("cut.nsf", truncated);
  EXPECT_FALSE(OpenFile(cut, "nes", "nsf"));
  EXPECT_EQ(task().GetDriverErrorText(), "Invalid file format: " + cut);

  // Garbage: no signature, no text of its own.
  EXPECT_FALSE(OpenFile(WriteFile("junk.nsf", std::vector<uint8_t>(300, 0xA7)), "nes", "nsf"));
  EXPECT_FALSE(task().GetDriverErrorText().empty());

  Entry("nes", "nsf", "nosuchzip", {{"code", "song.nsf", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuchzip");

  MakeArchive("other", {{"else.nsf", PulseImage().bytes()}});
  Entry("nes", "nsf", "other", {{"code", "song.nsf", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: song.nsf");
}

// Members of the title list that hold no program, or one their memory
// cannot take, are refused by name instead of playing silence.
TEST_F(NsfTest, ImagesWithoutAProgramOrAPlaceForItAreRefused) {
  std::vector<uint8_t> nsf_header = PulseImage().bytes();
  nsf_header.resize(128);
  NsfImage low = PulseImage();
  low.load = 0x0400;  // work RAM and registers: nothing holds the program
  std::vector<uint8_t> gbs_header = gbstest::PulseImage().bytes();
  gbs_header.resize(0x70);
  gbstest::GbsImage in_vram = gbstest::PulseImage();
  in_vram.load = in_vram.init = 0x8000;
  in_vram.play = 0x8040;
  const struct {
    const char* family;
    const char* type;
    const char* member;
    std::vector<uint8_t> image;
  } cases[] = {
      {"nes", "nsf", "alone.nsf", nsf_header},
      {"nes", "nsf", "low.nsf", low.bytes()},
      {"gb", "gbs", "alone.gbs", gbs_header},
      {"gb", "gbs", "vram.gbs", in_vram.bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    MakeArchive("damaged", {{c.member, c.image}});
    Entry(c.family, c.type, "damaged", {{"code", c.member, 0}});
    EXPECT_FALSE(Start());
    EXPECT_EQ(task().GetDriverErrorText(), std::string("Invalid file format: ") + c.member);
  }
}

// Every mixing level of the NES side, from 0 to the largest a mixing level
// takes: 0 is digital silence from the song's first sample, a level below
// the default never peaks above the default's, and the largest is held to
// the devices' own maximum (with a line saying so) and plays louder than the
// default instead of wrapping. A level below 0 is brought to 0 by the
// program's bound of every mixing level, and said in the message log.
TEST_F(NsfTest, MixingLevelsFromSilenceToTheMaximum) {
  const uint32_t n163_freq = 0x1480;
  const struct {
    const char* option;
    int devices;
    nsftest::WriteList init;
  } devices[] = {
      {"apu_mix", 0, nsftest::kApuPulse},
      {"vrc6_mix", NSF_DEVICE_VRC6, nsftest::kVrc6Pulse},
      {"vrc7_mix", NSF_DEVICE_VRC7, nsftest::Vrc7Sine(4, 0x120)},
      {"fds_mix", NSF_DEVICE_FDS, nsftest::FdsSine(0x400)},
      {"mmc5_mix", NSF_DEVICE_MMC5, nsftest::kMmc5Square},
      {"n163_mix", NSF_DEVICE_N163, nsftest::N163Sine(n163_freq)},
      {"sunsoft5b_mix", NSF_DEVICE_SUNSOFT5B, nsftest::kSunsoft5bTone},
  };
  const int levels[] = {0, 1, 128, NSFDriver::kDefaultMix, kMaxChipLevel};
  constexpr size_t kUnity = 3, kTop = 4;
  // The chip's 16-bit output at its unity level in the mix.
  constexpr double kFullScale = 32768.0 * 256;
  auto peak = [](const std::vector<double>& x) {
    double p = 0;
    for (double v : x) p = std::max(p, std::fabs(v));
    return p;
  };
  std::vector<std::string> log;
  ssSetMessageLog([&log](const std::string& text) { log.push_back(text); });
  struct Unset {
    ~Unset() { ssSetMessageLog(nullptr); }
  } unset;
  for (const auto& d : devices) {
    SCOPED_TRACE(d.option);
    NsfImage image;
    image.devices = uint8_t(d.devices);
    image.at(0x8000, nsftest::Writes(d.init)).at(0x8400, {nsftest::RTS});
    image.play = 0x8400;
    MakeArchive("mixes", {{"song.nsf", image.bytes()}});
    double peaks[std::size(levels)] = {}, rms[std::size(levels)] = {};
    for (size_t i = 0; i < std::size(levels); ++i) {
      SCOPED_TRACE(levels[i]);
      Entry("nes", "nsf", "mixes", {{"code", "song.nsf", 0}}, {{d.option, levels[i]}});
      ASSERT_TRUE(Start()) << task().GetDriverErrorText();
      const std::vector<std::string> warnings = task().GetDriverWarnings();
      if (i == kTop) {
        EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                            std::string("Option ") + d.option + "=32767 is outside 0..1024; 1024 is used"),
                  warnings.end());
      }
      ASSERT_TRUE(nsf()->Play(0));
      const std::vector<double> heard = Render(0.5);
      peaks[i] = peak(heard);
      rms[i] = sigtest::AcRms(heard);
      if (levels[i] == 0) EXPECT_EQ(peaks[i], 0.0);
    }
    EXPECT_GT(rms[kUnity], 100.0);
    for (size_t i = 1; i < kUnity; ++i) {
      EXPECT_LE(peaks[i], peaks[kUnity] * 1.01) << levels[i];
      EXPECT_LE(rms[i - 1], rms[i] * 1.01) << levels[i];
    }
    EXPECT_GT(rms[kTop], rms[kUnity] * 1.2);
    EXPECT_LE(peaks[kTop], kFullScale);

    log.clear();
    Entry("nes", "nsf", "mixes", {{"code", "song.nsf", 0}}, {{d.option, -1}});
    ASSERT_TRUE(Start()) << task().GetDriverErrorText();
    EXPECT_NE(std::find(log.begin(), log.end(), std::string("Option ") + d.option + "=-1 is outside 0..32767; 0 is used"),
              log.end());
    ASSERT_TRUE(nsf()->Play(0));
    EXPECT_EQ(peak(Render(0.2)), 0.0);
  }
}

// A Game Boy title: the LR35902 init keys square 1, the timer calls play.
TEST_F(NsfTest, ZippedGbsPlaysTheSquareToneFromTheTimer) {
  MakeArchive("gbsgame", {{"song.gbs", gbstest::PulseImage().bytes()}});
  Entry("gb", "gbs", "gbsgame", {{"code", "song.gbs", 0}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  NSFDriver* d = nsf();
  ASSERT_NE(d->GetGbChip(), nullptr);
  EXPECT_EQ(d->GetNesChip(), nullptr);
  EXPECT_TRUE(InMixer(d->GetGbChip()));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "GAMEBOY");
  EXPECT_EQ(Tail(Render(0.1)), 0.0);
  ASSERT_TRUE(d->Play(0));
  const std::vector<double> tone = Render(2.0);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::Cents(Peak(tone), gbstest::kPulseHz), 0.0, 5.0);
  // 64 timer calls a second: about 128 in two seconds.
  EXPECT_NEAR(gbs_bus_read(0xC000), 128, 3);
  // The processor idles in the player's EI / HALT loop; the panel sees it.
  uint8_t block[256] = {};
  gbs_get_registers(block);
  const uint32_t pc = uint32_t(block[0x20] | block[0x21] << 8);
  EXPECT_GE(pc, 0x9FC5u);
  EXPECT_LE(pc, 0x9FC8u);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(Tail(Render(0.2)), 0.0);
}

TEST_F(NsfTest, GbsFileTitleAndErrors) {
  gbstest::GbsImage image = gbstest::PulseImage();
  image.songs = 3;
  image.title = "Tune";
  ASSERT_TRUE(OpenFile(WriteFile("tune.gbs", image.bytes()), "gb", "gbs")) << task().GetDriverErrorText();
  EXPECT_EQ(file_entry->name, "Tune / UNKNOWN / UNKNOWN");
  EXPECT_EQ(file_entry->titles.size(), 3u);
  image.title.clear();
  ASSERT_TRUE(OpenFile(WriteFile("quiet.gbs", image.bytes()), "gb", "gbs"));
  EXPECT_EQ(file_entry->name, "[GBS] quiet");

  // Shorter than its header: refused with a message, no chip left.
  std::vector<uint8_t> cut = image.bytes();
  cut.resize(0x50);
  const std::string path = WriteFile("cut.gbs", cut);
  EXPECT_FALSE(OpenFile(path, "gb", "gbs"));
  EXPECT_EQ(task().GetDriverErrorText(), "Invalid file format: " + path);
  EXPECT_FALSE(OpenFile(WriteFile("junk.gbs", std::vector<uint8_t>(200, 0x11)), "gb", "gbs"));
}

TEST_F(NsfTest, RegistryRecordsAndFactory) {
  ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
  const ssDriverTypeRecord* nsf_record = registry.FindRecord("nes", "nsf");
  ASSERT_NE(nsf_record, nullptr);
  EXPECT_STREQ(nsf_record->titles[0], "NES (NSF format)");
  EXPECT_STREQ(nsf_record->files[0].name, "code");
  EXPECT_STREQ(nsf_record->files[0].description, "NSF data");
  EXPECT_STREQ(nsf_record->options[10].name, "aputype");
  ASSERT_NE(registry.FindRecord("nes", "nez"), nullptr);
  const ssDriverTypeRecord* gbs = registry.FindRecord("gb", "gbs");
  ASSERT_NE(gbs, nullptr);
  EXPECT_STREQ(gbs->titles[0], "Game Boy (GBS format)");
  EXPECT_STREQ(gbs->options[0].name, "dmg_mix");
  EXPECT_EQ(gbs->options[0].value, 256);
  // Whole strings compare: the wrong family or a case change gives nothing.
  Entry("gb", "nsf", "x", {});
  EXPECT_EQ(NSFDriver::Create(entry), nullptr);
  Entry("nes", "NSF", "x", {});
  EXPECT_EQ(NSFDriver::Create(entry), nullptr);
}

}  // namespace

// The program's driver list names both families with their options.
TEST(NsfProgramDrivers, DriverListHasTheNesAndGameBoyRecords) {
  ssDriverRegistry::GetInstance().Clear();
  ssRegisterProgramDrivers();
  const std::string path = ::testing::TempDir() + "nsf_drivers.xml";
  ASSERT_TRUE(ssDriverRegistry::GetInstance().WriteDriverList(path));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* part : {"<name>nes</name>", "<name>nsf</name>", "<name>nez</name>", "<name>gb</name>",
                           "<name>gbs</name>", "<name>apu_mix</name><value>0x100(256)</value>",
                           "<name>n163realmode</name><value>0x1(1)</value>",
                           "<name>fdsrealmode</name><value>0x3(3)</value>", "<name>dmg_mix</name>"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

// The command-line renderer (the program's own driver table and sound task)
// plays a zipped image into a WAV: its left channel from half a second on.
std::vector<double> RenderZipped(NsfTest& t, const std::string& archive, const std::string& member,
                                 const std::vector<uint8_t>& bytes, const std::string& family,
                                 const std::string& type, uint32_t* rate) {
  t.MakeArchive(archive, {{member, bytes}});
  const std::string out = (std::filesystem::path(t.user.root()) / (archive + ".wav")).string();
  const std::string command = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " + t.user.root() +
                              " --archive " + archive + " --family " + family + " --type " + type +
                              " --rom code:0:" + member + " --code 0 --seconds 2 --out " + out;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const mirl_test::WavFile wav = mirl_test::read_wav(out);
  *rate = wav.rate;
  return wav.LeftFrom(wav.rate / 2);
}

void ExpectTone(const std::vector<double>& left, uint32_t rate, double hz) {
  ASSERT_GT(rate, 0u);
  ASSERT_GE(left.size(), 32768u);
  EXPECT_GT(sigtest::AcRms(left), 100.0);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(left, rate, 32768, 50.0), hz), 0.0, 5.0);
}

TEST_F(NsfTest, RendererPlaysTheZippedNsf) {
  uint32_t rate = 0;
  const std::vector<double> left = RenderZipped(*this, "nsfdemo", "song.nsf", PulseImage().bytes(), "nes", "nsf", &rate);
  ExpectTone(left, rate, kPulseHz);
}

TEST_F(NsfTest, RendererPlaysTheZippedGbs) {
  uint32_t rate = 0;
  const std::vector<double> left =
      RenderZipped(*this, "gbsdemo", "song.gbs", gbstest::PulseImage().bytes(), "gb", "gbs", &rate);
  ExpectTone(left, rate, gbstest::kPulseHz);
}

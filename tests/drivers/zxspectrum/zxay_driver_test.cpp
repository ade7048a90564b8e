#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "drivers/zxspectrum/zxay_driver.h"
#include "drivers/zxspectrum/zxspectrum_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

constexpr int kTonePeriod = 252;  // 1,773,450 / (16 x 252) = 439.8 Hz
constexpr uint16_t kFrames = 0x9000;   // song 2's INTERRUPT counts here
constexpr uint16_t kInitRan = 0x9100;  // song 3's INIT marks here

// A ZXAYEMUL file put together by offset; pointers are written relative to
// their own position, big-endian.
struct AyFile {
  std::vector<uint8_t> b;
  size_t put(std::initializer_list<uint8_t> bytes) {
    const size_t at = b.size();
    b.insert(b.end(), bytes);
    return at;
  }
  size_t text(const std::string& s) {
    const size_t at = b.size();
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return at;
  }
  size_t space(size_t n) {
    const size_t at = b.size();
    b.resize(at + n);
    return at;
  }
  void word(size_t at, uint16_t w) {
    b[at] = uint8_t(w >> 8);
    b[at + 1] = uint8_t(w);
  }
  void ptr(size_t at, size_t target) { word(at, uint16_t(target - at)); }
};

// Z80 code writing AY registers the Spectrum 128 way: LD BC,0FFFDh / LD A,r /
// OUT (C),A / LD B,0BFh / LD A,value / OUT (C),A.
std::vector<uint8_t> AyWrites(std::initializer_list<std::pair<uint8_t, uint8_t>> regs) {
  std::vector<uint8_t> code;
  for (const auto& [r, v] : regs) code.insert(code.end(), {0x01, 0xFD, 0xFF, 0x3E, r, 0xED, 0x79, 0x06, 0xBF, 0x3E, v, 0xED, 0x79});
  return code;
}

// First song 2, count field 4: songs 0-4, of which 2-4 are listed.
//   song 2 "Tune Two": INIT 0x8000 sets a tone on channel A through OUT (C),A;
//          INTERRUPT 0x8100 counts frames at 0x9000.
//   song 3 "": INIT 0 (the first block, at 0x8200: LD A,1 / LD (9100h),A /
//          RET) and INTERRUPT 0.
//   song 4 "Four": a block whose pointer has its high byte at 0x80 reads
//          the pointer's own bytes to 0xA000; INIT 0xB000 is a RET.
//   `long_block`: song 4's last block sits at 0xFFF0 and claims 0x1000 bytes,
//          more than both the file and the address space hold.
std::vector<uint8_t> SampleFile(bool long_block = false) {
  AyFile f;
  f.put({'Z', 'X', 'A', 'Y', 'E', 'M', 'U', 'L', 0, 0, 0, 0});
  const size_t author = f.put({0, 0}), misc = f.put({0, 0});
  f.put({4, 2});
  const size_t table_ptr = f.put({0, 0});
  const size_t table = f.space(5 * 4);
  f.ptr(table_ptr, table);
  f.ptr(author, f.text("Some Author"));
  f.ptr(misc, f.text("Some Game"));
  const char* names[] = {"Zero", "One", "Tune Two", "", "Four"};
  for (int i = 0; i < 5; ++i) f.ptr(table + 4 * i, f.text(names[i]));

  struct Block {
    uint16_t address;
    std::vector<uint8_t> data;
    bool self = false;    // data pointer 0x8000: the pointer itself
    uint16_t length = 0;  // 0: the data's size
  };
  auto song = [&](int index, uint16_t sp, uint16_t init, uint16_t interrupt, const std::vector<Block>& blocks) {
    const size_t data = f.space(14);
    f.b[data + 8] = 0x12;
    f.b[data + 9] = 0x34;
    f.ptr(table + 4 * index + 2, data);
    const size_t points = f.put({uint8_t(sp >> 8), uint8_t(sp), uint8_t(init >> 8), uint8_t(init),
                                 uint8_t(interrupt >> 8), uint8_t(interrupt)});
    f.ptr(data + 10, points);
    const size_t list = f.space(6 * blocks.size() + 2);
    f.ptr(data + 12, list);
    for (size_t k = 0; k < blocks.size(); ++k) {
      const size_t e = list + 6 * k;
      f.word(e, blocks[k].address);
      f.word(e + 2, blocks[k].length ? blocks[k].length : uint16_t(blocks[k].data.size()));
      if (blocks[k].self) {
        f.word(e + 4, 0x8000);
      } else {
        const size_t at = f.space(blocks[k].data.size());
        std::copy(blocks[k].data.begin(), blocks[k].data.end(), f.b.begin() + at);
        f.ptr(e + 4, at);
      }
    }
  };
  std::vector<uint8_t> init2 = AyWrites({{0, kTonePeriod & 0xFF}, {1, kTonePeriod >> 8}, {7, 0x3E}, {8, 0x0F}});
  init2.push_back(0xC9);
  const std::vector<uint8_t> frames = {0x21, uint8_t(kFrames), uint8_t(kFrames >> 8), 0x34, 0xC9};
  const std::vector<uint8_t> init3 = {0x3E, 0x01, 0x32, uint8_t(kInitRan), uint8_t(kInitRan >> 8), 0xC9};
  for (int i : {0, 1}) song(i, 0xF000, 0xB000, 0, {{0xB000, {0xC9}}});
  song(2, 0xF000, 0x8000, 0x8100, {{0x8000, init2}, {0x8100, frames}});
  song(3, 0xF000, 0, 0, {{0x8200, init3}});
  song(4, 0xF000, 0xB000, 0, {{0xA000, {0, 0}, true}, {0xB000, {0xC9}}, {uint16_t(long_block ? 0xFFF0 : 0xB001), {0xC9}, false, uint16_t(long_block ? 0x1000 : 1)}});
  return f.b;
}

struct ZxayTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_zxspectrum); }
  ZxayDriver* d() { return driver<ZxayDriver>(); }
  uint8_t At(uint16_t a) { return d()->GetMemory()[a]; }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (std::filesystem::path(user.root()) / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  // Opens a file as a user does: the file entry bound by its extension.
  bool OpenFile(ssDriverConfig& file, const std::string& path) {
    auto binding = std::make_shared<ssBindConfig>();
    binding->SetDriver("zxspectrum");
    binding->SetDriverType("zxayemul");
    binding->AddExtension("ay");
    task().SetBindingLookup([binding](const std::string& ext) -> std::shared_ptr<ssIfDriverConfig> {
      return ext == "ay" ? binding : nullptr;
    });
    file.SetArchive(path);
    return task().OpenFile(&file);
  }
  void FromZip(const std::vector<uint8_t>& bytes) {
    MakeArchive("ayfix", {{"song.ay", bytes}});
    Entry("zxspectrum", "zxayemul", "ayfix", {{"code", "song.ay"}});
  }
};

TEST_F(ZxayTest, DirectFileNamesItsEntryAndSongs) {
  ssDriverConfig file(true);
  ASSERT_TRUE(OpenFile(file, WriteFile("tune.ay", SampleFile())));
  ASSERT_NE(d(), nullptr);
  EXPECT_TRUE(d()->NoPlayTimeLimit());
  EXPECT_EQ(file.name, "[ZXAY] Some Game / Some Author");
  ASSERT_EQ(file.titles.size(), 3u);
  const std::pair<int, const char*> want[] = {{2, "Tune Two"}, {3, "SOUND NO 03"}, {4, "Four"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(file.titles[i].code, want[i].first);
    EXPECT_EQ(file.titles[i].name, want[i].second);
  }
}

TEST_F(ZxayTest, SongInitSetsTheAyToneThroughSpectrumPorts) {
  for (bool zipped : {false, true}) {
    SCOPED_TRACE(zipped ? "from a zip" : "opened directly");
    ssDriverConfig file(true);
    if (zipped) {
      FromZip(SampleFile());
      ASSERT_TRUE(Start());
    } else {
      ASSERT_TRUE(OpenFile(file, WriteFile("tune.ay", SampleFile())));
    }
    ASSERT_TRUE(d()->Play(2));
    const std::vector<double> out = Render(1.6);
    EXPECT_EQ(d()->GetPortMode(), ZxayDriver::kSpectrum);
    EXPECT_EQ(d()->GetPsg()->GetRegister(0), kTonePeriod & 0xFF);
    const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
    EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 65536, 100, 4000), 1773450.0 / (16 * kTonePeriod), 1.0);
    // INTERRUPT runs fifty times a second.
    EXPECT_NEAR(At(kFrames), 80, 2);
    // The registers the song gives, the player's operands.
    EXPECT_EQ(At(0x0002), 0x00);
    EXPECT_EQ(At(0x0003), 0x80);
    EXPECT_EQ(At(0x000B), 0x00);
    EXPECT_EQ(At(0x000C), 0x81);
    ASSERT_TRUE(d()->Stop());
    EXPECT_EQ(d()->GetPsg()->GetRegister(8), 0);
    EXPECT_EQ(d()->GetPsg()->GetRegister(7), 0x38);
    EXPECT_FALSE(d()->IsPlaying());
  }
}

TEST_F(ZxayTest, ZeroInitAndInterruptUseTheFirstBlockAndTheRet) {
  FromZip(SampleFile());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(d()->Play(3));
  EXPECT_EQ(At(0x0002), 0x00);  // INIT = the first block's address 0x8200
  EXPECT_EQ(At(0x0003), 0x82);
  EXPECT_EQ(At(0x000B), 0x0F);  // INTERRUPT = the RET at 0x000F
  EXPECT_EQ(At(0x000C), 0x00);
  EXPECT_EQ(At(0x000F), 0xC9);
  EXPECT_EQ(At(0x0038), 0xC9);
  EXPECT_EQ(At(0x0100), 0xFF);
  Render(0.2);
  EXPECT_EQ(At(kInitRan), 1);
  EXPECT_EQ(cpu_get_int(d()->GetCpu().Info(), CPU_INFO_REGISTER + 1) < 0x10, true);  // in the player loop

  // A pointer with its high byte at 0x80 or more reads from itself.
  ASSERT_TRUE(d()->Play(4));
  EXPECT_EQ(At(0xA000), 0x80);
  EXPECT_EQ(At(0xA001), 0x00);
  EXPECT_EQ(At(kInitRan), 0);  // memory rebuilt for the song
}

TEST_F(ZxayTest, SongIndexWithoutAnEntryPlaysNothing) {
  FromZip(SampleFile());
  ASSERT_TRUE(Start());
  for (int code : {5, 6, 255, -1}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(d()->Play(code));
    EXPECT_FALSE(d()->IsPlaying());
  }
}

TEST_F(ZxayTest, PortsDecodeTheSpectrumAndThenIgnoreTheCpc) {
  FromZip(SampleFile());
  ASSERT_TRUE(Start());
  ZxayDriver& z = *d();
  z.WritePort(0x7FFD, 0x05);  // below 0x8000: not the AY
  EXPECT_EQ(z.GetPortMode(), ZxayDriver::kUndecided);
  z.WritePort(0xFFFD, 0x17);
  EXPECT_EQ(z.GetRegister(), 7);
  EXPECT_EQ(z.GetPortMode(), ZxayDriver::kSpectrum);
  z.WritePort(0xBFFD, 0x3C);
  EXPECT_EQ(z.GetPsg()->GetRegister(7), 0x3C);
  z.WritePort(0xF400, 0x08);  // the CPC's ports are ignored from now on
  EXPECT_EQ(z.GetCpuClock(), ZxayDriver::kSpectrumClock);
  EXPECT_EQ(z.GetPortMode(), ZxayDriver::kSpectrum);
}

TEST_F(ZxayTest, CpcPortsTakeOverAt2MHz) {
  FromZip(SampleFile());
  ASSERT_TRUE(Start());
  ZxayDriver& z = *d();
  z.WritePort(0xF400, 0x08);  // PPI A: the register number
  EXPECT_EQ(z.GetPortMode(), ZxayDriver::kCpc);
  EXPECT_EQ(z.GetCpuClock(), 2000000.0);
  z.WritePort(0xF600, 0xC0);  // select
  EXPECT_EQ(z.GetRegister(), 8);
  z.WritePort(0xF400, 0x0D);
  z.WritePort(0xF600, 0x80);  // write
  EXPECT_EQ(z.GetPsg()->GetRegister(8), 0x0D);
  z.WritePort(0xFFFD, 0x02);  // the Spectrum's ports are ignored
  z.WritePort(0xBFFD, 0x77);
  EXPECT_EQ(z.GetRegister(), 8);
  EXPECT_EQ(z.GetPsg()->GetRegister(2), 0);
  // Play keeps the machine.
  ASSERT_TRUE(z.Play(2));
  EXPECT_EQ(z.GetPortMode(), ZxayDriver::kCpc);
}

TEST_F(ZxayTest, ReadsStayInsideTheFile) {
  // 600 KB: the first 512 KB are read.
  std::vector<uint8_t> big = SampleFile();
  big.resize(600 * 1024, 0x55);
  FromZip(big);
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetFileSize(), ZxayDriver::kFileLimit);
  ASSERT_TRUE(d()->Play(2));

  // A file cut inside its records: names and songs read nothing outside it.
  std::vector<uint8_t> cut = SampleFile();
  cut[12] = 0x7F;  // author pointer past the end
  cut[18] = 0x7F;  // song table past the end
  cut.resize(40);
  ssDriverConfig file(true);
  ASSERT_TRUE(OpenFile(file, WriteFile("cut.ay", cut)));
  EXPECT_EQ(file.name, "[ZXAY]  / ");
  ASSERT_EQ(file.titles.size(), 3u);
  EXPECT_EQ(file.titles[0].name, "SOUND NO 02");
  for (int code : {2, 3, 4}) EXPECT_FALSE(d()->Play(code)) << code;

  // A block longer than the file and the address space is cut to both.
  ssDriverConfig longer(true);
  ASSERT_TRUE(OpenFile(longer, WriteFile("long.ay", SampleFile(true))));
  ASSERT_TRUE(d()->Play(4));
  EXPECT_EQ(At(0xFFF0), 0xC9);
}

TEST_F(ZxayTest, FailuresNameTheirKind) {
  std::vector<uint8_t> bad = SampleFile();
  bad[0] = 'X';
  ssDriverConfig file(true);
  EXPECT_FALSE(OpenFile(file, WriteFile("bad.ay", bad)));
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetErrorKind(), 5);
  EXPECT_EQ(d()->GetErrorText(), "Invalid file format: " + file.archive);

  ssDriverConfig missing(true);
  const std::string path = (std::filesystem::path(user.root()) / "none.ay").string();
  EXPECT_FALSE(OpenFile(missing, path));
  EXPECT_EQ(d()->GetErrorKind(), 1);
  EXPECT_EQ(d()->GetErrorText(), "File open error: " + path);
}

// The song file as the player reaches it in an archive: from the catalogue,
// with its song chosen on the screen.
TEST(ZxayCatalogue, SongFromTheTitleListPlaysTheTone) {
  boardtest::ExpectCatalogueTone({.family = "zxspectrum", .type = "zxayemul", .archive = "aycat",
                                  .members = {{"song.ay", SampleFile()}}, .roms = {{"code", "song.ay"}}, .code = 2,
                                  .play_ms = 1500},
                                 {.hz = 1773450.0 / (16 * kTonePeriod), .skip = 0.3, .fft = 32768,
                                  .lo_hz = 100, .hi_hz = 4000});
}

}  // namespace

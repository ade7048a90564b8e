// The HES player on a made-up rip: a hand-assembled init routine that
// stores the song number, keys PSG channel 1 with a square wave and starts
// the interval timer, and two interrupt handlers that count their calls.
// The rip is played from a zip named by a title-list entry and as a file
// opened directly, through the registry as the player chooses a driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/kit/h6280/h6280.h"
#include "drivers/base/driver_info.h"
#include "drivers/families/driver_families.h"
#include "drivers/pcengine/hes_driver.h"
#include "drivers/pcengine/pcengine_family.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/msm5205.h"
#include "sound/chips/pce_psg.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/pcengine/hes_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"
#include "titles/driver_config.h"

namespace {

using namespace hestest;

struct HesTest : boardtest::BoardTest {
  std::unique_ptr<ssDriverConfig> file_entry;
  std::shared_ptr<ssBindConfig> binding;

  void SetUp() override { SetUpBoard(&ssRegisterFamily_pcengine); }

  HesDriver* hes() { return driver<HesDriver>(); }

  // The rip zipped as "rip.hes" and an entry naming it in region "code".
  void ZipEntry(const std::vector<uint8_t>& file, const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("hesgame", {{"rip.hes", file}});
    Entry("pcengine", "hes", "hesgame", {{"code", "rip.hes", 0}}, options);
  }
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (std::filesystem::path(user.root()) / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // Opens a file as a drop does: by its extension's binding.
  bool OpenFile(const std::string& path) {
    binding = std::make_shared<ssBindConfig>();
    binding->SetDriver("pcengine");
    binding->SetDriverType("hes");
    binding->AddExtension("hes");
    task().SetBindingLookup([b = binding](const std::string& ext) -> std::shared_ptr<ssIfDriverConfig> {
      return ext == "hes" ? b : nullptr;
    });
    file_entry = std::make_unique<ssDriverConfig>(true);
    file_entry->archive = path;
    return task().OpenFile(file_entry.get());
  }
  uint16_t ShownPc() {
    uint8_t pc[2] = {};
    hes()->GetMemoryView()->DumpRegisters(pc, 2, 0);
    return uint16_t(pc[0] << 8 | pc[1]);
  }
};

// Song start, init once, interrupts after it, the tone's pitch and Stop.
void PlaysTheRip(HesTest& t) {
  HesDriver* d = t.hes();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(t.InMixer(d->GetPsg()));
  EXPECT_EQ(t.task().GetDriverInfo()->GetTitle(), "PC ENGINE");
  ASSERT_TRUE(d->Play(0x1A5));
  t.Render(0.3);
  const uint8_t* ram = d->GetRam();
  EXPECT_EQ(ram[kSong], 0xA5);
  EXPECT_EQ(ram[kInitCount], 1);
  const int vblanks = ram[kVblankCount], timers = ram[kTimerCount];
  EXPECT_GT(vblanks, 5);
  EXPECT_GT(timers, 5);
  // The timer fires every 128 x 1024 cycles of the 7.16 MHz clock.
  EXPECT_NEAR(d->GetTimer(HesDriver::kTimerId)->period, 131072.0 / 7159090.0, 1e-12);

  const std::vector<double> tone = t.Render(1.6);
  const double hz = 3579545.0 / (32.0 * 254.0);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(tone, t.Rate(), 65536, 50.0), hz), 0.0, 5.0);
  EXPECT_EQ(ram[kInitCount], 1);
  EXPECT_GT(ram[kVblankCount], vblanks);
  EXPECT_GT(ram[kTimerCount], timers);
  // Between interrupts the processor sits in the boot program's idle loop.
  EXPECT_GE(t.ShownPc(), 0x0020);
  EXPECT_LT(t.ShownPc(), 0x0030);

  ASSERT_TRUE(d->Stop());
  const std::vector<double> after = t.Render(0.2);
  double tail = 0;
  for (size_t i = after.size() / 2; i < after.size(); ++i) tail = std::max(tail, std::fabs(after[i]));
  EXPECT_EQ(tail, 0.0);
}

TEST_F(HesTest, PlaysFromAZipEntry) {
  ZipEntry(HesFile(DataBlock(), 0, kDataSize));
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  PlaysTheRip(*this);
}

TEST_F(HesTest, PlaysAFileOpenedDirectly) {
  const std::string path = WriteFile("Song Rip.hes", HesFile(DataBlock(), 0, kDataSize));
  ASSERT_TRUE(OpenFile(path)) << task().GetDriverErrorText();
  EXPECT_EQ(file_entry->name, "[HES] Song Rip");
  ASSERT_EQ(file_entry->titles.size(), 256u);
  EXPECT_EQ(file_entry->titles[0].code, 0);
  EXPECT_EQ(file_entry->titles[0].name, "SOUND CODE 00");
  EXPECT_EQ(file_entry->titles[0xAB].name, "SOUND CODE ab");
  EXPECT_EQ(file_entry->titles[255].code, 255);
  PlaysTheRip(*this);
}

TEST_F(HesTest, WritesIntoTheImageStickOnlyWithCdSystem) {
  for (int cdsystem : {0, 1}) {
    ZipEntry(HesFile(DataBlock(), 0, kDataSize), {{"cdsystem", cdsystem}});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(hes()->Play(0x33));
    Render(0.1);
    EXPECT_EQ(hes()->GetImage()[0x10], cdsystem ? 0x33 : 0x00) << cdsystem;
  }
}

TEST_F(HesTest, LoadErrorsNameTheirKind) {
  const std::string missing = (std::filesystem::path(user.root()) / "none.hes").string();
  EXPECT_FALSE(OpenFile(missing));
  EXPECT_EQ(task().GetDriverErrorText(), "File open error: " + missing);

  Entry("pcengine", "hes", "nosuch", {{"code", "rip.hes", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuch");

  MakeArchive("hesgame", {{"other.hes", {1, 2, 3}}});
  Entry("pcengine", "hes", "hesgame", {{"code", "rip.hes", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: rip.hes");

  Entry("pcengine", "hes", "hesgame", {{"pcm", "other.hes", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "No \"code\" file in the title's ROM list");
}

// What is not a HES file is refused by its member's name: no "HESM", a
// header cut short, an empty member; the same file opened directly by its
// own name.
TEST_F(HesTest, ANonHesFileIsAnInvalidFormat) {
  std::vector<uint8_t> random(4096);
  for (size_t i = 0; i < random.size(); ++i) random[i] = uint8_t(i * 131 + 7);
  std::vector<uint8_t> cut = HesFile(DataBlock(), 0, kDataSize);
  cut.resize(16);
  for (const std::vector<uint8_t>& bytes : {random, cut, std::vector<uint8_t>()}) {
    SCOPED_TRACE(bytes.size());
    ZipEntry(bytes);
    EXPECT_FALSE(Start());
    EXPECT_EQ(task().GetDriverErrorText(), "Invalid file format: rip.hes");
    const std::string path = WriteFile("bad.hes", bytes);
    EXPECT_FALSE(OpenFile(path));
    EXPECT_EQ(task().GetDriverErrorText(), "Invalid file format: bad.hes");
  }
}

TEST_F(HesTest, FileOverOneMegabyteLoadsItsFirstMegabyte) {
  std::vector<uint8_t> data(0x100000 + 0x1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + (i >> 12));
  // Length 0: the image stays as read.
  ASSERT_TRUE(OpenFile(WriteFile("big.hes", HesFile(data, 0, 0))));
  ASSERT_NE(hes(), nullptr);
  EXPECT_EQ(hes()->GetImageSize(), 0x100000u);
  EXPECT_EQ(hes()->GetImage()[0xFFFFF], data[0xFFFFF - 0x20]);
}

// Load address and length come from the file: the move stays inside the
// 1 MB area and inside the bytes read.
TEST_F(HesTest, DataBlockMoveIsClipped) {
  struct Case {
    uint32_t load, length;
    uint32_t moved;  // bytes expected at the load address
  } cases[] = {
      {0xFFFF0, kDataSize, 0x10},     // reaches past the 1 MB area
      {0x40000, 0x7FFFFFFF, kDataSize},  // longer than the file
      {0x200000, 0x100, 0},           // starts outside the area
  };
  std::vector<uint8_t> data(kDataSize);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(0x80 | i);
  for (const Case& k : cases) {
    ZipEntry(HesFile(data, k.load, k.length));
    ASSERT_TRUE(Start()) << task().GetDriverErrorText();
    const uint8_t* image = hes()->GetImage();
    for (uint32_t i = 0; i < k.moved; ++i) ASSERT_EQ(image[k.load + i], data[i]) << k.load << " " << i;
    if (k.load + k.moved < HesDriver::kImageSize) {
      EXPECT_EQ(image[k.load + k.moved], 0) << k.load;
    }
  }
}

// The I/O page's registers, from the program's side.
TEST_F(HesTest, IoPageRegisters) {
  ZipEntry(HesFile(DataBlock(), 0, kDataSize), {{"adpcm", 1}});
  ASSERT_TRUE(Start());
  HesDriver* d = hes();
  ASSERT_TRUE(d->Play(0));
  Render(0.05);
  auto lock = d->LockGuard();
  ssBoardCpu& cpu = d->GetCpu();

  // After a vertical blank the status reads 0x20 once and IRQ1 is released.
  d->OnTimer(HesDriver::kVblankId);
  EXPECT_EQ(cpu.GetLine(H6280_IRQ1), CPU_LINE_ASSERT);
  EXPECT_EQ(hes_io_read(0x1FE000), 0x20u);
  EXPECT_EQ(cpu.GetLine(H6280_IRQ1), CPU_LINE_CLEAR);
  EXPECT_EQ(hes_io_read(0x1FE000), 0x00u);
  // Video register 5 bit 3 off: no more vertical-blank interrupts.
  hes_st_port_write(0, 5);
  hes_st_port_write(2, 0x00);
  d->OnTimer(HesDriver::kVblankId);
  EXPECT_EQ(hes_io_read(0x1FE000), 0x00u);

  // An acknowledge opens the gate once; a second one without a new timer
  // interrupt leaves the line alone.
  hes_io_write(0x1FEC01, 1);
  EXPECT_TRUE(d->IsTimerGateOpen());
  d->OnTimer(HesDriver::kTimerId);
  EXPECT_FALSE(d->IsTimerGateOpen());
  EXPECT_EQ(cpu.GetLine(H6280_TIMER), CPU_LINE_ASSERT);
  hes_io_write(0x1FF403, 0);
  EXPECT_TRUE(d->IsTimerGateOpen());
  EXPECT_EQ(cpu.GetLine(H6280_TIMER), CPU_LINE_CLEAR);
  cpu.SetLine(H6280_TIMER, CPU_LINE_ASSERT);
  hes_io_write(0x1FF403, 0);
  EXPECT_EQ(cpu.GetLine(H6280_TIMER), CPU_LINE_ASSERT);
  cpu.SetLine(H6280_TIMER, CPU_LINE_CLEAR);

  // Reload 0x7F: 128 x 1024 cycles, timer 1 at that period.
  hes_io_write(0x1FEC00, 0x7F);
  EXPECT_EQ(d->GetTimerPeriod(), 131072);
  EXPECT_EQ(hes_io_read(0x1FEC00), 0x7Fu);
  EXPECT_EQ(hes_io_read(0x1FEC01), 1u);
  EXPECT_DOUBLE_EQ(d->GetTimer(HesDriver::kTimerId)->period, 131072.0 / 7159090.0);

  // ADPCM rate values: 32000 / (16 - n) Hz.
  struct Rate {
    uint8_t value;
    uint16_t hz;
  } rates[] = {{0x00, 2000}, {0x0E, 16000}, {0x0F, 32000}, {0xF7, 3555}};
  ASSERT_NE(d->GetAdpcm(), nullptr);
  for (const Rate& r : rates) {
    hes_io_write(0x1FF80E, r.value);
    EXPECT_EQ(d->GetAdpcmRate(), r.hz) << int(r.value);
    EXPECT_EQ(d->GetAdpcm()->GetSampleRate(), r.hz);
  }
  // The PSG's registers read back through the page.
  hes_io_write(0x1FE808, 0x5C);
  EXPECT_EQ(hes_io_read(0x1FE808), 0x5Cu);
  EXPECT_EQ(hes_io_read(0x1FE003), 0xFFu);
}

TEST_F(HesTest, AdpcmMemoryIsWrittenAndReadThroughPointers) {
  ZipEntry(HesFile(DataBlock(), 0, kDataSize), {{"adpcm", 1}});
  ASSERT_TRUE(Start());
  HesDriver* d = hes();
  auto lock = d->LockGuard();
  hes_io_write(0x1FF808, 0x00);
  hes_io_write(0x1FF809, 0x12);
  hes_io_write(0x1FF80D, 0x03);  // write pointer = 0x1200
  for (uint8_t v : {0x11, 0x22, 0x33}) hes_io_write(0x1FF80A, v);
  hes_io_write(0x1FF80D, 0x08);  // read pointer = 0x1200
  EXPECT_EQ(hes_io_read(0x1FF80A), 0x11u);
  EXPECT_EQ(hes_io_read(0x1FF80A), 0x22u);
  EXPECT_EQ(hes_io_read(0x1FF80C) & 0x09, 0x01u);  // not playing
  hes_io_write(0x1FF80D, 0x50);  // length = address, play
  EXPECT_EQ(hes_io_read(0x1FF80C) & 0x09, 0x08u);
  hes_io_write(0x1FF80D, 0x80);  // reset
  EXPECT_EQ(hes_io_read(0x1FF80C) & 0x09, 0x01u);
  EXPECT_EQ(d->GetAdpcmRate(), 0);
}

TEST_F(HesTest, WithoutAdpcmTheUnitReadsOpen) {
  ZipEntry(HesFile(DataBlock(), 0, kDataSize));
  ASSERT_TRUE(Start());
  EXPECT_EQ(hes()->GetAdpcm(), nullptr);
  EXPECT_EQ(hes_io_read(0x1FF80A), 0xFFu);
  EXPECT_EQ(hes_io_read(0x1FF802), 0xFFu);
}

// Exec mode runs the program instruction by instruction and counts the
// interval timer itself.
TEST_F(HesTest, ExecModeRaisesTheTimerFromCycles) {
  ZipEntry(HesFile(DataBlock(), 0, kDataSize), {{"exec_mode", 1}});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(hes()->IsExecMode());
  ASSERT_TRUE(hes()->Play(0x07));
  Render(0.5);
  const uint8_t* ram = hes()->GetRam();
  EXPECT_EQ(ram[kSong], 0x07);
  EXPECT_EQ(ram[kInitCount], 1);
  // 0.5 s at 131072 cycles a period: about 27 timer interrupts.
  EXPECT_NEAR(ram[kTimerCount], 27, 3);
}

// A rip whose init routine never returns (BRA to itself) never reaches the
// idle loop: each step runs its own share of cycles and no more, so two
// seconds of audio cost two emulated seconds, and Stop ends the runs.
std::vector<uint8_t> NeverReturningRip() {
  std::vector<uint8_t> data = DataBlock();
  data[0x100] = 0x80;  // BRA -2
  data[0x101] = 0xFE;
  return HesFile(data, 0, kDataSize);
}

TEST_F(HesTest, RunawayInitRunsAtTheConsolesSpeed) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    // Cycles, with an interrupt taken before it; the reset leaves the
    // processor at low speed, where every cycle counts four.
    int longest_instruction;
  };
  // Random bytes as a header and program, seeded for repeatability.
  std::vector<uint8_t> noise(0x4000);
  uint32_t seed = 0x68u;
  for (uint8_t& b : noise) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  // Behind the signature, which the player checks before anything else.
  std::copy_n("HESM", 4, noise.begin());
  const Case cases[] = {{"never returning init", NeverReturningRip(), 4 * 4},
                         {"random data", noise, 4 * (7 + 17 + 6 * 0xFFFF)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipEntry(c.file);
    ASSERT_TRUE(Start());
    HesDriver* d = hes();
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(d->IsExecMode());
    ASSERT_TRUE(d->Play(0));
    const uint64_t before = d->GetCyclesRun();
    Render(2.0);
    const double ran = double(d->GetCyclesRun() - before);
    // Two seconds of the 7.16 MHz clock (and the slice the task renders
    // ahead), not the thousands a step used to run.
    EXPECT_LE(ran, 2.2 * HesDriver::kDefaultClock);
    EXPECT_GE(ran, 1.9 * HesDriver::kDefaultClock);
    // No step ran past its share by more than one instruction: the loop's
    // BRA, or the longest of the others (a block move aside) for the noise.
    EXPECT_LE(d->GetLargestOverrun(), c.longest_instruction);
    ASSERT_TRUE(d->Stop());
    const uint64_t stopped = d->GetCyclesRun();
    Render(0.5);
    EXPECT_EQ(d->GetCyclesRun(), stopped);
  }
}

// The renderer makes two seconds of the never-returning rip in about the
// time the well-behaved one takes (it used to make a second a minute).
TEST_F(HesTest, RendererFinishesARunawayRip) {
  MakeArchive("hesloop", {{"rip.hes", NeverReturningRip()}});
  const std::string out = (std::filesystem::path(user.root()) / "loop.wav").string();
  const std::string command = "timeout 60 " + std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " +
                              user.root() + " --archive hesloop --family pcengine --type hes --rom code:0:rip.hes" +
                              " --code 0 --seconds 2 --out " + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const mirl_test::WavFile wav = mirl_test::read_wav(out);
  ASSERT_GT(wav.rate, 0u);
  EXPECT_GE(wav.bytes, 44u + 4u * 2u * wav.rate - 4u * 1024u);
}

TEST_F(HesTest, RegistryRecordAndFactory) {
  const ssDriverTypeRecord* record = ssDriverRegistry::GetInstance().FindRecord("pcengine", "hes");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->titles[0], "PC ENGINE (HES format)");
  EXPECT_STREQ(record->files[0].name, "code");
  EXPECT_STREQ(record->files[0].description, "HES data");
  Entry("pcengine", "HES", "x", {});
  EXPECT_EQ(HesDriver::Create(entry), nullptr);
}

}  // namespace

// The program's own family table lists the player.
TEST(HesProgramDrivers, ProgramTableRegistersThePcEngineFamily) {
  ssDriverRegistry::GetInstance().Clear();
  ssRegisterProgramDrivers();
  EXPECT_NE(ssDriverRegistry::GetInstance().FindRecord("pcengine", "hes"), nullptr);
}

// The command-line renderer (the program's own driver table and sound task)
// plays the zipped rip into a WAV.
TEST_F(HesTest, RendererPlaysTheZippedRip) {
  MakeArchive("hesdemo", {{"rip.hes", HesFile(DataBlock(), 0, kDataSize)}});
  const std::string out = (std::filesystem::path(user.root()) / "hes.wav").string();
  const std::string command = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " + user.root() +
                              " --archive hesdemo --family pcengine --type hes --rom code:0:rip.hes" +
                              " --code 0x1A5 --seconds 2 --out " + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const mirl_test::WavFile wav = mirl_test::read_wav(out);
  ASSERT_GT(wav.bytes, 44u);
  const uint32_t rate = wav.rate;
  ASSERT_GT(rate, 0u);
  const std::vector<double> left = wav.LeftFrom(rate / 2);
  ASSERT_GE(left.size(), 32768u);
  EXPECT_GT(sigtest::AcRms(left), 100.0);
  const double hz = 3579545.0 / (32.0 * 254.0);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(left, rate, 32768, 50.0), hz), 0.0, 5.0);
}

/*
 * Records one tone in two ways at once, as a WAV of the mixed output and as an S98 log of chip
 * writes, and checks both files against what was played. The profile must enable S98 and name the
 * output folder, and the hooks must be installed, before the driver is created, since the log is
 * already open right after ChangeDriver. The test then renders slices by hand into a fake ring
 * buffer, closes both recordings and reads the files back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/audio_output.h"
#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/wave_file.h"
#include "drivers/capcom/cps1_driver.h"
#include "tests/drivers/capcom/cps1_fixture.h"
#include "tests/support/ring_output.h"
#include "tests/support/user_setup.h"
#include "titles/driver_config.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, which the callers catch with their size
// checks.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Directory order is unspecified, so the result is certain only while the folder holds a single
// file with that extension. An empty path means none was found.
fs::path FindOne(const fs::path& dir, const std::string& ext) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ext) return e.path();
  return {};
}

bool Contains(const std::vector<uint8_t>& data, size_t from, std::vector<uint8_t> needle) {
  // Without this check, an offset past the end would form an invalid iterator.
  if (from > data.size()) return false;
  return std::search(data.begin() + from, data.end(), needle.begin(), needle.end()) != data.end();
}

TEST(Cps1Recording, S98LogAndWavHoldWhatTheBoardPlayed) {
  mirl_test::UserSetup user;
  const fs::path dir = user.root();
  user.Config("s98enable", "1").Config("wave_dir", user.root()).Config("data_dir", user.root()).UseAsProfile();
  ssSoundTask::DestroyInstance();
  ssInstallS98Hooks();
  ASSERT_TRUE(cps1test::WriteZip((dir / "cps1rec.zip").string(),
                                 {{"sound.bin", cps1test::SoundProgram()}, {"phrases.bin", cps1test::PhraseRom()}}));
  ssDriverConfig entry;
  cps1test::FillEntry(entry, "cps1rec");

  {
    ssSoundTask& task = ssSoundTask::GetInstance();
    auto output = std::make_unique<mirl_test::RingOutput>();
    // The task takes ownership of the output; this pointer stays usable only as long as the task
    // keeps it.
    mirl_test::RingOutput* device = output.get();
    task.SetAudioOutput(std::move(output));
    ASSERT_TRUE(task.OpenOutput());
    ASSERT_TRUE(task.ChangeDriver([&entry] { return Cps1Driver::Create(&entry); }, &entry));
    auto* driver = dynamic_cast<Cps1Driver*>(task.GetDriver());
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(driver->GetS98(), nullptr);
    EXPECT_TRUE(driver->GetS98()->IsOpen());

    ssWaveRecorder& wave = task.GetWaveRecorder();
    wave.SetBaseName("cps1rec");
    wave.ToggleWaveOutput();
    ASSERT_TRUE(driver->Play(0x10));
    wave.SetWaveOutput(true, 0x10);
    ASSERT_TRUE(wave.IsRecording());
    // Drops what was written before the recording began, so that the device's samples and the WAV
    // start at the same frame.
    device->written.clear();

    // The device plays one slice of 1411 frames between renders.
    for (int slice = 0; slice < 20; ++slice) {
      std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
      task.RenderSlice();
      // Moves the play position by 1411 frames of 4 bytes (16-bit stereo), 5644 bytes, and wraps
      // at the buffer's end, so the next slice has room to render.
      device->play = device->write = (device->play + 1411 * 4) % device->BufferBytes();
    }
    wave.SetWaveOutput(false, 0);
    ASSERT_TRUE(driver->Stop());
    EXPECT_FALSE(driver->GetS98()->IsOpen());

    const std::vector<uint8_t> wav = ReadAll(dir / "cps1rec_00000010.wav");
    ASSERT_GT(wav.size(), ssWaveFile::kHeaderBytes);
    std::vector<int16_t> samples((wav.size() - ssWaveFile::kHeaderBytes) / 2);
    std::memcpy(samples.data(), wav.data() + ssWaveFile::kHeaderBytes, samples.size() * 2);
    ASSERT_FALSE(device->written.empty());
    EXPECT_EQ(samples, device->written);
    // Two silent streams would also be equal, so the sound itself is checked too.
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }));

    // The log holds the program's YM2151 writes: device 0, register, value.
    const fs::path s98 = FindOne(dir, ".s98");
    ASSERT_FALSE(s98.empty());
    const std::vector<uint8_t> log = ReadAll(s98);
    ASSERT_GE(log.size(), 0x20u);
    EXPECT_EQ(std::string(log.begin(), log.begin() + 4), "S983");
    // The search starts at 0x20 to keep header bytes from matching by chance.
    EXPECT_TRUE(Contains(log, 0x20, {0x00, 0x28, 0x4A}));  // KC A4
    EXPECT_TRUE(Contains(log, 0x20, {0x00, 0x08, 0x78}));  // key on
    task.ChangeDriver(nullptr, nullptr);
  }
  ssSoundTask::DestroyInstance();
}

}  // namespace

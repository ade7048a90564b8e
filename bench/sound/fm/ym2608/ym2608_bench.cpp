// Output frames per second of each YM2608 engine with all six FM channels
// keyed (LFO on), the three SSG channels, the six rhythm instruments and
// ADPCM-B playing: the rhythm from WAV files in the current directory
// (fmsyn) or from a rhythm ROM in the "ym2608" archive (classic, fmx).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "sound/fm/ym2608.h"
#include "tests/sound/fm/fmsyn_opn/rhythm_wav.h"
#include "tests/sound/fm/ym2608/opna_fixture.h"
#include "tests/support/zip_writer.h"

namespace {

using opnatest::Reg;

namespace fs = std::filesystem;

// A folder of the benchmark's own with the rhythm files and the ROM
// archive; it is the current directory and the data directory while the
// chips start.
class RhythmFolder {
 public:
  RhythmFolder() : dir_(fs::temp_directory_path() / ("mirl_bench_ym2608_" + std::to_string(getpid()))) {
    fs::create_directories(dir_);
    const char* names[6] = {"BD", "SD", "TOP", "HH", "TOM", "RIM"};
    for (int i = 0; i < 6; ++i) {
      rhythmtest::Wav w;
      w.samples.resize(44100);
      for (size_t k = 0; k < w.samples.size(); ++k) w.samples[k] = int16_t(8000 * std::sin(double(k) * (0.05 + 0.01 * i)));
      rhythmtest::WriteWav(dir_ / (std::string("2608_") + names[i] + ".WAV"), w);
    }
    mirl_test::WriteZip((dir_ / "ym2608.zip").string(), {{ssYM2608::kRhythmRomName, opnatest::RhythmRom()}});
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) old_cwd_ = cwd;
    if (chdir(dir_.c_str()) != 0) old_cwd_.clear();
    ssUnZip::SetSearchDirs({dir_.string() + "/"});
  }
  ~RhythmFolder() {
    ssUnZip::SetSearchDirs({});
    if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) return;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  fs::path dir_;
  std::string old_cwd_;
};

// All six FM channels with the LFO, the SSG, and the six rhythm
// instruments at full level on both sides.
void KeyAll(ssYM2608& chip) {
  Reg(chip, 0x29, 0x80);
  Reg(chip, 0x22, 0x08 | 3);
  opntest::KeyChannels(chip, 0, true);
  opntest::KeyChannels(chip, 0x100, true);
  opntest::KeySsg(chip);
  Reg(chip, 0x11, 0x3F);
  for (int i = 0; i < 6; ++i) Reg(chip, 0x18 + i, 0xDF);
}

// 32 KB of noise-like ADPCM-B data, played in a loop.
void PlayAdpcm(ssYM2608& chip) {
  opnatest::WriteMemory(chip, opnatest::Pattern(0x8000), false);
  const int stop = 0x8000 / 4 - 1;
  opnatest::Regs(chip, {{0x101, 0xC0}, {0x102, 0}, {0x103, 0}, {0x104, stop & 0xFF}, {0x105, stop >> 8},
                        {0x109, 0x00}, {0x10A, 0x80}, {0x10B, 0x80}, {0x100, 0xB0}});
}

void BM_YM2608(benchmark::State& state) {
  const int engine = int(state.range(0));
  std::unique_ptr<ssYM2608> chip;
  // The sound task (made by the first settings call) sets the data
  // directories; the folder's come after.
  opnatest::ResetSettings();
  {
    RhythmFolder folder;
    chip.reset(ssYM2608::Create(1, 2, 0, true, false, engine, ssTaskChipSettings()));
    if (!chip->Init(8000000, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate())) {
      state.SkipWithError("engine unavailable");
      return;
    }
  }
  KeyAll(*chip);
  PlayAdpcm(*chip);
  constexpr unsigned kFrames = 1024;
  const unsigned n = unsigned(chip->GetOutputCount());
  std::vector<std::vector<int32_t>> bufs(n, std::vector<int32_t>(2 * kFrames));
  std::vector<void*> out(n);
  for (unsigned i = 0; i < n; ++i) out[i] = bufs[i].data();
  for (auto _ : state) {
    // Keep every instrument sounding.
    Reg(*chip, 0x10, 0x3F);
    chip->Render(out.data(), kFrames, n);
    benchmark::DoNotOptimize(bufs[0].data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
  const bool playing = (chip->Read(2) & 0x20) != 0;
  state.SetLabel(opnatest::EngineName(engine) + (playing ? "" : " (ADPCM-B stopped)"));
}
BENCHMARK(BM_YM2608)->ArgName("engine")->Arg(SS_ENGINE_FMSYN)->Arg(SS_ENGINE_CLASSIC)->Arg(SS_ENGINE_FMX);

}  // namespace

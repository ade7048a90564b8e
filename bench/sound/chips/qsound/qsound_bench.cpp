// Output frames per second of QSound at 44,100 Hz from a 4 MHz clock (DSP
// rate 24,096 Hz): 16 PCM and 3 ADPCM voices playing in mode 2, where both
// the wet and the dry filter pairs run. Rendered in slices of 735 frames
// and one frame per call, as the board drivers interleave it with their
// sound processor.
#include <benchmark/benchmark.h>

#include <vector>

#include "archive/unzip.h"
#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/chips/qsound.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/qsound_rom.h"

namespace {

using qsoundtest::WriteRegister;

struct Board {
  TempDir tmp;
  std::vector<uint8_t> samples = chipbench::RandomBytes(0x20000);
  ssQSound chip;

  Board() {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
    qsoundtest::WriteDspArchive(tmp.dir(), qsoundtest::DspRom());
    ssUnZip::SetSearchDirs({tmp.dir()});
    chip.Init(4000000, 44100, samples.data(), samples.size());
    ssUnZip::SetSearchDirs({});
    // Into mode 2: the first initialisation and refresh, then the switch
    // after a cycle of normal samples.
    for (int i = 0; i < 4; ++i) chip.StepDsp();
    WriteRegister(chip, 0xE3, ssQSound::kInit2);
    for (int i = 0; i < 10; ++i) chip.StepDsp();
    for (int v = 0; v < 16; ++v) {
      WriteRegister(chip, 8 * ((v + 15) % 16), 0);
      WriteRegister(chip, 8 * v + 1, uint16_t(0x100 * v));
      WriteRegister(chip, 8 * v + 5, uint16_t(0x100 * v + 0x800));
      WriteRegister(chip, 8 * v + 4, 0x800);
      WriteRegister(chip, 0x80 + v, uint16_t(0x110 + 2 * v));
      WriteRegister(chip, 0xBA + v, 0x1000);
      WriteRegister(chip, 8 * v + 2, uint16_t(0x800 + 0x100 * v));
      WriteRegister(chip, 8 * v + 6, 0x0800);
    }
    for (int a = 0; a < 3; ++a) {
      WriteRegister(chip, 0xCA + 4 * a, 0);
      WriteRegister(chip, 0xCB + 4 * a, 0xFFFF);
      WriteRegister(chip, 0xCC + 4 * a, 1);
      WriteRegister(chip, 0xCD + 4 * a, 0x4000);
      WriteRegister(chip, 0x90 + a, 0x120);
      WriteRegister(chip, 0xD6 + a, 1);
    }
    WriteRegister(chip, 0x93, 0x2000);
  }
};

void BM_QSoundMode2AllVoices(benchmark::State& state) {
  Board board;
  chipbench::RenderSlices(state, board.chip, unsigned(state.range(0)));
}
BENCHMARK(BM_QSoundMode2AllVoices)->ArgName("frames_per_call")->Arg(735)->Arg(1);

}  // namespace

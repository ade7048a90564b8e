// Ten minutes of AY-3-8910 register frames (tones, noise, envelopes: the
// YM5 file make_ay_stream.sh writes) played through each AY engine as the
// player picks it by `ay38910_type`: the frame's registers written at 50 Hz,
// 882 frames of 44.1 kHz rendered after each. One row per engine, one pass
// of the stream each, so that a process running one row measures the
// engine as a whole process does:
//   bench_ay_stream --benchmark_filter='^BM_AyStream/emu/'
// (run_ay_stream.sh alternates the three that way). MIRL_AY_STREAM names
// another stream file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/chip_settings.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrameRate = 50;
constexpr unsigned kSamplesPerFrame = kRate / kFrameRate;
constexpr int kRegisters = 16;

struct Stream {
  uint32_t clock = 0;
  std::vector<uint8_t> frames;  // kRegisters bytes per frame
  size_t count() const { return frames.size() / kRegisters; }
};

uint32_t be(const std::vector<uint8_t>& d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | d[at + size_t(i)];
  return v;
}

// The frames of a YM5 or YM6 file (its digidrums skipped); empty with `error`
// set when the file is missing or not one.
Stream Load(const std::string& path, std::string& error) {
  Stream s;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "the stream " + path + " is missing (bench/sound/chips/ay_stream/make_ay_stream.sh writes it)";
    return s;
  }
  const std::vector<uint8_t> d{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto bad = [&](const char* why) {
    error = path + ": " + why;
    return Stream{};
  };
  constexpr size_t kHeader = 34;
  if (d.size() < kHeader || (std::string(d.begin(), d.begin() + 4) != "YM5!" && std::string(d.begin(), d.begin() + 4) != "YM6!") ||
      std::string(d.begin() + 4, d.begin() + 12) != "LeOnArD!")
    return bad("not a YM5 or YM6 file");
  const uint32_t count = be(d, 12, 4);
  const bool interleaved = be(d, 16, 4) & 1;
  const uint32_t drums = be(d, 20, 2);
  s.clock = be(d, 22, 4);
  size_t at = kHeader + be(d, 32, 2);
  for (uint32_t k = 0; k < drums; ++k) {
    if (at + 4 > d.size()) return bad("truncated in its digidrums");
    const size_t size = be(d, at, 4);
    if (size > d.size() - at - 4) return bad("truncated in its digidrums");
    at += 4 + size;
  }
  for (int k = 0; k < 3; ++k) {  // name, author, comment
    while (at < d.size() && d[at]) ++at;
    if (at >= d.size()) return bad("truncated in its texts");
    ++at;
  }
  if (count == 0 || count > (d.size() - at) / kRegisters) return bad("truncated in its frames");
  s.frames.resize(size_t(count) * kRegisters);
  for (size_t f = 0; f < count; ++f)
    for (int r = 0; r < kRegisters; ++r)
      s.frames[f * kRegisters + size_t(r)] = interleaved ? d[at + size_t(r) * count + f] : d[at + f * kRegisters + size_t(r)];
  return s;
}

std::string StreamPath() {
  const char* env = std::getenv("MIRL_AY_STREAM");
  return env && *env ? env : MIRL_AY_STREAM_FILE;
}

void BM_AyStream(benchmark::State& state, int engine) {
  std::string error;
  const Stream stream = Load(StreamPath(), error);
  if (stream.frames.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  ssChipSettings settings;
  settings.ay38910_type = engine;
  // Every engine's outputs fit: six mono outputs (classic) or one stereo.
  std::vector<std::vector<int32_t>> buffers(6, std::vector<int32_t>(2 * kSamplesPerFrame));
  std::vector<void*> outputs;
  for (auto& b : buffers) outputs.push_back(b.data());
  int64_t checksum = 0;
  for (auto _ : state) {
    std::unique_ptr<ssAY8910> ay(ssAY8910::Create(ssAY8910::kYM2149, SS_ENGINE_SETTING, 0, settings));
    ay->Init(stream.clock, kRate, 0, 0);
    ay->SetEngineGain(0);
    const unsigned count = unsigned(ay->GetOutputCount());
    for (size_t f = 0; f < stream.count(); ++f) {
      const uint8_t* r = &stream.frames[f * kRegisters];
      for (int k = 0; k < 14; ++k) {
        if (k == 13 && r[k] == 0xFF) continue;  // the envelope is not restarted
        ay->Write(0, k);
        ay->Write(1, r[k]);
      }
      ay->Render(outputs.data(), kSamplesPerFrame, count);
      checksum += buffers[0][kSamplesPerFrame / 2];
    }
  }
  benchmark::DoNotOptimize(checksum);
  const double seconds = double(stream.count()) / kFrameRate;
  state.counters["stream_s"] = seconds;
  state.counters["x_real"] = benchmark::Counter(seconds * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

const int registered = [] {
  const std::pair<const char*, int> engines[] = {
      {"fmsyn", SS_ENGINE_FMSYN}, {"classic", SS_ENGINE_CLASSIC}, {"emu", SS_ENGINE_EMU}};
  for (auto [name, engine] : engines)
    benchmark::RegisterBenchmark((std::string("BM_AyStream/") + name).c_str(), BM_AyStream, engine)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

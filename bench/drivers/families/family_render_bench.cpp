// Every driver family's boards rendering 60 s of output through the sound
// task, as mirl-render renders a title (1024-frame requests under the mixing
// lock), each reported as a multiple of real time by the process's CPU time
// (x_cpu) and by the clock (x_wall). Two sets of rows:
//
// BM_Board: a board opened from its registration row with every file region
// the row lists filled with zeros: each processor runs that as something
// harmless (NOPs on most), its timers and interrupts run as they do under a
// real program, and every chip renders. So the figure is the board's own
// cost, comparable between boards and between builds, not that of one tune.
// The players of file formats, which refuse zeros, get the tests' own files
// instead (kFormatFiles).
//
// BM_Fixture (fixture_render_bench.cpp): a title of the family tone table,
// the tests' own sound program of the board keyed with its code, so that the
// board's processors run a program's loop and its chips sound.
//
// By default one row per family runs (the first in the family's list, or the
// one named in kRepresentative) plus the boards of kExtraRows; with
// MIRL_BENCH_ALL_ROWS=1 every row runs. --benchmark_filter picks among them
// ("BM_Board/taito/" for one family, "BM_Fixture/" for the titles). The run
// ends with the boards below 500 times real time by CPU. With
// MIRL_BENCH_DIGEST=1 each row also prints a digest of the mix it rendered
// (64-bit FNV-1a over every sample), so that a change meant to leave the
// output alone can be checked bit for bit against the build before it.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bench/drivers/families/family_bench.h"
#include "bench/support/bench_run.h"
#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "platform/memory.h"
#include "tests/drivers/casio/pv2000_fixture.h"
#include "tests/drivers/msx/kss_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace familybench {

namespace {
constexpr unsigned kBlock = 1024;
bool DigestWanted() {
  static const bool wanted = [] {
    const char* v = std::getenv("MIRL_BENCH_DIGEST");
    return v && std::strcmp(v, "0") != 0;
  }();
  return wanted;
}
// The boards below kTargetSpeed, with their x_cpu.
std::vector<std::pair<std::string, double>>& Slow() {
  static std::vector<std::pair<std::string, double>> slow;
  return slow;
}
}  // namespace

Timing Render(ssSoundTask& task, double seconds) {
  const int rate = task.GetSettings().effective_sampling_rate();
  Timing t;
  timespec start_cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start_cpu);
  const auto start_wall = std::chrono::steady_clock::now();
  uint64_t left = static_cast<uint64_t>(seconds * rate);
  const bool digest = DigestWanted();
  while (left > 0) {
    const unsigned n = static_cast<unsigned>(left < kBlock ? left : kBlock);
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    task.Generate(n);
    benchmark::DoNotOptimize(task.GetMixBuffer()[0]);
    if (digest) {
      const int32_t* mix = task.GetMixBuffer();
      for (unsigned i = 0; i < 2 * n; ++i) {
        t.digest = (t.digest ^ static_cast<uint32_t>(mix[i])) * 0x100000001B3ull;
      }
    }
    left -= n;
  }
  timespec end_cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end_cpu);
  t.cpu = static_cast<double>(end_cpu.tv_sec - start_cpu.tv_sec) + (end_cpu.tv_nsec - start_cpu.tv_nsec) * 1e-9;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_wall).count();
  return t;
}

void RenderRound(benchmark::State& state, ssSoundTask& task, Timing& spent, double& rendered) {
  const Timing t = Render(task, kSeconds);
  if (DigestWanted()) std::fprintf(stderr, "digest %016llx\n", static_cast<unsigned long long>(t.digest));
  spent.cpu += t.cpu;
  spent.wall += t.wall;
  rendered += kSeconds;
  state.PauseTiming();
  task.ChangeDriver(nullptr, nullptr);
  state.ResumeTiming();
}

void Report(benchmark::State& state, const std::string& name, double rendered, const Timing& spent) {
  if (spent.cpu > 0) state.counters["x_cpu"] = rendered / spent.cpu;
  if (spent.wall > 0) state.counters["x_wall"] = rendered / spent.wall;
  if (spent.cpu > 0 && rendered / spent.cpu < kTargetSpeed) Slow().push_back({name, rendered / spent.cpu});
}

}  // namespace familybench

namespace {

using familybench::kSeconds;
constexpr const char* kArchive = "benchset";
constexpr size_t kRegionBytes = 0x4000;

// The board that stands for its family, where the first row is not the one
// users meet most.
struct Row {
  const char* family;
  const char* subtype;
};
constexpr Row kRepresentative[] = {
    {"capcom", "cps1"}, {"konami", "twin16"}, {"sega", "system_multi"}, {"taito", "f3system"},
};
// Boards measured besides their family's representative: the ones known to
// step often or to run heavy cores.
constexpr Row kExtraRows[] = {
    {"alpha", "68k2"},      {"metro", "dharma"},     {"nmk", "nmk004"},     {"snk", "meijinsn"},
    {"technosoft", "magerror"}, {"x1", "opm"},        {"megadrive", "aburner"}, {"taito", "zn"},
    {"msx", "kss"},         {"zxspectrum", "zxayemul"},
};

// A row whose "code" region is a file of a format its player checks: the
// file it reads there instead of zeros (from the tests' fixtures and seeds).
std::vector<uint8_t> FileAt(const std::string& path) {
  std::ifstream in(std::string(MIRL_FIXTURES_DIR) + "/../" + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
struct FormatFile {
  const char* family;
  const char* subtype;
  std::function<std::vector<uint8_t>()> bytes;
};
const FormatFile kFormatFiles[] = {
    {"msx", "kss", [] { return ksstest::ToneFile(); }},
    {"nes", "nez", [] { return FileAt("fuzz/nsf/corpus/pulse.nsf"); }},
    {"gb", "gbs", [] { return FileAt("fuzz/gbs/corpus/tone.gbs"); }},
    {"pcengine", "hes", [] { return FileAt("fuzz/hes/corpus/tone.hes"); }},
    // A cartridge the board knows by its CRC-32.
    {"casio", "pv2000", [] { return pv2000test::Cartridge(0x86692C58); }},
};
const FormatFile* FormatFileOf(const std::string& family, const std::string& subtype) {
  for (const FormatFile& f : kFormatFiles)
    if (family == f.family && subtype == f.subtype) return &f;
  return nullptr;
}
std::string FormatMemberOf(const FormatFile& f) { return std::string(f.family) + "_" + f.subtype + ".bin"; }

std::string MemberOf(const std::string& region) { return "region_" + region + ".bin"; }

std::vector<std::string> RowRegions(const ssDriverTypeRecord& row) {
  std::vector<std::string> names;
  for (const ssDriverRegionSlot& slot : row.files)
    if (slot.name) names.push_back(slot.name);
  return names;
}

}  // namespace

// The user's folder: an ini whose data directory holds one archive with a
// zero member for every region any row lists.
mirl_test::UserSetup& familybench::User() {
  static mirl_test::UserSetup* user = [] {
    auto* u = new mirl_test::UserSetup;
    std::set<std::string> regions;
    for (const auto& [family, rows] : ssDriverRegistry::GetInstance().GetRecords())
      for (const auto& [subtype, row] : rows)
        for (const std::string& region : RowRegions(*row)) regions.insert(region);
    std::vector<ZipMember> members;
    for (const std::string& region : regions) members.push_back({MemberOf(region), std::string(kRegionBytes, '\0')});
    for (const FormatFile& f : kFormatFiles) {
      const std::vector<uint8_t> bytes = f.bytes();
      members.push_back({FormatMemberOf(f), std::string(bytes.begin(), bytes.end())});
    }
    write_zip(u->file(std::string(kArchive) + ".zip"), members);
    u->Config("data_dir", u->root()).UseAsProfile();
    return u;
  }();
  return *user;
}

namespace {

void BM_Board(benchmark::State& state, const ssDriverTypeRecord* row) {
  familybench::User();
  ssDriverConfig entry;
  entry.driver = row->family;
  entry.driverType = row->subtype;
  entry.archive = kArchive;
  entry.name = row->subtype;
  const FormatFile* format = FormatFileOf(row->family, row->subtype);
  for (const std::string& region : RowRegions(*row))
    entry.roms.push_back({region, 0, 0, format && region == "code" ? FormatMemberOf(*format) : MemberOf(region)});

  familybench::Timing spent;
  double rendered = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ssSoundTask::DestroyInstance();
    ssSoundTask& task = ssSoundTask::GetInstance();
    task.ChangeDriver([&entry] { return ssDriverRegistry::GetInstance().CreateDriver(&entry); }, &entry);
    ssSoundDriver* driver = task.GetReadyDriver();
    if (!driver) {
      state.SkipWithError("the board does not open on zero-filled regions");
      break;
    }
    state.ResumeTiming();
    driver->Play(1);
    familybench::RenderRound(state, task, spent, rendered);
  }
  familybench::Report(state, std::string("BM_Board/") + row->family + "/" + row->subtype, rendered, spent);
  ssSoundTask::DestroyInstance();
}

bool Listed(const Row* rows, size_t count, const std::string& family, const std::string& subtype) {
  for (size_t i = 0; i < count; ++i)
    if (family == rows[i].family && subtype == rows[i].subtype) return true;
  return false;
}

void RegisterBoards(bool all) {
  for (const auto& [family, rows] : ssDriverRegistry::GetInstance().GetRecords()) {
    // The SPC board plays through the outside SNES sound library, which
    // benchmarks do not load (the fixture rows leave it out too).
    if (rows.empty() || family == "snes") continue;
    // The family's representative: a named one when it has a row, else the first.
    const ssDriverTypeRecord* first = rows.begin()->second;
    for (const Row& r : kRepresentative)
      if (family == r.family && rows.count(r.subtype)) first = rows.at(r.subtype);
    for (const auto& [subtype, row] : rows) {
      const bool chosen = all || row == first ||
                          Listed(kExtraRows, std::size(kExtraRows), family, subtype);
      if (!chosen) continue;
      benchmark::RegisterBenchmark(("BM_Board/" + family + "/" + subtype).c_str(), BM_Board, row)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  plat::keep_freed_memory();  // as mirl-render runs
  ssRegisterProgramDrivers();
  const char* all_env = std::getenv("MIRL_BENCH_ALL_ROWS");
  const bool all = all_env && std::strcmp(all_env, "0") != 0;
  RegisterBoards(all);
  familybench::RegisterFixtureRows(all);
  const int status = mirl_bench::RunBenchmarks(argc, argv);
  ssSoundTask::DestroyInstance();
  std::vector<std::pair<std::string, double>>& slow = familybench::Slow();
  std::sort(slow.begin(), slow.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::printf("Below %.0fx real time by CPU: %zu\n", familybench::kTargetSpeed, slow.size());
  for (const auto& [name, speed] : slow) std::printf("  %-48s %8.1fx\n", name.c_str(), speed);
  return status;
}

// mirl-render on a title whose member inflates far past the region that
// reads it: a 64 KB Double Dragon sound program padded with zeros to 1 GiB
// in a zip of about a megabyte. The renderer checks the member by its size
// in the archive's directory and reads back only what a region would take,
// so it starts as the player does; reported with the process's peak memory.
#include <benchmark/benchmark.h>
#include <minizip/zip.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/drivers/technos/technos_fixture.h"
#include "tests/platform/temp_dir.h"

extern char** environ;

namespace {

// The member written in pieces, so that the benchmark itself never holds it.
bool WritePaddedZip(const std::string& path, const std::vector<uint8_t>& head, uint64_t size) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  zip_fileinfo info{};
  bool ok = zipOpenNewFileInZip64(zf, "prog.bin", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1) == ZIP_OK;
  ok = ok && zipWriteInFileInZip(zf, head.data(), static_cast<unsigned>(head.size())) == ZIP_OK;
  const std::vector<uint8_t> zeros(1 << 20);
  for (uint64_t written = head.size(); ok && written < size; written += zeros.size()) {
    const uint64_t n = std::min<uint64_t>(zeros.size(), size - written);
    ok = zipWriteInFileInZip(zf, zeros.data(), static_cast<unsigned>(n)) == ZIP_OK;
  }
  ok = zipCloseFileInZip(zf) == ZIP_OK && ok;
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// Runs the renderer; false unless it ended with status 0. Its peak resident
// memory in kilobytes goes to max_rss.
bool Run(const std::vector<std::string>& args, long* max_rss) {
  std::vector<std::string> words{MIRL_RENDER};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, MIRL_RENDER, nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  *max_rss = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_RenderTitleWithAGiantMember(benchmark::State& state) {
  TempDir dir;
  const std::string zip = dir.file("ddbig.zip");
  if (!WritePaddedZip(zip, technostest::DoubleDragonToneProgram(), uint64_t(1) << 30)) {
    state.SkipWithError("the archive could not be written");
    return;
  }
  const std::vector<std::string> args = {"--dir", dir.dir(), "--archive", "ddbig", "--family", "technos",
                                         "--type", "ddragon", "--rom", "code:0:prog.bin", "--code", "0x10",
                                         "--seconds", "0.1", "--out", dir.file("out.wav")};
  long max_rss = 0;
  for (auto _ : state)
    if (!Run(args, &max_rss)) state.SkipWithError("mirl-render failed");
  state.counters["peak_MiB"] = static_cast<double>(max_rss) / 1024.0;
}
BENCHMARK(BM_RenderTitleWithAGiantMember)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

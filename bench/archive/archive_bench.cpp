// Loading a title's ROM set: open the archive and read every member by name
// with its CRC-32, as a driver's Open does; and a data-directory scan.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "tests/archive/zip_fixture.h"
#include "titles/rom_index/rom_index.h"

namespace {

// Builds a temporary directory with set.zip among 2000 one-byte .zip files, so lookups and scans
// meet a crowded directory; the destructor removes it all.
struct RomSet {
  std::string dir;
  std::vector<ZipMember> members;
  RomSet(int count, size_t member_size) {
    std::string pattern_dir = (std::filesystem::temp_directory_path() / "mirl-bench-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs a writable string. The slash is added because
    // search directories are joined to names by plain concatenation.
    dir = std::string(mkdtemp(pattern_dir.data())) + "/";
    for (int i = 0; i < count; ++i)
      members.push_back({"rom" + std::to_string(i) + ".bin", pattern(member_size, i), i % 2 ? 0 : Z_DEFLATED});
    write_zip(dir + "set.zip", members);
    for (int i = 0; i < 2000; ++i) std::ofstream(dir + "title" + std::to_string(i) + ".zip") << "x";
  }
  ~RomSet() { std::filesystem::remove_all(dir); }
};

// Each ReadFile walks the directory from its first entry, so 256 members cost about 128 entries
// per read against about 8 for 16 members: time grows faster than the member count.
void BM_ReadRomSet(benchmark::State& state) {
  RomSet set(static_cast<int>(state.range(0)), 16 * 1024);
  ssUnZip::SetSearchDirs({set.dir});
  std::vector<char> buffer(16 * 1024);
  for (auto _ : state) {
    // A new set each pass, so opening and closing the archive are part of the measured time.
    ssUnZip zip;
    zip.Open("set");
    for (const ZipMember& m : set.members)
      benchmark::DoNotOptimize(zip.ReadFile(m.name, buffer.data(), buffer.size(), -1, crc_of(m.data)));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 16 * 1024);
}
BENCHMARK(BM_ReadRomSet)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_ScanDataDirectory(benchmark::State& state) {
  RomSet set(1, 16);
  for (auto _ : state) {
    ssNameCache* index = ssNameCache::GetInstance();
    index->Clear();
    index->ScanDirectory(set.dir, false);
    benchmark::DoNotOptimize(index->NameCount());
  }
  // The 2000 filler files plus set.zip.
  state.SetItemsProcessed(state.iterations() * 2001);
}
BENCHMARK(BM_ScanDataDirectory)->Unit(benchmark::kMillisecond);

}  // namespace

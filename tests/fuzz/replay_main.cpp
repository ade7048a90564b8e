// Replays kept fuzz inputs through a target's entry point, for the ordinary
// test suite: every file named on the command line, and every file in every
// folder named, is passed to LLVMFuzzerTestOneInput once. A crash, a
// sanitizer report (in sanitized builds) or a hang fails the test. Exits 1
// when a named path does not exist or no input was found.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool Replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::printf("%s (%zu bytes)\n", file.string().c_str(), bytes.size());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  for (int a = 1; a < argc; ++a) {
    const std::filesystem::path path(argv[a]);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::directory_iterator(path))
        if (e.is_regular_file() && e.path().filename() != ".gitkeep") files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) replayed += Replay(f);
    } else if (Replay(path)) {
      ++replayed;
    } else {
      std::fprintf(stderr, "no such input: %s\n", argv[a]);
      return 1;
    }
  }
  std::printf("%d inputs replayed\n", replayed);
  return replayed > 0 ? 0 : 1;
}

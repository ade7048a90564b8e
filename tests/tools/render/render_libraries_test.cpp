// The renderer opens no window, no audio device and no MIDI port, and reads
// no title list; 7z sets load their library when one opens. The shared
// libraries of those (each loaded at every start, with dozens of their own)
// must stay out of it, or its start-up grows by a multiple of a short render.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The DT_NEEDED names of a 64-bit ELF file; empty when it is not one.
std::vector<std::string> NeededLibraries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  Elf64_Ehdr eh;
  if (file.size() < sizeof eh) return names;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
  std::vector<Elf64_Phdr> segments(eh.e_phnum);
  for (size_t i = 0; i < segments.size(); ++i) {
    const size_t at = eh.e_phoff + i * eh.e_phentsize;
    if (at + sizeof(Elf64_Phdr) > file.size()) return names;
    std::memcpy(&segments[i], file.data() + at, sizeof(Elf64_Phdr));
  }
  // A virtual address as an offset in the file, through the loaded segments.
  auto file_offset = [&segments](uint64_t address) -> uint64_t {
    for (const Elf64_Phdr& s : segments)
      if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz)
        return address - s.p_vaddr + s.p_offset;
    return UINT64_MAX;
  };
  std::vector<uint64_t> needed;
  uint64_t strtab = 0;
  for (const Elf64_Phdr& s : segments) {
    if (s.p_type != PT_DYNAMIC) continue;
    for (uint64_t at = s.p_offset; at + sizeof(Elf64_Dyn) <= s.p_offset + s.p_filesz && at + sizeof(Elf64_Dyn) <= file.size();
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn d;
      std::memcpy(&d, file.data() + at, sizeof d);
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag == DT_NEEDED) needed.push_back(d.d_un.d_val);
      if (d.d_tag == DT_STRTAB) strtab = d.d_un.d_ptr;
    }
  }
  const uint64_t table = file_offset(strtab);
  for (uint64_t name : needed) {
    if (table == UINT64_MAX || table + name >= file.size()) continue;
    names.emplace_back(file.data() + table + name);
  }
  return names;
}

TEST(RenderTool, LoadsNoWindowAudioMidiOrTitleListLibrary) {
  const std::vector<std::string> needed = NeededLibraries(std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render");
  ASSERT_FALSE(needed.empty()) << "mirl-render was not found or is not an ELF program";
  // It does read zip and 7z sets and writes a file: those stay.
  bool zip = false;
  for (const std::string& name : needed) {
    SCOPED_TRACE(name);
    zip = zip || name.rfind("libminizip", 0) == 0;
    for (const char* kept_out : {"libSDL2", "librtmidi", "libxml2", "libimgui", "libstb", "libarchive"})
      EXPECT_NE(name.rfind(kept_out, 0), 0u) << "the renderer links " << kept_out;
  }
  EXPECT_TRUE(zip) << "the renderer reads zip sets";
}

}  // namespace

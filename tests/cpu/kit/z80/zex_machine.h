// A CP/M machine just big enough for the Z80 instruction exercisers: 64 KB of
// RAM through the CPU environment, a BDOS stub at 0005h whose OUT is caught
// by the port handler (functions 2 and 9), and an OUT at 0000h that ends the
// run when the program warm-boots.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"

namespace zex {

inline std::string program_path(const char* name) {
  return std::string(MIRL_TESTDATA_DIR) + "/cpu/z80/" + name;
}

inline std::vector<uint8_t> load_program(const char* name) {
  std::ifstream f(program_path(name), std::ios::binary);
  if (!f) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The list of test descriptors: "ld hl,tests" at 011Fh of both programs.
inline constexpr uint16_t kTableOperand = 0x0120;

struct group {
  int index;
  std::string name;
};

inline uint16_t word_at(const std::vector<uint8_t>& image, uint16_t address) {
  const size_t off = address - 0x100u;
  if (address < 0x100 || off + 1 >= image.size()) return 0;
  return static_cast<uint16_t>(image[off] | (image[off + 1] << 8));
}

// The groups of a program with their messages (descriptor + 65: the text up to '$').
inline std::vector<group> list_groups(const char* name) {
  const std::vector<uint8_t> image = load_program(name);
  std::vector<group> groups;
  if (image.size() < 0x40 || image[0x1F] != 0x21) return groups;
  const uint16_t table = word_at(image, kTableOperand);
  for (int i = 0; i < 256; ++i) {
    const uint16_t desc = word_at(image, static_cast<uint16_t>(table + 2 * i));
    if (desc == 0) break;
    std::string text;
    for (size_t off = desc + 65u - 0x100u; off < image.size() && image[off] != '$' && text.size() < 40; ++off)
      text += static_cast<char>(image[off]);
    groups.push_back({i, text});
  }
  return groups;
}

class machine {
 public:
  // Runs the whole program, or only group `only` (its descriptor alone in the list).
  bool load(const char* name, int only = -1) {
    std::vector<uint8_t> image = load_program(name);
    if (image.empty() || image.size() > 0xFE00 - 0x100) return false;
    std::fill(std::begin(ram_), std::end(ram_), 0);
    std::copy(image.begin(), image.end(), ram_ + 0x100);
    if (only >= 0) {
      const uint16_t table = static_cast<uint16_t>(ram_[kTableOperand] | (ram_[kTableOperand + 1] << 8));
      const uint16_t at = static_cast<uint16_t>(table + 2 * only);
      ram_[table] = ram_[at];
      ram_[table + 1] = ram_[at + 1];
      ram_[table + 2] = ram_[table + 3] = 0;
    }
    ram_[0x0000] = 0xD3;  // OUT (1),A: warm boot ends the run
    ram_[0x0001] = 0x01;
    ram_[0x0005] = 0xC3;  // JP FE00h; the word at 0006h is also the top of the stack
    ram_[0x0006] = 0x00;
    ram_[0x0007] = 0xFE;
    ram_[0xFE00] = 0xD3;  // OUT (0),A: the BDOS call
    ram_[0xFE01] = 0x00;
    ram_[0xFE02] = 0xC9;  // RET

    active_ = this;
    cpumem_select_cpu(0);
    cpumem_set_bus16_be();
    cpumem_map_fetch(0x0000, 0xFFFF, ram_);
    cpumem_map_read(0x0000, 0xFFFF, ram_);
    cpumem_map_write(0x0000, 0xFFFF, ram_);
    cpumem_set_port_write(&port_write);
    cpumem_finish_map();

    cpu_info_value v{};
    z80_info(CPU_INFO_INIT, &v);
    v.init(0, 0, nullptr, nullptr);
    z80_info(CPU_INFO_RESET, &v);
    v.reset();
    cpu_set_int(z80_info, CPU_INFO_PC, 0x0100);
    z80_info(CPU_INFO_CYCLE_COUNTER, &v);
    icount_ = v.icount;
    z80_info(CPU_INFO_EXECUTE, &v);
    execute_ = v.execute;
    done_ = false;
    output_.clear();
    cycles_ = 0;
    return true;
  }

  // Runs until the program warm-boots or `limit` cycles have run.
  bool run(uint64_t limit) {
    while (!done_ && cycles_ < limit) cycles_ += static_cast<uint64_t>(execute_(1'000'000));
    return done_;
  }

  // Runs about `cycles` more cycles (or less, if the program ends first).
  uint64_t run_for(uint64_t cycles) {
    const uint64_t start = cycles_;
    while (!done_ && cycles_ - start < cycles) cycles_ += static_cast<uint64_t>(execute_(1'000'000));
    return cycles_ - start;
  }

  const std::string& output() const { return output_; }
  bool done() const { return done_; }
  uint64_t cycles() const { return cycles_; }

 private:
  static void port_write(uint16_t port, uint8_t) {
    machine& m = *active_;
    if ((port & 0xFF) == 1) {
      m.done_ = true;
      *m.icount_ = 0;
      return;
    }
    const int function = static_cast<int>(cpu_get_int(z80_info, CPU_INFO_REGISTER + Z80_C));
    const auto de = static_cast<uint16_t>(cpu_get_int(z80_info, CPU_INFO_REGISTER + Z80_DE));
    if (function == 2) {
      m.output_ += static_cast<char>(cpu_get_int(z80_info, CPU_INFO_REGISTER + Z80_E));
    } else if (function == 9) {
      for (uint16_t a = de; m.ram_[a] != '$' && m.output_.size() < (1u << 20); ++a)
        m.output_ += static_cast<char>(m.ram_[a]);
    }
  }

  static inline machine* active_ = nullptr;
  alignas(8) uint8_t ram_[0x10000] = {};
  int32_t* icount_ = nullptr;
  cpu_execute_fn execute_ = nullptr;
  bool done_ = false;
  std::string output_;
  uint64_t cycles_ = 0;
};

}  // namespace zex

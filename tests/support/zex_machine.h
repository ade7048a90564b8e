// A CP/M machine just big enough for the Z80 instruction exercisers (ZEXDOC,
// ZEXALL), for any processor that runs the Z80 instruction set and is
// reached through its info entry: 64 KB of RAM through the CPU environment,
// a BDOS stub at 0005h whose OUT is caught by the port handler (functions 2
// and 9), and an OUT at 0000h that ends the run when the program
// warm-boots. The processor's registers are read through the info entry
// only (BC and DE by the numbers the processor gives them).
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"

namespace zex {

// The processor under test: its info entry and its register numbers (n of
// CPU_INFO_REGISTER + n) for BC and DE.
struct processor {
  cpu_info_fn info;
  int bc;
  int de;
};

// Both programs run the same 67 groups in this order; their messages
// without the trailing dots.
inline constexpr const char* kGroups[] = {
    "<adc,sbc> hl,<bc,de,hl,sp>",
    "add hl,<bc,de,hl,sp>",
    "add ix,<bc,de,ix,sp>",
    "add iy,<bc,de,iy,sp>",
    "aluop a,nn",
    "aluop a,<b,c,d,e,h,l,(hl),a>",
    "aluop a,<ixh,ixl,iyh,iyl>",
    "aluop a,(<ix,iy>+1)",
    "bit n,(<ix,iy>+1)",
    "bit n,<b,c,d,e,h,l,(hl),a>",
    "cpd<r>",
    "cpi<r>",
    "<daa,cpl,scf,ccf>",
    "<inc,dec> a",
    "<inc,dec> b",
    "<inc,dec> bc",
    "<inc,dec> c",
    "<inc,dec> d",
    "<inc,dec> de",
    "<inc,dec> e",
    "<inc,dec> h",
    "<inc,dec> hl",
    "<inc,dec> ix",
    "<inc,dec> iy",
    "<inc,dec> l",
    "<inc,dec> (hl)",
    "<inc,dec> sp",
    "<inc,dec> (<ix,iy>+1)",
    "<inc,dec> ixh",
    "<inc,dec> ixl",
    "<inc,dec> iyh",
    "<inc,dec> iyl",
    "ld <bc,de>,(nnnn)",
    "ld hl,(nnnn)",
    "ld sp,(nnnn)",
    "ld <ix,iy>,(nnnn)",
    "ld (nnnn),<bc,de>",
    "ld (nnnn),hl",
    "ld (nnnn),sp",
    "ld (nnnn),<ix,iy>",
    "ld <bc,de,hl,sp>,nnnn",
    "ld <ix,iy>,nnnn",
    "ld a,<(bc),(de)>",
    "ld <b,c,d,e,h,l,(hl),a>,nn",
    "ld (<ix,iy>+1),nn",
    "ld <b,c,d,e>,(<ix,iy>+1)",
    "ld <h,l>,(<ix,iy>+1)",
    "ld a,(<ix,iy>+1)",
    "ld <ixh,ixl,iyh,iyl>,nn",
    "ld <bcdehla>,<bcdehla>",
    "ld <bcdexya>,<bcdexya>",
    "ld a,(nnnn) / ld (nnnn),a",
    "ldd<r> (1)",
    "ldd<r> (2)",
    "ldi<r> (1)",
    "ldi<r> (2)",
    "neg",
    "<rrd,rld>",
    "<rlca,rrca,rla,rra>",
    "shf/rot (<ix,iy>+1)",
    "shf/rot <b,c,d,e,h,l,(hl),a>",
    "<set,res> n,<bcdehl(hl)a>",
    "<set,res> n,(<ix,iy>+1)",
    "ld (<ix,iy>+1),<b,c,d,e>",
    "ld (<ix,iy>+1),<h,l>",
    "ld (<ix,iy>+1),a",
    "ld (<bc,de>),a",
};
inline constexpr int kGroupCount = static_cast<int>(std::size(kGroups));

// The longest group (aluop a,r) takes about 2 x 10^10 cycles on the Z80.
inline constexpr uint64_t kGroupCycleLimit = 50'000'000'000ull;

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
  explicit machine(processor cpu) : cpu_(cpu) {}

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
    cpu_.info(CPU_INFO_INIT, &v);
    v.init(0, 0, nullptr, nullptr);
    cpu_.info(CPU_INFO_RESET, &v);
    v.reset();
    cpu_set_int(cpu_.info, CPU_INFO_PC, 0x0100);
    cpu_.info(CPU_INFO_CYCLE_COUNTER, &v);
    icount_ = v.icount;
    cpu_.info(CPU_INFO_EXECUTE, &v);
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

  // The program's verdict on what it ran: every group it reached said OK.
  bool passed() const {
    return output_.find("OK") != std::string::npos && output_.find("ERROR") == std::string::npos &&
           output_.find("Tests complete") != std::string::npos;
  }

 private:
  int64_t reg(int n) const { return cpu_get_int(cpu_.info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }

  static void port_write(uint16_t port, uint8_t) {
    machine& m = *active_;
    if ((port & 0xFF) == 1) {
      m.done_ = true;
      *m.icount_ = 0;
      return;
    }
    if ((port & 0xFF) != 0) return;
    const int function = static_cast<int>(m.reg(m.cpu_.bc) & 0xFF);
    const auto de = static_cast<uint16_t>(m.reg(m.cpu_.de));
    if (function == 2) {
      m.output_ += static_cast<char>(de & 0xFF);
    } else if (function == 9) {
      for (uint16_t a = de; m.ram_[a] != '$' && m.output_.size() < (1u << 20); ++a)
        m.output_ += static_cast<char>(m.ram_[a]);
    }
  }

  static inline machine* active_ = nullptr;
  processor cpu_;
  alignas(8) uint8_t ram_[0x10000] = {};
  int32_t* icount_ = nullptr;
  cpu_execute_fn execute_ = nullptr;
  bool done_ = false;
  std::string output_;
  uint64_t cycles_ = 0;
};

}  // namespace zex

// The smallest CP/M an 8080 diagnostic needs: 64 KB of RAM through the CPU
// environment, a BDOS entry at 0005h that jumps to an OUT caught by the port
// handler (console functions 2 and 9), and an OUT at 0000h that ends the run
// when the program warm-boots.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/i8085/i8085.h"

namespace i8085_test {

inline std::string diagnostic_path(const char* name) { return std::string(MIRL_TESTDATA_DIR) + "/cpu/8080/" + name; }

class CpmMachine {
 public:
  static constexpr uint8_t kBdosPort = 0x00;
  static constexpr uint8_t kBootPort = 0x01;
  static constexpr uint16_t kBdos = 0xFF00;

  bool load(const char* name) {
    std::ifstream f(diagnostic_path(name), std::ios::binary);
    if (!f) return false;
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (image.empty() || image.size() > kBdos - 0x100u) return false;
    std::fill(std::begin(ram_), std::end(ram_), 0);
    std::copy(image.begin(), image.end(), ram_ + 0x100);
    const uint8_t stub[] = {
        0xD3, kBootPort,  // 0000 OUT 1: warm boot
        0x00, 0x00, 0x00,
        0xC3, 0x00, 0xFF,  // 0005 JMP FF00h; its address word is the top of the TPA
    };
    std::copy(std::begin(stub), std::end(stub), ram_);
    ram_[kBdos] = 0xD3;  // OUT 0: the BDOS call
    ram_[kBdos + 1] = kBdosPort;
    ram_[kBdos + 2] = 0xC9;  // RET

    active_ = this;
    cpumem_select_cpu(0);
    cpumem_set_bus16_be();
    cpumem_map_fetch(0x0000, 0xFFFF, ram_);
    cpumem_map_read(0x0000, 0xFFFF, ram_);
    cpumem_map_write(0x0000, 0xFFFF, ram_);
    cpumem_set_port_write(&port_write);
    cpumem_finish_map();

    cpu_get_info(i8085_info, CPU_INFO_INIT).init(0, 0, nullptr, &cpu_irq_ack_ff);
    cpu_get_info(i8085_info, CPU_INFO_RESET).reset();
    cpu_set_int(i8085_info, CPU_INFO_PC, 0x0100);
    cpu_set_int(i8085_info, CPU_INFO_SP, kBdos);
    icount_ = cpu_get_info(i8085_info, CPU_INFO_CYCLE_COUNTER).icount;
    execute_ = cpu_get_info(i8085_info, CPU_INFO_EXECUTE).execute;
    done_ = false;
    output_.clear();
    cycles_ = 0;
    return true;
  }

  // Runs until the program warm-boots or `limit` T-states have run.
  bool run(uint64_t limit) {
    while (!done_ && cycles_ < limit) cycles_ += static_cast<uint64_t>(execute_(1'000'000));
    return done_;
  }

  const std::string& output() const { return output_; }
  uint64_t cycles() const { return cycles_; }

 private:
  static int64_t reg(int n) { return cpu_get_int(i8085_info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }

  static void port_write(uint16_t port, uint8_t) {
    CpmMachine& m = *active_;
    if (port == kBootPort) {
      m.done_ = true;
      *m.icount_ = 0;
      return;
    }
    if (port != kBdosPort) return;
    switch (reg(I8085_C)) {
      case 2: m.output_ += static_cast<char>(reg(I8085_E)); break;
      case 9:
        for (auto a = static_cast<uint16_t>(reg(I8085_DE)); m.ram_[a] != '$' && m.output_.size() < (1u << 20); ++a)
          m.output_ += static_cast<char>(m.ram_[a]);
        break;
      default: break;
    }
  }

  static inline CpmMachine* active_ = nullptr;
  alignas(8) uint8_t ram_[0x10000] = {};
  int32_t* icount_ = nullptr;
  cpu_execute_fn execute_ = nullptr;
  bool done_ = false;
  std::string output_;
  uint64_t cycles_ = 0;
};

}  // namespace i8085_test

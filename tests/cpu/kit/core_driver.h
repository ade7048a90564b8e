// Drives one kit core through its info function the way a board does:
// clean context and init, reset, execute, registers, input lines and
// context copies. The cores' test machines build on it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "tests/support/z80_ram.h"

namespace kit_test {

// One access of a core to the environment's ports, as a recording handler
// keeps it.
struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const PortAccess&) const = default;
};

// What a harness's port handler keeps besides the table its reads answer
// from: every access in order, and a write handed on to `on_write` when
// one is set.
struct PortLog {
  std::vector<PortAccess> log;
  void (*on_write)(uint16_t port, uint8_t value) = nullptr;

  void clear() {
    log.clear();
    on_write = nullptr;
  }
  // A read answered with `value`.
  uint8_t read(uint16_t port, uint8_t value) {
    log.push_back({false, port, value});
    return value;
  }
  void write(uint16_t port, uint8_t value) {
    log.push_back({true, port, value});
    if (on_write) on_write(port, value);
  }
};

// `mem` as the whole 64 KiB of CPU slot `slot` on a 16-bit big-endian bus,
// fetched, read and written; the map is left open for the harness's own
// entries and handlers.
inline void map_ram_64k(int slot, uint8_t* mem) { mirl_test::MapRam64KOpen(slot, mem); }

// A 64 KiB memory block of a 16-bit big-endian processor.
struct Memory64K {
  uint8_t* mem;
  void poke16(uint16_t a, uint16_t v) const {
    mem[a] = static_cast<uint8_t>(v >> 8);
    mem[static_cast<uint16_t>(a + 1)] = static_cast<uint8_t>(v);
  }
  uint16_t peek16(uint16_t a) const { return static_cast<uint16_t>((mem[a] << 8) | mem[static_cast<uint16_t>(a + 1)]); }
  void load(uint16_t at, std::initializer_list<uint8_t> code) const {
    for (uint8_t b : code) mem[at++] = b;
  }
  void load(uint16_t at, const std::vector<uint8_t>& code) const {
    for (uint8_t b : code) mem[at++] = b;
  }
};

// A 1 MiB memory block of a little-endian processor.
struct Memory1M {
  uint8_t* mem;
  void load(uint32_t at, std::initializer_list<uint8_t> code) const {
    for (uint8_t b : code) mem[at++] = b;
  }
  void load(uint32_t at, const std::vector<uint8_t>& code) const {
    for (uint8_t b : code) mem[at++] = b;
  }
  void poke16(uint32_t a, uint16_t v) const {
    mem[a] = static_cast<uint8_t>(v);
    mem[a + 1] = static_cast<uint8_t>(v >> 8);
  }
  uint16_t peek16(uint32_t a) const { return static_cast<uint16_t>(mem[a] | (mem[a + 1] << 8)); }
};

struct CoreDriver {
  cpu_info_fn info;

  // A cleared context, then init (index 0, clock 0, no configuration).
  void start(cpu_irq_callback ack) const {
    cpu_clear_context(info);
    cpu_get_info(info, CPU_INFO_INIT).init(0, 0, nullptr, ack);
  }
  void reset() const { cpu_get_info(info, CPU_INFO_RESET).reset(); }
  int run(int cycles) const { return cpu_get_info(info, CPU_INFO_EXECUTE).execute(cycles); }
  // Runs exactly one instruction (or an interrupt entry and one instruction).
  int step() const { return run(1); }
  int64_t reg(int n) const { return cpu_get_int(info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }
  void set(int n, int64_t v) const { cpu_set_int(info, CPU_INFO_REGISTER + static_cast<uint32_t>(n), v); }
  void line(int n, int state) const { cpu_set_input_line(info, n, state); }
  template <typename Context>
  Context context() const {
    Context c;
    cpu_get_info(info, CPU_INFO_GET_CONTEXT).get_context(&c);
    return c;
  }
  template <typename Context>
  void load_context(const Context& c) const {
    cpu_get_info(info, CPU_INFO_SET_CONTEXT).set_context(&c);
  }
  // The context as the core reports its size: what a board saves per processor.
  std::vector<uint8_t> save_context() const {
    std::vector<uint8_t> c(static_cast<size_t>(cpu_get_int(info, CPU_INFO_CONTEXT_SIZE)));
    cpu_get_info(info, CPU_INFO_GET_CONTEXT).get_context(c.data());
    return c;
  }
};

// A core driven through the entries a board keeps from its info function:
// execute and set-info, the registers read back through the info function.
struct InfoEntries {
  cpu_info_fn info;
  cpu_execute_fn execute = nullptr;
  cpu_set_info_fn set_info = nullptr;

  // A zeroed context of the core's own size, as drivers start one, then
  // init; keeps the execute and set-info entries.
  void start_clean(cpu_irq_callback ack) {
    std::vector<uint8_t> context(static_cast<size_t>(cpu_get_int(info, CPU_INFO_CONTEXT_SIZE)), 0);
    cpu_get_info(info, CPU_INFO_SET_CONTEXT).set_context(context.data());
    cpu_get_info(info, CPU_INFO_INIT).init(0, 0, nullptr, ack);
    execute = cpu_get_info(info, CPU_INFO_EXECUTE).execute;
    set_info = cpu_get_info(info, CPU_INFO_SET_INFO).set_info;
  }
  int64_t reg(int n) const { return cpu_get_int(info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }
  void set_reg(int n, int64_t v) { set(CPU_INFO_REGISTER + static_cast<uint32_t>(n), v); }
  void set(uint32_t code, int64_t v) {
    cpu_info_value value{};
    value.i = v;
    set_info(code, &value);
  }
  void line(int n, int state) { set(CPU_INFO_INPUT_STATE + static_cast<uint32_t>(n), state); }
  int step() { return execute(1); }
};

// Steps `m` one instruction at a time until its register `pc` reads `done`
// or `limit` cycles have gone by; returns the cycles it stepped.
inline int step_until_pc(const CoreDriver& m, int pc, int64_t done, int limit = 100000) {
  int cycles = 0;
  while (m.reg(pc) != done && cycles < limit) cycles += m.step();
  return cycles;
}

// A fresh `Machine(args..., slot)` in each of the two CPU slots, readied by
// `prepare(machine, slot)` and saved into `context[slot]`: the pair
// run_in_turns takes.
template <typename Machine, typename Prepare, typename... Args>
void save_each_slot(std::vector<uint8_t> (&context)[2], Prepare prepare, const Args&... args) {
  for (int slot = 0; slot < 2; ++slot) {
    Machine m(args..., slot);
    prepare(m, slot);
    context[slot] = m.save_context();
  }
}

// The run_in_turns test of a core whose context keeps its program counter
// as `pc`: whether the saved context bytes stand at `done`.
template <typename Context>
auto pc_reaches(uint32_t done) {
  return [done](const uint8_t* bytes) {
    Context c;
    std::memcpy(&c, bytes, sizeof c);
    return c.pc == done;
  };
}

// Runs two saved contexts of one core in turns, each in its own CPU slot and
// `slice` cycles at a time, as a board with two such processors does, until
// `done(context bytes)` holds for both or `rounds` run out. Returns the
// cycles each ran.
template <typename Done>
std::array<int, 2> run_in_turns(cpu_info_fn info, std::vector<uint8_t> (&context)[2], const int (&slice)[2], Done done,
                                int rounds = 100000) {
  std::array<int, 2> cycles{};
  bool finished[2] = {false, false};
  for (int round = 0; round < rounds && !(finished[0] && finished[1]); ++round) {
    for (int slot = 0; slot < 2; ++slot) {
      if (finished[slot]) continue;
      cycles[slot] += cpu_execute_in_slot(info, slot, context[slot].data(), slice[slot]);
      finished[slot] = done(context[slot].data());
    }
  }
  return cycles;
}

}  // namespace kit_test

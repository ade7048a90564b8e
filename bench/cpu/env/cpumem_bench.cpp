// Throughput of the memory accessors that every emulated processor calls.
#include "cpu/env/cpumem.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Times the cpumem accessors for 8-bit and 16-bit reads, 8-bit writes and opcode fetches. Each
// benchmark builds a map_fixture, which fills CPU 0's map, and then makes 256 accesses per
// iteration at changing addresses. The map is given raw pointers into the fixture's vectors, so
// the fixture has to stay alive for the whole loop.
uint32_t latch_read(uint32_t address) { return address & 0xFF; }

struct map_fixture {
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x10000);
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000);

  map_fixture() {
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i * 7);
    cpumem_select_cpu(0);
    cpumem_set_bus16_le();
    cpumem_map_fetch(0x0000, 0xFFFF, rom.data());
    cpumem_map_read(0x0000, 0xFFFF, rom.data());
    // Writes land in a separate array, so the write benchmark leaves the pattern that reads see
    // unchanged.
    cpumem_map_write(0x0000, 0xFFFF, ram.data());
    // One page of chip ports, as a sound board has: ranges on page 0xF8.
    cpumem_install_read(0xF800, 0xF801, latch_read);
    cpumem_install_read(0xF810, 0xF81F, latch_read);
    cpumem_finish_map();
  }
};

// Addresses walk a page so that the loop is not a single cached value.
void run_reads(benchmark::State& state, uint32_t page_base) {
  map_fixture map;
  uint32_t offset = 0;
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 256; ++i) {
      sum += cpumem_read8(page_base | (offset & 0xFF));
      // 13 is odd, so 256 steps visit each byte of the page exactly once.
      offset += 13;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 256);
}

void BM_Read8MappedPage(benchmark::State& state) { run_reads(state, 0x1200); }
// Only 18 of the page's 256 addresses lie in the installed ranges (0xF800-0xF801 and
// 0xF810-0xF81F), so most reads here time an address outside them.
void BM_Read8RangePage(benchmark::State& state) { run_reads(state, 0xF800); }

void BM_FetchOpcode8(benchmark::State& state) {
  map_fixture map;
  uint32_t pc = 0;
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 256; ++i) {
      sum += cpumem_fetch_opcode8(pc & 0xFFFF);
      pc += 3;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 256);
}

void BM_Write8MappedPage(benchmark::State& state) {
  map_fixture map;
  uint32_t offset = 0;
  for (auto _ : state) {
    for (int i = 0; i < 256; ++i) {
      cpumem_write8(0x2000 | (offset & 0xFF), static_cast<uint8_t>(i));
      offset += 13;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 256);
}

void BM_Read16MappedPage(benchmark::State& state) {
  map_fixture map;
  uint32_t offset = 0;
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 256; ++i) {
      sum += cpumem_read16(0x3000 | (offset & 0xFE));
      // The step and the mask are both even, which keeps addresses word-aligned; the 128 words of
      // the page are each read twice per iteration.
      offset += 14;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 256);
}

BENCHMARK(BM_Read8MappedPage);
BENCHMARK(BM_Read8RangePage);
BENCHMARK(BM_FetchOpcode8);
BENCHMARK(BM_Write8MappedPage);
BENCHMARK(BM_Read16MappedPage);

}  // namespace

// The Vanguard II board rendering 60 s of output with both AY-3-8910 and
// the wave generator sounding, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/snk/marvins_driver.h"
#include "tests/drivers/board_fixture.h"
#include "titles/driver_config.h"

namespace {

using boardtest::Image;

// The interrupt keys, for code 10h, a tone on each PSG and on the wave
// generator (frequency 0xF00, a square-ish waveform).
//   0000  DI / LD SP,0E800h / IM 1 / EI / JR $
//   0038  JP 0100h
//   0066  RETN
//   0100  LD A,(4000h) / CP 10h / JR NZ,done / tone writes / done: EI / RETI
std::vector<uint8_t> Program() {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0xE8, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xC3, 0x00, 0x01});
  p.at(0x0066).emit({0xED, 0x45});
  std::vector<uint8_t> body = boardtest::Z80WritesStore(boardtest::AyToneWrites(284), 0x8000, 0x8001);
  const std::vector<uint8_t> second = boardtest::Z80WritesStore(boardtest::AyToneWrites(190), 0x8008, 0x8009);
  body.insert(body.end(), second.begin(), second.end());
  // Wave registers 2-5 (0x8004-0x8007), then the frequency (0x8002, 0x8003).
  for (uint16_t a : {0x8004, 0x8005, 0x8006, 0x8007}) body.insert(body.end(), {0x3E, 0x77, 0x32, uint8_t(a), 0x80});
  body.insert(body.end(), {0x3E, 0xF0, 0x32, 0x02, 0x80, 0x3E, 0x00, 0x32, 0x03, 0x80});
  p.at(0x0100).emit({0x3A, 0x00, 0x40}).emit(boardtest::Z80IfA(0x10, body)).emit({0xFB, 0xED, 0x4D});
  return p.bytes;
}

void BM_VanguardRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("snk", "vangrd2", "vgbench", {{"sound.bin", Program()}},
                                 {{"code", 0, 0, "sound.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return MarvinsDriver::Create(e); }, 0x10);
}
BENCHMARK(BM_VanguardRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

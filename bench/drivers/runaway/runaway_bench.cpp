// A program that runs away (interrupts masked, then a jump to itself) on a
// board of each processor family, with the option that multiplies the
// processor's work per step at the largest value it accepts: 2 s of output
// rendered per iteration, reported as a multiple of real time in the
// rendering thread's processor time (x_realtime_cpu; wall time, which a
// loaded machine stretches, as x_realtime). No option may make such a
// program cost more than half its time: x_realtime_cpu stays at 2 or above.
//
//   Z80      MSX machine, clock_mul 16 (DI; JR $)
//   HuC6280  HES rip, cpuclock 8 x 7.16 MHz (SEI; BRA $)
//   80286    PC-9801, clockmul 512 (CLI; JMP $)
//   IA-32    PC/AT, clockmul 64 (CLI; JMP $)
//   V30      PC-88VA, clockmul 32 (CLI; JMP $)
//   68000    Mega Drive, sub_divs 1, the Z80 at the 68000's master clock
//            (MOVE #$2700,SR; BRA *, the Z80 released on DI; JR $)
//
// The boards of the other processor families, opened through the driver
// registry as the player opens them, at their own clocks (none has an
// option that multiplies its processor's work):
//   6502 Atari JSA I, 6800 Irem M62 (6803), 6809 Double Dragon, Konami-1
//   Surprise Attack, H8 Namco ND-1 (H8/3002), 8039 Irem M63, 8085 Equites,
//   M37710 Namco NA-1, MN10200 Taito ZN, TLCS-90 NMK004, uPD7810 Metro
//   (Daitoride), Z180 Ghox.
// And the options that multiply a chip's or a processor's work, each set to
// the largest 32-bit value (the driver brings it to its bound): Taito's
// z80_clock, Equites' msm5232_clk and Air Buster's msm6295freq.
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/families/driver_families.h"
#include "drivers/msx/msx_driver.h"
#include "drivers/pcengine/hes_driver.h"
#include "drivers/pcmachines/pc88va_driver.h"
#include "drivers/pcmachines/pc98vx_driver.h"
#include "drivers/pcmachines/pcat_driver.h"
#include "drivers/sega/megadrive_m68k_driver.h"
#include "tests/drivers/pcengine/runaway_rip.h"
#include "tests/drivers/sega/megadrive_fixture.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

constexpr double kSeconds = 2.0;

void RenderRunaway(benchmark::State& state, ssDriverConfig& entry,
                   const std::function<ssSoundDriver*(ssDriverConfig*)>& create) {
  mirl_bench::RenderBoard(state, entry, create, 1, kSeconds, {}, true);
}

// A title whose one "code" member is the program, loaded at `at`.
mirl_bench::FixtureTitle CodeTitle(const char* family, const char* type, const std::vector<uint8_t>& program, int at) {
  return mirl_bench::FixtureTitle(family, type, "runaway", {{"prog.bin", program}}, {{"code", at, 0, "prog.bin"}});
}

void BM_RunawayZ80Msx(benchmark::State& state) {
  mirl_bench::FixtureTitle title = CodeTitle("msx", "generic", {0xF3, 0x18, 0xFE}, 0x0400);
  if (!title.Ready(state)) return;
  title.Option("clock_mul", static_cast<int>(MsxDriver::kMaxClockMul));
  RenderRunaway(state, title.entry, [](ssDriverConfig* e) { return MsxDriver::Create(e); });
}
BENCHMARK(BM_RunawayZ80Msx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunawayHuC6280Hes(benchmark::State& state) {
  std::vector<uint8_t> rip = hestest::RunawayHesFile();
  rip[0x20] = 0x78;  // SEI, then BRA to itself
  rip[0x21] = 0x80;
  rip[0x22] = 0xFE;
  mirl_bench::FileTitle title("pcengine", "hes", "runaway.hes", rip);
  title.entry.SetOption("cpuclock", HesDriver::kMaxClock);
  RenderRunaway(state, title.entry, [](ssDriverConfig* e) { return HesDriver::Create(e); });
}
BENCHMARK(BM_RunawayHuC6280Hes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Runaway80286Pc98(benchmark::State& state) {
  mirl_bench::FixtureTitle title = CodeTitle("pc98vx", "opn", {0xFA, 0xEB, 0xFE}, 0x600);
  if (!title.Ready(state)) return;
  title.Option("clockmul", 512);
  RenderRunaway(state, title.entry, [](ssDriverConfig* e) { return PC98VX::Create(e); });
}
BENCHMARK(BM_Runaway80286Pc98)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunawayIa32PcAt(benchmark::State& state) {
  mirl_bench::FixtureTitle title = CodeTitle("pcat", "beep", {0xFA, 0xEB, 0xFE}, 0x600);
  if (!title.Ready(state)) return;
  title.Option("clockmul", 64);
  RenderRunaway(state, title.entry, [](ssDriverConfig* e) { return PCAT::Create(e); });
}
BENCHMARK(BM_RunawayIa32PcAt)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunawayV30Pc88va(benchmark::State& state) {
  mirl_bench::FixtureTitle title = CodeTitle("pc88va", "opn", {0xFA, 0xEB, 0xFE}, 0x600);
  if (!title.Ready(state)) return;
  title.Option("clockmul", 32);
  RenderRunaway(state, title.entry, [](ssDriverConfig* e) { return PC88VA::Create(e); });
}
BENCHMARK(BM_RunawayV30Pc88va)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Runaway68000MegaDrive(benchmark::State& state) {
  // Reset vectors, then: interrupts masked, the Z80's DI; JR $ put in its
  // RAM, the Z80 given the bus (0xA11100 = 0) and the 68000 left on BRA *.
  boardtest::Image p(0x10000);
  p.at(0).long_be(0x00FFFE00).long_be(0x200);
  p.at(0x200).words({0x46FC, 0x2700,                          // MOVE #$2700,SR
                     0x13FC, 0x00F3, 0x00A0, 0x0000,          // MOVE.B #$F3,$A00000
                     0x13FC, 0x0018, 0x00A0, 0x0001,          // MOVE.B #$18,$A00001
                     0x13FC, 0x00FE, 0x00A0, 0x0002,          // MOVE.B #$FE,$A00002
                     0x33FC, 0x0000, 0x00A1, 0x1100,          // MOVE.W #0,$A11100
                     0x60FE});                                // BRA *
  mirl_bench::FixtureTitle title = CodeTitle("megadrive", "bk1", p.bytes, 0);
  if (!title.Ready(state)) return;
  title.Option("sub_divs", 1);
  RenderRunaway(state, title.entry, [](ssDriverConfig* e) { return MegaDriveM68kAndZ80Driver::Create(e); });
}
BENCHMARK(BM_Runaway68000MegaDrive)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Boards opened through the registry -----------------------------------------------------

// A board whose regions hold `members` (region name and bytes, each loaded
// at the region's start), with `option` set to `value` when given, opened
// through the registry as the player opens a title.
struct RegionBytes {
  const char* region;
  std::vector<uint8_t> bytes;
};
void RenderRegistryBoard(benchmark::State& state, const char* family, const char* type,
                         const std::vector<RegionBytes>& members, const char* option = nullptr, int value = 0) {
  ssRegisterProgramDrivers();
  std::vector<mirl_test::Member> files;
  std::vector<ssRomEntry> roms;
  for (const RegionBytes& m : members) {
    const std::string file = std::string(m.region) + ".bin";
    files.push_back({file, m.bytes});
    roms.push_back({m.region, 0, 0, file});
  }
  mirl_bench::FixtureTitle title(family, type, "runaway", files, roms);
  if (!title.Ready(state)) return;
  if (option) title.Option(option, value);
  RenderRunaway(state, title.entry, [](ssDriverConfig* e) { return ssDriverRegistry::GetInstance().CreateDriver(e); });
}
void RenderRegistryBoard(benchmark::State& state, const char* family, const char* type,
                         const std::vector<uint8_t>& code, const char* option = nullptr, int value = 0) {
  RenderRegistryBoard(state, family, type, {{"code", code}}, option, value);
}

// `size` bytes of zeros with `code` at `at` and, when `vector` is given, the
// reset vector there pointing at `at` (big-endian unless `little`).
std::vector<uint8_t> Image(size_t size, size_t at, std::vector<uint8_t> code, int vector = -1,
                           bool little = false) {
  std::vector<uint8_t> image(size, 0);
  std::copy(code.begin(), code.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
  if (vector >= 0) {
    image[static_cast<size_t>(vector) + (little ? 1 : 0)] = static_cast<uint8_t>(at >> 8);
    image[static_cast<size_t>(vector) + (little ? 0 : 1)] = static_cast<uint8_t>(at);
  }
  return image;
}

// 6502: SEI; JMP to itself, from the reset vector.
void BM_Runaway6502Jsa(benchmark::State& state) {
  RenderRegistryBoard(state, "atari", "jsa1", Image(0x10000, 0x4000, {0x78, 0x4C, 0x01, 0x40}, 0xFFFC, true));
}
BENCHMARK(BM_Runaway6502Jsa)->Unit(benchmark::kMillisecond)->Iterations(3);

// 6803: SEI; BRA *.
void BM_Runaway6800IremM62(benchmark::State& state) {
  RenderRegistryBoard(state, "irem", "m62", Image(0x10000, 0x4000, {0x0F, 0x20, 0xFE}, 0xFFFE));
}
BENCHMARK(BM_Runaway6800IremM62)->Unit(benchmark::kMillisecond)->Iterations(3);

// 6809: ORCC #$50 (I and F); BRA *.
void BM_Runaway6809DoubleDragon(benchmark::State& state) {
  RenderRegistryBoard(state, "technos", "ddragon", Image(0x10000, 0x8000, {0x1A, 0x50, 0x20, 0xFE}, 0xFFFE));
}
BENCHMARK(BM_Runaway6809DoubleDragon)->Unit(benchmark::kMillisecond)->Iterations(3);

// Konami-1: ORCC #$50; BRA * at 0x9000, the ROM's last 32 KB at 0x8000.
void BM_RunawayKonamiSurpriseAttack(benchmark::State& state) {
  std::vector<uint8_t> rom(0x40000, 0);
  auto at = [&](uint16_t a) -> uint8_t& { return rom[0x38000 + (a - 0x8000)]; };
  at(0xFFFE) = 0x90;
  at(0xFFFF) = 0x00;
  const uint8_t code[] = {0x3D, 0x50, 0x60, 0xFE};
  for (size_t i = 0; i < sizeof code; ++i) at(static_cast<uint16_t>(0x9000 + i)) = code[i];
  RenderRegistryBoard(state, "konami", "surpatk", rom);
}
BENCHMARK(BM_RunawayKonamiSurpriseAttack)->Unit(benchmark::kMillisecond)->Iterations(3);

// H8/3002: the reset vector (32 bits) to 0x100: ORC #$80,CCR; BRA *.
void BM_RunawayH8NamcoNd1(benchmark::State& state) {
  std::vector<uint8_t> image = Image(0x1000, 0x100, {0x04, 0x80, 0x40, 0xFE});
  image[2] = 0x01;
  RenderRegistryBoard(state, "namco", "nd1", image);
}
BENCHMARK(BM_RunawayH8NamcoNd1)->Unit(benchmark::kMillisecond)->Iterations(3);

// 8039: DIS I; DIS TCNTI; JMP to itself.
void BM_Runaway8039IremM63(benchmark::State& state) {
  RenderRegistryBoard(state, "irem", "m63", Image(0x1000, 0, {0x15, 0x35, 0x04, 0x02}));
}
BENCHMARK(BM_Runaway8039IremM63)->Unit(benchmark::kMillisecond)->Iterations(3);

// 8085: DI; JMP to itself (the board's TRAP, which no mask holds back,
// lands in zeros at 0x24: NOPs into the loop again), the MSM5232 at the
// largest clock the board allows.
void BM_Runaway8085Equites(benchmark::State& state) {
  RenderRegistryBoard(state, "alpha", "equites", Image(0x1000, 0, {0xF3, 0xC3, 0x01, 0x00}), "msm5232_clk",
                      INT_MAX);
}
BENCHMARK(BM_Runaway8085Equites)->Unit(benchmark::kMillisecond)->Iterations(3);

// M37710: SEI; BRA *.
void BM_RunawayM37710NamcoNa1(benchmark::State& state) {
  RenderRegistryBoard(state, "namco", "na1", Image(0x10000, 0xC000, {0x78, 0x80, 0xFE}, 0xFFFE, true));
}
BENCHMARK(BM_RunawayM37710NamcoNa1)->Unit(benchmark::kMillisecond)->Iterations(3);

// MN10200: interrupts off from reset; BRA * at 0x080000.
void BM_RunawayMn10200TaitoZn(benchmark::State& state) {
  RenderRegistryBoard(state, "taito", "zn", Image(0x80010, 0x80000, {0xEA, 0xFE}));
}
BENCHMARK(BM_RunawayMn10200TaitoZn)->Unit(benchmark::kMillisecond)->Iterations(3);

// TLCS-90: DI; JR $ in the internal ROM.
void BM_RunawayTlcs90Nmk004(benchmark::State& state) {
  RenderRegistryBoard(state, "nmk", "nmk004", {{"irom", Image(0x2000, 0, {0x02, 0xC8, 0xFE})}});
}
BENCHMARK(BM_RunawayTlcs90Nmk004)->Unit(benchmark::kMillisecond)->Iterations(3);

// uPD7810: DI; JR $.
void BM_RunawayUpd7810Metro(benchmark::State& state) {
  RenderRegistryBoard(state, "metro", "daitorid", Image(0x4000, 0, {0xBA, 0xFF}));
}
BENCHMARK(BM_RunawayUpd7810Metro)->Unit(benchmark::kMillisecond)->Iterations(3);

// Z180: DI; JR $.
void BM_RunawayZ180Ghox(benchmark::State& state) {
  RenderRegistryBoard(state, "toaplan", "ghox", Image(0x4000, 0, {0xF3, 0x18, 0xFE}));
}
BENCHMARK(BM_RunawayZ180Ghox)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Options that multiply a chip's work, at the largest value ---------------------------------

// The Taito F2 board's Z80 at the z80_clock the board allows: DI; JR $.
void BM_RunawayZ80TaitoF2Clock(benchmark::State& state) {
  RenderRegistryBoard(state, "taito", "f2system", Image(0x4000, 0, {0xF3, 0x18, 0xFE}), "z80_clock", INT_MAX);
}
BENCHMARK(BM_RunawayZ80TaitoF2Clock)->Unit(benchmark::kMillisecond)->Iterations(3);

// Air Buster's MSM6295 at the largest sample rate: the program keys all
// four voices with phrase 1 (the whole sample ROM) again and again.
void BM_RunawayAirBusterOkiRate(benchmark::State& state) {
  // DI; loop: LD A,81h; OUT (4),A; LD A,F0h; OUT (4),A; JR loop
  const std::vector<uint8_t> code = Image(0x4000, 0, {0xF3, 0x3E, 0x81, 0xD3, 0x04, 0x3E, 0xF0, 0xD3, 0x04, 0x18, 0xF6});
  std::vector<uint8_t> pcm(0x40000, 0x77);
  const uint8_t phrase[8] = {0x00, 0x04, 0x00, 0x03, 0xFF, 0xFF, 0, 0};
  std::copy(std::begin(phrase), std::end(phrase), pcm.begin() + 8);
  RenderRegistryBoard(state, "kaneko", "airbuster", {{"code", code}, {"pcm", pcm}}, "msm6295freq", INT_MAX);
}
BENCHMARK(BM_RunawayAirBusterOkiRate)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

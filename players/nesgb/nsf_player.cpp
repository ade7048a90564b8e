// The NSF loader and player: the header, the call stub at 0x4100, the song
// start (processor reset, init call, first play call) and the per-sample
// runner that calls the play routine once per play period.
#include <algorithm>
#include <cstring>

#include "drivers/base/register_sources.h"
#include "players/nesgb/apu/nes_apu.h"
#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/fds/fds.h"
#include "players/nesgb/mmc5/mmc5.h"
#include "players/nesgb/n163/n163.h"
#include "players/nesgb/nsf_engine.h"
#include "players/nesgb/nsf_player.h"
#include "players/nesgb/sunsoft5b/sunsoft5b.h"
#include "players/nesgb/vrc6/vrc6.h"
#include "players/nesgb/vrc7/vrc7.h"

namespace {

constexpr uint32_t kCyclesPerMaster = 12;
constexpr uint32_t kNtscDefaultPeriod = 16666;  // microseconds
constexpr uint32_t kPalDefaultPeriod = 20000;
constexpr int kInitRunCalls = 120;

constexpr uint8_t kJsr = 0x20;
constexpr uint8_t kJmp = 0x4C;

struct Player {
  uint8_t header[NSF_HEADER_SIZE];
  NsfPlayerState state;
};

Player player;

uint32_t read16(const uint8_t* p) { return p[0] | (uint32_t(p[1]) << 8); }

// numerator / denominator in 24-bit fixed point, the whole part capped so
// that nothing downstream wraps.
uint64_t cycle_step(uint64_t numerator, uint64_t denominator) {
  const uint64_t whole = numerator / denominator;
  if (whole > NSF_MAX_CYCLES_PER_SAMPLE) return uint64_t(NSF_MAX_CYCLES_PER_SAMPLE) << 24;
  const uint64_t fraction = ((numerator % denominator) << 24) / denominator;
  return (whole << 24) | fraction;
}

// The output rate times the master-clock ticks of one processor cycle.
uint64_t rate_x12() { return uint64_t(std::max<uint32_t>(nsf_get_frequency(), 1)) * kCyclesPerMaster; }

// Points the processor at a call of `routine` through the stub.
void call_through_stub(uint32_t routine) {
  player.state.stub[0] = kJsr;
  player.state.stub[1] = static_cast<uint8_t>(routine);
  player.state.stub[2] = static_cast<uint8_t>(routine >> 8);
  player.state.stub[3] = kJmp;
  player.state.stub[4] = static_cast<uint8_t>(NSF_IDLE_ADDRESS);
  player.state.stub[5] = static_cast<uint8_t>(NSF_IDLE_ADDRESS >> 8);
  nsf_cpu().pc = NSF_STUB_ADDRESS;
}

void begin_play_call() {
  NsfCpu& cpu = nsf_cpu();
  player.state.idle = false;
  call_through_stub(static_cast<uint32_t>(nsf_get_play_address()));
  cpu.a = 0;
  cpu.s = 0xFF;
  cpu.p = 0x22;
}

void unpublish_registers() { register_sources().nsf_get_registers = nullptr; }

NsfMemoryHandler stub_table[] = {
    {NSF_STUB_ADDRESS, NSF_STUB_ADDRESS + 15, nsf_stub_read, nullptr, nullptr},
    {},
};
NsfSoundHandler sound_table[] = {
    {0, nsf_run_sample, nullptr, nullptr},
    {},
};
NsfResetHandler reset_table[] = {
    {NSF_PRIORITY_SONG, nsf_start_song, nullptr},
    {},
};
NsfTerminateHandler terminate_record = {unpublish_registers, nullptr};

// The expansion sound devices the header's bits name, in this order.
struct Expansion {
  int flag;
  void (*install)();
};
constexpr Expansion kExpansions[] = {
    {NSF_DEVICE_VRC6, nsf_vrc6_install}, {NSF_DEVICE_VRC7, nsf_vrc7_install},
    {NSF_DEVICE_FDS, nsf_fds_install},   {NSF_DEVICE_MMC5, nsf_mmc5_install},
    {NSF_DEVICE_N163, nsf_n163_install}, {NSF_DEVICE_SUNSOFT5B, nsf_sunsoft5b_install},
};

void install_expansions(int devices) {
  for (const Expansion& e : kExpansions) {
    if (devices & e.flag) e.install();
  }
}

}  // namespace

int32_t nsf_mul_div(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t product = int64_t(a) * b;
  const int64_t half = (c < 0 ? -int64_t(c) : int64_t(c)) / 2;
  const bool negative = (product < 0) != (c < 0);
  const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -int64_t(c) : int64_t(c));
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// ---- Loading ----------------------------------------------------------------------

int nsf_load_nsf(const uint8_t* image, uint32_t size) {
  // Nothing past the end of a short image is read; an image of its header
  // alone has no program to play.
  if (size <= NSF_HEADER_SIZE) return NSF_LOAD_BAD_FORMAT;
  if (!nsf_load_address_held(image)) return NSF_LOAD_BAD_FORMAT;
  nsf_cpu_clear_handlers();

  std::memcpy(player.header, image, NSF_HEADER_SIZE);
  const uint8_t* h = player.header;
  nsf_set_start_song(h[NSF_HEADER_START_SONG]);
  nsf_set_song_count(h[NSF_HEADER_SONG_COUNT]);
  nsf_set_device_flags(h[NSF_HEADER_DEVICES]);
  nsf_set_init_address(static_cast<int>(read16(h + NSF_HEADER_INIT)));
  nsf_set_play_address(static_cast<int>(read16(h + NSF_HEADER_PLAY)));

  nsf_install_player();
  if (!nsf_memory_load(image, size, h)) return NSF_LOAD_NO_MEMORY;

  const int devices = nsf_get_device_flags();
  const bool banked = std::any_of(h + NSF_HEADER_BANKS, h + NSF_HEADER_BANKS + 8, [](uint8_t b) { return b != 0; });
  int bank_mode = banked ? NSF_BANKS_SWITCHED : NSF_BANKS_PLAIN;
  if ((devices & NSF_DEVICE_FDS) && !(devices & (NSF_DEVICE_VRC6 | NSF_DEVICE_VRC7 | NSF_DEVICE_SUNSOFT5B))) {
    bank_mode *= 2;
  }
  nsf_memory_install(bank_mode, devices == NSF_DEVICE_FDS);
  nsf_memory_clear();

  nsf_apu_install();
  install_expansions(devices);

  register_sources().nsf_get_registers = nsf_get_registers;
  nsf_set_song(nsf_get_start_song());
  return NSF_LOAD_OK;
}

bool nsf_load_address_held(const uint8_t* header) {
  const bool banked = std::any_of(header + NSF_HEADER_BANKS, header + NSF_HEADER_BANKS + 8, [](uint8_t b) { return b != 0; });
  return banked || read16(header + NSF_HEADER_LOAD) >= NSF_LOWEST_PLAIN_LOAD;
}

int nsf_install_player() {
  nsf_cpu_add_read_handlers(stub_table);
  nsf_add_sound_handlers(sound_table);
  nsf_add_reset_handlers(reset_table);
  nsf_add_terminate_handler(&terminate_record);
  return 0;
}

const uint8_t* nsf_get_header() { return player.header; }
const NsfPlayerState& nsf_player_state() { return player.state; }
uint8_t nsf_stub_read(uint32_t address) { return player.state.stub[address & 15]; }

// ---- Song start ---------------------------------------------------------------------

void nsf_start_song() {
  NsfPlayerState& st = player.state;
  NsfCpu& cpu = nsf_cpu();
  const uint8_t* h = player.header;

  st.pal = (h[NSF_HEADER_REGION] & 1) != 0;
  uint32_t period = read16(h + (st.pal ? NSF_HEADER_PAL_PERIOD : NSF_HEADER_NTSC_PERIOD));
  if (period == 0) period = st.pal ? kPalDefaultPeriod : kNtscDefaultPeriod;

  st.cycle_fraction = 0;
  st.cycle_step = cycle_step(NSF_MASTER_CLOCK, rate_x12());

  // One play period in master-clock units; the two values alternate so that
  // the average period is the NES's own frame time.
  st.play_accumulator = 0;
  const int32_t p = static_cast<int32_t>(period);
  if (st.pal) {
    st.periods[0] = static_cast<uint32_t>(nsf_mul_div(p, 426932, kPalDefaultPeriod));
    st.periods[1] = static_cast<uint32_t>(nsf_mul_div(p, 426928, kPalDefaultPeriod));
  } else {
    st.periods[0] = static_cast<uint32_t>(nsf_mul_div(p, 357368, kNtscDefaultPeriod));
    st.periods[1] = static_cast<uint32_t>(nsf_mul_div(p, 357364, kNtscDefaultPeriod));
  }
  st.period_index = 0;

  // Processor reset: one run serves the request and stops at once, since the
  // program counter is on the trap.
  cpu.cycles = 0;
  nsf_cpu_set_trap(0xFFFF);
  cpu.pc = 0xFFFF;
  cpu.requests |= NSF_REQUEST_RESET;
  nsf_cpu_run(1);

  // The init call: A the song index, X the region.
  nsf_cpu_set_trap(NSF_IDLE_ADDRESS);
  call_through_stub(static_cast<uint32_t>(nsf_get_init_address()));
  cpu.a = static_cast<uint32_t>(nsf_get_song() - 1) & 0xFF;
  cpu.x = st.pal ? 1 : 0;
  cpu.y = 0;
  cpu.s = 0xFF;
  cpu.p = 0x26;
  st.frame_flag = 0x40;

  // Run the init routine ahead; one that does not return in time goes on
  // running during rendering, and the first play call waits for it.
  // The run ahead is bounded by time as well: at most kInitRunCalls frames
  // of the region's own rate, however long the header's play period is.
  if (nsf_get_init_address() != nsf_get_play_address()) {
    int result = 0;
    const uint64_t limit = uint64_t(kInitRunCalls) * (st.pal ? 426932u : 357368u);
    uint64_t spent = 0;
    for (int i = 0; i < kInitRunCalls && !result && spent < limit; ++i) {
      result = nsf_cpu_run(st.periods[0]);
      spent += st.periods[0];
    }
    st.idle = result != 0;
  }
  if (st.idle) begin_play_call();
}

// ---- Per-sample runner ----------------------------------------------------------------

int32_t nsf_run_sample() {
  NsfPlayerState& st = player.state;
  const NsfCpu& cpu = nsf_cpu();
  const uint64_t fixed = st.cycle_fraction + st.cycle_step;
  const uint32_t cycles = static_cast<uint32_t>(fixed >> 24);
  st.cycle_fraction = static_cast<uint32_t>(fixed & 0xFFFFFF);

  if (!st.idle) {
    st.idle = nsf_cpu_run(cycles) != 0;
  } else if (cpu.requests || cpu.pc != NSF_IDLE_ADDRESS) {
    // An interrupt served while idle.
    nsf_cpu_run(cycles);
  }

  // A period that ends while a routine still runs is dropped.
  st.play_accumulator += cycles * kCyclesPerMaster;
  if (st.play_accumulator > st.periods[st.period_index]) {
    st.frame_flag = 0x40;
    st.play_accumulator -= st.periods[st.period_index];
    if (st.idle) {
      st.period_index ^= 1;
      nsf_start_play_call();
    }
  }
  return 0;
}

void nsf_start_play_call() {
  if (!player.state.idle) return;
  nsf_cpu_set_trap(NSF_IDLE_ADDRESS);
  begin_play_call();
}

uint8_t nsf_take_frame_flag() {
  const uint8_t flag = player.state.frame_flag;
  player.state.frame_flag = 0;
  return flag;
}

// ---- Speed and registers --------------------------------------------------------------

void nsf_set_clock(int mode, int32_t value) {
  const uint64_t per_second = rate_x12();
  const uint64_t factor = static_cast<uint64_t>(std::max<int32_t>(value, 1));
  switch (mode) {
    case NSF_CLOCK_SLOW:
      player.state.cycle_step = cycle_step(NSF_MASTER_CLOCK / factor, per_second);
      break;
    case NSF_CLOCK_FAST:
      player.state.cycle_step = cycle_step(factor * NSF_MASTER_CLOCK, per_second);
      break;
    default:
      player.state.cycle_step = cycle_step(NSF_MASTER_CLOCK, per_second);
      break;
  }
}

void nsf_get_registers(void* destination) {
  const NsfCpu& cpu = nsf_cpu();
  const uint32_t words[] = {cpu.a, cpu.p, cpu.x, cpu.y, cpu.s, cpu.pc, cpu.requests, cpu.cycles, cpu.opcode};
  std::memset(destination, 0, NSF_REGISTER_BLOCK_SIZE);
  std::memcpy(destination, words, sizeof words);
}

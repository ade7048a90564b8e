// The Game Boy player: GBS and GBR loading, the song start with its boot
// stub, the per-sample runner, the two events and the memory map with its
// I/O registers and bank controller.
#include "players/nesgb/gbs_player.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "drivers/base/register_sources.h"
#include "players/nesgb/gb/gbs_context.h"

using namespace gbsplayer;

namespace {

// Loading parses a header, allocates the program image and the sound unit, then registers the
// handler tables. A song start clears RAM, builds the page table and runs the init routine through
// a small stub; after that run_sample turns output samples into processor cycles, and the
// vertical-blank and timer events raise interrupts. Program reads and writes pass through sixteen
// 4 KB pages, held either as plain pointers or as handlers. All of it shares the one context in
// ctx, which most helpers dereference unchecked, so it must exist before they run.
GbsContext* ctx = nullptr;

constexpr uint32_t kFractionBits = 15;
constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1;
constexpr uint32_t kBootReturn = GBS_BOOT_ADDRESS + 3;  // the self-loop after CALL init
// Offset byte of the stub's JR $. While it is 0xFE (-2) the processor stays on that instruction;
// once start_song changes it to 0 the jump falls through to EI and HALT.
constexpr uint32_t kBootLoopOperand = GBS_BOOT_ADDRESS + 4;
// CALL init; JR $; EI; HALT; JR -4; RET.
constexpr uint8_t kBootStub[] = {0xCD, 0x00, 0x00, 0x18, 0xFE, 0xFB, 0x76, 0x18, 0xFC, 0xC9};
// Equal to GBS_BOOT_ADDRESS. The stack grows downwards, so pushes land below the stub and do not
// overwrite it.
constexpr uint32_t kGbrStack = 0x9FC0;
constexpr int kGbrSongs = 256;

// Timer shifts by TAC bits 0-1.
constexpr uint32_t kTimerShift[4] = {10, 4, 6, 8};

uint32_t le16(const uint8_t* p) { return p[0] | (uint32_t(p[1]) << 8); }

// Periods are in processor cycles, so double speed needs twice as many for the same stretch of
// time.
uint32_t vblank_period() { return ctx->header.double_speed ? 2 * GBS_VBLANK_CYCLES : GBS_VBLANK_CYCLES; }
uint32_t timer_shift(uint8_t tac) { return kTimerShift[tac & 3]; }
// Cycles from one overflow to the next: with TMA 0xF0 and TAC clock 1 that is 16 counts << 4 = 256
// cycles.
uint32_t timer_period() { return (256u - ctx->tma) << timer_shift(ctx->tac); }

// ---- Events ---------------------------------------------------------------------------

void raise(uint8_t bit, uint8_t request) {
  // The request is kept twice: if_reg is what the program reads back at 0xFF0F, pending is the
  // interpreter's copy. They must change together, as the 0xFF0F write also does.
  ctx->if_reg |= bit;
  ctx->cpu.pending |= bit;
  if (ctx->header.both_mode) ctx->cpu.both_request = request;
}

void vblank_event(GbsEventList* list, int entry, void*) {
  gbs_event_schedule(list, entry, vblank_period());
  raise(1, 0x41);
}

void timer_event(GbsEventList* list, int entry, void*) {
  // The reload comes first, so TIMA already holds TMA when the next overflow is scheduled. A delay
  // of 0 stands for a stopped timer here and in write_tac.
  ctx->tima = ctx->tma;
  gbs_event_schedule(list, entry, (ctx->tac & 4) ? timer_period() : 0);
  raise(4, 0x44);
}

// The timer from TIMA, as a song start or a TIMA write starts it.
void schedule_timer_from_tima() {
  // TIMA overflows after 256 - TIMA counts: 0xFE at shift 4 gives 2 << 4 = 32 cycles.
  const uint32_t delay = (ctx->tac & 4) ? (256u - ctx->tima) << timer_shift(ctx->tac) : 0;
  gbs_event_schedule(&ctx->events, ctx->timer_event, delay);
}

// Wrapping at 32 bits does no harm, because the DIV register uses just bits 8-15 of this sum.
uint32_t divider_now() { return ctx->divider_base + ctx->cpu.cycles; }

// ---- Memory map -------------------------------------------------------------------------

void map_read(int page, const uint8_t* base) {
  // The write side is left alone, so the bank-register handlers of a ROM page survive a bank
  // switch.
  ctx->pages[page].read = base;
  ctx->pages[page].read_handler = nullptr;
}

void map_rom_bank(int half, uint32_t bank) {
  // A bank beyond the image is ignored and the half keeps its former pages. start_song counts on
  // this when it maps bank 0 before the header's banks.
  if (bank >= ctx->bank_count) return;
  for (int i = 0; i < 4; ++i)
    map_read(4 * half + i, ctx->image + bank * GBS_BANK_SIZE + uint32_t(i) * kPageSize);
}

uint8_t read_open(uint32_t) { return 0xFF; }
void write_ignored(uint32_t, uint8_t) {}

// Rebuilds the upper ROM half and the cartridge RAM pages from the stored registers, so the
// register handlers just store their bits and call this.
void mbc_update() {
  BankController& m = ctx->mbc;
  uint32_t bank, ram_page;
  if (m.kind == kMbcGbr) {
    bank = m.rom_low + m.rom_high * 256u;
    ram_page = m.ram_bank;
  } else if (m.mode == 0) {
    // In mode 0 the two-bit register extends the ROM bank and RAM stays on page 0: rom_low 2 with
    // ram_bank 1 selects bank 2 + 32 = 34. In mode 1 the same register picks the RAM page instead.
    bank = m.rom_low + m.ram_bank * 32u;
    ram_page = 0;
  } else {
    bank = m.rom_low;
    ram_page = m.ram_bank;
  }
  // The test is on the combined number, so rom_low 0 with ram_bank 1 in mode 0 still gives bank
  // 32.
  if (bank == 0) bank = 1;
  ram_page &= (kCartRam / kCartRamPage) - 1;
  const bool usable = m.ram_enable == 0x0A;
  for (int i = 0; i < 2; ++i) {
    Page& p = ctx->pages[0xA + i];
    if (usable) {
      uint8_t* base = ctx->cart_ram + ram_page * kCartRamPage + uint32_t(i) * kPageSize;
      p = Page{base, nullptr, base, nullptr};
    } else {
      p = Page{nullptr, read_open, nullptr, write_ignored};
    }
  }
  map_rom_bank(1, bank);
}

void mbc_write_0000(uint32_t, uint8_t value) {
  if (ctx->mbc.kind == kMbcGbs) ctx->mbc.ram_enable = value & 0x0F;
  mbc_update();
}

void mbc_write_2000(uint32_t address, uint8_t value) {
  if (ctx->mbc.kind == kMbcGbr) {
    // For a GBR, address bit 12 splits the range: 0x2000-0x2FFF sets the low eight bank bits,
    // 0x3000-0x3FFF the ninth.
    if (address & 0x1000) ctx->mbc.rom_high = value & 1;
    else ctx->mbc.rom_low = value;
  } else {
    ctx->mbc.rom_low = value & 0x1F;
  }
  mbc_update();
}

void mbc_write_4000(uint32_t, uint8_t value) {
  ctx->mbc.ram_bank = value & (ctx->mbc.kind == kMbcGbr ? 0x0F : 0x03);
  mbc_update();
}

void mbc_write_6000(uint32_t, uint8_t value) {
  if (ctx->mbc.kind == kMbcGbs) ctx->mbc.mode = value & 1;
  mbc_update();
}

void map_work_bank(uint32_t bank) {
  ctx->work_bank = bank;
  uint8_t* base = ctx->work_ram + bank * kPageSize;
  ctx->pages[0xD] = Page{base, nullptr, base, nullptr};
}

uint8_t io_read(uint32_t address);
void io_write(uint32_t address, uint8_t value);

void set_page_table() {
  for (int i = 0; i < 8; ++i) {
    // The read side of the ROM pages is not touched here, as start_song has already mapped it.
    // Pages 0xA and 0xB are left to mbc_update, which has to follow.
    ctx->pages[i].write = nullptr;
    ctx->pages[i].write_handler = i < 2 ? mbc_write_0000 : i < 4 ? mbc_write_2000 : i < 6 ? mbc_write_4000 : mbc_write_6000;
  }
  for (int i = 0; i < 2; ++i) {
    uint8_t* base = ctx->video_ram + uint32_t(i) * kPageSize;
    ctx->pages[8 + i] = Page{base, nullptr, base, nullptr};
  }
  ctx->pages[0xC] = Page{ctx->work_ram, nullptr, ctx->work_ram, nullptr};
  map_work_bank(1);
  // The last two pages mix the work RAM echo, registers and high RAM, so no plain pointer can
  // serve them.
  for (int i = 0xE; i < 0x10; ++i) ctx->pages[i] = Page{nullptr, io_read, nullptr, io_write};
}

uint8_t io_read(uint32_t address) {
  if (address < 0xFE00) return ctx->work_ram[address & 0x1FFF];
  if (address >= 0xFF10 && address <= 0xFF3F) return gbs_apu_read(ctx->apu, address);
  if (address >= 0xFF80 && address <= 0xFFFE) return ctx->high_ram[address - 0xFF80];
  switch (address) {
    case 0xFF04: return uint8_t((divider_now() >> 8) + ctx->div_offset);
    case 0xFF05: {
      // TIMA is not counted step by step but worked out from the time left to overflow: 32 cycles
      // at shift 4 are 2 counts, and -2 as a byte is 0xFE. With no event scheduled the stored
      // value stands.
      uint32_t remaining = 0;
      if (gbs_event_remaining(&ctx->events, ctx->timer_event, &remaining))
        ctx->tima = uint8_t(-int32_t(remaining >> timer_shift(ctx->tac)));
      return ctx->tima;
    }
    case 0xFF06: return ctx->tma;
    case 0xFF07: return ctx->tac | 0xF8;
    case 0xFF0F: return ctx->if_reg;
    case 0xFF4D: return ctx->header.double_speed ? ctx->io[0x14D] | 0x80 : 0x7E;
    case 0xFFFF: return ctx->ie;
    // Registers are kept from 0xFE00 on, so 0xFF00 is io[0x100] and 0xFF4D is io[0x14D].
    default: return ctx->io[address & 0x1FF];
  }
}

void write_tac(uint8_t value) {
  // The old clock rate is needed below to turn the remaining cycles back into counts.
  const uint8_t old = ctx->tac;
  ctx->tac = value;
  uint32_t remaining = 0;
  if (!(value & 4)) {
    gbs_event_schedule(&ctx->events, ctx->timer_event, 0);
  } else if (gbs_event_remaining(&ctx->events, ctx->timer_event, &remaining)) {
    // A running timer keeps its remaining counts when the rate changes: 1600 cycles at shift 4 are
    // 100 counts, which become 6400 cycles at shift 6. The floor of 1 matters because 0 would stop
    // the timer.
    const uint32_t counts = remaining >> timer_shift(old);
    gbs_event_schedule(&ctx->events, ctx->timer_event, std::max(1u, counts << timer_shift(value)));
  } else {
    // A timer started by TAC counts from TIMA.
    schedule_timer_from_tima();
  }
}

void io_write(uint32_t address, uint8_t value) {
  if (address < 0xFE00) {
    ctx->work_ram[address & 0x1FFF] = value;
    return;
  }
  if (address >= 0xFF10 && address <= 0xFF3F) {
    gbs_apu_write(ctx->apu, address, value);
    return;
  }
  if (address >= 0xFF80 && address <= 0xFFFE) {
    ctx->high_ram[address - 0xFF80] = value;
    return;
  }
  // The raw byte is stored first, so a register without a case below reads back what was written.
  ctx->io[address & 0x1FF] = value;
  switch (address) {
    // The offset makes an immediate read return the written value: with the divider byte at 0x30,
    // writing 0 stores 0xD0, and 0x30 + 0xD0 wraps to 0.
    case 0xFF04: ctx->div_offset = uint8_t(value - (divider_now() >> 8)); break;
    case 0xFF05:
      ctx->tima = value;
      schedule_timer_from_tima();
      break;
    case 0xFF06: ctx->tma = value; break;
    case 0xFF07: write_tac(value); break;
    case 0xFF0F: ctx->if_reg = ctx->cpu.pending = value; break;
    case 0xFF4D:
      if (!ctx->header.double_speed) ctx->io[0x14D] = 0x7E;
      else if (value & 1) ctx->io[0x14D] = 0xFE;
      break;
    case 0xFF70: map_work_bank((value & 7) ? value & 7u : 1u); break;
    case 0xFFFF:
      ctx->ie = value;
      // Vertical blank (bit 0) and timer (bit 2) are the two interrupts the events raise, so the
      // other enable bits are kept for reading back alone.
      ctx->cpu.enable_mask = value & 5;
      break;
    default: break;
  }
}

// ---- Loading ----------------------------------------------------------------------------

// The GBS header: 0x70 bytes, then the data at the load address.
// An image of its header alone has no program; a load address in video RAM
// or above lies outside the cartridge's 32 KB of ROM addresses.
bool read_gbs_header(const uint8_t* image, uint32_t size, Header& h, uint32_t& bank_count) {
  if (size <= GBS_HEADER_SIZE || le16(image + 0x06) >= GBS_ROM_END) return false;
  h.song_count = image[0x04];
  h.first_song = image[0x05];
  h.load = le16(image + 0x06);
  h.init = le16(image + 0x08);
  const uint32_t play = le16(image + 0x0A);
  h.sp = le16(image + 0x0C);
  h.tma = image[0x0E];
  const uint8_t control = image[0x0F];
  h.tac = control & 7;
  h.double_speed = (control & 0x80) != 0;
  // Both bits must be set. The interrupts then enter at load + 0x40 and load + 0x48 instead of at
  // the play address.
  h.both_mode = (control & 0x44) == 0x44;
  h.both_play = play;
  if (h.both_mode) {
    h.ie = 5;
    h.vblank_handler = h.load + 0x40;
    h.timer_handler = h.load + 0x48;
  } else if (control & 4) {
    h.ie = 4;
    // The unused interrupt points at the RET that ends the boot stub, so taking it returns at
    // once.
    h.vblank_handler = GBS_RET_ADDRESS;
    h.timer_handler = play;
  } else {
    h.ie = 1;
    h.vblank_handler = play;
    h.timer_handler = GBS_RET_ADDRESS;
  }
  h.bank_low_half = 0;
  h.bank_register = 1;
  // First address past the program, which counts the gap below the load address too: 0x9000 bytes
  // loaded at 0x400 end at 0x9400 and need 3 banks. Two banks are the minimum, filling both ROM
  // halves.
  const uint32_t end = (size - GBS_HEADER_SIZE) + h.load;
  bank_count = end < 0x8000 ? 2 : (end + GBS_BANK_SIZE - 1) / GBS_BANK_SIZE;
  // The bank count is eight bits wide: a longer image is clipped.
  bank_count = std::min(bank_count, GBS_MAX_BANKS);
  return true;
}

bool read_gbr_header(const uint8_t* image, uint32_t size, Header& h, uint32_t& bank_count) {
  if (size <= GBR_HEADER_SIZE || image[0x04] == 0) return false;
  bank_count = image[0x04];
  h.bank_low_half = image[0x05];
  h.bank_register = image[0x06];
  const uint8_t flags = image[0x07];
  h.init = le16(image + 0x08);
  h.vblank_handler = le16(image + 0x0A);
  h.timer_handler = le16(image + 0x0C);
  h.tma = image[0x0E];
  const uint8_t control = image[0x0F];
  h.tac = control & 0x7F;
  h.double_speed = (control & 0x80) && control < 0xF0;
  h.ie = uint8_t(((flags & 1) ? 1 : 0) | ((flags & 2) ? 4 : 0));
  h.song_count = 0;  // 256 songs, set below
  h.first_song = 1;
  h.load = 0;
  h.sp = kGbrStack;
  h.gbr = true;
  return true;
}

void copy_image(const uint8_t* image, uint32_t size) {
  const uint32_t capacity = ctx->bank_count * GBS_BANK_SIZE;
  const uint32_t header = ctx->header.gbr ? GBR_HEADER_SIZE : GBS_HEADER_SIZE;
  const uint32_t at = ctx->header.load;
  // Without this test capacity - at could wrap to a huge length. The readers refuse images no
  // longer than their header, so size - header is above zero.
  if (at >= capacity) return;
  const uint32_t length = std::min(size - header, capacity - at);
  std::memcpy(ctx->image + at, image + header, length);
}

void free_context() {
  // Also called on half-finished loads, where image may still be null.
  if (!ctx) return;
  gbs_apu_release(ctx->apu);
  delete[] ctx->image;
  delete ctx;
  ctx = nullptr;
}

void unpublish() {
  // Cleared just when it still points here, so a getter registered by another player is kept.
  if (register_sources().gbs_get_registers == &gbs_get_registers) register_sources().gbs_get_registers = nullptr;
}

void gbs_terminate() {
  free_context();
  unpublish();
}

int32_t run_sample();
void apu_render(int32_t acc[2]) { gbs_apu_mix(ctx->apu, acc); }
int32_t apu_render_mono() {
  int32_t acc[2] = {0, 0};
  gbs_apu_mix(ctx->apu, acc);
  return (acc[0] + acc[1]) >> 1;
}
void apu_set_volume(uint32_t value) { gbs_apu_volume(ctx->apu, value); }
void start_song();

// The processor runs before the sound unit mixes, so the register writes of this sample are
// already in place. run_sample returns 0 and adds no sound.
NsfSoundHandler sound_table[] = {
    {0, run_sample, nullptr, nullptr},
    {NSF_SOUND_ONLY | NSF_STEREO, apu_render_mono, apu_render, nullptr},
    {},
};
NsfVolumeHandler volume_table[] = {
    {apu_set_volume, NSF_VOLUME_DMG, nullptr},
    {},
};
NsfResetHandler reset_table[] = {
    {NSF_PRIORITY_SONG, start_song, nullptr},
    {},
};
NsfTerminateHandler terminate_record = {gbs_terminate, nullptr};

// ---- Song start and the per-sample runner -----------------------------------------------------

void set_cycles_per_sample(uint64_t cycles_per_second) {
  const uint32_t rate = std::max<uint32_t>(nsf_get_frequency(), 1);
  // One extra shift doubles the cycles for double speed. At 44100 Hz and normal speed the result
  // is 3116529, about 95.11 cycles a sample in 15-bit fixed point.
  const uint32_t bits = kFractionBits + (ctx->header.double_speed ? 1 : 0);
  ctx->cycles_per_sample = uint32_t(std::min<uint64_t>((cycles_per_second << bits) / rate, 0xFFFFFFFFu));
}

void write_boot_stub() {
  uint8_t* at = ctx->video_ram + (GBS_BOOT_ADDRESS - 0x8000);
  std::memcpy(at, kBootStub, sizeof(kBootStub));
  at[1] = uint8_t(ctx->header.init);
  at[2] = uint8_t(ctx->header.init >> 8);
}

void start_song() {
  if (!ctx) return;
  const Header& h = ctx->header;
  // Song numbers start at 1. Song 0 wraps to a huge value, fails the range test and falls back to
  // the header's first song.
  const uint32_t song = uint32_t(nsf_get_song() - 1);
  const uint8_t index = uint8_t(song < uint32_t(nsf_get_song_count()) ? song : uint32_t(h.first_song) - 1);

  Lr35902State& cpu = ctx->cpu;
  lr35902_setup(&cpu);
  std::memset(ctx->high_ram, 0, sizeof(ctx->high_ram));
  // Covers 0xFE00-0xFF7F; the high RAM above it has its own array.
  std::memset(ctx->io, 0, 0x180);
  std::memset(ctx->work_ram, 0, sizeof(ctx->work_ram));
  std::memset(ctx->video_ram, 0, sizeof(ctx->video_ram));
  std::memset(ctx->cart_ram, 0, sizeof(ctx->cart_ram));

  gbs_apu_reset(ctx->apu, GBS_CLOCK, nsf_get_frequency());

  gbs_event_list_init(&ctx->events);
  ctx->fraction = ctx->credit = 0;
  // A song start returns to normal speed, so a rate from gbs_set_clock does not outlast it.
  set_cycles_per_sample(GBS_CLOCK);
  cpu.read = gbs_bus_read;
  cpu.write = gbs_bus_write;
  cpu.pages = ctx->pages;
  cpu.events = &ctx->events;
  ctx->vblank_event = gbs_event_alloc(&ctx->events);
  gbs_event_set_callback(&ctx->events, ctx->vblank_event, vblank_event, ctx);
  ctx->timer_event = gbs_event_alloc(&ctx->events);
  gbs_event_set_callback(&ctx->events, ctx->timer_event, timer_event, ctx);

  ctx->mbc = BankController{h.gbr ? kMbcGbr : kMbcGbs, 0x0A, 0, 0, 0, 0};
  // Bank 0 goes into both halves first, so a header bank outside the image leaves valid pages
  // behind.
  map_rom_bank(0, 0);
  map_rom_bank(1, 0);
  map_rom_bank(0, h.bank_low_half);
  ctx->mbc.rom_low = h.bank_register;
  set_page_table();
  mbc_update();

  cpu.a = index;
  cpu.interrupt_mode = LR_MODE_PLAYER;
  cpu.clear_dispatched = 1;
  cpu.vectors[0] = h.vblank_handler;
  cpu.vectors[2] = h.timer_handler;
  cpu.both_play = h.both_play;
  cpu.both_request = 0;
  cpu.sp = h.sp;
  cpu.pc = GBS_BOOT_ADDRESS;
  cpu.rst_base = h.load;
  cpu.ime1 = cpu.ime2 = 0;
  cpu.pending = 0;
  ctx->ie = h.ie;
  cpu.enable_mask = h.ie & 5;
  ctx->tac = h.tac;
  ctx->if_reg = 0;
  ctx->tma = ctx->tima = h.tma;
  ctx->divider_base = 0;
  ctx->div_offset = 0;
  // Must follow the clearing of video RAM, where the stub lives.
  write_boot_stub();

  // Init has returned once pc rests on the self-loop, which is checked between slices. A routine
  // that does not return is cut off after 1279 x 16384 cycles, about 5 seconds at normal speed.
  for (int slice = 0; slice < GBS_INIT_SLICES && cpu.pc != kBootReturn; ++slice) lr35902_run(&cpu, GBS_INIT_SLICE);
  ctx->video_ram[kBootLoopOperand - 0x8000] = 0x00;
  // The patch above went straight into video RAM, past gbs_bus_write, so the interpreter has to be
  // told.
  lr35902_memory_changed(&cpu);
  // A song driven by the timer gets it running even if the header or init left TAC's enable bit
  // clear.
  if (h.ie & 4) ctx->tac |= 4;

  gbs_event_schedule(&ctx->events, ctx->vblank_event, vblank_period());
  schedule_timer_from_tima();
  ctx->divider_base = 0;
}

int32_t run_sample() {
  ctx->fraction += ctx->cycles_per_sample;
  const uint32_t owed = ctx->fraction >> kFractionBits;
  ctx->fraction &= kFractionMask;
  // Instructions can overrun the request, and the excess is paid back later: 95 owed and 100 run
  // leaves a credit of 5, so the next 95 ask for 90. The subtraction relies on lr35902_run
  // returning at least what was asked.
  if (ctx->credit >= owed) {
    ctx->credit -= owed;
  } else {
    const uint32_t ask = owed - ctx->credit;
    const uint32_t ran = lr35902_run(&ctx->cpu, ask);
    ctx->credit = ran - ask;
  }
  ctx->divider_base += owed;
  return 0;
}

}  // namespace

// ---- Interface ---------------------------------------------------------------------------------

int gbs_load(const uint8_t* image, uint32_t size) {
  if (!image || size < 4) return NSF_LOAD_BAD_FORMAT;
  free_context();
  ctx = new (std::nothrow) GbsContext{};
  if (!ctx) return NSF_LOAD_NO_MEMORY;
  Header h{};
  uint32_t bank_count = 0;
  bool ok = false;
  if (image[0] == 'G' && image[1] == 'B' && image[2] == 'R' && image[3] == 'F') {
    ok = read_gbr_header(image, size, h, bank_count);
  } else if (image[0] == 'G' && image[1] == 'B' && image[2] == 'S') {
    ok = read_gbs_header(image, size, h, bank_count);
  }
  if (!ok) {
    free_context();
    return NSF_LOAD_BAD_FORMAT;
  }
  ctx->header = h;
  ctx->bank_count = bank_count;
  const int songs = h.gbr ? kGbrSongs : h.song_count;
  nsf_set_start_song(h.first_song);
  nsf_set_song_count(songs);
  nsf_set_device_flags(0);
  nsf_set_init_address(int(h.init));
  const bool gbr_vblank = h.ie & 1;
  nsf_set_play_address(int(h.gbr ? (gbr_vblank ? h.vblank_handler : h.timer_handler) : h.both_play));

  // The trailing () zeroes the buffer, so the gap below the load address and the rest of the last
  // bank read as 0.
  ctx->image = new (std::nothrow) uint8_t[bank_count * GBS_BANK_SIZE]();
  if (!ctx->image) {
    free_context();
    return NSF_LOAD_NO_MEMORY;
  }
  copy_image(image, size);
  ctx->apu = gbs_apu_create();
  if (!ctx->apu) {
    free_context();
    return NSF_LOAD_NO_MEMORY;
  }
  // Handlers are registered after the last allocation has succeeded, so the failure paths above
  // need to free the context alone.
  nsf_add_sound_handlers(sound_table);
  nsf_add_volume_handlers(volume_table);
  nsf_add_reset_handlers(reset_table);
  nsf_add_terminate_handler(&terminate_record);
  register_sources().gbs_get_registers = &gbs_get_registers;
  nsf_set_song(h.first_song);
  return NSF_LOAD_OK;
}

void gbs_set_clock(int kind, int32_t value) {
  if (!ctx) return;
  uint64_t per_second = GBS_CLOCK;
  // Zero or a negative value stays at normal speed, which also avoids dividing by zero. A value of
  // 2 gives 2097152 cycles a second.
  if (kind == 1 && value > 0) per_second = GBS_CLOCK / uint32_t(value);
  else if (kind == 2) per_second = uint32_t(uint32_t(value) * GBS_CLOCK);
  set_cycles_per_sample(per_second);
}

void gbs_get_registers(void* block) {
  if (ctx) std::memcpy(block, &ctx->cpu, GBS_REGISTER_BLOCK_SIZE);
}

void gbs_set_mute_mask(uint32_t mask) { gbs_apu_set_mute_mask(mask); }
void gbs_set_write_hook(NsfWriteHook hook, void* user) { gbs_apu_set_write_hook(hook, user); }
GbsContext* gbs_context() { return ctx; }

uint8_t gbs_bus_read(uint32_t address) {
  const Page& p = ctx->pages[(address >> 12) & 15];
  // A handler takes precedence over a pointer, so code that maps plain memory must clear it.
  if (p.read_handler) return p.read_handler(address & 0xFFFF);
  return p.read ? p.read[address & 0xFFF] : 0xFF;
}

void gbs_bus_write(uint32_t address, uint8_t value) {
  lr35902_memory_changed(&ctx->cpu);
  const Page& p = ctx->pages[(address >> 12) & 15];
  if (p.write_handler) p.write_handler(address & 0xFFFF, value);
  else if (p.write) p.write[address & 0xFFF] = value;
}

// Bypasses run_sample, so its fraction, credit and divider base do not move.
uint32_t gbs_run_cycles(uint32_t cycles) { return ctx ? lr35902_run(&ctx->cpu, cycles) : 0; }

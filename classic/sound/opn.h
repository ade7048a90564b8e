// Four-operator FM engine of the Yamaha OPN family (YM2203, YM2608,
// YM2612): phase generator with detune and multiple, total level, key
// scaling, ADSR envelope with SSG-EG shapes, eight connection algorithms with
// feedback on operator 1, LFO (AM/PM), timers A and B with their status
// flags, the prescaler and channel 3's per-operator frequency and CSM modes.
//
// The engine is rendered at the output rate: every rate is scaled by
// freqbase = (chip clock / prescaler) / output rate. Lookup tables are built
// once and shared by all instances; everything else lives in opn_state.
// The chip cores (ym2203, ym2608, ym2612) own the channels and mix them.
#pragma once

#include <cstdint>

constexpr int OPN_FREQ_SH = 16;  // phase is 16.16 over a 1024-entry sine
constexpr int OPN_EG_SH = 16;
constexpr int OPN_LFO_SH = 24;
constexpr int OPN_ENV_QUIET = 832;  // attenuation at or above which nothing sounds
constexpr int OPN_TL_TAB_LEN = 13 * 2 * 256;
constexpr int OPN_SIN_LEN = 1024;

enum : uint8_t {
  OPN_TYPE_SSG = 0x01,
  OPN_TYPE_LFOPAN = 0x02,
  OPN_TYPE_6CH = 0x04,
  OPN_TYPE_DAC = 0x08,
  OPN_TYPE_ADPCM = 0x10,
  OPN_TYPE_YM2203 = OPN_TYPE_SSG,
  OPN_TYPE_YM2608 = OPN_TYPE_SSG | OPN_TYPE_LFOPAN | OPN_TYPE_6CH | OPN_TYPE_ADPCM,
  OPN_TYPE_YM2612 = OPN_TYPE_DAC | OPN_TYPE_LFOPAN | OPN_TYPE_6CH,
};

enum : uint8_t {
  OPN_EG_OFF = 0,
  OPN_EG_REL = 1,
  OPN_EG_SUS = 2,
  OPN_EG_DEC = 3,
  OPN_EG_ATT = 4,
};

// (param, timer 0 = A / 1 = B, period in input-clock cycles or 0 to stop, clock)
using opn_timer_handler = void (*)(void* param, int timer, int count, int clock);
// (param, 1 raise / 0 lower)
using opn_irq_handler = void (*)(void* param, int irq);

struct ssg_callbacks {
  void (*set_clock)(void* param, int clock);
  void (*write)(void* param, int address, int data);
  int (*read)(void* param);
  void (*reset)(void* param);
};

struct opn_slot {
  const int32_t* detune;  // row of the chip's detune table, by key code
  uint8_t KSR;            // key-scale shift 3 - KS
  uint32_t ar, d1r, d2r;  // 32 + 2 * rate, or 0
  uint32_t rr;            // 34 + 4 * RR
  uint8_t ksr;            // kcode >> KSR
  uint32_t mul;           // 2 * MUL, or 1 for MUL 0
  uint32_t phase;
  int32_t incr;  // -1 marks the channel for refresh (on S1)
  uint8_t state;
  uint32_t tl;
  uint32_t tl_latch;
  int32_t volume;  // attenuation 0-1023
  uint32_t sl;
  uint32_t vol_out;
  uint8_t eg_sh_ar, eg_sel_ar, eg_sh_d1r, eg_sel_d1r, eg_sh_d2r, eg_sel_d2r, eg_sh_rr, eg_sel_rr;
  uint8_t ssg;
  uint8_t ssgn;
  uint8_t key;
  uint32_t am_mask;
};

// Operators in register order: S1, S3, S2, S4.
enum { OPN_SLOT1 = 0, OPN_SLOT3 = 1, OPN_SLOT2 = 2, OPN_SLOT4 = 3 };

struct opn_channel {
  opn_slot slot[4];
  uint8_t algorithm;
  uint8_t fb;  // feedback shift, 0 or FB + 6
  int32_t op1_out[2];
  int32_t* connect1;  // null on algorithm 5 (S1 feeds c1, c2 and mem)
  int32_t* connect3;
  int32_t* connect2;
  int32_t* connect4;
  int32_t* mem_connect;
  int32_t mem_value;
  int32_t pms;  // PMS * 32
  uint8_t ams;  // AM shift
  uint32_t fc;
  uint8_t kcode;
  uint32_t block_fnum;
};

struct opn_timer_state {
  void* param;
  int32_t clock;
  int32_t rate;
  double freqbase;
  int32_t timer_prescaler;
  uint8_t address;
  uint8_t irq;
  uint8_t irqmask;
  uint8_t status;
  uint32_t mode;
  uint8_t prescaler_sel;
  uint8_t fn_h[2];
  int32_t TA;
  int32_t TAC;
  uint8_t TB;
  int32_t TBC;
  int32_t dt_tab[8][32];
  opn_timer_handler timer_handler;
  opn_irq_handler irq_handler;
  const ssg_callbacks* ssg;
};

struct opn_3slot_state {
  uint32_t fc[3];
  uint8_t fn_h;
  uint8_t kcode[3];
  uint32_t block_fnum[3];
};

struct opn_state {
  uint8_t type;
  opn_timer_state st;
  opn_3slot_state sl3;
  opn_channel* p_ch;
  uint32_t pan[12];
  uint32_t eg_cnt, eg_timer, eg_timer_add, eg_timer_overflow;
  uint32_t fn_table[4096];
  uint32_t fn_max;
  uint32_t lfo_am;
  int32_t lfo_pm;
  uint32_t lfo_cnt, lfo_inc;
  uint32_t lfo_freq[8];
  int32_t m2, c1, c2, mem;
  int32_t out_fm[8];
  int32_t out_adpcm[4];
  int32_t out_delta[4];
};

// Shared tables (read-only after opn_init_tables).
extern int32_t opn_tl_tab[OPN_TL_TAB_LEN];
extern uint32_t opn_sin_tab[OPN_SIN_LEN];
extern int32_t opn_lfo_pm_table[128 * 8 * 32];

// Builds the shared tables on the first call; returns 1.
int opn_init_tables();

void opn_set_prescaler(opn_state* opn, int pres, int timer_prescaler, int ssg_prescaler);
void opn_prescaler_write(opn_state* opn, int selector, int pre_divider);
void opn_init_timetables(opn_timer_state* st, const uint8_t* dtab);

void opn_write_mode(opn_state* opn, int r, int v);
void opn_write_reg(opn_state* opn, int r, int v);
void opn_set_timers(opn_state* opn, int v);
void opn_timer_a_over(opn_timer_state* st);
void opn_timer_b_over(opn_timer_state* st);

void opn_status_set(opn_timer_state* st, int bits);
void opn_status_reset(opn_timer_state* st, int bits);
void opn_irqmask_set(opn_timer_state* st, int mask);

void opn_key_on(opn_state* opn, opn_channel* ch, int s);
void opn_key_off(opn_channel* ch, int s);
void opn_csm_key_on(opn_state* opn, opn_channel* ch);
void opn_reset_channels(opn_timer_state* st, opn_channel* ch, int count);
// The register reset every OPN chip's reset shares, after its prescaler
// and interrupt mask: timers cleared (mode 0x30), envelope clock and status
// cleared, the `count` (3 or 6) channels reset, and with six channels both
// parts' pans to L+R; then registers 0xB2 down to 0x30 written 0 (with six
// channels in both parts).
void opn_reset_registers(opn_state* opn, opn_channel* ch, int count);
// Points the engine at a chip's channel array and gives every operator a
// detune row and every channel the algorithm-0 wiring, so that a core is
// safe to render before its first reset.
void opn_bind_channels(opn_state* opn, opn_channel* ch, int count);
// Common part of every OPN chip's init: type, clock, rate, callbacks and the
// channel wiring.
void opn_setup(opn_state* opn, uint8_t type, int clock, int rate, opn_timer_handler timer_handler,
               opn_irq_handler irq_handler, const ssg_callbacks* ssg, opn_channel* ch, int count);
// A timer the owner timed has expired (timer 0 = A, 1 = B); timer A keys
// channel 3 in CSM mode. Returns the interrupt line.
int opn_timer_over(opn_state* opn, opn_channel* ch3, int timer);

void opn_refresh_fc_eg_slot(opn_state* opn, opn_slot* slot, int fc, int kc);
void opn_refresh_fc_eg_chan(opn_state* opn, opn_channel* ch);
// The refresh every output call starts with: channel 3 per operator in
// 3-slot/CSM mode, every other channel as a whole.
void opn_refresh_channels(opn_state* opn, int count);

void opn_advance_eg_channel(opn_state* opn, opn_slot* first);
// eg_timer += eg_timer_add; one envelope tick of `count` channels per overflow.
void opn_advance_eg(opn_state* opn, int count);
void opn_advance_lfo(opn_state* opn);
void opn_chan_calc(opn_state* opn, opn_channel* ch, int chnum);
void opn_update_phase_lfo_slot(opn_state* opn, opn_slot* slot, int32_t pms, uint32_t block_fnum);

// The detune ROM (DT 0-3 by key code 0-31).
extern const uint8_t opn_dt_tab[4 * 32];

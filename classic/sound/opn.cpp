/*
 * Runs the FM half of an OPN-type sound chip: register writes become per-operator settings, and
 * each sample steps the LFO, envelopes and phases and sums four operators per channel.
 * opn_write_reg decodes pitch into a channel and marks it by setting the first operator's incr to
 * -1; the refresh functions later turn that mark into phase increments and rates. opn_chan_calc
 * then reads the levels left by the envelope step and adds to opn->out_fm through pointers wired
 * per algorithm. The shared tables must be built by opn_init_tables before any output is computed.
 * opn_setup stores the clock and rate that opn_set_prescaler needs, and the latter fills the
 * frequency and detune tables used by register writes and refreshes.
 */
#include "classic/sound/opn.h"

#include <cmath>
#include <mutex>

#include "classic/sound/fm_envelope.h"

// Linear output by log-domain index: 13 rows of 512, each row half the level of the one before,
// with even entries positive and the odd ones their negatives.
int32_t opn_tl_tab[OPN_TL_TAB_LEN];
// One sine period as offsets into opn_tl_tab, with the sign in bit 0.
uint32_t opn_sin_tab[OPN_SIN_LEN];
// Signed F-number offsets by F-number bits 4-10 (x 256), depth (x 32) and LFO step 0-31.
int32_t opn_lfo_pm_table[128 * 8 * 32];

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEnvStep = 0.03125;  // 1/32 of the 8 dB envelope step unit

// Maps a rate index (rate value plus key scale) to the byte offset of its 8-entry row in
// fm_eg_inc. A register rate of 0 gives value 0, and with a key scale of at most 31 it stays below
// 34, hence row 18. The largest index is 94 + 31 = 125, inside the 128 entries. Index 85 takes row
// 4 + 5 = 9, offset 72.
constexpr auto make_eg_sel() {
  struct T { uint8_t v[128]; } t{};
  for (int i = 0; i < 128; ++i) {
    int row;
    if (i < 34) row = 18;
    else if (i < 38) row = 0;
    else if (i < 40) row = 2;
    else if (i < 80) row = (i - 40) & 3;
    else if (i < 92) row = 4 + (i - 80);
    else row = 16;
    t.v[i] = uint8_t(row * 8);
  }
  return t;
}
constexpr auto eg_sel = make_eg_sel();

// Sustain level by SL: 32 * SL, SL 15 = 992 (-93 dB).
constexpr uint32_t sl_table[16] = {0,   32,  64,  96,  128, 160, 192, 224,
                                   256, 288, 320, 352, 384, 416, 448, 992};

// Key code low bits by F-number bits 10-7.
constexpr uint8_t opn_fktable[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};

// Chip samples per LFO step for each setting of register 0x22; opn_set_prescaler inverts them into
// counter increments.
constexpr uint32_t lfo_samples_per_step[8] = {108, 77, 71, 67, 62, 44, 8, 5};
// Right shift applied to the tremolo level. Shift 8 turns its peak of 126 into 0, so the first
// entry means no tremolo.
constexpr uint8_t lfo_ams_depth_shift[4] = {8, 3, 1, 0};

// LFO PM displacement by F-number bit 4-10, depth and step.
constexpr uint8_t lfo_pm_output[7][8][8] = {
    {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 1, 1}},
    {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 1, 1, 2, 2, 2, 3}},
    {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 1, 1, 2, 2, 2, 3}, {0, 0, 2, 3, 4, 4, 5, 6}},
    {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1},
     {0, 0, 0, 1, 1, 1, 1, 2}, {0, 0, 1, 1, 2, 2, 2, 3}, {0, 0, 2, 3, 4, 4, 5, 6}, {0, 0, 4, 6, 8, 8, 10, 12}},
    {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 2, 2}, {0, 0, 1, 1, 2, 2, 3, 3},
     {0, 0, 1, 2, 2, 2, 3, 4}, {0, 0, 2, 3, 4, 4, 5, 6}, {0, 0, 4, 6, 8, 8, 10, 12}, {0, 0, 8, 12, 16, 16, 20, 24}},
    {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 2, 2, 2, 2}, {0, 0, 0, 2, 2, 2, 4, 4}, {0, 0, 2, 2, 4, 4, 6, 6},
     {0, 0, 2, 4, 4, 4, 6, 8}, {0, 0, 4, 6, 8, 8, 10, 12}, {0, 0, 8, 12, 16, 16, 20, 24}, {0, 0, 16, 24, 32, 32, 40, 48}},
    {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 4, 4, 4, 4}, {0, 0, 0, 4, 4, 4, 8, 8}, {0, 0, 4, 4, 8, 8, 12, 12},
     {0, 0, 4, 8, 8, 8, 12, 16}, {0, 0, 8, 12, 16, 16, 20, 24}, {0, 0, 16, 24, 32, 32, 40, 48}, {0, 0, 32, 48, 64, 64, 80, 96}},
};

// Prescaler by prescaler_sel: FM divider and SSG divider.
constexpr int opn_pres_fm[4] = {24, 24, 72, 36};
constexpr int opn_pres_ssg[4] = {1, 1, 4, 2};

void build_tables() {
  for (int x = 0; x < 256; ++x) {
    // 256 entries span one halving of the level. For x = 0 this is 65358, then 4084 after the
    // shift by 4, 2042 after rounding and 8168 at the end; x = 255 ends at 4096, so row 1 carries
    // on at 4084 without a jump.
    double m = std::floor(65536.0 / std::pow(2.0, (x + 1) * kEnvStep / 8.0));
    int n = int(m);
    n >>= 4;
    n = (n & 1) ? (n >> 1) + 1 : n >> 1;
    n <<= 2;  // 13-bit value
    opn_tl_tab[x * 2 + 0] = n;
    opn_tl_tab[x * 2 + 1] = -n;
    for (int i = 1; i < 13; ++i) {
      opn_tl_tab[x * 2 + 0 + i * 512] = n >> i;
      opn_tl_tab[x * 2 + 1 + i * 512] = -(n >> i);
    }
  }
  for (int i = 0; i < OPN_SIN_LEN; ++i) {
    // Sampling at odd half steps keeps the sine away from 0, where the logarithm below would be
    // infinite.
    double m = std::sin((2 * i + 1) * kPi / OPN_SIN_LEN);
    double o = 8 * std::log(1.0 / std::fabs(m)) / std::log(2.0);
    o = o / kEnvStep;
    int n = int(2.0 * o);
    // Rounds away the extra fraction bit. A magnitude of 0.5 gives o = 256, n = 512 and then 256,
    // stored as 512: exactly one row down in opn_tl_tab, which is half the level.
    n = (n & 1) ? (n >> 1) + 1 : n >> 1;
    opn_sin_tab[i] = uint32_t(n * 2 + (m >= 0.0 ? 0 : 1));
  }
  for (int depth = 0; depth < 8; ++depth) {
    for (int fnum = 0; fnum < 128; ++fnum) {
      for (int step = 0; step < 8; ++step) {
        // The offsets of the set F-number bits add up. The largest sum, 96 + 48 + 24 + 12 + 6 + 3
        // + 1 = 190, still fits the byte.
        uint8_t value = 0;
        for (int bit = 0; bit < 7; ++bit)
          if (fnum & (1 << bit)) value = uint8_t(value + lfo_pm_output[bit][depth][step]);
        const int base = fnum * 32 * 8 + depth * 32;
        // One stored quarter makes the whole 32-step wave: up, mirrored down, then both negated.
        // Step 2 fills positions 2, 13, 18 and 29.
        opn_lfo_pm_table[base + step + 0] = value;
        opn_lfo_pm_table[base + (step ^ 7) + 8] = value;
        opn_lfo_pm_table[base + step + 16] = -value;
        opn_lfo_pm_table[base + (step ^ 7) + 24] = -value;
      }
    }
  }
}

// Adds attenuation and log-sine, so one table lookup replaces a multiplication. The shift by 3
// makes 64 envelope units one row (half level) and leaves the sign in bit 0 alone. The mask wraps
// a phase made negative by pm, and an index past the table is silence.
inline int32_t op_calc(uint32_t phase, uint32_t env, int32_t pm) {
  const uint32_t p =
      (env << 3) + opn_sin_tab[(int32_t(phase >> OPN_FREQ_SH) + (pm >> 1)) & (OPN_SIN_LEN - 1)];
  return p < uint32_t(OPN_TL_TAB_LEN) ? opn_tl_tab[p] : 0;
}

// The same lookup for the first operator's feedback, whose input has been shifted left by fb and
// so is scaled down by OPN_FREQ_SH instead of 1.
inline int32_t op_calc1(uint32_t phase, uint32_t env, int32_t pm) {
  const uint32_t p =
      (env << 3) + opn_sin_tab[(int32_t(phase >> OPN_FREQ_SH) + (pm >> OPN_FREQ_SH)) & (OPN_SIN_LEN - 1)];
  return p < uint32_t(OPN_TL_TAB_LEN) ? opn_tl_tab[p] : 0;
}

inline void set_attack_rate(opn_slot* s) {
  const uint32_t r = s->ar + s->ksr;
  // An index of 94 or more takes the fixed row 17 on every tick. AR 31 gets there alone (32 + 62);
  // AR 30 gives 92 and needs a key scale of at least 2.
  if (r < 32 + 62) {
    s->eg_sh_ar = fm_eg_sh.v[r];
    s->eg_sel_ar = eg_sel.v[r];
  } else {
    s->eg_sh_ar = 0;
    s->eg_sel_ar = 17 * 8;
  }
}

// Key scale is part of every rate index, so all four rates are looked up again when it changes.
inline void set_rates(opn_slot* s) {
  set_attack_rate(s);
  s->eg_sh_d1r = fm_eg_sh.v[s->d1r + s->ksr];
  s->eg_sel_d1r = eg_sel.v[s->d1r + s->ksr];
  s->eg_sh_d2r = fm_eg_sh.v[s->d2r + s->ksr];
  s->eg_sel_d2r = eg_sel.v[s->d2r + s->ksr];
  s->eg_sh_rr = fm_eg_sh.v[s->rr + s->ksr];
  s->eg_sel_rr = eg_sel.v[s->rr + s->ksr];
}

// Wires the operator outputs for an algorithm (S4 always goes to the output).
void setup_connection(opn_state* opn, opn_channel* ch, int chnum) {
  // The targets are addresses inside opn, so the wiring holds just as long as the state stays
  // where it is; a moved or copied state needs this run again.
  int32_t* carrier = &opn->out_fm[chnum];
  int32_t** om1 = &ch->connect1;
  int32_t** om2 = &ch->connect3;
  int32_t** oc1 = &ch->connect2;
  // Where the previous sample's mem value is put at the start of the next sample.
  int32_t** memc = &ch->mem_connect;
  switch (ch->algorithm) {
    case 0:  // M1-C1-MEM-M2-C2-OUT
      *om1 = &opn->c1; *oc1 = &opn->mem; *om2 = &opn->c2; *memc = &opn->m2;
      break;
    case 1:  // (M1+C1)-MEM-M2-C2-OUT
      *om1 = &opn->mem; *oc1 = &opn->mem; *om2 = &opn->c2; *memc = &opn->m2;
      break;
    case 2:  // M1-C2, C1-MEM-M2-C2
      *om1 = &opn->c2; *oc1 = &opn->mem; *om2 = &opn->c2; *memc = &opn->m2;
      break;
    case 3:  // M1-C1-MEM-C2, M2-C2
      *om1 = &opn->c1; *oc1 = &opn->mem; *om2 = &opn->c2; *memc = &opn->c2;
      break;
    // With memc pointing at mem itself, the stored value is carried from sample to sample and
    // reaches no operator. Algorithms 6 and 7 do the same.
    case 4:  // M1-C1-OUT, M2-C2-OUT
      *om1 = &opn->c1; *oc1 = carrier; *om2 = &opn->c2; *memc = &opn->mem;
      break;
    // The null target tells opn_chan_calc to copy the first operator's output to mem, c1 and c2 at
    // once; the third operator gets it one sample later through mem.
    case 5:  // M1 to C1, M2 and C2 (through mem)
      *om1 = nullptr; *oc1 = carrier; *om2 = carrier; *memc = &opn->m2;
      break;
    case 6:  // M1-C1-OUT, M2-OUT, C2-OUT
      *om1 = &opn->c1; *oc1 = carrier; *om2 = carrier; *memc = &opn->mem;
      break;
    default:  // 7: four carriers
      *om1 = carrier; *oc1 = carrier; *om2 = carrier; *memc = &opn->mem;
      break;
  }
  ch->connect4 = carrier;
}

// The key-off of one operator: a running envelope goes to release.
inline void key_off_slot(opn_slot* s) {
  if (s->key) {
    s->key = 0;
    // Relies on attack, decay and sustain ranking above OPN_EG_REL. An operator that is already
    // off stays off instead of being released again.
    if (s->state > OPN_EG_REL) s->state = OPN_EG_REL;
  }
}

// Starts the attack from the current volume, not from silence. It does not look at the key flag;
// opn_key_on does that, while the CSM key-on restarts keyed operators too.
inline void key_on_slot(opn_slot* s) {
  s->key = 1;
  s->phase = 0;
  // Moves bit 2 of the SSG-EG setting to bit 1 of ssgn, the flag that inverts the envelope.
  s->ssgn = uint8_t((s->ssg & 0x04) >> 1);
  s->state = OPN_EG_ATT;
  // The output level is worked out here because the next envelope tick may be some samples away
  // and vol_out would be stale until then. With SSG-EG on and starting inverted, the level is
  // mirrored around 512.
  if ((s->ssg & 0x0C) == 0x0C)
    s->vol_out = uint32_t((512 - s->volume) & 0x3FF) + s->tl;
  else
    s->vol_out = uint32_t(s->volume) + s->tl;
}

// Frequency of one operator from block/F-number with an LFO PM offset.
inline void lfo_phase_step(opn_state* opn, opn_slot* s, int first, int last, int32_t pms,
                           uint32_t block_fnum) {
  // F-number bits 4-10 choose a block of 256 entries; pms already holds depth x 32 and lfo_pm the
  // step 0-31.
  const uint32_t fnum_lfo = ((block_fnum & 0x7F0) >> 4) * 32 * 8;
  const int32_t off = opn_lfo_pm_table[fnum_lfo + pms + opn->lfo_pm];
  // Without an offset the increments from the last refresh are still right, and the frequency need
  // not be derived again.
  if (off == 0) {
    for (int i = first; i <= last; ++i) s[i].phase += uint32_t(s[i].incr);
    return;
  }
  // Doubling gives the F-number a twelfth bit, so an offset of 1 is half an F-number step. A
  // negative offset works through unsigned wraparound, and a carry runs on into the block bits.
  const uint32_t bf = block_fnum * 2 + uint32_t(off);
  const uint8_t blk = uint8_t((bf & 0x7000) >> 12);
  const uint32_t fn = bf & 0xFFF;
  const int kc = (blk << 2) | opn_fktable[fn >> 8];
  const int32_t fc = int32_t(opn->fn_table[fn] >> (7 - blk));
  for (int i = first; i <= last; ++i) {
    int32_t finc = fc + s[i].detune[kc];
    // A detune that pulls the frequency below 0 wraps around by fn_max, as in
    // opn_refresh_fc_eg_slot.
    if (finc < 0) finc += int32_t(opn->fn_max);
    s[i].phase += (uint32_t(finc) * s[i].mul) >> 1;
  }
}

}  // namespace

// Detune by key code: four rows of 32, for detune settings 0-3. opn_init_timetables derives
// settings 4-7 by negating them.
const uint8_t opn_dt_tab[4 * 32] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8,
    1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16,
    2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22,
};

int opn_init_tables() {
  static std::once_flag once;
  std::call_once(once, build_tables);
  return 1;
}

void opn_status_set(opn_timer_state* st, int bits) {
  st->status = uint8_t(st->status | bits);
  // The handler is called when the line goes up, not for each further flag while it is already up.
  if (!st->irq && (st->status & st->irqmask)) {
    st->irq = 1;
    if (st->irq_handler) st->irq_handler(st->param, 1);
  }
}

void opn_status_reset(opn_timer_state* st, int bits) {
  st->status = uint8_t(st->status & ~bits);
  if (st->irq && !(st->status & st->irqmask)) {
    st->irq = 0;
    if (st->irq_handler) st->irq_handler(st->param, 0);
  }
}

void opn_irqmask_set(opn_timer_state* st, int mask) {
  st->irqmask = uint8_t(mask);
  // Passing no bits changes no flag but checks the line against the new mask. The two conditions
  // exclude each other, so at most one handler call results.
  opn_status_set(st, 0);
  opn_status_reset(st, 0);
}

void opn_init_timetables(opn_timer_state* st, const uint8_t* dtab) {
  for (int d = 0; d <= 3; ++d) {
    for (int i = 0; i <= 31; ++i) {
      // Scales the table values to phase increments per output sample, so they depend on freqbase
      // and must be rebuilt whenever it changes.
      const double rate = double(dtab[d * 32 + i]) * 1024 * st->freqbase * (1 << OPN_FREQ_SH) /
                          double(1 << 20);
      st->dt_tab[d][i] = int32_t(rate);
      st->dt_tab[d + 4][i] = -st->dt_tab[d][i];
    }
  }
}

void opn_set_prescaler(opn_state* opn, int pres, int timer_prescaler, int ssg_prescaler) {
  opn_timer_state* st = &opn->st;
  // Chip samples per output sample, from which everything below is derived. A clock of 7200000, a
  // rate of 50000 and pres 144 give 1.0. A rate of 0 gives 0, which leaves phases, envelope and
  // LFO standing still.
  st->freqbase = st->rate ? (double(st->clock) / st->rate) / pres : 0;
  opn->eg_timer_add = uint32_t(st->freqbase * (1 << OPN_EG_SH));
  opn->eg_timer_overflow = 3 * (1 << OPN_EG_SH);  // one envelope tick every three chip samples
  st->timer_prescaler = timer_prescaler;
  // A divider of 0 leaves the SSG clock alone. The 64-bit product keeps the doubled clock from
  // overflowing.
  if (ssg_prescaler && st->ssg && st->ssg->set_clock)
    st->ssg->set_clock(st->param, int(int64_t(st->clock) * 2 / ssg_prescaler));
  opn_init_timetables(st, opn_dt_tab);
  // Increments for block 7, indexed by twice the 11-bit F-number; lower blocks shift the entry
  // right by 7 - block.
  for (int i = 0; i < 4096; ++i)
    opn->fn_table[i] = uint32_t(double(i) * 32 * st->freqbase * (1 << (OPN_FREQ_SH - 10)));
  opn->fn_max = uint32_t(double(0x20000) * st->freqbase * (1 << (OPN_FREQ_SH - 10)));
  for (int i = 0; i < 8; ++i)
    opn->lfo_freq[i] =
        uint32_t((1.0 / lfo_samples_per_step[i]) * (1 << OPN_LFO_SH) * st->freqbase);
}

// Selectors 0x2D and 0x2E add a bit and 0x2F clears both, so the result depends on the order of
// writes. After a reset (2), 0x2E gives 3: dividers 36 and 2. After 0x2F it gives 1: dividers 24
// and 1. Any other selector just recomputes the current choice.
void opn_prescaler_write(opn_state* opn, int selector, int pre_divider) {
  switch (selector) {
    case 0: opn->st.prescaler_sel = 2; break;
    case 0x2D: opn->st.prescaler_sel |= 0x02; break;
    case 0x2E: opn->st.prescaler_sel |= 0x01; break;
    case 0x2F: opn->st.prescaler_sel = 0; break;
    default: break;
  }
  const int sel = opn->st.prescaler_sel & 3;
  opn_set_prescaler(opn, opn_pres_fm[sel] * pre_divider, opn_pres_fm[sel] * pre_divider,
                    opn_pres_ssg[sel] * pre_divider);
}

void opn_set_timers(opn_state* opn, int v) {
  opn_timer_state* st = &opn->st;
  // A change of the channel 3 mode changes where its operators take their frequencies from, so its
  // increments are marked stale. Unless the new mode is CSM, its operators are also keyed off.
  if (((uint32_t(v) ^ st->mode) & 0xC0) != 0) {
    opn_channel* ch3 = &opn->p_ch[2];
    ch3->slot[OPN_SLOT1].incr = -1;
    if ((v & 0xC0) != 0x80) {
      key_off_slot(&ch3->slot[OPN_SLOT1]);
      key_off_slot(&ch3->slot[OPN_SLOT2]);
      key_off_slot(&ch3->slot[OPN_SLOT3]);
      key_off_slot(&ch3->slot[OPN_SLOT4]);
    }
  }
  st->mode = uint32_t(v);
  if (v & 0x20) opn_status_reset(st, 0x02);
  if (v & 0x10) opn_status_reset(st, 0x01);
  // The load bit starts a timer that is stopped; writing it again while the timer runs does not
  // restart the count. A clear bit stops the timer and reports a count of 0 to the handler.
  if (v & 0x02) {
    if (st->TBC == 0) {
      st->TBC = (256 - st->TB) << 4;
      if (st->timer_handler) st->timer_handler(st->param, 1, st->TBC * st->timer_prescaler, st->clock);
    }
  } else if (st->TBC != 0) {
    st->TBC = 0;
    if (st->timer_handler) st->timer_handler(st->param, 1, 0, st->clock);
  }
  if (v & 0x01) {
    if (st->TAC == 0) {
      st->TAC = 1024 - st->TA;
      if (st->timer_handler) st->timer_handler(st->param, 0, st->TAC * st->timer_prescaler, st->clock);
    }
  } else if (st->TAC != 0) {
    st->TAC = 0;
    if (st->timer_handler) st->timer_handler(st->param, 0, 0, st->clock);
  }
}

void opn_timer_a_over(opn_timer_state* st) {
  // The enable bit governs the flag alone; the timer is reloaded either way.
  if (st->mode & 0x04) opn_status_set(st, 0x01);
  st->TAC = 1024 - st->TA;  // 1024 - TA units of the timer prescaler
  if (st->timer_handler) st->timer_handler(st->param, 0, st->TAC * st->timer_prescaler, st->clock);
}

void opn_timer_b_over(opn_timer_state* st) {
  if (st->mode & 0x08) opn_status_set(st, 0x02);
  // TB 200 gives 56 x 16 = 896 units.
  st->TBC = (256 - st->TB) << 4;  // timer B counts 16 timer-A units per step
  if (st->timer_handler) st->timer_handler(st->param, 1, st->TBC * st->timer_prescaler, st->clock);
}

void opn_key_on(opn_state*, opn_channel* ch, int s) {
  // A repeated key-on while keyed is ignored, so it does not restart the note.
  if (!ch->slot[s].key) key_on_slot(&ch->slot[s]);
}

void opn_key_off(opn_channel* ch, int s) { key_off_slot(&ch->slot[s]); }

void opn_csm_key_on(opn_state*, opn_channel* ch) {
  key_on_slot(&ch->slot[OPN_SLOT1]);
  key_on_slot(&ch->slot[OPN_SLOT2]);
  key_on_slot(&ch->slot[OPN_SLOT3]);
  key_on_slot(&ch->slot[OPN_SLOT4]);
}

void opn_write_mode(opn_state* opn, int r, int v) {
  switch (r) {
    case 0x22:  // LFO frequency
      // An increment of 0 stops the LFO; opn_advance_lfo then clears both of its outputs.
      if (opn->type & OPN_TYPE_LFOPAN) opn->lfo_inc = (v & 0x08) ? opn->lfo_freq[v & 7] : 0;
      break;
    // The timer A value has 10 bits: the upper eight come from here, the lower two from 0x25.
    case 0x24: opn->st.TA = (opn->st.TA & 0x03) | (int32_t(v) << 2); break;
    case 0x25: opn->st.TA = (opn->st.TA & 0x3FC) | (v & 3); break;
    case 0x26: opn->st.TB = uint8_t(v); break;
    case 0x27: opn_set_timers(opn, v); break;
    case 0x28: {  // key on / off
      int c = v & 0x03;
      // Channel code 3 addresses nothing. On a six-channel chip bit 2 selects the upper three
      // channels.
      if (c == 3) break;
      if ((v & 0x04) && (opn->type & OPN_TYPE_6CH)) c += 3;
      opn_channel* ch = &opn->p_ch[c];
      static constexpr int kSlots[4] = {OPN_SLOT1, OPN_SLOT2, OPN_SLOT3, OPN_SLOT4};
      for (int i = 0; i < 4; ++i) {
        // Bits 4-7 set the key state of all four operators at once: 0xF1 keys the whole of channel
        // 1, 0x01 releases it.
        if (v & (0x10 << i)) opn_key_on(opn, ch, kSlots[i]);
        else key_off_slot(&ch->slot[kSlots[i]]);
      }
      break;
    }
    default: break;
  }
}

// Register addresses from 0x100 up reach channels 3-5, so they need six bound channels. Writes
// that affect pitch or key scale only mark the channel; the refresh does the work before the new
// increments are used.
void opn_write_reg(opn_state* opn, int r, int v) {
  int c = r & 3;
  if (c == 3) return;
  if ((r & 0xF0) < 0x30 || (r & 0xF0) > 0xB0) return;
  const int bank = r >= 0x100 ? 1 : 0;
  if (bank) c += 3;
  opn_channel* ch = &opn->p_ch[c];
  opn_slot* s = &ch->slot[(r >> 2) & 3];
  const int reg = r & 0xFF;

  switch (reg & 0xF0) {
    case 0x30:  // DT, MUL
      // Held doubled so that MUL 0 can mean one half; the increment is halved again after the
      // multiplication.
      s->mul = (v & 0x0F) ? uint32_t(v & 0x0F) * 2 : 1;
      s->detune = opn->st.dt_tab[(v >> 4) & 7];
      ch->slot[OPN_SLOT1].incr = -1;
      break;
    case 0x40: {  // TL
      // 7 bits in steps of 8 envelope units, up to 1016.
      const uint32_t t = uint32_t(v & 0x7F) << 3;
      if ((opn->st.mode & 0xC0) == 0x80 && c == 2) {
        s->tl_latch = t;  // CSM: takes effect at the next attack
      } else {
        s->tl_latch = t;
        s->tl = t;
      }
      break;
    }
    case 0x50: {  // KS, AR
      const uint8_t old_ksr = s->KSR;
      s->ar = (v & 0x1F) ? 32 + uint32_t(v & 0x1F) * 2 : 0;
      // A shift for the key code: KS 0 gives 3 and KS 3 gives 0, the strongest key scaling.
      s->KSR = uint8_t(3 - (v >> 6));
      if (s->KSR != old_ksr) ch->slot[OPN_SLOT1].incr = -1;
      set_attack_rate(s);
      break;
    }
    case 0x60:  // AM, D1R
      s->d1r = (v & 0x1F) ? 32 + uint32_t(v & 0x1F) * 2 : 0;
      s->eg_sh_d1r = fm_eg_sh.v[s->d1r + s->ksr];
      s->eg_sel_d1r = eg_sel.v[s->d1r + s->ksr];
      if (opn->type & OPN_TYPE_LFOPAN) s->am_mask = (v & 0x80) ? ~0u : 0;
      break;
    case 0x70:  // D2R
      s->d2r = (v & 0x1F) ? 32 + uint32_t(v & 0x1F) * 2 : 0;
      s->eg_sh_d2r = fm_eg_sh.v[s->d2r + s->ksr];
      s->eg_sel_d2r = eg_sel.v[s->d2r + s->ksr];
      break;
    case 0x80:  // SL, RR
      s->sl = sl_table[v >> 4];
      // Even RR 0 starts at index 34, so a release does not land on row 18 as the other rates do
      // at 0.
      s->rr = 34 + (uint32_t(v & 0x0F) << 2);
      s->eg_sh_rr = fm_eg_sh.v[s->rr + s->ksr];
      s->eg_sel_rr = eg_sel.v[s->rr + s->ksr];
      break;
    case 0x90:  // SSG-EG
      s->ssg = uint8_t(v & 0x0F);
      s->ssgn = uint8_t((v & 0x04) >> 1);
      break;
    case 0xA0:
      switch ((reg >> 2) & 3) {
        case 0: {  // F-number low
          // Uses the block and high bits latched earlier, so the high register must be written
          // before this one. Block 4 with F-number 0x400 gives key code 16 + 2 = 18 and entry 2048
          // shifted right by 3.
          const uint32_t fn = (uint32_t(opn->st.fn_h[bank] & 7) << 8) + uint32_t(v);
          const uint8_t blk = uint8_t(opn->st.fn_h[bank] >> 3);
          ch->kcode = uint8_t((blk << 2) | opn_fktable[fn >> 7]);
          ch->fc = opn->fn_table[fn * 2] >> (7 - blk);
          ch->block_fnum = (uint32_t(blk) << 11) | fn;
          ch->slot[OPN_SLOT1].incr = -1;
          break;
        }
        case 1:  // block, F-number high (latched)
          opn->st.fn_h[bank] = uint8_t(v & 0x3F);
          break;
        case 2:  // channel 3 per-operator F-number low
          if (bank) break;
          {
            // Stored by register position; opn_refresh_channels pairs entries 1, 2 and 0 with
            // operators 1, 2 and 3, while operator 4 keeps the channel's own pitch.
            const uint32_t fn = (uint32_t(opn->sl3.fn_h & 7) << 8) + uint32_t(v);
            const uint8_t blk = uint8_t(opn->sl3.fn_h >> 3);
            opn->sl3.kcode[c] = uint8_t((blk << 2) | opn_fktable[fn >> 7]);
            opn->sl3.fc[c] = opn->fn_table[fn * 2] >> (7 - blk);
            opn->sl3.block_fnum[c] = (uint32_t(blk) << 11) | fn;
            opn->p_ch[2].slot[OPN_SLOT1].incr = -1;
          }
          break;
        case 3:
          if (!bank) opn->sl3.fn_h = uint8_t(v & 0x3F);
          break;
      }
      break;
    case 0xB0:
      switch ((reg >> 2) & 3) {
        case 0: {  // feedback, algorithm
          const int feedback = (v >> 3) & 7;
          ch->algorithm = uint8_t(v & 7);
          // Feedback 1-7 becomes a left shift of 7-13, and 0 means none.
          ch->fb = feedback ? uint8_t(feedback + 6) : 0;
          setup_connection(opn, ch, c);
          break;
        }
        case 1:  // L, R, AMS, PMS
          if (opn->type & OPN_TYPE_LFOPAN) {
            ch->pms = (v & 7) * 32;
            ch->ams = lfo_ams_depth_shift[(v >> 4) & 3];
            // All-ones or zero masks for the two output sides.
            opn->pan[c * 2] = (v & 0x80) ? ~0u : 0;
            opn->pan[c * 2 + 1] = (v & 0x40) ? ~0u : 0;
          }
          break;
        default: break;
      }
      break;
    default: break;
  }
}

// The timers are stopped through opn_set_timers first, so that the handler hears of it;
// opn_reset_channels clears the counts silently. Register writes go to the bound channels, so ch
// must be that same array.
void opn_reset_registers(opn_state* opn, opn_channel* ch, int count) {
  opn_set_timers(opn, 0x30);
  opn->eg_timer = 0;
  opn->eg_cnt = 0;
  opn_status_reset(&opn->st, 0xFF);
  opn_reset_channels(&opn->st, ch, count);
  const bool two_parts = count > 3;
  if (two_parts) {
    for (int i = 0xB6; i >= 0xB4; --i) {
      opn_write_reg(opn, i, 0xC0);
      opn_write_reg(opn, i | 0x100, 0xC0);
    }
  }
  // Counting down reaches the latches at 0xA4-0xA6 before 0xA0-0xA2, so the F-numbers are built
  // from cleared high bits.
  for (int i = 0xB2; i >= 0x30; --i) {
    opn_write_reg(opn, i, 0);
    if (two_parts) opn_write_reg(opn, i | 0x100, 0);
  }
}

void opn_reset_channels(opn_timer_state* st, opn_channel* ch, int count) {
  st->mode = 0;
  st->TA = st->TAC = 0;
  st->TB = 0;
  st->TBC = 0;
  for (int c = 0; c < count; ++c) {
    ch[c].fc = 0;
    ch[c].mem_value = 0;
    ch[c].op1_out[0] = ch[c].op1_out[1] = 0;
    for (opn_slot& s : ch[c].slot) {
      // Forces a refresh before the channel's next use of its increments.
      s.incr = -1;
      s.ssgn = 0;
      s.key = 0;
      s.phase = 0;
      s.ssg = 0;
      s.state = OPN_EG_OFF;
      s.volume = 1023;
      s.vol_out = 1023;
    }
  }
}

void opn_bind_channels(opn_state* opn, opn_channel* ch, int count) {
  opn->p_ch = ch;
  for (int c = 0; c < count; ++c) {
    // A valid row is needed from the start, since the refresh reads through detune even before any
    // detune write.
    for (opn_slot& s : ch[c].slot) s.detune = opn->st.dt_tab[0];
    setup_connection(opn, &ch[c], c);
  }
}

void opn_refresh_fc_eg_slot(opn_state* opn, opn_slot* s, int fc, int kc) {
  // Key code 18 with a shift of 3 gives a key scale of 2. The rate lookups are repeated just when
  // this value changes.
  const int ksr = kc >> s->KSR;
  fc += s->detune[kc];
  if (fc < 0) fc += int(opn->fn_max);
  s->incr = int32_t((uint32_t(fc) * s->mul) >> 1);
  if (s->ksr != ksr) {
    s->ksr = uint8_t(ksr);
    set_rates(s);
  }
}

void opn_refresh_fc_eg_chan(opn_state* opn, opn_channel* ch) {
  // The first operator's increment stands for the whole channel; refreshing overwrites the mark,
  // so later calls return here until the next change.
  if (ch->slot[OPN_SLOT1].incr != -1) return;
  const int fc = int(ch->fc), kc = ch->kcode;
  opn_refresh_fc_eg_slot(opn, &ch->slot[OPN_SLOT1], fc, kc);
  opn_refresh_fc_eg_slot(opn, &ch->slot[OPN_SLOT2], fc, kc);
  opn_refresh_fc_eg_slot(opn, &ch->slot[OPN_SLOT3], fc, kc);
  opn_refresh_fc_eg_slot(opn, &ch->slot[OPN_SLOT4], fc, kc);
}

void opn_refresh_channels(opn_state* opn, int count) {
  opn_channel* ch = opn->p_ch;
  opn_refresh_fc_eg_chan(opn, &ch[0]);
  opn_refresh_fc_eg_chan(opn, &ch[1]);
  if (opn->st.mode & 0xC0) {
    if (ch[2].slot[OPN_SLOT1].incr == -1) {
      opn_refresh_fc_eg_slot(opn, &ch[2].slot[OPN_SLOT1], int(opn->sl3.fc[1]), opn->sl3.kcode[1]);
      opn_refresh_fc_eg_slot(opn, &ch[2].slot[OPN_SLOT2], int(opn->sl3.fc[2]), opn->sl3.kcode[2]);
      opn_refresh_fc_eg_slot(opn, &ch[2].slot[OPN_SLOT3], int(opn->sl3.fc[0]), opn->sl3.kcode[0]);
      opn_refresh_fc_eg_slot(opn, &ch[2].slot[OPN_SLOT4], int(ch[2].fc), ch[2].kcode);
    }
  } else {
    opn_refresh_fc_eg_chan(opn, &ch[2]);
  }
  for (int c = 3; c < count; ++c) opn_refresh_fc_eg_chan(opn, &ch[c]);
}

void opn_advance_eg_channel(opn_state* opn, opn_slot* s) {
  const uint32_t cnt = opn->eg_cnt;
  for (int i = 0; i < 4; ++i, ++s) {
    uint8_t swap = 0;
    switch (s->state) {
      case OPN_EG_ATT:
        s->tl = s->tl_latch;
        // A shift of n makes the step due every 2^n ticks; the next three counter bits pick the
        // entry of the 8-entry row.
        if (!(cnt & ((1u << s->eg_sh_ar) - 1))) {
          const int inc = fm_eg_inc.v[s->eg_sel_ar + ((cnt >> s->eg_sh_ar) & 7)];
          // ~volume is -(volume + 1), so the attack slows as it nears full level. Volume 511 with
          // increment 4 changes by -2048 >> 4 = -128, to 383.
          s->volume += (~s->volume * inc) >> 4;
          if (s->volume <= 0) {
            s->volume = 0;
            s->state = OPN_EG_DEC;
          }
        }
        break;
      case OPN_EG_DEC:
        if (!(cnt & ((1u << s->eg_sh_d1r) - 1))) {
          const int inc = fm_eg_inc.v[s->eg_sel_d1r + ((cnt >> s->eg_sh_d1r) & 7)];
          // With SSG-EG on, decay and sustain run four times as fast.
          s->volume += (s->ssg & 0x08) ? 4 * inc : inc;
          if (s->volume >= int32_t(s->sl)) s->state = OPN_EG_SUS;
        }
        break;
      case OPN_EG_SUS:
        if (!(cnt & ((1u << s->eg_sh_d2r) - 1))) {
          const int inc = fm_eg_inc.v[s->eg_sel_d2r + ((cnt >> s->eg_sh_d2r) & 7)];
          if (s->ssg & 0x08) {
            s->volume += 4 * inc;
            if (s->volume >= OPN_ENV_QUIET) {
              s->volume = 1023;
              // Bit 1 of the setting alternates the shape: it flips the inversion flag at each
              // end.
              swap = s->ssg & 0x02;
              if (!(s->ssg & 0x01)) {  // no hold: the shape repeats from a new attack
                s->phase = 0;
                s->volume = 511;
                s->state = OPN_EG_ATT;
              } else {
                // Bit 0 of ssgn records that the hold has begun, so the flip happens once and
                // later ticks keep the held level.
                swap = (s->ssgn & 0x01) ? 0 : uint8_t(swap | 1);
              }
            }
          } else {
            s->volume += inc;
            if (s->volume >= 1023) s->volume = 1023;
          }
        }
        break;
      case OPN_EG_REL:
        if (!(cnt & ((1u << s->eg_sh_rr) - 1))) {
          s->volume += fm_eg_inc.v[s->eg_sel_rr + ((cnt >> s->eg_sh_rr) & 7)];
          if (s->volume > 1022) {
            s->volume = 1023;
            s->state = OPN_EG_OFF;
          }
        }
        break;
      default: break;
    }
    uint32_t out = uint32_t(s->volume);
    // Inversion applies to keyed states alone; a release uses the plain volume.
    if ((s->ssg & 0x08) && (s->ssgn & 0x02) && s->state > OPN_EG_REL) out ^= 1023;
    s->vol_out = out + s->tl;
    // Applied after vol_out is set, so a flip is first heard at the next envelope tick.
    s->ssgn ^= swap;
  }
}

void opn_advance_eg(opn_state* opn, int count) {
  opn->eg_timer += opn->eg_timer_add;
  // With freqbase 1.0 every third call gives a tick. The loop catches up when one output sample
  // covers more than three chip samples.
  while (opn->eg_timer >= opn->eg_timer_overflow) {
    opn->eg_timer -= opn->eg_timer_overflow;
    opn->eg_cnt++;
    for (int c = 0; c < count; ++c) opn_advance_eg_channel(opn, &opn->p_ch[c].slot[0]);
  }
}

void opn_advance_lfo(opn_state* opn) {
  if (opn->lfo_inc) {
    opn->lfo_cnt += opn->lfo_inc;
    const uint32_t pos = (opn->lfo_cnt >> OPN_LFO_SH) & 127;
    // A triangle over 128 positions: 0 up to 126 at position 63, 126 again at 64, and back to 0 at
    // 127.
    opn->lfo_am = pos < 64 ? (pos & 63) * 2 : 126 - (pos & 63) * 2;
    opn->lfo_pm = int32_t(pos >> 2);
  } else {
    opn->lfo_am = 0;
    opn->lfo_pm = 0;
  }
}

void opn_update_phase_lfo_slot(opn_state* opn, opn_slot* s, int32_t pms, uint32_t block_fnum) {
  lfo_phase_step(opn, s, 0, 0, pms, block_fnum);
}

void opn_chan_calc(opn_state* opn, opn_channel* ch, int chnum) {
  const uint32_t am = opn->lfo_am >> ch->ams;
  // The buses are shared by all channels and must be cleared before the delayed value is put on
  // one of them. out_fm is not cleared here; each call adds to it.
  opn->m2 = opn->c1 = opn->c2 = opn->mem = 0;
  *ch->mem_connect = ch->mem_value;  // one-sample delay

  opn_slot* s = ch->slot;
  uint32_t eg = s[OPN_SLOT1].vol_out + (am & s[OPN_SLOT1].am_mask);
  {
    // The feedback takes the sum of the last two outputs, while the older of them is replaced by
    // the newer and sent on. The first operator therefore reaches the others one sample late.
    int32_t out = ch->op1_out[0] + ch->op1_out[1];
    ch->op1_out[0] = ch->op1_out[1];
    if (!ch->connect1) {
      opn->mem = opn->c1 = opn->c2 = ch->op1_out[0];  // algorithm 5
    } else {
      *ch->connect1 += ch->op1_out[0];
    }
    ch->op1_out[1] = 0;
    if (eg < uint32_t(OPN_ENV_QUIET)) {
      if (!ch->fb) out = 0;
      ch->op1_out[1] = op_calc1(s[OPN_SLOT1].phase, eg, out << ch->fb);
    }
  }
  // Operator 3 runs before 2, so anything 2 passes to it goes through mem and arrives a sample
  // later. Operator 4 comes last because the others may add to its input c2.
  eg = s[OPN_SLOT3].vol_out + (am & s[OPN_SLOT3].am_mask);
  if (eg < uint32_t(OPN_ENV_QUIET)) *ch->connect3 += op_calc(s[OPN_SLOT3].phase, eg, opn->m2);
  eg = s[OPN_SLOT2].vol_out + (am & s[OPN_SLOT2].am_mask);
  if (eg < uint32_t(OPN_ENV_QUIET)) *ch->connect2 += op_calc(s[OPN_SLOT2].phase, eg, opn->c1);
  eg = s[OPN_SLOT4].vol_out + (am & s[OPN_SLOT4].am_mask);
  if (eg < uint32_t(OPN_ENV_QUIET)) *ch->connect4 += op_calc(s[OPN_SLOT4].phase, eg, opn->c2);

  ch->mem_value = opn->mem;

  // Phases move after the output is computed, so the sample uses the phases as they stood. With
  // vibrato depth set, each increment is derived anew from the F-number, per operator for channel
  // 3 in its special modes.
  if (ch->pms) {
    if ((opn->st.mode & 0xC0) && chnum == 2) {
      lfo_phase_step(opn, s, OPN_SLOT1, OPN_SLOT1, ch->pms, opn->sl3.block_fnum[1]);
      lfo_phase_step(opn, s, OPN_SLOT2, OPN_SLOT2, ch->pms, opn->sl3.block_fnum[2]);
      lfo_phase_step(opn, s, OPN_SLOT3, OPN_SLOT3, ch->pms, opn->sl3.block_fnum[0]);
      lfo_phase_step(opn, s, OPN_SLOT4, OPN_SLOT4, ch->pms, ch->block_fnum);
    } else {
      lfo_phase_step(opn, s, 0, 3, ch->pms, ch->block_fnum);
    }
  } else {
    s[0].phase += uint32_t(s[0].incr);
    s[1].phase += uint32_t(s[1].incr);
    s[2].phase += uint32_t(s[2].incr);
    s[3].phase += uint32_t(s[3].incr);
  }
}

void opn_setup(opn_state* opn, uint8_t type, int clock, int rate, opn_timer_handler timer_handler,
               opn_irq_handler irq_handler, const ssg_callbacks* ssg, opn_channel* ch, int count) {
  opn->type = type;
  opn->st.clock = clock;
  opn->st.rate = rate;
  opn->st.timer_handler = timer_handler;
  opn->st.irq_handler = irq_handler;
  opn->st.ssg = ssg;
  // Makes the register, timer and refresh functions usable, as they reach the channels through
  // p_ch.
  opn_bind_channels(opn, ch, count);
}

int opn_timer_over(opn_state* opn, opn_channel* ch3, int timer) {
  if (timer) {
    opn_timer_b_over(&opn->st);
  } else {
    opn_timer_a_over(&opn->st);
    // In CSM mode each overflow of timer A strikes all four operators of channel 3.
    if ((opn->st.mode & 0xC0) == 0x80) opn_csm_key_on(opn, ch3);  // CSM
  }
  return opn->st.irq;
}

// Register views: the board's sound processor (a 68000 for variant 1, an
// MN10200 for variant 2, read through the active kit core of its kind) and
// the TMS57002's own 24 rows.
#include "cpu/env/cpu_info.h"
#include "dsp/tms57002/tms57002.h"

namespace {

// A processor row: name, width and register number (-1: blank, not read).
struct HostRow {
  ssRegisterDef def;
  int reg;
};

// Holds a place in the layout: both getters skip a negative register number, so the caller's entry
// at that index stays as it was.
constexpr HostRow kBlank{{"", 0, 0}, -1};

// The row order sets the display index, while the second number is the core's own register number;
// the two are independent.
constexpr HostRow kM68000Rows[] = {
    {{"D0", 4, 0}, 14}, {{"A0", 4, 0}, 22}, {{"D1", 4, 0}, 15}, {{"A1", 4, 0}, 23},
    {{"D2", 4, 0}, 16}, {{"A2", 4, 0}, 24}, {{"D3", 4, 0}, 17}, {{"A3", 4, 0}, 25},
    {{"D4", 4, 0}, 18}, {{"A4", 4, 0}, 26}, {{"D5", 4, 0}, 19}, {{"A5", 4, 0}, 27},
    {{"D6", 4, 0}, 20}, {{"A6", 4, 0}, 28}, {{"D7", 4, 0}, 21}, {{"A7", 4, 0}, 29},
    {{"PC", 3, 0}, 1},  kBlank,             {{"SR", 2, 0}, 6},  kBlank, kBlank, kBlank,
};

constexpr HostRow kMN10200Rows[] = {
    {{"D0", 3, 0}, 3},  {{"A0", 3, 0}, 7},  {{"D1", 3, 0}, 4},  {{"A1", 3, 0}, 8},
    {{"D2", 3, 0}, 5},  {{"A2", 3, 0}, 9},  {{"D3", 3, 0}, 6},  {{"A3", 3, 0}, 10},
    {{"PC", 3, 0}, 0},  kBlank,             {{"PSW", 2, 0}, 1}, {{"MDR", 2, 0}, 2},
    {{"NMICR", 1, 0}, 11}, {{"IAGR", 1, 0}, 12}, kBlank, kBlank,
};

constexpr int kCoreRows = 24;
// Names are paired by position alone with the core array in GetRegisterValues, so a row moved here
// must move there too.
constexpr ssRegisterDef kCoreDefs[kCoreRows] = {
    {"ST0", 4, 0}, {"ST1", 4, 0}, {"RPT", 4, 0}, {"AAC", 4, 0}, {"MCH", 4, 0}, {"MCL", 4, 0},
    {"BA0", 1, 0}, {"BA1", 1, 0}, {"CRG", 4, 0}, {"CA", 1, 0},  {"ID", 1, 0},  {"", 0, 0},
    {"XBA", 4, 0}, {"XOA", 4, 0}, {"XRD", 4, 0}, {"XWR", 4, 0}, {"HIDX", 1, 0}, {"", 0, 0},
    {"HST0", 1, 0}, {"HST1", 1, 0}, {"HST2", 1, 0}, {"HST3", 1, 0}, {"PC", 1, 0}, {"", 0, 0},
};
// True at indexes 11, 17 and 23, which are the rows with an empty name above; the three tables
// have to agree.
constexpr bool kCoreBlank[kCoreRows] = {false, false, false, false, false, false, false, false,
                                        false, false, false, true,  false, false, false, false,
                                        false, true,  false, false, false, false, false, true};

struct Host {
  const HostRow* rows;
  int count;
  cpu_core_kind kind;
  // Host rows plus 24 core rows plus two: 22 + 24 + 2 = 48 for variant 1 and 16 + 24 + 2 = 42 for
  // variant 2. Adding a host row means raising the number in host_of.
  int total;  // rows counted, the last two left cleared
};

// Picks the table, core kind and total for a variant. On any other variant it returns false and
// leaves h unset, so callers must test the result before they read it.
bool host_of(int64_t variant, Host& h) {
  if (variant == 1) {
    h = {kM68000Rows, int(std::size(kM68000Rows)), CPU_CORE_M68000, 48};
    return true;
  }
  if (variant == 2) {
    h = {kMN10200Rows, int(std::size(kMN10200Rows)), CPU_CORE_MN10200, 42};
    return true;
  }
  return false;
}

}  // namespace

std::string TMS57002::GetName(int64_t v) {
  if (v == 1) return "68000, TMS57002";
  if (v == 2) return "MN10200, TMS57002";
  return "";
}

int TMS57002::GetRegisterCount() {
  Host h;
  return host_of(variant, h) ? h.total : 0;
}

void TMS57002::GetRegisterDefs(ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS]) {
  Host h;
  if (!host_of(variant, h)) return;
  for (int i = 0; i < h.count; ++i)
    if (h.rows[i].reg >= 0) defs[i] = h.rows[i].def;
  // The core rows start right after the host table, blanks included: index 22 for variant 1 and 16
  // for variant 2.
  for (int i = 0; i < kCoreRows; ++i)
    if (!kCoreBlank[i]) defs[h.count + i] = kCoreDefs[i];
}

void TMS57002::GetRegisterValues(uint32_t values[DRIVER_INFO_MAX_REGISTERS]) {
  Host h;
  if (!host_of(variant, h)) return;
  // Without a core of this kind the host values stay untouched, but the TMS57002 rows below are
  // still filled.
  if (cpu_info_fn info = cpu_core_lookup(h.kind)) {
    for (int i = 0; i < h.count; ++i)
      if (h.rows[i].reg >= 0) values[i] = uint32_t(cpu_get_int(info, CPU_INFO_REGISTER + uint32_t(h.rows[i].reg)));
  }
  // MAC is split into two 32-bit halves: 0x1234567890 shows as 0x12 in MCH and 0x34567890 in MCL.
  // The zeros only keep the blank rows' places.
  const uint32_t core[kCoreRows] = {
      ST0, ST1, RPT, uint32_t(AAC), uint32_t(uint64_t(MAC) >> 32), uint32_t(uint64_t(MAC)),
      BA0, BA1, uint32_t(CRG), CA, ID, 0,
      XBA, XOA, XRD, XWR, HIDX, 0,
      HST[0], HST[1], HST[2], HST[3], PC, 0,
  };
  for (int i = 0; i < kCoreRows; ++i)
    if (!kCoreBlank[i]) values[h.count + i] = core[i];
}

#include "drivers/base/driver_info.h"

#include <algorithm>
#include <cstring>

#include "cpu/env/cpu_info.h"
#include "drivers/base/register_sources.h"

ssDriverInfoCPU::~ssDriverInfoCPU() = default;

namespace {

// A row of a code's view and where its value comes from: the register number
// of the core's own numbering, or the index into a decoded foreign record;
// -1 for a row that is not read.
struct Row {
  const char* name;
  int32_t width;
  int reg;
};

// A blank row, not read.
constexpr Row _{nullptr, 0, -1};

enum class Source : uint8_t {
  Core,       // the active kit core of `kind`
  NesEngine,  // the NES engine's 6502 record
  GameBoy,    // the Game Boy engine's processor record
  SnesSpc,    // the SNES sound library's SPC700
  Pc98,       // the 80286/V30 record of the PC-98 host
  Pc9821,     // the IA-32 record of the PC-9821 host
};

// ---- Row layouts -------------------------------------------------------------
// The screen shows two columns, so a register is paired with a blank row or a
// related register.

constexpr Row kZ80Rows[] = {
    {"AF", 2, 10}, {"AF'", 2, 16}, {"BC", 2, 11}, {"BC'", 2, 17}, {"DE", 2, 12}, {"DE'", 2, 18},
    {"HL", 2, 13}, {"HL'", 2, 19}, {"IX", 2, 14}, _, {"IY", 2, 15}, _,
    {"PC", 2, 1}, _, {"SP", 2, 2}, _, {"I", 1, 21}, _, {"R", 1, 20}, _,
    {"IM", 1, 22}, {"IFF", 1, 23},
};

// The Z180 in the Z80 layout; its core numbers 1 PC, 2 SP, 3-8 AF BC DE HL IX
// IY, 9-12 the alternate set, 13 R, 14 I, 15 IM, 16 IFF1.
constexpr Row kZ180Rows[] = {
    {"AF", 2, 3}, {"AF'", 2, 9}, {"BC", 2, 4}, {"BC'", 2, 10}, {"DE", 2, 5}, {"DE'", 2, 11},
    {"HL", 2, 6}, {"HL'", 2, 12}, {"IX", 2, 7}, _, {"IY", 2, 8}, _,
    {"PC", 2, 1}, _, {"SP", 2, 2}, _, {"I", 1, 14}, _, {"R", 1, 13}, _,
    {"IM", 1, 15}, {"IFF", 1, 16},
};

// All 20 rows are read, the blank ones as register 0.
constexpr Row kM68000Rows[] = {
    {"D0", 4, 14}, {"A0", 4, 22}, {"D1", 4, 15}, {"A1", 4, 23}, {"D2", 4, 16}, {"A2", 4, 24},
    {"D3", 4, 17}, {"A3", 4, 25}, {"D4", 4, 18}, {"A4", 4, 26}, {"D5", 4, 19}, {"A5", 4, 27},
    {"D6", 4, 20}, {"A6", 4, 28}, {"D7", 4, 21}, {"A7", 4, 29},
    {"PC", 3, 1}, {nullptr, 0, 0}, {"SR", 2, 6}, {nullptr, 0, 0},
};

constexpr Row kM6809Rows[] = {
    {"A", 1, 4}, _, {"B", 1, 5}, _, {"X", 2, 7}, _, {"Y", 2, 8}, _, {"U", 2, 6}, _,
    {"S", 2, 2}, _, {"PC", 2, 1}, _, {"DP", 1, 9}, _, {"CC", 1, 3}, _,
};

// The first six names are right-aligned to four characters.
constexpr Row kHuC6280Rows[] = {
    {"   A", 1, 4}, _, {"   X", 1, 5}, _, {"   Y", 1, 6}, _, {"  PC", 2, 1}, _,
    {"   S", 1, 2}, _, {"   P", 1, 3}, _,
    {"MPR0", 1, 13}, _, {"MPR1", 1, 14}, _, {"MPR2", 1, 15}, _, {"MPR3", 1, 16}, _,
    {"MPR4", 1, 17}, _, {"MPR5", 1, 18}, _, {"MPR6", 1, 19}, _, {"MPR7", 1, 20}, _,
};

constexpr Row kH8Rows[] = {
    {"E0", 2, 1}, _, {"E1", 2, 2}, _, {"E2", 2, 3}, _, {"E3", 2, 4}, _, {"E4", 2, 5}, _,
    {"E5", 2, 6}, _, {"E6", 2, 7}, _, {"E7", 2, 8}, _, {"PC", 3, 9}, _, {"CCR", 1, 10}, _,
};

constexpr Row kHD6309Rows[] = {
    {"A", 1, 4}, _, {"B", 1, 5}, _, {"E", 1, 10}, _, {"F", 1, 11}, _, {"X", 2, 7}, _,
    {"Y", 2, 8}, _, {"U", 2, 6}, _, {"S", 2, 2}, _, {"V", 2, 12}, _, {"PC", 2, 1}, _,
    {"DP", 1, 9}, _, {"CC", 1, 3}, _, {"MD", 1, 13}, _,
};

constexpr Row kI8039Rows[] = {
    {"A", 1, 4}, _, {"PC", 2, 1}, _, {"SP", 1, 2}, _, {"PSW", 1, 3}, _,
    {"R0", 1, 8}, {"R1", 1, 9}, {"R2", 1, 10}, {"R3", 1, 11},
    {"R4", 1, 12}, {"R5", 1, 13}, {"R6", 1, 14}, {"R7", 1, 15},
};

constexpr Row kI8085Rows[] = {
    {"AF", 2, 3}, _, {"BC", 2, 4}, _, {"DE", 2, 5}, _, {"HL", 2, 6}, _, {"PC", 2, 1}, _, {"SP", 2, 2}, _,
};

constexpr Row kM6502Rows[] = {
    {"A", 1, 4}, _, {"X", 1, 5}, _, {"Y", 1, 6}, _, {"PC", 2, 1}, _, {"SP", 1, 2}, _, {"PSR", 1, 3}, _,
};

// NES record words: 0 A, 1 P, 2 X, 3 Y, 4 S, 5 PC.
constexpr Row kRP2A03Rows[] = {
    {"A", 1, 0}, _, {"X", 1, 2}, _, {"Y", 1, 3}, _, {"PC", 2, 5}, _, {"SP", 1, 4}, _, {"PSR", 1, 1}, _,
};

// SPC700 values: 0 A, 1 X, 2 Y, 3 PC, 4 SP, 5 PSW.
constexpr Row k5A22Rows[] = {
    {"A", 1, 0}, _, {"X", 1, 1}, _, {"Y", 1, 2}, _, {"PC", 2, 3}, _, {"SP", 1, 4}, _, {"PSW", 1, 5}, _,
};

constexpr Row kM37710Rows[] = {
    {"A", 2, 4}, _, {"B", 2, 5}, _, {"X", 2, 6}, _, {"Y", 2, 7}, _, {"D", 2, 10}, _, {"E", 2, 11}, _,
    {"PB", 1, 8}, _, {"DB", 1, 9}, _, {"PC", 3, 1}, _, {"SP", 2, 2}, _, {"PS", 2, 3}, _,
};

// PC-98 record order: 0-7 AX CX DX BX SP BP SI DI, 8-11 ES CS SS DS, 12 flags, 13 IP.
constexpr Row kI80286Rows[] = {
    {"AX", 2, 0}, _, {"BX", 2, 3}, _, {"CX", 2, 1}, _, {"DX", 2, 2}, _, {"SI", 2, 6}, _,
    {"DI", 2, 7}, _, {"BP", 2, 5}, _, {"SP", 2, 4}, _, {"CS", 2, 9}, _, {"DS", 2, 11}, _,
    {"ES", 2, 8}, _, {"SS", 2, 10}, _, {"IP", 2, 13}, _, {"FLG", 2, 12}, _,
};

// The same layout with the NEC names, read from a V30 or V25 core.
constexpr Row kV30Rows[] = {
    {"AW", 2, 2}, _, {"BW", 2, 5}, _, {"CW", 2, 3}, _, {"DW", 2, 4}, _, {"IX", 2, 8}, _,
    {"IY", 2, 9}, _, {"BP", 2, 7}, _, {"SP", 2, 6}, _, {"PS", 2, 12}, _, {"DS0", 2, 14}, _,
    {"DS1", 2, 11}, _, {"SS", 2, 13}, _, {"PC", 2, 1}, _, {"PSW", 2, 10}, _,
};

// The NEC names over the PC-98 record.
constexpr Row kHostV30Rows[] = {
    {"AW", 2, 0}, _, {"BW", 2, 3}, _, {"CW", 2, 1}, _, {"DW", 2, 2}, _, {"IX", 2, 6}, _,
    {"IY", 2, 7}, _, {"BP", 2, 5}, _, {"SP", 2, 4}, _, {"PS", 2, 9}, _, {"DS0", 2, 11}, _,
    {"DS1", 2, 8}, _, {"SS", 2, 10}, _, {"PC", 2, 13}, _, {"PSW", 2, 12}, _,
};

// PC-9821 record order: 0-7 EAX ECX EDX EBX ESP EBP ESI EDI, 8-13 ES CS SS DS
// FS GS, 14 EIP, 15 EFLAGS, 16-19 CR0-CR3.
constexpr Row kI80386Rows[] = {
    {"EAX", 4, 0}, {"CR0", 4, 16}, {"EBX", 4, 3}, {"CR1", 4, 17},
    {"ECX", 4, 1}, {"CR2", 4, 18}, {"EDX", 4, 2}, {"CR3", 4, 19},
    {"ESI", 4, 6}, _, {"EDI", 4, 7}, _, {"EBP", 4, 5}, _, {"ESP", 4, 4}, _,
    {"CS", 2, 9}, _, {"DS", 2, 11}, _, {"ES", 2, 8}, _, {"FS", 2, 12}, _, {"GS", 2, 13}, _,
    {"SS", 2, 10}, _, {"EIP", 4, 14}, _, {"FLG", 4, 15}, _,
};

constexpr Row kHD63701Rows[] = {
    {"A", 1, 3}, _, {"B", 1, 4}, _, {"S", 2, 2}, _, {"X", 2, 5}, _, {"PC", 2, 1}, _, {"CC", 1, 6}, _,
};

// Game Boy values: 0 AF, 1 BC, 2 DE, 3 HL, 4 PC, 5 SP.
constexpr Row kLR35902Rows[] = {
    {"AF", 2, 0}, _, {"BC", 2, 1}, _, {"DE", 2, 2}, _, {"HL", 2, 3}, _, {"PC", 2, 4}, _, {"SP", 2, 5}, _,
};

constexpr Row kMN10200Rows[] = {
    {"D0", 3, 3}, {"A0", 3, 7}, {"D1", 3, 4}, {"A1", 3, 8}, {"D2", 3, 5}, {"A2", 3, 9},
    {"D3", 3, 6}, {"A3", 3, 10}, {"PC", 3, 0}, _,
    {"PSW", 2, 1}, {"MDR", 2, 2}, {"NMICR", 1, 11}, {"IAGR", 1, 12},
};

constexpr Row kUPD7810Rows[] = {
    {"EA", 2, 4}, _, {"VA", 2, 7}, _, {"BC", 2, 8}, _, {"DE", 2, 11}, _, {"HL", 2, 14}, _,
    {"EA2", 2, 17}, _, {"VA2", 2, 20}, _, {"BC2", 2, 21}, _, {"DE2", 2, 24}, _, {"HL2", 2, 27}, _,
    {"CNT0", 2, 30}, _, {"CNT1", 2, 31}, _, {"TM0", 2, 32}, _, {"TM1", 2, 33}, _,
    {"SP", 2, 2}, _, {"PC", 2, 1}, _, {"PSW", 2, 3}, _,
};

constexpr Row kTMP90840Rows[] = {
    {"AF", 2, 14}, {"AF'", 2, 19}, {"BC", 2, 7}, {"BC'", 2, 16}, {"DE", 2, 8}, {"DE'", 2, 17},
    {"HL", 2, 9}, {"HL'", 2, 18}, {"IX", 2, 11}, _, {"IY", 2, 12}, _, {"PC", 2, 15}, _, {"SP", 2, 13}, _,
};

struct CpuEntry {
  int32_t code;
  const char* name;
  const Row* rows;
  int count;
  Source source;
  cpu_core_kind kind;  // for Source::Core
};

template <size_t N>
constexpr CpuEntry core(int32_t code, const char* name, const Row (&rows)[N], cpu_core_kind kind) {
  return {code, name, rows, static_cast<int>(N), Source::Core, kind};
}
template <size_t N>
constexpr CpuEntry foreign(int32_t code, const char* name, const Row (&rows)[N], Source source) {
  return {code, name, rows, static_cast<int>(N), source, CPU_CORE_KIND_COUNT};
}

using namespace driver_cpu;

constexpr CpuEntry kCpus[] = {
    core(kZ80, "Z80", kZ80Rows, CPU_CORE_Z80),
    core(kT5182, "T5182", kZ80Rows, CPU_CORE_Z80),
    core(kZ180, "Z180", kZ180Rows, CPU_CORE_Z180),
    core(kM68000, "68000", kM68000Rows, CPU_CORE_M68000),
    core(kM6809, "6809", kM6809Rows, CPU_CORE_M6809),
    core(kHuC6280, "HuC6280", kHuC6280Rows, CPU_CORE_HUC6280),
    core(kH8_3002, "H8/3002", kH8Rows, CPU_CORE_H8_3002),
    core(kHD6309, "HD6309", kHD6309Rows, CPU_CORE_HD6309),
    core(kI8039, "i8039", kI8039Rows, CPU_CORE_I8039),
    core(kUPD7751, "uPD7751", kI8039Rows, CPU_CORE_I8039),
    core(kI8085, "i8085", kI8085Rows, CPU_CORE_I8085),
    core(kM6502, "6502", kM6502Rows, CPU_CORE_M6502),
    foreign(kRP2A03, "RP2A03", kRP2A03Rows, Source::NesEngine),
    foreign(k5A22, "5A22", k5A22Rows, Source::SnesSpc),
    core(kM37710, "M37710", kM37710Rows, CPU_CORE_M37710),
    foreign(kI80286, "80286", kI80286Rows, Source::Pc98),
    core(kV30, "V30", kV30Rows, CPU_CORE_V30),
    foreign(kHostV30, "V30", kHostV30Rows, Source::Pc98),
    foreign(kHostUPD9002, "uPD9002", kHostV30Rows, Source::Pc98),
    foreign(kHostV20, "V20", kHostV30Rows, Source::Pc98),
    core(kV25, "V25", kV30Rows, CPU_CORE_V25),
    foreign(kI80386, "80386", kI80386Rows, Source::Pc9821),
    core(kHD63701, "HD63701", kHD63701Rows, CPU_CORE_M6800),
    core(kM6803, "M6803", kHD63701Rows, CPU_CORE_M6800),
    foreign(kLR35902, "LR35902", kLR35902Rows, Source::GameBoy),
    core(kMN10200, "MN10200", kMN10200Rows, CPU_CORE_MN10200),
    core(kUPD7810, "uPD7810", kUPD7810Rows, CPU_CORE_UPD7810),
    core(kTMP90840, "TMP90840", kTMP90840Rows, CPU_CORE_TMP90840),
};

const CpuEntry* find_cpu(int32_t code) {
  if (code == kNone) return nullptr;
  for (const CpuEntry& e : kCpus)
    if (e.code == code) return &e;
  return nullptr;
}

// Largest index of a decoded foreign record (the IA-32 record has 20 values).
constexpr int kForeignValues = 20;

uint32_t load_u32(const uint8_t* block, size_t at) {
  uint32_t v;
  std::memcpy(&v, block + at, sizeof v);
  return v;
}

// Decodes a foreign record into `v` (indexed as the rows' `reg`). False when
// the engine has no reader now; `v` then keeps what it held.
bool read_foreign(Source source, uint32_t v[kForeignValues]) {
  const ssRegisterSources& s = register_sources();
  switch (source) {
    case Source::NesEngine: {
      if (!s.nsf_get_registers) return false;
      alignas(4) uint8_t block[NSF_REGISTER_BLOCK_SIZE] = {};
      s.nsf_get_registers(block);
      for (int i = 0; i < 6; ++i) v[i] = load_u32(block, 4 * static_cast<size_t>(i));
      return true;
    }
    case Source::GameBoy: {
      if (!s.gbs_get_registers) return false;
      alignas(4) uint8_t block[GBS_REGISTER_BLOCK_SIZE] = {};
      s.gbs_get_registers(block);
      uint16_t af;
      std::memcpy(&af, block + 6, sizeof af);
      v[0] = af;
      v[1] = static_cast<uint32_t>(block[0] << 8 | block[1]);  // B, C
      v[2] = static_cast<uint32_t>(block[2] << 8 | block[3]);  // D, E
      v[3] = static_cast<uint32_t>(block[4] << 8 | block[5]);  // H, L
      v[4] = load_u32(block, 32);                              // PC
      v[5] = load_u32(block, 28);                              // SP
      return true;
    }
    case Source::SnesSpc: {
      if (!s.snes_get_spc_regs) return false;
      // The library leaves the outputs alone when it is not loaded: start
      // from the values shown now.
      uint16_t pc = static_cast<uint16_t>(v[3]);
      uint8_t a = static_cast<uint8_t>(v[0]), x = static_cast<uint8_t>(v[1]), y = static_cast<uint8_t>(v[2]);
      uint8_t sp = static_cast<uint8_t>(v[4]), psw = static_cast<uint8_t>(v[5]);
      s.snes_get_spc_regs(&pc, &a, &y, &x, &psw, &sp);
      v[0] = a, v[1] = x, v[2] = y, v[3] = pc, v[4] = sp, v[5] = psw;
      return true;
    }
    case Source::Pc98: {
      const i286_register_record* r = s.i286_registers;
      if (!r) return false;
      const uint16_t regs[14] = {r->ax, r->cx, r->dx, r->bx, r->sp, r->bp, r->si,
                                 r->di, r->es, r->cs, r->ss, r->ds, r->flags, r->ip};
      std::copy(std::begin(regs), std::end(regs), v);
      return true;
    }
    case Source::Pc9821: {
      const ia32_register_record* r = s.ia32_registers;
      if (!r) return false;
      const uint32_t regs[20] = {r->eax, r->ecx, r->edx, r->ebx, r->esp, r->ebp, r->esi,
                                 r->edi, r->es,  r->cs,  r->ss,  r->ds,  r->fs,  r->gs,
                                 r->eip, r->eflags, r->cr0, r->cr1, r->cr2, r->cr3};
      std::copy(std::begin(regs), std::end(regs), v);
      return true;
    }
    case Source::Core: break;
  }
  return false;
}

}  // namespace

ssDriverInfo::ssDriverInfo() { Reset(); }

void ssDriverInfo::ClearRows() {
  count_ = 0;
  std::fill(std::begin(defs_), std::end(defs_), ssRegisterDef{});
  std::fill(std::begin(values_), std::end(values_), 0u);
}

void ssDriverInfo::Reset() {
  {
    std::lock_guard<std::mutex> lock(text_mutex_);
    title_.clear();
    cpu_text_.clear();
    for (std::string& c : chips_) c.clear();
  }
  codes_[0] = codes_[1] = 0;
  start_[0] = start_[1] = 0;
  view_ = nullptr;
  ClearKept();
  ClearRows();
}

void ssDriverInfo::ClearKept() {
  kept_[0] = kept_[1] = nullptr;
  kept_count_[0] = kept_count_[1] = 0;
}

void ssDriverInfo::SetCpuRegisters(int index, const uint32_t* values, int count) {
  if (index < 0 || index > 1) return;
  kept_[index] = values;
  kept_count_[index] = values ? count : 0;
}

void ssDriverInfo::SetCpus(int32_t a, int32_t b) {
  codes_[0] = a;
  codes_[1] = b;
  view_ = nullptr;
  ClearKept();
  ClearRows();
  std::string text;
  int row = 0;
  for (int i = 0; i < 2; ++i) {
    start_[i] = row;
    const CpuEntry* e = find_cpu(codes_[i]);
    if (!e) continue;
    // One blank two-column line before the second processor's rows.
    if (!text.empty()) {
      text += ", ";
      row += 2;
    }
    text += e->name;
    start_[i] = row;
    for (int r = 0; r < e->count && row < DRIVER_INFO_MAX_REGISTERS; ++r, ++row)
      defs_[row] = ssRegisterDef{e->rows[r].name, e->rows[r].width, 0};
  }
  count_ = std::min(row, DRIVER_INFO_MAX_REGISTERS);
  std::lock_guard<std::mutex> lock(text_mutex_);
  cpu_text_ = std::move(text);
}

void ssDriverInfo::SetCpuView(ssDriverInfoCPU* view, int64_t variant) {
  view_ = view;
  codes_[0] = codes_[1] = 0;
  ClearRows();
  if (!view) return;
  codes_[0] = kOwnView;
  view->variant = variant;
  std::string name = view->GetName(variant);
  {
    std::lock_guard<std::mutex> lock(text_mutex_);
    cpu_text_ = std::move(name);
  }
  count_ = std::clamp(view->GetRegisterCount(), 0, DRIVER_INFO_MAX_REGISTERS);
  view->GetRegisterDefs(defs_);
}

void ssDriverInfo::SetCpuText(const std::string& text) {
  std::lock_guard<std::mutex> lock(text_mutex_);
  cpu_text_ = text;
}

void ssDriverInfo::SetChipNames(const std::string& a, const std::string& b, const std::string& c) {
  std::lock_guard<std::mutex> lock(text_mutex_);
  chips_[0] = a;
  chips_[1] = b;
  chips_[2] = c;
}

void ssDriverInfo::AddChipName(const std::string& name) {
  std::lock_guard<std::mutex> lock(text_mutex_);
  for (std::string& c : chips_) {
    if (c.empty()) {
      c = name;
      return;
    }
  }
}

void ssDriverInfo::SetTitle(const std::string& text) {
  std::lock_guard<std::mutex> lock(text_mutex_);
  title_ = text;
}

std::string ssDriverInfo::GetTitle() const {
  std::lock_guard<std::mutex> lock(text_mutex_);
  return title_;
}

std::string ssDriverInfo::GetCpuText() const {
  std::lock_guard<std::mutex> lock(text_mutex_);
  return cpu_text_;
}

std::string ssDriverInfo::GetChipName(int index) const {
  if (index < 0 || index > 2) return {};
  std::lock_guard<std::mutex> lock(text_mutex_);
  return chips_[index];
}

void ssDriverInfo::GetRegisterValues(uint32_t out[DRIVER_INFO_MAX_REGISTERS]) const {
  if (view_) {
    view_->GetRegisterValues(out);
    return;
  }
  std::copy(std::begin(values_), std::end(values_), out);
}

void ssDriverInfo::UpdateRegisters(ssRegisterDef out[DRIVER_INFO_MAX_REGISTERS]) {
  for (int i = 0; i < 2; ++i) {
    const CpuEntry* e = find_cpu(codes_[i]);
    if (!e) continue;
    const int start = start_[i];
    const int rows = std::min(e->count, DRIVER_INFO_MAX_REGISTERS - start);
    if (rows <= 0) continue;
    if (e->source == Source::Core && kept_[i]) {
      for (int r = 0; r < rows; ++r) {
        const int reg = e->rows[r].reg;
        if (reg >= 0) values_[start + r] = reg < kept_count_[i] ? kept_[i][reg] : 0;
      }
      continue;
    }
    if (e->source == Source::Core) {
      cpu_info_fn info = cpu_core_lookup(e->kind);
      if (!info) continue;
      for (int r = 0; r < rows; ++r) {
        const int reg = e->rows[r].reg;
        if (reg < 0) continue;
        values_[start + r] =
            static_cast<uint32_t>(cpu_get_int(info, CPU_INFO_REGISTER + static_cast<uint32_t>(reg)));
      }
      continue;
    }
    // A foreign record: decode it, then place its values by row.
    uint32_t v[kForeignValues] = {};
    for (int r = 0; r < rows; ++r)
      if (e->rows[r].reg >= 0) v[e->rows[r].reg] = values_[start + r];
    if (!read_foreign(e->source, v)) continue;
    for (int r = 0; r < rows; ++r)
      if (e->rows[r].reg >= 0) values_[start + r] = v[e->rows[r].reg];
  }
  std::copy(std::begin(defs_), std::end(defs_), out);
}

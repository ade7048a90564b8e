// Register view: the board's 68000 (read through the CPU-info protocol of
// the active kit core) above the ESP's serial channels, multiplier, bases,
// program counter and condition registers.
#include "cpu/env/cpu_info.h"
#include "dsp/es5510/es5510.h"

namespace {

constexpr ssRegisterDef kBlank{"", 0, 0};

// The position of a row is its index in GetRegisterValues, so a row added or moved here also
// shifts kPcRow to kMacHRow and the literal indices 32 to 37.
constexpr ssRegisterDef kRows[ES5510::kViewRows] = {
    {"D0", 4, 0}, {"A0", 4, 0}, {"D1", 4, 0}, {"A1", 4, 0}, {"D2", 4, 0}, {"A2", 4, 0},
    {"D3", 4, 0}, {"A3", 4, 0}, {"D4", 4, 0}, {"A4", 4, 0}, {"D5", 4, 0}, {"A5", 4, 0},
    {"D6", 4, 0}, {"A6", 4, 0}, {"D7", 4, 0}, {"A7", 4, 0},
    {"PC", 3, 0}, kBlank, {"SR", 2, 0}, kBlank, kBlank, kBlank,
    {"SER0R", 2, 0}, {"SER0L", 2, 0}, {"SER1R", 2, 0}, {"SER1L", 2, 0},
    {"SER2R", 2, 0}, {"SER2L", 2, 0}, {"SER3R", 2, 0}, {"SER3L", 2, 0},
    {"MACH", 3, 0}, {"MACL", 3, 0}, {"ABASE", 3, 0}, {"BBASE", 3, 0}, {"DBASE", 3, 0},
    {"PC", 1, 0}, {"CCR", 1, 0}, {"CMR", 1, 0},
};

// 68000 register numbers of CPU_INFO_REGISTER + n.
constexpr uint32_t kM68kPC = 1;
constexpr uint32_t kM68kSR = 6;
// D0 to D7 take 14 to 21 and A0 to A7 follow from 22, so one loop can add i to both.
constexpr uint32_t kM68kD0 = 14;
constexpr uint32_t kM68kA0 = 22;

constexpr int kPcRow = 16;
constexpr int kSrRow = 18;
constexpr int kSerialRow = 22;
constexpr int kMacHRow = 30;

}  // namespace

std::string ES5510::GetName(int64_t) { return "68000, ES5510"; }

int ES5510::GetRegisterCount() { return kViewRows; }

void ES5510::GetRegisterDefs(ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS]) {
  for (int i = 0; i < kViewRows; ++i) defs[i] = kRows[i];
}

void ES5510::GetRegisterValues(uint32_t values[DRIVER_INFO_MAX_REGISTERS]) {
  // When the lookup gives null, entries 0 to 16 and 18 keep what the caller had in them; the blank
  // rows 17 and 19 to 21 are never written.
  if (cpu_info_fn m68k = cpu_core_lookup(CPU_CORE_M68000)) {
    for (uint32_t i = 0; i < 8; ++i) {
      // Data and address registers alternate as in kRows: i = 3 puts D3 in entry 6 and A3 in entry
      // 7.
      values[2 * i] = uint32_t(cpu_get_int(m68k, CPU_INFO_REGISTER + kM68kD0 + i));
      values[2 * i + 1] = uint32_t(cpu_get_int(m68k, CPU_INFO_REGISTER + kM68kA0 + i));
    }
    values[kPcRow] = uint32_t(cpu_get_int(m68k, CPU_INFO_REGISTER + kM68kPC));
    values[kSrRow] = uint32_t(cpu_get_int(m68k, CPU_INFO_REGISTER + kM68kSR));
  }
  for (int i = 0; i < kSerialChannels; ++i) values[kSerialRow + i] = uint32_t(int32_t(Serial[i]));
  // Bits 24 to 47, then bits 0 to 23, cut from the raw accumulator without saturation: 0x1000000
  // shows as MACH 1, MACL 0.
  values[kMacHRow] = uint32_t(MacAccumulator >> 24) & 0xFFFFFF;
  values[kMacHRow + 1] = uint32_t(MacAccumulator) & 0xFFFFFF;
  values[32] = ABASE;
  values[33] = BBASE;
  values[34] = DBASE;
  values[35] = PC;
  // Sign-extended from eight bits, so 0x80 is passed on as 0xFFFFFF80.
  values[36] = uint32_t(int32_t(int8_t(CCR)));
  values[37] = uint32_t(int32_t(int8_t(CMR)));
}

// Decimal-mode ADC and SBC: results and flags of the NMOS 6502 and the 65C02.
// The NMOS part takes Z from the binary sum and N/V from the sum before the
// high digit is corrected (ADC), or all flags from the binary difference
// (SBC); the 65C02 gives N and Z of the decimal result.
#include <gtest/gtest.h>

#include "cpu/kit/m6502/alu.h"

namespace {

using namespace m6502_alu;

struct Case {
  bool subtract;
  uint8_t a, m;
  bool carry_in;
  uint8_t result;
  uint8_t nmos_flags;  // N V Z C after the operation (other bits clear)
  uint8_t cmos_flags;
};

constexpr uint8_t N = FLAG_N, V = FLAG_V, Z = FLAG_Z, C = FLAG_C;

// Values from the worked examples of the programming manuals and from
// ordinary BCD arithmetic.
const Case cases[] = {
    // ADC
    {false, 0x09, 0x01, false, 0x10, 0, 0},
    {false, 0x58, 0x46, true, 0x05, N | V | C, V | C},  // 58 + 46 + 1 = 105
    {false, 0x12, 0x34, false, 0x46, 0, 0},
    {false, 0x99, 0x01, false, 0x00, N | C, Z | C},  // NMOS: Z of binary 0x9A, N of 0xA0
    {false, 0x50, 0x50, false, 0x00, N | V | C, V | Z | C},
    {false, 0x79, 0x00, true, 0x80, N | V, N | V},
    {false, 0x99, 0x99, true, 0x99, V | C, N | V | C},
    {false, 0x00, 0x00, false, 0x00, Z, Z},
    // SBC (carry set means no borrow)
    {true, 0x46, 0x12, true, 0x34, C, C},
    {true, 0x40, 0x13, true, 0x27, C, C},
    {true, 0x32, 0x02, false, 0x29, C, C},
    {true, 0x00, 0x01, true, 0x99, N, N},  // borrow out; binary 0xFF
    {true, 0x21, 0x34, true, 0x87, N, N},
    {true, 0x80, 0x01, true, 0x79, V | C, V | C},  // binary 0x80 - 1 overflows
    {true, 0x01, 0x01, true, 0x00, Z | C, Z | C},
};

class DecimalMode : public ::testing::TestWithParam<Case> {};

TEST_P(DecimalMode, ResultAndFlagsPerVariant) {
  const Case& t = GetParam();
  for (int cmos = 0; cmos < 2; ++cmos) {
    uint8_t a = t.a;
    uint8_t p = static_cast<uint8_t>(FLAG_D | (t.carry_in ? FLAG_C : 0));
    if (t.subtract) {
      (cmos ? sbc_decimal_cmos : sbc_decimal_nmos)(a, p, t.m);
    } else {
      (cmos ? adc_decimal_cmos : adc_decimal_nmos)(a, p, t.m);
    }
    SCOPED_TRACE(cmos ? "65C02" : "NMOS");
    EXPECT_EQ(a, t.result);
    EXPECT_EQ(p & (N | V | Z | C), cmos ? t.cmos_flags : t.nmos_flags);
    EXPECT_TRUE(p & FLAG_D);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalMode, ::testing::ValuesIn(cases));

}  // namespace

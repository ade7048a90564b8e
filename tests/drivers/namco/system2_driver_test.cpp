/*
 * Checks the System 2 and System 21 driver: where Play stores a request, what the options and
 * variants change, and how timers and bank writes act. The 6809 program does nothing but count
 * interrupts, so requests stay in memory for the tests to read. Each Open sets the board up anew,
 * while the cases inside one Open share its memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cpu/kit/m6809/m6809.h"
#include "drivers/namco/namco_family.h"
#include "drivers/namco/system2_driver.h"
#include "sound/chips/c140.h"
#include "tests/drivers/namco/namco_fixture.h"

namespace {

using boardtest::Image;
using namcotest::M6809Inc;

constexpr uint16_t kFirqCount = 0x8000;
constexpr uint16_t kIrqCount = 0x8001;

// 0xC000: LDS #9F00h / ANDCC #0AFh / BRA *; FIRQ at C020 counts at 8000h,
// IRQ at C030 at 8001h.
std::vector<uint8_t> System2Program() {
  Image p(0x4000);
  p.emit({0x10, 0xCE, 0x9F, 0x00, 0x1C, 0xAF, 0x20, 0xFE});
  p.at(0x0020).emit(M6809Inc(kFirqCount)).emit({0x3B});
  p.at(0x0030).emit(M6809Inc(kIrqCount)).emit({0x3B});
  // The 16 KB image shows at 0xC000, so offset 0x3FF6 is the FIRQ vector at 0xFFF6, with the IRQ
  // vector right after it. Both are stored high byte first.
  p.at(0x3FF6).emit({0xC0, 0x20, 0xC0, 0x30});
  p.at(0x3FFE).emit({0xC0, 0x00});
  return p.bytes;
}

struct System2Test : boardtest::BoardTest {
  void Open(const std::string& type, const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_namco);
    ASSERT_TRUE(
        StartTitle("namco", type, "s2fix", {{"code.bin", System2Program()}}, {{"code", "code.bin", 0}}, options));
    ASSERT_NE(d(), nullptr);
  }
  System2Driver* d() { return driver<System2Driver>(); }
  uint8_t At(uint16_t a) { return d()->GetMemory()[a]; }
};

TEST_F(System2Test, PlayStoresTheRequestBySlot) {
  Open("system2");
  struct Case {
    int code;
    uint16_t at;       // the code byte (0: nothing stored)
    int bank_flag;     // 0x7FF9 afterwards
  } cases[] = {
      {0x012, 0x7200, 0x00}, {0x112, 0x7200, 0x80}, {0x212, 0x7100, 0x80},
      {0x312, 0x7300, 0x80}, {0x412, 0x7400, 0x80}, {0x512, 0, 0x80},
  };
  // The order of the cases counts: the 0x80 that slot 1 brings must still be there after slot 5,
  // which stores nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::vector<uint8_t> before(d()->GetMemory(), d()->GetMemory() + System2Driver::kMemorySize);
    EXPECT_TRUE(d()->Play(c.code));
    EXPECT_EQ(At(0x7FF9), c.bank_flag);
    if (c.at == 0) {
      EXPECT_TRUE(std::equal(before.begin(), before.end(), d()->GetMemory()));
      continue;
    }
    EXPECT_EQ(At(c.at), 0x12);
    EXPECT_EQ(At(c.at + 1), 0x60);
  }
}

TEST_F(System2Test, RequestsPastTheMemoryEndAreDropped) {
  Open("system21", {{"codeaddr", 0xFE80}});
  EXPECT_EQ(d()->GetRequestAddress(), 0xFE80);
  EXPECT_TRUE(d()->Play(0x044));  // 0xFF80, inside
  EXPECT_EQ(At(0xFF80), 0x44);
  // The address is 0xFE80 + 0x200. Cut to 16 bits it would be 0x0080, which is why that byte is
  // checked.
  EXPECT_TRUE(d()->Play(0x355));  // 0x1_0080, outside
  EXPECT_EQ(At(0x0080), 0);
  EXPECT_TRUE(d()->Play(0x266));
  EXPECT_EQ(At(0xFE80), 0x66);
}

TEST_F(System2Test, FourtraxStoreAndBootBytes) {
  Open("system2");
  EXPECT_EQ(At(0x75FF), 0x65);  // no option: on
  EXPECT_EQ(At(0x703A), 0xA6);
  EXPECT_EQ(At(0x77FD), 0x6A);
  Open("system2", {{"fourtrax", 0}});
  EXPECT_EQ(At(0x75FF), 0);
}

TEST_F(System2Test, VariantsPickTheC140Layout) {
  const std::pair<const char*, int> cases[] = {
      {"system2", ssC140::kC140Linear19}, {"system21", ssC140::kC140Linear20}, {"system21b", ssC140::kC140Swapped}};
  for (const auto& [type, layout] : cases) {
    SCOPED_TRACE(type);
    Open(type);
    EXPECT_EQ(d()->GetPcm()->GetType(), layout);
  }
}

TEST_F(System2Test, OnlyTheFirqTimerInterrupts) {
  Open("system2");
  d()->OnTimer(1);
  d()->OnTimer(2);
  EXPECT_EQ(d()->GetCpu().GetRememberedLine(M6809_FIRQ_LINE), CPU_LINE_CLEAR);
  EXPECT_EQ(d()->GetCpu().GetRememberedLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
  // The program may have counted interrupts before this point, so the test measures the
  // difference. The count is one byte, so this value plus 122 has to stay below 256.
  const uint8_t before = At(kFirqCount);
  Render(1.0);
  EXPECT_NEAR(At(kFirqCount) - before, 122, 2);  // 1 / 8.2 ms
  EXPECT_EQ(At(kIrqCount), 0);
}

TEST_F(System2Test, BankWritesSelectSixteenBanks) {
  Open("system2");
  // The upper four bits alone choose the bank, and both addresses reach the register: 0xF0 gives
  // 15 and 0x2F gives 2.
  System2Driver::BankWrite(0xC000, 0xF0);
  EXPECT_EQ(d()->GetBank(), 15);
  System2Driver::BankWrite(0xC001, 0x2F);
  EXPECT_EQ(d()->GetBank(), 2);
}

}  // namespace

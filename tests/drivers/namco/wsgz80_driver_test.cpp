#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/namco/namco_family.h"
#include "drivers/namco/wsgz80_driver.h"
#include "sound/chips/c30.h"
#include "tests/drivers/namco/namco_fixture.h"

namespace {

using boardtest::Image;

constexpr uint16_t kNmiCount = 0x8000;  // generic board: image RAM
constexpr uint16_t kIrqCount = 0x4800;  // Pac-Man: work RAM

// Generic board: 0000 LD SP,8F00h / JR *; NMI at 0066: PUSH AF /
// LD A,(8000h) / INC A / LD (8000h),A / POP AF / RETN.
// Pac-Man board: 0000 LD SP,4FF0h / LD A,10h / OUT (0),A / LD A,3Fh /
// LD I,A / IM 2 / LD A,1 / LD (5000h),A / EI / JR *; the vector table entry
// 3F10h points at 0100: PUSH AF / LD A,(4800h) / INC A / LD (4800h),A /
// LD A,10h / OUT (0),A (the write clears the line) / POP AF / EI / RETI.
std::vector<uint8_t> Z80Program() {
  Image p(0x10000);
  p.emit({0x31, 0x00, 0x8F, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0x80, 0x3C, 0x32, 0x00, 0x80, 0xF1, 0xED, 0x45});
  p.at(0x0200).emit({0x31, 0xF0, 0x4F, 0x3E, 0x10, 0xD3, 0x00, 0x3E, 0x3F, 0xED, 0x47, 0xED, 0x5E});
  p.emit({0x3E, 0x01, 0x32, 0x00, 0x50, 0xFB, 0x18, 0xFE});
  p.at(0x0100).emit({0xF5, 0x3A, 0x00, 0x48, 0x3C, 0x32, 0x00, 0x48, 0x3E, 0x10, 0xD3, 0x00, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x3F10).emit({0x00, 0x01});
  p.at(0x8657).emit({0xFF});
  p.at(0x0800).emit({0x08});
  p.at(0x1000).emit({0x10});
  p.at(0x2800).emit({0x28});
  p.at(0x3000).emit({0x30});
  return p.bytes;
}

// The Pac-Man program starts at 0x0200: a jump there from 0.
std::vector<uint8_t> PacmanProgram() {
  std::vector<uint8_t> p = Z80Program();
  p[0] = 0xC3;
  p[1] = 0x00;
  p[2] = 0x02;
  return p;
}

struct WsgZ80Test : boardtest::BoardTest {
  void Open(const std::string& type, const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_namco);
    std::vector<uint8_t> wave(512, 0);
    wave[0] = 0x03;
    wave[1] = 0x1C;
    ASSERT_TRUE(StartTitle("namco", type, "wzfix",
                           {{"code.bin", type == "pacman" ? PacmanProgram() : Z80Program()}, {"wave.bin", wave}},
                           {{"code", "code.bin", 0}, {"pcm", "wave.bin", 0}}, options));
    ASSERT_NE(d(), nullptr);
  }
  WSGZ80Driver* d() { return driver<WSGZ80Driver>(); }
  uint8_t Image(uint16_t a) { return d()->GetImage()[a]; }
  uint8_t Work(uint16_t a) { return d()->GetWork()[a]; }
};

TEST_F(WsgZ80Test, GenericBoardWaitsForTheProgramToEnableTheNmi) {
  Open("wsgz80");
  EXPECT_FALSE(d()->IrqEnabled());
  EXPECT_EQ(d()->GetWaveRom()[0], 0x3C);
  Render(0.5);
  EXPECT_EQ(Image(kNmiCount), 0);
  cpumem_write8(0x6822, 0x00);  // active low
  EXPECT_TRUE(d()->IrqEnabled());
  Render(0.5);
  EXPECT_NEAR(Image(kNmiCount), 61, 2);  // 121.2 Hz
  cpumem_write8(0x6822, 0x01);
  EXPECT_FALSE(d()->IrqEnabled());
}

TEST_F(WsgZ80Test, PacmanTakesItsVectorFromPortZero) {
  Open("pacman");
  EXPECT_TRUE(d()->IrqEnabled());      // the program wrote 5000h
  EXPECT_EQ(Work(kIrqCount), 10);      // the ten start-up frames
  Render(1.0);
  EXPECT_NEAR(Work(kIrqCount), 70, 1);  // and 60.6 a second after
}

TEST_F(WsgZ80Test, GenericRequestsAtTheSequenceAddress) {
  Open("wsgz80", {{"seq_addr", 0x9A80}});
  EXPECT_EQ(Image(0x067F), 0xC9);  // the program adjustment of this address
  EXPECT_TRUE(d()->Play(0x13));
  EXPECT_EQ(Image(0x9A93), 1);
  EXPECT_EQ(Image(0x8657), 0xFD);
  EXPECT_EQ(Image(0x8401), 0x20);
  EXPECT_TRUE(d()->Stop());
  EXPECT_EQ(Image(0x9A93), 0);
  // A sequence address near the top: requests past the memory are dropped.
  Open("wsgz80", {{"seq_addr", 0xFFF0}});
  EXPECT_TRUE(d()->Play(0x20));
  EXPECT_TRUE(d()->Stop());
  EXPECT_TRUE(d()->Play(0x0F));
  EXPECT_EQ(Image(0xFFFF), 1);
}

TEST_F(WsgZ80Test, FixedVariantsSetTheGamesRequestBits) {
  struct Case {
    const char* type;
    int code;
    std::vector<std::pair<uint16_t, uint8_t>> work;  // bytes expected afterwards
  } cases[] = {
      {"rallyx", 0x0B, {{0x89F5, 0x08}}},
      {"nrallyx", 11, {{0x89F5, 0x10}, {0x898A, 0x00}}},
      {"nrallyx", 12, {{0x89F5, 0x10}, {0x898A, 0x04}}},
      {"nrallyx", 0, {{0x89F6, 0x80}}},
      {"pacman", 5, {{0x4ECC, 0x20}, {0x4EDC, 0x20}}},
      {"pacman", 9, {{0x4E9C, 0x02}}},
      {"pacman", 30, {{0x4EBC, 0x40}}},
      {"jrpacman", 5, {{0x4ECC, 0x20}, {0x4EEC, 0x20}, {0x4E0A, 0x7D}, {0x4E13, 0}}},
      {"jrpacman", 2, {{0x4ECC, 0x02}, {0x4EEC, 0x02}, {0x4E0A, 0x81}, {0x4E13, 4}}},
      {"pp", 17, {{0x4071, 0xFF}}},
      {"pp2", 3, {{0x4076, 0x20}, {0x4071, 0xFF}}},
      {"pp", 16, {{0x4077, 0x01}, {0x4071, 0xFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.code));
    Open(c.type);
    EXPECT_TRUE(d()->Play(c.code));
    for (const auto& [address, value] : c.work) EXPECT_EQ(Work(address), value) << std::hex << address;
  }
}

TEST_F(WsgZ80Test, CodesOutsideAVariantsTableChangeNothing) {
  const std::pair<const char*, int> cases[] = {{"pp", 22}, {"pp2", 40}, {"nrallyx", 16}, {"pacman", 32}};
  for (const auto& [type, code] : cases) {
    SCOPED_TRACE(type);
    Open(type);
    const std::vector<uint8_t> before(d()->GetWork(), d()->GetWork() + WSGZ80Driver::kMemorySize);
    EXPECT_TRUE(d()->Play(code));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), d()->GetWork()));
  }
}

TEST_F(WsgZ80Test, NewRallyXBootlegZeroExchangesTheBlockPairs) {
  struct Case {
    const char* type;
    int bootleg;
    uint8_t at0800, at2800;
  } cases[] = {{"nrallyx", 0, 0x10, 0x30}, {"nrallyx", 1, 0x08, 0x28}, {"rallyx", 0, 0x08, 0x28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.bootleg));
    Open(c.type, {{"bootleg", c.bootleg}});
    EXPECT_EQ(Image(0x0800), c.at0800);
    EXPECT_EQ(Image(0x2800), c.at2800);
    EXPECT_EQ(Work(0xA000), 0xFF);
  }
}

TEST_F(WsgZ80Test, PolePositionPatchesAndStereoWsg) {
  Open("pp");
  EXPECT_EQ(d()->GetWave()->GetType(), ssC30::kWsgStereo);
  EXPECT_EQ(Image(0x0821), 0x31);
  EXPECT_EQ(Image(0x0825), 0xDC);
  EXPECT_EQ(Image(0x011D), 0xC3);
  EXPECT_EQ(cpumem_read8(0x9100), 0x10);
  d()->Play(1);
  d()->Play(9);
  EXPECT_TRUE(d()->Stop());
  EXPECT_EQ(Work(0x4076), 0);
  EXPECT_EQ(Work(0x4077), 0);
  Open("pp2");
  EXPECT_EQ(Image(0x0925), 0x15);
  EXPECT_EQ(Image(0x0121), 0xC3);
}

}  // namespace

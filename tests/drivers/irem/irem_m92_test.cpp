#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "drivers/irem/irem_family.h"
#include "drivers/irem/irem_m92_driver.h"
#include "sound/chips/ga20.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// MOV BYTE [disp16],imm8 with DS at 0A800h: one write into the handler window.
void StoreByte(Image& p, uint16_t disp, uint8_t value) { p.emit({0xC6, 0x06, uint8_t(disp), uint8_t(disp >> 8), value}); }

constexpr uint8_t kGa20Rate = 0xF0;  // 887456 / 16 samples per second
constexpr uint32_t kGa20Start = 0x1000, kGa20End = 0xF000;

// The board's program as the pair of 16-bit ROMs holds it: the low 128 KB of
// the V30's space, whose last 16 bytes also appear at the reset vector.
//
//   0060  vectors 18h (YM2151) and 19h (sound code): 0000:0300, 0000:0200
//   0100  CLI / SS = 0A000h, SP = 4000h / DS = 0A800h / STI / JMP $
//   0200  PUSH AX / MOV AX,[0044h] (the code) / MOV [0044h],AX (taken)
//         CMP AX,10h / JZ +3 / JMP done
//         the YM2151 tone through 0A8040h/0A8042h, then GA20 voice 0 from
//         kGa20Start to kGa20End at kGa20Rate, full volume, played
//   done  POP AX / IRET
//   0300  IRET
//   1FFF0 JMP FAR 0000:0100
std::vector<uint8_t> SoundProgram() {
  Image p(0x20000);
  p.at(0x60).emit({0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00});
  p.at(0x100).emit({0xFA, 0xB8, 0x00, 0xA0, 0x8E, 0xD0, 0xBC, 0x00, 0x40, 0xB8, 0x00, 0xA8, 0x8E, 0xD8, 0xFB,
                    0xEB, 0xFE});
  p.at(0x200).emit({0x50, 0xA1, 0x44, 0x00, 0xA3, 0x44, 0x00, 0x3D, 0x10, 0x00, 0x74, 0x03, 0xE9, 0x00, 0x00});
  const size_t jump = p.pc - 2;
  for (const auto& [reg, value] : boardtest::OpmToneWrites()) {
    StoreByte(p, 0x40, reg);
    StoreByte(p, 0x42, value);
  }
  const uint8_t ga20[] = {uint8_t(kGa20Start >> 4), uint8_t(kGa20Start >> 12), uint8_t(kGa20End >> 4),
                          uint8_t(kGa20End >> 12), kGa20Rate, 0xFF, 0x01};
  for (int r = 0; r < 7; ++r) StoreByte(p, uint16_t(2 * r), ga20[r]);
  const size_t done = p.pc;
  p.bytes[jump] = uint8_t(done - (jump + 2));
  p.bytes[jump + 1] = uint8_t((done - (jump + 2)) >> 8);
  p.emit({0x58, 0xCF});
  p.at(0x300).emit({0xCF});
  p.at(0x1FFF0).emit({0xEA, 0x00, 0x01, 0x00, 0x00});
  return p.bytes;
}

// A square wave of 64-sample period from kGa20Start on.
std::vector<uint8_t> SamplePcm() {
  std::vector<uint8_t> pcm(0x10000, 0x80);
  for (uint32_t i = kGa20Start; i < kGa20End; ++i) pcm[i] = (i & 32) ? 0xC0 : 0x40;
  return pcm;
}

struct IremM92Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_irem); }
  IremM92Driver* Open() {
    const std::vector<uint8_t> code = SoundProgram();
    Image whole(code.size());
    whole.bytes = code;
    MakeArchive("m92fix", {{"even.bin", whole.Half(true, code.size() / 2)},
                           {"odd.bin", whole.Half(false, code.size() / 2)},
                           {"pcm.bin", SamplePcm()}});
    Entry("irem", "m92", "m92fix", {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm", "pcm.bin", 0}});
    if (!Start()) return nullptr;
    return driver<IremM92Driver>();
  }
};

TEST_F(IremM92Test, ProgramTakesTheCodeAndPlaysBothChips) {
  IremM92Driver* d = Open();
  ASSERT_NE(d, nullptr);
  // The pair was spread over the even and odd bytes and the reset vector
  // copied to the top of the upper block.
  EXPECT_EQ(d->GetCodeRegion()[0x100], 0xFA);
  EXPECT_EQ(d->GetCodeRegion()[0x101], 0xB8);
  EXPECT_EQ(d->GetCodeRegion()[0x2FFF0], 0xEA);
  EXPECT_EQ(d->GetFlags(), 0);  // the boot's code 0 was taken

  ASSERT_TRUE(d->Play(0x10));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  const std::vector<double> out = Render(0.4);
  EXPECT_EQ(d->GetFlags(), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_TRUE(d->GetGa20()->IsPlaying(0));
  EXPECT_GT(d->GetGa20()->GetPosition(0), kGa20Start);
  const std::vector<double> tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 4), out.end());
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 8192, 300, 600), 440.0, 6.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 8192, 700, 1100), 887456.0 / 16 / 64, 8.0);
}

TEST_F(IremM92Test, VectorsAndTheCodeLatch) {
  IremM92Driver* d = Open();
  ASSERT_NE(d, nullptr);
  d->OnTimer(1);
  ASSERT_TRUE(d->Play(0x1234));
  EXPECT_EQ(IremM92Driver::AcknowledgeIrq(0), 0x18);
  d->OnTimer(3);  // the YM2151 let go: the code still holds the line
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(IremM92Driver::AcknowledgeIrq(0), 0x19);
  EXPECT_EQ(IremM92Driver::ReadHandler(0xA8044), 0x1234u);
  EXPECT_EQ(IremM92Driver::ReadHandler(0xA8045), 0x12u);
  IremM92Driver::WriteHandler(0xA8045, 0);  // not the acknowledge
  EXPECT_EQ(d->GetFlags(), IremM92Driver::kFlagCode);
  IremM92Driver::WriteHandler(0xA8044, 0);
  EXPECT_EQ(d->GetFlags(), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(IremM92Driver::AcknowledgeIrq(0), 0);

  d->OnTimer(2);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(d->GetFlags(), IremM92Driver::kFlagOpm);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetCode(), 0x20);
}

TEST_F(IremM92Test, HandlerWindow) {
  IremM92Driver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(IremM92Driver::ReadHandler(0xA8042), d->GetOpm()->Read(1));
  for (uint32_t a : {0xA8040u, 0xA8041u, 0xA8043u, 0xA8046u, 0xA8FFEu}) EXPECT_EQ(IremM92Driver::ReadHandler(a), 0u);
  // GA20 voice 1's status register (reg 15) at 0xA801E reads its play state.
  IremM92Driver::WriteHandler(0xA8010 + 2 * ssGA20::kRegStartHigh, 0x01);
  IremM92Driver::WriteHandler(0xA8010 + 2 * ssGA20::kRegEndHigh, 0x0F);
  IremM92Driver::WriteHandler(0xA8010 + 2 * ssGA20::kRegPlay, 0x01);
  EXPECT_TRUE(d->GetGa20()->IsPlaying(1));
  EXPECT_EQ(IremM92Driver::ReadHandler(0xA801E), 1u);
}

}  // namespace

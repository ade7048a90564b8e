// The Taito ZN and G-Net sound board: an MN10200 program found through the
// mailbox interrupt, its bus and ports, the G-Net byte order, the DSP's
// filter group and FIFO line, the bounds on the files and the PCM size,
// the board through the catalogue, and its rows in the driver list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/taito_family.h"
#include "drivers/taito/taito_zsg2_driver.h"
#include "dsp/tms57002/tms57002.h"
#include "sound/chips/zsg2.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/taito/zsg2_fixture.h"
#include "tests/dsp/tms57002/harness.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/driver_list.h"

namespace {

using zsg2fixture::kChipBus;
using zsg2fixture::kProgramAt;
using zsg2fixture::kToneCode;
using zsg2fixture::SinePcm;
using zsg2fixture::SoundProgram;

struct TaitoZsg2Test : boardtest::BoardTest {
  TaitoZSG2Driver* StartAs(const std::string& type, const std::vector<boardtest::Rom>& roms,
                           const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_taito);
    return OpenTitle<TaitoZSG2Driver>("taito", type, "zsg2",
                                      {{"sound.bin", SoundProgram()},
                                       {"low.bin", {0x11, 0x22, 0x33, 0x44}},
                                       {"pcm.bin", SinePcm()},
                                       {"dspload.bin", SoundProgram(true)},
                                       {"big.bin", std::vector<uint8_t>(0x100, 0x5A)},
                                       {"writer.bin", {0x80, 0x55, 0xF4, 0x44, 0x00, 0x00, 0xC0, 0xEA, 0xF9}}},
                                      roms, options);
  }
  TaitoZSG2Driver* StartZn() {
    return StartAs("zn", {{"code", "sound.bin", int32_t(kProgramAt)}, {"pcm", "pcm.bin"}});
  }
};

uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Three words per code at the ring's position, the ring wrapping from 256 to
// 128; the interrupt brings the program in, which keys the voice.
TEST_F(TaitoZsg2Test, PlayPostsThreeWordsAndInterruptsTheProgram) {
  TaitoZSG2Driver* d = StartZn();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetMailboxPosition(), 128u);
  EXPECT_EQ(d->GetChip()->Read(4), 0x3FFF) << "the boot program wrote voice 0";
  EXPECT_FALSE(d->GetChip()->GetVoice(0).status & ssZSG2::kActive);

  ASSERT_TRUE(d->Play(kToneCode));
  const uint8_t* box = d->GetMailbox();
  EXPECT_EQ(Word(box + 128), 0x55000001u);
  EXPECT_EQ(Word(box + 132), 0x55000001u);
  EXPECT_EQ(Word(box + 136), 0x55001201u);
  EXPECT_EQ(d->GetMailboxPosition(), 140u);
  EXPECT_EQ(cpumem_read8(0xE00089), 0x12) << "the program sees the mailbox";
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR) << "a pulse";
  d->Update(0.001, 44100);
  EXPECT_TRUE(d->GetChip()->GetVoice(0).status & ssZSG2::kActive);

  for (int i = 0; i < 9; ++i) d->Play(i);
  EXPECT_EQ(d->GetMailboxPosition(), 248u);
  d->Play(0x34);  // the eleventh: 248, 252, then 128
  EXPECT_EQ(Word(box + 248), 0x55000001u);
  EXPECT_EQ(Word(box + 252), 0x55000001u);
  EXPECT_EQ(Word(box + 128), 0x55003401u);
  EXPECT_EQ(d->GetMailboxPosition(), 132u);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(Word(box + 136), 0x55000001u) << "Stop posts code 0";
}

// The MN10200's bus: the chip's registers by word, the DSP's host port, the
// on-chip registers, and nothing elsewhere in the low 64 KB.
TEST_F(TaitoZsg2Test, BusReachesTheChipTheDspAndTheOnChipRegisters) {
  TaitoZSG2Driver* d = StartZn();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read16(kChipBus + 2 * 15), 0x1F80u);
  cpumem_write16(kChipBus + 2 * 4, 0x1234);
  EXPECT_EQ(d->GetChip()->GetVoice(0).step, 0x1235u);
  EXPECT_EQ(cpumem_read16(kChipBus + 0x800), 0u) << "past the chip";
  EXPECT_EQ(cpumem_read8(0xFC51), 0x11) << "IRQ0's enable and level as the program set them";
  cpumem_write16(0xFC50, 0x2200);
  EXPECT_EQ(cpumem_read8(0xFC51), 0x22);
  EXPECT_EQ(cpumem_read16(0x1234), 0u);
  cpumem_write8(0x400010, 0x77);
  EXPECT_EQ(d->GetRam()[0x10], 0x77);
  EXPECT_EQ(cpumem_read8(kProgramAt), 0xFC);
  EXPECT_EQ(cpumem_read8(0xC00001), 0u);
}

// Reads compare the whole port number; writes use its low three bits; port
// 1 drives the DSP's two load lines (0: load mode).
TEST_F(TaitoZsg2Test, PortsLatchAndDriveTheDspLoadLines) {
  TaitoZSG2Driver* d = StartZn();
  ASSERT_NE(d, nullptr);
  const struct {
    uint16_t port;
    uint8_t read;
  } fresh[] = {{0, 0xFF}, {1, 0x00}, {2, 0xFF}, {4, 0xFF}, {5, 0xFF}, {7, 0xFF}, {8, 0xFF}, {0x101, 0xFF}};
  for (const auto& c : fresh) EXPECT_EQ(TaitoZSG2Driver::ReadPort(c.port), c.read) << c.port;
  TaitoZSG2Driver::WritePort(0x0A, 0x5A);  // port 2
  EXPECT_EQ(TaitoZSG2Driver::ReadPort(2), 0x5A);
  EXPECT_EQ(TaitoZSG2Driver::ReadPort(0x0A), 0xFF);
  TaitoZSG2Driver::WritePort(6, 0x12);
  EXPECT_EQ(TaitoZSG2Driver::ReadPort(6), 0xFF);

  TMS57002* dsp = d->GetDsp();
  TaitoZSG2Driver::WritePort(1, 0x03);
  EXPECT_EQ(TaitoZSG2Driver::ReadPort(1), 0x03);
  EXPECT_FALSE(dsp->CoreFlags & (TMS57002::kProgramLoadMode | TMS57002::kCoefLoadMode));
  TaitoZSG2Driver::WritePort(1, 0x01);
  EXPECT_EQ(TaitoZSG2Driver::ReadPort(1), 0x01);
  EXPECT_TRUE(dsp->CoreFlags & TMS57002::kCoefLoadMode);
  EXPECT_FALSE(dsp->CoreFlags & TMS57002::kProgramLoadMode);
  TaitoZSG2Driver::WritePort(1, 0x03);
  TaitoZSG2Driver::WritePort(1, 0x02);
  EXPECT_TRUE(dsp->CoreFlags & TMS57002::kProgramLoadMode);
}

// The sound program's own port writes (P1OUT of the MN10200) drive the
// DSP's load lines: at boot it enters program load, sends ST0, ST1 and the
// program through the host port and releases both lines.
TEST_F(TaitoZsg2Test, SoundProgramLoadsTheDspThroughPort1) {
  TaitoZSG2Driver* d = StartAs("zn", {{"code", "dspload.bin", int32_t(kProgramAt)}, {"pcm", "pcm.bin"}});
  ASSERT_NE(d, nullptr);
  const TMS57002* dsp = d->GetDsp();
  EXPECT_EQ(TaitoZSG2Driver::ReadPort(1), 0x03) << "the last byte the program wrote to port 1";
  EXPECT_FALSE(dsp->CoreFlags & (TMS57002::kProgramLoadMode | TMS57002::kCoefLoadMode));
  const std::vector<uint32_t> words = zsg2fixture::DspWords();
  EXPECT_EQ(dsp->ST0, words[0]);
  EXPECT_EQ(dsp->ST1, words[1]);
  for (size_t i = 2; i < words.size(); ++i) EXPECT_EQ(dsp->ProgramMemory[i - 2], words[i]) << i;
  EXPECT_EQ(cpumem_read8(zsg2fixture::kPort1Out), 0x03) << "P1OUT reads its latch";
}

// A program loaded through port 1 and the host port sends input 0 to output
// 2: group 0 adds half of it to buffers 0 and 1 and halves all four; other
// groups are left alone.
TEST_F(TaitoZsg2Test, FilterGroupZeroMixesTheDspAndHalves) {
  TaitoZSG2Driver* d = StartZn();
  ASSERT_NE(d, nullptr);
  using namespace tms57002_test;
  TaitoZSG2Driver::WritePort(1, 0x02);
  const uint32_t words[] = {TMS57002::kInput16, 0, ins(LDMHD, STSI0D, data_at(0)), ins(0, STMSO2), kIdleWord};
  for (uint32_t w : words)
    for (int shift : {16, 8, 0}) cpumem_write8(0xC00000, uint8_t(w >> shift));
  TaitoZSG2Driver::WritePort(1, 0x03);

  constexpr unsigned kFrames = 6;
  std::vector<int32_t> bufs[4];
  auto run = [&](int group) {
    for (int i = 0; i < 4; ++i) bufs[i].assign(kFrames, 0x1000 * (i + 1));
    void* out[4] = {bufs[0].data(), bufs[1].data(), bufs[2].data(), bufs[3].data()};
    d->FilterOutput(group, out, kFrames);
  };
  run(1);
  for (int i = 0; i < 4; ++i)
    for (int32_t s : bufs[i]) EXPECT_EQ(s, 0x1000 * (i + 1)) << "group 1, buffer " << i;
  run(0);
  // The DSP's output is one sample late.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bufs[i][0], 0x800 * (i + 1)) << i;
  for (unsigned f = 1; f < kFrames; ++f) {
    EXPECT_EQ(bufs[0][f], (0x1000 + 0x800) >> 1) << f;
    EXPECT_EQ(bufs[1][f], (0x2000 + 0x800) >> 1) << f;
    EXPECT_EQ(bufs[2][f], 0x1800) << f;
    EXPECT_EQ(bufs[3][f], 0x2000) << f;
  }
}

// Line 1 is asserted while the DSP's update FIFO holds data (a coefficient
// address and then four bytes in coefficient-load mode), and each change
// gives the program 20 cycles.
TEST_F(TaitoZsg2Test, FifoLineFollowsTheDsp) {
  TaitoZSG2Driver* d = StartZn();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetDsp()->GetEmptyLine(), 1);
  EXPECT_EQ(d->GetLine(1), CPU_LINE_CLEAR);
  TaitoZSG2Driver::WritePort(1, 0x01);
  const uint64_t before = d->ElapsedCycles();
  for (uint8_t b : {0x05, 0x01, 0x02, 0x03, 0x04}) cpumem_write8(0xC00000, b);
  EXPECT_EQ(d->GetDsp()->GetEmptyLine(), 0);
  EXPECT_EQ(d->GetLine(1), CPU_LINE_ASSERT);
  EXPECT_GE(d->ElapsedCycles() - before, uint64_t{TaitoZSG2Driver::kEmptyRunCycles});
  d->GetDsp()->Reset();
  EXPECT_EQ(d->GetLine(1), CPU_LINE_CLEAR);
}

// The program writes the host port in a loop (MOV 0x55,D0 / loop: MOVB
// D0,(0xC00000) / BRA loop) in coefficient-load mode: the FIFO changes from
// inside the program's own slice, which moves line 1 and runs nothing
// nested, so the slice keeps its length.
TEST_F(TaitoZsg2Test, ProgramsOwnHostWriteOnlyMovesTheLine) {
  TaitoZSG2Driver* d = StartAs("zn", {{"code", "writer.bin", int32_t(kProgramAt)}});
  ASSERT_NE(d, nullptr);
  TaitoZSG2Driver::WritePort(1, 0x01);
  const uint64_t before = d->ElapsedCycles();
  d->Update(0.001, 44100);
  const uint64_t ran = d->ElapsedCycles() - before;
  EXPECT_GE(ran, 12500u);
  EXPECT_LT(ran, 12510u);
  EXPECT_EQ(d->GetLine(1), d->GetDsp()->GetEmptyLine() ? CPU_LINE_CLEAR : CPU_LINE_ASSERT);
  EXPECT_NE(d->GetDsp()->FifoWrite, 0) << "the program's writes reached the FIFO";
}

// "gnet" swaps every byte pair from 0x80000 and the whole PCM memory; "zn"
// keeps the files' order.
TEST_F(TaitoZsg2Test, GnetSwapsProgramPairsFrom0x80000AndThePcm) {
  for (const char* type : {"zn", "gnet"}) {
    SCOPED_TRACE(type);
    const bool gnet = std::string(type) == "gnet";
    TaitoZSG2Driver* d = StartAs(type, {{"code", "low.bin", 0x7FFFE}, {"code", "low.bin", 0x80000}, {"pcm", "low.bin"}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetVariant(), gnet ? TaitoZSG2Driver::kGnet : TaitoZSG2Driver::kZn);
    const uint8_t* p = d->GetProgram();
    EXPECT_EQ(p[0x7FFFE], 0x11);
    EXPECT_EQ(p[0x7FFFF], 0x22);
    EXPECT_EQ(p[0x80000], gnet ? 0x22 : 0x11);
    EXPECT_EQ(p[0x80001], gnet ? 0x11 : 0x22);
    EXPECT_EQ(p[0x80002], gnet ? 0x44 : 0x33);
    EXPECT_EQ(d->GetPcm()[0], gnet ? 0x22 : 0x11);
    EXPECT_EQ(d->GetPcm()[3], gnet ? 0x33 : 0x44);
    ssSoundTask::DestroyInstance();
  }
}

// Files stop at their memory's end and "pcm_size" is made even and bounded;
// none of it fails the open.
TEST_F(TaitoZsg2Test, FilesAndPcmSizeAreBounded) {
  const struct {
    int pcm_size;
    size_t kept;
  } cases[] = {{0x401, 0x400}, {0x80, 0x80}, {0x7FFFFFFF, TaitoZSG2Driver::kPcmLimit}, {-2, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pcm_size);
    TaitoZSG2Driver* d = StartAs("zn",
                                 {{"code", "big.bin", 0xFFF80}, {"code", "big.bin", 0x100000}, {"pcm", "big.bin", 0x40}},
                                 {{"pcm_size", c.pcm_size}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetPcmSize(), c.kept);
    EXPECT_EQ(d->GetProgram()[TaitoZSG2Driver::kProgramSize - 1], 0x5A) << "the part that fits";
    if (c.kept > 0x40) {
      EXPECT_EQ(d->GetPcm()[c.kept - 1], c.kept <= 0x140 ? 0x5A : 0);
    }
    ssSoundTask::DestroyInstance();
  }
}

// The DSP program the sound program loads through port 1 adds input 0 to
// the mix: the left channel, half of outputs 0 and 2 without it, gains half
// of the DSP's output 2, which carries input 0 (the voice's send): 3/4
// against 1/2.
TEST(TaitoZsg2Catalogue, DspLoadedThroughPort1RaisesTheLevel) {
  double rms[2] = {};
  for (const bool load : {false, true}) {
    SCOPED_TRACE(load ? "the DSP loaded" : "no DSP program");
    const boardtest::CataloguePlay p = boardtest::PlayThroughCatalogue(
        {.family = "taito", .type = "zn", .archive = load ? "zndsp" : "zndry",
         .members = {{"sound.bin", SoundProgram(load)}, {"pcm.bin", SinePcm()}},
         .roms = {{"code", "sound.bin", int32_t(kProgramAt)}, {"pcm", "pcm.bin"}},
         .code = kToneCode});
    ASSERT_TRUE(p.opened) << p.error;
    const std::vector<double> tone = p.From(0.2);
    ASSERT_GE(tone.size(), 8192u);
    rms[load] = sigtest::AcRms(tone);
  }
  ASSERT_GT(rms[0], 100.0);
  EXPECT_NEAR(rms[1] / rms[0], 1.5, 0.02);
}

TEST(TaitoZsg2List, DriverListNamesBothSystems) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  const std::vector<mirl_test::ListedOption> options = {{"pcm_mix", "0x100(256)", "ZSG-2 mixing level"},
                                                        {"pcm_size", "0x400000(4194304)", "ZSG-2 PCM data size"}};
  mirl_test::ExpectDriverListRows(list, {{"taito", "zn", "TAITO ZN SYSTEM", {"code", "pcm"}, options},
                                     {"taito", "gnet", "TAITO G-NET SYSTEM", {"code", "pcm"}, options}});
}

}  // namespace

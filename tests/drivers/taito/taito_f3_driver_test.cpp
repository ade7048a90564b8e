#include "drivers/taito/taito_f3_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/taito/taito_family.h"
#include "dsp/es5510/es5510.h"
#include "sound/chips/es5505.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/taito/taito_f3_fixture.h"

namespace {

using boardtest::Image;
using Bytes = std::vector<uint8_t>;

struct TaitoF3Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }

  TaitoF3Driver* Open(std::vector<mirl_test::Member> members, std::vector<boardtest::Rom> roms,
                      const std::vector<std::pair<std::string, int>>& options = {}) {
    return OpenTitle<TaitoF3Driver>("taito", "f3system", "f3fixture", members, roms, options);
  }
  TaitoF3Driver* OpenFixture(const std::vector<std::pair<std::string, int>>& options = {}) {
    return Open(f3test::Members(), f3test::Items(), options);
  }

  // The queue's cells from offset `from`, `n` bytes, wrapping.
  static Bytes Cells(const TaitoF3Driver& d, uint32_t from, size_t n) {
    Bytes out;
    for (size_t i = 0; i < n; ++i) out.push_back(d.GetShared()[(from + 2 * i) % TaitoF3Driver::kQueueSize]);
    return out;
  }
};

// ---- Queue -------------------------------------------------------------------

TEST_F(TaitoF3Test, GenericSequenceStopsTheLastCodeThenStartsTheNew) {
  TaitoF3Driver* d = OpenFixture();
  ASSERT_NE(d, nullptr);
  const uint32_t before = d->GetWriteIndex();
  EXPECT_EQ(before, 2u * 14) << "Open's stop: 04 86 00 00, 03 82 00, 03 81 00, 04 86 00 7F";
  d->Play(5);
  const Bytes expected = {0x04, 0x86, 0x00, 0x00, 0x03, 0x82, 0x00, 0x03, 0x81, 0x05, 0x04, 0x86, 0x05, 0x7F};
  EXPECT_EQ(Cells(*d, before, expected.size()), expected);
  EXPECT_EQ(d->GetWriteIndex(), before + 2 * expected.size());

  // Across the ring's end; an odd or too large index left in shared RAM
  // still lands on a cell.
  struct Case {
    uint16_t index;
    uint32_t first;
  } cases[] = {{0x07FC, 0x07FC}, {0x0FFF, 0x07FE}, {0x0013, 0x0012}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    d->GetSharedForTest()[TaitoF3Driver::kIndexHigh] = uint8_t(c.index >> 8);
    d->GetSharedForTest()[TaitoF3Driver::kIndexLow] = uint8_t(c.index);
    d->Play(7);
    const Bytes bytes = {0x04, 0x86, 0x05, 0x00, 0x03, 0x82, 0x05, 0x03, 0x81, 0x07, 0x04, 0x86, 0x07, 0x7F};
    EXPECT_EQ(Cells(*d, c.first, bytes.size()), bytes);
    EXPECT_EQ(d->GetWriteIndex(), (c.first + 2 * bytes.size()) % 0x800);
    d->Play(5);
  }
}

// A main program in four byte lanes holding a table at 100h. Code n's entry
// points at a sequence; code 0's is of no kind.
struct Table {
  Image main{0x1000};
  void Entry(uint32_t code, uint32_t address) { main.at(0x100 + 4 * code).long_be(address); }
  void Sequence(uint32_t code, uint32_t address, std::initializer_list<uint8_t> bytes) {
    Entry(code, address);
    main.at(address).emit(bytes);
  }
  std::vector<mirl_test::Member> Members() const {
    std::vector<mirl_test::Member> out = f3test::Members();
    for (uint32_t k = 0; k < 4; ++k) {
      Bytes lane(main.bytes.size() / 4);
      for (size_t i = 0; i < lane.size(); ++i) lane[i] = main.bytes[4 * i + k];
      out.push_back({"main" + std::to_string(k) + ".bin", lane});
    }
    return out;
  }
  static std::vector<boardtest::Rom> Items() {
    std::vector<boardtest::Rom> out = f3test::Items();
    for (int k = 0; k < 4; ++k) out.push_back({"main" + std::to_string(k), "main" + std::to_string(k) + ".bin", 0});
    return out;
  }
};

TEST_F(TaitoF3Test, TableSequencesOfEveryKind) {
  Table t;
  t.Sequence(0, 0x300, {0xFF});
  t.Sequence(1, 0x400, {0, 0x85, 0x40});                          // kind 0
  t.Sequence(2, 0x410, {1, 0x10, 0x50, 0x60});                    // kind 1
  t.Sequence(3, 0x420, {2, 0x02, 0x11, 0x03, 0x22, 0x33, 0x44});  // kind 2, pair 11
  t.Sequence(4, 0x430, {3, 3, 0xAA, 0xBB, 0xCC});                 // kind 3
  t.Sequence(5, 0x440, {3, 0});                                   // raw, no bytes
  t.Entry(6, 0x00FFFFF0);                                         // outside the main area
  t.Sequence(7, 0x450, {2, 0x00, 0x11, 0x03, 0x22, 0x33, 0x44});  // pair index below 0
  TaitoF3Driver* d = Open(t.Members(), Table::Items(), {{"tbloffs", 0x100}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetWriteIndex(), 0u) << "code 0's sequence appends nothing";

  struct Step {
    int code;
    Bytes appended;
  } steps[] = {
      {1, {0x03, 0x81, 0x85, 0x04, 0x86, 0x85, 0x40, 0x04, 0x86, 0x05, 0x40}},
      {2, {0x04, 0x86, 0x85, 0x00, 0x03, 0x82, 0x85,  // the stop of code 1
           0x03, 0x81, 0x10, 0x04, 0x86, 0x10, 0x50, 0x04, 0x88, 0x10, 0x60}},
      {3, {0x04, 0x86, 0x10, 0x00, 0x03, 0x82, 0x10,  // the stop of code 2
           0x06, 0x8D, 0x02, 0x03, 0x22, 0x33, 0x06, 0x8E, 0x02, 0x03, 0x44, 0x11}},
      {4, {0x05, 0x8F, 0x02, 0x03, 0x44, 0xAA, 0xBB, 0xCC}},  // the pair stop, raw bytes
      {5, {}},
      {6, {}},
      {7, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.code);
    const uint32_t before = d->GetWriteIndex();
    d->Play(s.code);
    EXPECT_EQ(Cells(*d, before, s.appended.size()), s.appended);
    EXPECT_EQ(d->GetWriteIndex(), before + 2 * s.appended.size());
  }
  EXPECT_EQ(d->GetSlots()[5], 0);
  EXPECT_EQ(d->GetSlots()[11], 0);

  // A kind 2 start whose pair still holds something stops it first.
  d->Play(0);
  d->GetSlotsForTest()[11] = 0x77;
  uint32_t before = d->GetWriteIndex();
  d->Play(3);
  const Bytes pair = {0x05, 0x8F, 0x02, 0x03, 0x77,                    // the old pair's stop
                      0x06, 0x8D, 0x02, 0x03, 0x22, 0x33, 0x06, 0x8E, 0x02, 0x03, 0x44, 0x11};
  EXPECT_EQ(Cells(*d, before, pair.size()), pair);
  EXPECT_EQ(d->GetSlots()[11], 0x44);
  // An empty-slot pair stop appends nothing and leaves the index.
  d->GetSlotsForTest()[11] = 0;
  before = d->GetWriteIndex();
  d->Play(0);
  EXPECT_EQ(d->GetWriteIndex(), before);
}

// ---- Images ------------------------------------------------------------------

TEST_F(TaitoF3Test, LanesLandWhereTheBoardSeesThem) {
  const Bytes main0 = boardtest::Pattern(0x100, 1), sub2 = boardtest::Pattern(0x100, 2);
  std::vector<mirl_test::Member> members = f3test::Members();
  members.push_back({"main0.bin", main0});
  members.push_back({"main2.bin", main0});
  members.push_back({"sub2.bin", sub2});
  std::vector<boardtest::Rom> roms = f3test::Items();
  roms.push_back({"main0", "main0.bin", 0x1234});  // lane offsets are not used
  roms.push_back({"main2", "main2.bin", 0});
  roms.push_back({"sub2", "sub2.bin", 0});
  roms.push_back({"pcm", "sub2.bin", 0x8001});
  TaitoF3Driver* d = Open(members, roms, {{"sub_size", 0x1000}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetMain()[0], main0[0]);
  EXPECT_EQ(d->GetMain()[4 * 7], main0[7]);
  EXPECT_EQ(d->GetMain()[4 * 7 + 2], main0[7]);
  EXPECT_EQ(d->GetMain()[4 * 7 + 1], 0);
  ASSERT_EQ(d->GetSub().size(), TaitoF3Driver::kSubMax) << "sub2 needs the 4 MB area";
  EXPECT_EQ(d->GetSub()[0x200000], sub2[1]);
  EXPECT_EQ(d->GetSub()[0x200001], sub2[0]);
  const Image program = f3test::Program();
  EXPECT_EQ(Bytes(d->GetSub().begin(), d->GetSub().begin() + 0x1000), program.bytes);
  // Each "pcm" byte is the high byte of a little-endian word, the offset in
  // bytes of the 16-bit memory.
  EXPECT_EQ(d->GetSamples()[0x8001 + 1], sub2[0]);
  EXPECT_EQ(d->GetSamples()[0x8001 + 3], sub2[1]);
  EXPECT_EQ(d->GetSamples()[0x8001 + 2], 0);
  EXPECT_EQ(d->GetSamples()[1], f3test::SinePcm()[0]);
  EXPECT_EQ(d->GetSamples()[3], f3test::SinePcm()[1]);
  EXPECT_EQ(d->GetBankMask(), 0xFFFFFFFFu) << "samples ending below 2 MB";
}

TEST_F(TaitoF3Test, SubAreaAndBankMaskFromTheItems) {
  EXPECT_EQ(TaitoF3Driver::SubAreaSize(0x80000, false), 0x80000u);
  EXPECT_EQ(TaitoF3Driver::SubAreaSize(0x180000, false), 0x180000u);
  EXPECT_EQ(TaitoF3Driver::SubAreaSize(0x1000, false), 0x80000u);
  EXPECT_EQ(TaitoF3Driver::SubAreaSize(-1, false), 0x80000u);
  EXPECT_EQ(TaitoF3Driver::SubAreaSize(0x180000, true), 0x400000u);
  EXPECT_EQ(TaitoF3Driver::SubAreaSize(0x7FFFFFFF, false), 0x400000u);
  EXPECT_EQ(TaitoF3Driver::BankMask(0, 0x400000), 3u);
  EXPECT_EQ(TaitoF3Driver::BankMask(0x800000, 0x200000), 5u);

  std::vector<mirl_test::Member> members = f3test::Members();
  members.push_back({"big.bin", Bytes(0x400000, 0x11)});
  std::vector<boardtest::Rom> roms = f3test::Items();
  roms.push_back({"pcm", "big.bin", 0});
  TaitoF3Driver* d = Open(members, roms);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetBankMask(), 3u);
  EXPECT_EQ(d->GetSub().size(), 0x80000u) << "no sub_size: 512 KB";
  EXPECT_EQ(d->GetSamples()[2 * 0x3FFFFF + 1], 0x11);

  // Banks go to the voices through the mask: bank 5 of a 3 mask is bank 1.
  cpumem_write16(0x300000 + 2 * 3, 5);
  EXPECT_EQ(d->GetChip()->GetCore()->voices[3].bank_offset, 1u << 20);
  cpumem_write8(0x300000 + 2 * 4 + 1, 2);
  EXPECT_EQ(d->GetChip()->GetCore()->voices[4].bank_offset, 2u << 20);
}

// ---- DUART and the effects processor ------------------------------------------

uint32_t DuartAddress(int reg) { return 0x280000 + 2 * uint32_t(reg) + 1; }

TEST_F(TaitoF3Test, OutputPortBitSixRunsTheEffectsProcessor) {
  TaitoF3Driver* d = OpenFixture();
  ASSERT_NE(d, nullptr);
  ES5510& esp = *d->GetEsp();
  EXPECT_EQ(esp.HaltLine, 0) << "running from the start";
  struct Step {
    int reg;
    uint8_t value;
    uint8_t halt;
  } steps[] = {{14, 0x40, 0}, {15, 0x40, 1}, {0, 0x40, 0}, {15, 0x01, 0}, {13, 0x00, 0}, {15, 0xFF, 1}, {9, 0x48, 0}};
  for (const Step& s : steps) {
    cpumem_write8(DuartAddress(s.reg), s.value);
    EXPECT_EQ(esp.HaltLine, s.halt) << "register " << s.reg << " value " << int(s.value);
  }
  EXPECT_EQ(d->GetOutputBits(), 0x48);
}

TEST_F(TaitoF3Test, DuartTimerInterruptAndItsAcknowledge) {
  TaitoF3Driver* d = OpenFixture();
  ASSERT_NE(d, nullptr);
  Duart68681Timer& duart = d->GetDuart();
  EXPECT_EQ(cpumem_read8(DuartAddress(12)), 0x0F) << "the vector at creation";
  cpumem_write8(DuartAddress(6), 1000 >> 8);
  cpumem_write8(DuartAddress(7), 1000 & 0xFF);
  cpumem_write8(DuartAddress(5), 0x08);
  cpumem_write8(DuartAddress(4), 0x30);
  EXPECT_NEAR(duart.GetTimer().period, 0.008, 1e-12);
  EXPECT_TRUE(Duart68681Timer::Expired(&duart));
  EXPECT_FALSE(Duart68681Timer::Expired(&duart)) << "one-shot";
  cpumem_write16(0x280000 + 2 * 4, 0x60);
  EXPECT_NEAR(duart.GetTimer().period, 0.0005, 1e-12);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Duart68681Timer::Expired(&duart));
  cpumem_write8(DuartAddress(5), 0x00);
  EXPECT_FALSE(Duart68681Timer::Expired(&duart));
  EXPECT_EQ(cpumem_read8(DuartAddress(5)), 0x08);
  EXPECT_EQ(cpumem_read8(DuartAddress(5)), 0x00);
  EXPECT_EQ(cpumem_read16(0x280000 + 2 * 2), 0xFFFF);

  d->OnTimer(TaitoF3Driver::kTimerId);
  EXPECT_EQ(d->GetCpu().GetLine(6), CPU_LINE_ASSERT);
  cpumem_write8(DuartAddress(12), 0x40);
  EXPECT_EQ(TaitoF3Driver::AcknowledgeIrq(6), 0x40);
  EXPECT_EQ(TaitoF3Driver::AcknowledgeIrq(2), M68K_INT_ACK_AUTOVECTOR);
  EXPECT_EQ(d->GetCpu().GetLine(6), CPU_LINE_ASSERT) << "the acknowledge leaves the line";
  EXPECT_EQ(cpumem_read8(DuartAddress(15)), 0);
  EXPECT_EQ(d->GetCpu().GetLine(6), CPU_LINE_CLEAR);
}

// A pass-through ESP program, loaded through the host port, copies serial
// inputs 0 and 1 (voice pair 1) to outputs 6 and 7: running, the wet path
// joins the dry sum; halted from the start, only the dry voice is heard.
TEST_F(TaitoF3Test, EffectsProcessorAddsItsPathOnlyWhenRunning) {
  using namespace es5510;
  auto mix = [this](bool run) {
    TaitoF3Driver* d = OpenFixture();
    if (!d) return std::vector<double>();
    const uint8_t none = ES5510::kZero;
    const uint64_t program[] = {
        word(none, none, ES5510::kSer0R + 0, ES5510::kSer0R + 6, MOV, 0, false, true, 6),
        word(none, none, ES5510::kSer0R + 1, ES5510::kSer0R + 7, MOV, 0, false, true, 6),
        word(none, none, none, none, END, 0, false, true, 6),
    };
    auto host = [](uint32_t reg, uint32_t value) { cpumem_write16(0x260000 + 2 * reg, uint16_t(value)); };
    cpumem_write8(DuartAddress(15), 0x40);  // halt while loading
    for (uint8_t a = 0; a < 3; ++a) {
      for (uint32_t i = 0; i < 6; ++i) host(3 + i, uint32_t(program[a] >> (40 - 8 * i)) & 0xFF);
      host(192, a);
    }
    host(160, ES5510::kDil);
    if (run) cpumem_write8(DuartAddress(14), 0x40);
    // Voice 0 of the fixture's sine, on pair 1 as well as pair 0 (two voices).
    ssES5505& chip = *d->GetChip();
    auto voice = [&chip](int v, uint16_t control) {
      chip.Write(30, uint16_t(v));
      chip.Write(2, f3test::kStep >> 1);
      chip.Write(8, 8);
      chip.Write(10, 0);
      chip.Write(12, 0xFFFF);
      chip.Write(14, 0xFFFF);
      chip.Write(16, 0xD000);  // well below the output's clamp
      chip.Write(18, 0xD000);
      chip.Write(0, control);
    };
    voice(1, 0x0D08);  // pair 1: the ESP's inputs
    voice(2, 0x0C08);  // pair 0: dry
    std::vector<double> out = Render(0.3);
    EXPECT_EQ(d->GetEsp()->GetSerial(6) != 0, run);
    return out;
  };
  const std::vector<double> halted = mix(false), running = mix(true);
  ASSERT_EQ(halted.size(), running.size());
  std::vector<double> wet(halted.size());
  for (size_t i = 0; i < wet.size(); ++i) wet[i] = running[i] - halted[i];
  // Every output word of the chip carries its voices in one format, the
  // pair that is heard and the groups the ESP hears alike: the program's
  // copy is as loud as the dry voice (it used to be 16 times quieter), and
  // nothing clips.
  const double dry = sigtest::AcRms(halted);
  EXPECT_GT(dry, 100.0);
  EXPECT_NEAR(sigtest::AcRms(wet) / dry, 1.0, 0.05);
  for (double v : running) EXPECT_LT(std::fabs(v), 32767.0 * 256);
}

// ---- The player's own path ------------------------------------------------------

// Voice 0 at full volume on a full-scale sine: the chip gives it 1/32 of
// full scale (the headroom of its 32 voices) and the board's "es5505_mix"
// 384/256 of that. It used to fill the output and clip on nearly every
// sample.
TEST(TaitoF3Catalogue, OneVoiceAtFullVolumeStaysBelowFullScale) {
  boardtest::ExpectOneFullVoiceBelowFullScale({.family = "taito",
                                               .type = "f3system",
                                               .archive = "f3full",
                                               .members = f3test::Members(f3test::Program(), 127),
                                               .roms = f3test::Items(),
                                               .code = 5},
                                              32767.0 / 32 * 384 / 256);
}

TEST_F(TaitoF3Test, StopSilencesTheVoice) {
  TaitoF3Driver* d = OpenFixture();
  ASSERT_NE(d, nullptr);
  d->Play(5);
  EXPECT_GT(sigtest::AcRms(Render(0.3)), 100.0);
  d->Stop();
  EXPECT_LT(boardtest::TailPeak(Render(0.3)), 2.0);
}

}  // namespace

// The Toaplan Z180 boards: the code ports and pending flags of each YM3812
// board, the chip's ports, the timer line, the clocks, the Ghox start
// handshake and shared RAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/toaplan/ghox_driver.h"
#include "drivers/toaplan/toaplan1_driver.h"
#include "drivers/toaplan/toaplan_family.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/toaplan/toaplan_fixture.h"

namespace {

using boardtest::Image;
using toaplantest::kStopCode;

// Ghox: the start byte at C001h is copied to FE00h at once and to FE01h
// in a loop. A program of the board's image size.
std::vector<uint8_t> GhoxProgram() {
  Image p(0x4000, 0xFF);
  // The first copy of C001h is made once, so FE00h keeps the value found before the driver
  // answers.
  p.at(0).emit({0xF3, 0x31, 0xF0, 0xFF, 0x3A, 0x01, 0xC0, 0x32, 0x00, 0xFE});
  // The jump distance 0xF8 is -8, which goes back over this load, store and jump (3 + 3 + 2
  // bytes), so FE01h follows later changes of C001h.
  p.emit({0x3A, 0x01, 0xC0, 0x32, 0x01, 0xFE, 0x18, 0xF8});
  return p.bytes;
}

// Starts a title whose only ROM is its sound program. StartAs may be called several times in one
// test; each call rebuilds the archive and entry, so a driver pointer from an earlier call should
// not be used after the next one.
struct ToaplanTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_toaplan); }
  template <typename D>
  D* StartAs(const char* type, const std::vector<uint8_t>& program) {
    MakeArchive("toafix", {{"sound.bin", program}});
    Entry("toaplan", type, "toafix", {{"code", "sound.bin"}});
    return Start() ? driver<D>() : nullptr;
  }
};

// An idle program: DI / JR $.
std::vector<uint8_t> Idle() { return {0xF3, 0x18, 0xFE}; }

TEST_F(ToaplanTest, CodeReachesEachBoardItsOwnWay) {
  {
    SCOPED_TRACE("fireshrk");
    auto* d = StartAs<Toaplan1Driver>("fireshrk", Idle());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Play(5));
    // Port 0x63 holds the pending flag and port 0xA0 the code. Reading the code does not clear the
    // flag; the write to 0xB0 does, and the code stays readable.
    EXPECT_EQ(cpumem_port_read(0x63), 1);
    EXPECT_EQ(cpumem_port_read(0xA0), 5);
    cpumem_port_write(0xB0, 0);
    EXPECT_EQ(cpumem_port_read(0x63), 0);
    EXPECT_EQ(cpumem_port_read(0xA0), 5);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(cpumem_port_read(0x63), 1);
    EXPECT_EQ(cpumem_port_read(0xA0), kStopCode);
  }
  {
    SCOPED_TRACE("tekipaki");
    auto* d = StartAs<Toaplan1Driver>("tekipaki", Idle());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Play(5));
    EXPECT_EQ(cpumem_port_read(0x60), 1);
    EXPECT_EQ(cpumem_port_read(0x84), 5);
    // This board needs no acknowledge write: reading the code at 0x84 has already cleared the
    // flag.
    EXPECT_EQ(cpumem_port_read(0x60), 0);
  }
  {
    SCOPED_TRACE("vimana");
    auto* d = StartAs<Toaplan1Driver>("vimana", Idle());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Play(5));
    // Vimana gets its code through memory, so the flag and code ports of the other two boards must
    // stay 0.
    EXPECT_EQ(cpumem_read8(0x8000), 5);
    for (int port : {0x60, 0x63, 0x84, 0xA0}) EXPECT_EQ(d->GetPort(port), 0) << port;
  }
}

TEST_F(ToaplanTest, OnlyTheVariantsChipPortsReachTheYm3812) {
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"fireshrk", {0x80, 0x81}}, {"tekipaki", {0x82, 0x83}}, {"vimana", {0x87, 0x8F}}};
  for (const auto& [type, chip_ports] : cases) {
    SCOPED_TRACE(type);
    auto* d = StartAs<Toaplan1Driver>(type, Idle());
    ASSERT_NE(d, nullptr);
    // Each board is tried on the chip ports of all three. Two of the six reach its YM3812; the
    // other four must simply return the last byte written, 0x55.
    for (int port : {0x80, 0x81, 0x82, 0x83, 0x87, 0x8F}) {
      const bool chip = port == chip_ports[0] || port == chip_ports[1];
      // Register 0x04 (timer control) at the select port, 0x80 (flag reset)
      // at the data port: the chip answers with its status, never 0x55.
      cpumem_port_write(port, (port & 0x09) ? 0x80 : 0x04);
      cpumem_port_write(port, 0x55);
      if (chip)
        EXPECT_NE(cpumem_port_read(port), 0x55) << port;
      else
        EXPECT_EQ(cpumem_port_read(port), 0x55) << port;
    }
  }
}

TEST_F(ToaplanTest, TimerExpiriesHoldIntZeroUntilTheChipReleasesIt) {
  auto* d = StartAs<Toaplan1Driver>("fireshrk", Idle());
  ASSERT_NE(d, nullptr);
  // Ids 1 and 2 both raise the line, id 4 leaves it raised, and id 3 releases it. The second pass
  // starts from a released line, so each expiry is shown to raise it alone.
  for (int id : {1, 2}) {
    d->OnTimer(id);
    EXPECT_EQ(d->GetLine(0), 1) << id;
    d->OnTimer(4);
    EXPECT_EQ(d->GetLine(0), 1) << id;
    d->OnTimer(3);
    EXPECT_EQ(d->GetLine(0), 0) << id;
  }
}

TEST_F(ToaplanTest, UpdateRunsEachBoardAtItsClock) {
  {
    auto* d = StartAs<Toaplan1Driver>("vimana", Idle());
    ASSERT_NE(d, nullptr);
    const uint64_t before = d->GetElapsedCycles();
    d->Update(0.001, 48000);
    // 1 ms at 3.5 MHz is 3,500 cycles. The margin of 16 allows for the CPU ending on a whole
    // instruction rather than on the exact cycle.
    EXPECT_NEAR(static_cast<double>(d->GetElapsedCycles() - before), 3500.0, 16.0);
  }
  {
    auto* d = StartAs<GhoxDriver>("ghox", GhoxProgram());
    ASSERT_NE(d, nullptr);
    // Opening Ghox already runs the CPU for the start handshake, so count from here and not from
    // zero.
    const uint64_t before = d->GetElapsedCycles();
    d->Update(0.001, 48000);
    EXPECT_NEAR(static_cast<double>(d->GetElapsedCycles() - before), 10000.0, 16.0);
  }
}

TEST_F(ToaplanTest, GhoxAnswersTheStartAndSharesItsRam) {
  auto* d = StartAs<GhoxDriver>("ghox", GhoxProgram());
  ASSERT_NE(d, nullptr);
  // Nothing has been rendered yet, so both bytes were stored while the title was opening.
  EXPECT_EQ(d->GetImage()[0xFE00], 0xFF);  // read before the answer
  EXPECT_EQ(d->GetImage()[0xFE01], 0xAA);  // and after
  EXPECT_EQ(d->GetImage()[0x8000], 0xFF);  // the image's fill outside the program
  ASSERT_TRUE(d->Play(3));
  EXPECT_EQ(cpumem_read8(0x0C000), 3);
  // The shared RAM appears at 0xC000 and again at 0x40000, so the code shows in both places and
  // the write to 0x40010 below lands at 0xC010.
  EXPECT_EQ(cpumem_read8(0x40000), 3);
  cpumem_write8(0x40010, 0x77);
  EXPECT_EQ(d->GetImage()[0xC010], 0x77);
  EXPECT_EQ(cpumem_read8(0x3FE01), 0xAA);  // internal RAM at its second place
  EXPECT_EQ(cpumem_read8(0x80000), 0);
  // The chip answers here too, so the expected value is taken from the chip itself.
  EXPECT_EQ(cpumem_read8(0x8000F), d->GetChip()->Read(1));
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[0xC000], kStopCode);
}

TEST_F(ToaplanTest, GhoxWithoutAnArchiveDoesNotOpen) {
  // No test creates this archive, so the start has to fail and leave its reason with the task.
  Entry("toaplan", "ghox", "no_such_archive", {{"code", "sound.bin"}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: no_such_archive");
  Entry("toaplan", "fireshrk", "no_such_archive", {{"code", "sound.bin"}});
  EXPECT_FALSE(Start());  // the YM3812 boards too
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: no_such_archive");
}

TEST_F(ToaplanTest, FactoriesAnswerOnlyTheirSubtypes) {
  MakeArchive("toafix", {{"sound.bin", Idle()}});
  for (const char* type : {"fireshrk", "vimana", "tekipaki", "ghox"}) {
    Entry("toaplan", type, "toafix", {{"code", "sound.bin"}});
    // Both factories are given the same entry, and exactly one must accept it: GhoxDriver for
    // ghox, Toaplan1Driver for the other three.
    ssSoundDriver* a = Toaplan1Driver::Create(entry);
    ssSoundDriver* b = GhoxDriver::Create(entry);
    EXPECT_EQ(a != nullptr, std::string(type) != "ghox") << type;
    EXPECT_EQ(b != nullptr, std::string(type) == "ghox") << type;
    // Create hands ownership to the caller. One of the two pointers is null, which delete accepts.
    delete a;
    delete b;
  }
  // The subtype is valid but the family name is not, so the factory must check both.
  Entry("toaplanx", "fireshrk", "toafix", {{"code", "sound.bin"}});
  EXPECT_EQ(Toaplan1Driver::Create(entry), nullptr);
}

}  // namespace

// Whole programs: the sound board's start-up routine with its lines callback,
// polling and FIRQ, and the checksum program alone and as two processors
// whose contexts are swapped around uneven slices.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/cores/konami/checksum_program.h"
#include "tests/cpu/cores/konami/konami_board.h"

namespace {

using namespace konami_test;

constexpr uint16_t kBoot = 0x8000;
constexpr uint16_t kPoll = kBoot + 19;     // LDA $5E00
constexpr uint16_t kLoopEnd = kBoot + 39;  // past BRA to the poll
constexpr uint16_t kStored = 0x4000;       // where the command routine puts A
constexpr uint16_t kFirqCount = 0x4100;

constexpr uint8_t kStartup[39] = {
    0x3D, 0xD0,              // ORCC #$D0
    0x48, 0x59, 0x00,        // LDS #$5900
    0x10, 0x59,              // LDA #$59
    0x0C, 0x02,              // PSHS A
    0x0E, 0x08,              // PULS DP
    0x38, 0x1B,              // SETLN #$1B
    0xA9, 0x07, 0x20, 0x00,  // JSR $2000
    0x3C, 0xAF,              // ANDCC #$AF
    0x12, 0x07, 0x5E, 0x00,  // poll: LDA $5E00
    0x73, 0x08,              // BEQ clear
    0x12, 0x07, 0x5E, 0x01,  // LDA $5E01
    0xA9, 0x07, 0xE1, 0xC0,  // JSR $E1C0
    0x82, 0x07, 0x5E, 0x00,  // clear: CLR $5E00
    0x60, 0xEC,              // BRA poll
};

struct startup_board : board {
  startup_board() {
    for (size_t i = 0; i < sizeof kStartup; ++i) ram[kBoot + i] = kStartup[i];
    ram[0x2000] = 0x8F;                    // RTS
    load(0xE1C0, {0x3A, 0x07, 0x40, 0x00,  // STA $4000
                  0x8F});                  // RTS
    load(0x3000, {0x8B, 0x07, 0x41, 0x00,  // FIRQ: INC $4100
                  0x9F});                  // RTI
    poke16(0xFFF6, 0x3000);
    poke16(0xFFFE, kBoot);
    set_lines_callback(&record_lines);
    reset();
  }
};

bool in_loop(int64_t pc) { return pc >= kPoll && pc < kLoopEnd; }

TEST(KonamiPrograms, StartupRoutineSetsUpAndServesCommands) {
  startup_board b;
  run(400);
  EXPECT_EQ(lines_seen, std::vector<int>{0x1B});
  EXPECT_EQ(reg(KONAMI_S), 0x5900);
  EXPECT_NE(context().wait_state & KONAMI_S_LOADED, 0);  // the NMI is armed
  EXPECT_EQ(reg(KONAMI_DP), 0x59);
  EXPECT_EQ(reg(KONAMI_CC) & 0x50, 0);  // both masks open
  EXPECT_TRUE(in_loop(reg(KONAMI_PC)));

  // A command: 1 at 0x5E00, the value at 0x5E01, written while the loop
  // is about to read the flag (a flag read just before would be cleared
  // unseen, as on the board).
  for (int i = 0; i < 10 && reg(KONAMI_PC) != kPoll; ++i) step();
  ASSERT_EQ(reg(KONAMI_PC), kPoll);
  b[0x5E00] = 1;
  b[0x5E01] = 0x12;
  run(200);
  EXPECT_EQ(b[kStored], 0x12);
  EXPECT_EQ(b[0x5E00], 0x00);
  EXPECT_TRUE(in_loop(reg(KONAMI_PC)));

  // A FIRQ taken in the polling loop returns to it.
  set_line(KONAMI_FIRQ_LINE, CPU_LINE_ASSERT);
  EXPECT_EQ(reg(KONAMI_PC), 0x3000);
  set_line(KONAMI_FIRQ_LINE, CPU_LINE_CLEAR);
  run(100);
  EXPECT_EQ(b[kFirqCount], 1);
  EXPECT_TRUE(in_loop(reg(KONAMI_PC)));
  EXPECT_EQ(reg(KONAMI_S), 0x5900);
  EXPECT_EQ(acknowledged, std::vector<int>{KONAMI_FIRQ_LINE});
}

using namespace konami_checksum;

TEST(KonamiPrograms, ChecksumAlone) {
  board b;
  load(b.ram.get(), kSeed11.seed);
  reset();
  for (int i = 0; i < 100 && reg(KONAMI_PC) != kDone; ++i) run(100);
  EXPECT_EQ(reg(KONAMI_PC), kDone);
  EXPECT_EQ(word(b.ram.get(), kSum), kSeed11.result);
  EXPECT_EQ(word(b.ram.get(), kCopy), kSeed11.result);
  EXPECT_EQ(d(), kSeed11.result);
  EXPECT_EQ(reg(KONAMI_X), 0);
  EXPECT_EQ(reg(KONAMI_Y), kSum);
  EXPECT_EQ(reg(KONAMI_S), 0x7F00);
}

TEST(KonamiPrograms, ChecksumInTwoSwappedContexts) {
  std::unique_ptr<uint8_t[]> ram[2] = {std::unique_ptr<uint8_t[]>(new uint8_t[0x10000]()),
                                       std::unique_ptr<uint8_t[]>(new uint8_t[0x10000]())};
  const expected want[2] = {kSeed11, kSeed200};
  std::vector<uint8_t> saved[2];
  for (int slot = 0; slot < 2; ++slot) {
    map_ram(slot, ram[slot].get());
    load(ram[slot].get(), want[slot].seed);
    cpu_clear_context(konami_info);
    konami_init(0, 0, nullptr, nullptr);
    reset();
    saved[slot].resize(static_cast<size_t>(cpu_get_int(konami_info, CPU_INFO_CONTEXT_SIZE)));
    konami_get_context(saved[slot].data());
  }
  const int slices[2] = {37, 53};
  auto pc_of = [&](int slot) {
    konami_context c;
    std::memcpy(&c, saved[slot].data(), sizeof c);
    return c.pc.w;
  };
  for (int round = 0; round < 1000 && (pc_of(0) != kDone || pc_of(1) != kDone); ++round)
    for (int slot = 0; slot < 2; ++slot) cpu_execute_in_slot(konami_info, slot, saved[slot].data(), slices[slot]);
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(pc_of(slot), kDone);
    EXPECT_EQ(word(ram[slot].get(), kSum), want[slot].result);
    EXPECT_EQ(word(ram[slot].get(), kCopy), want[slot].result);
  }
}

}  // namespace

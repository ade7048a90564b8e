#include "drivers/taito/taito_sound_comm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One step of a case: the main side writes, the sound side selects or reads,
// the driver's Update takes the arrival NMI.
struct Step {
  enum Kind { kWrite, kSelect, kRead, kUpdate } kind;
  int a = 0;         // value (write), data (select)
  int b = 0;         // slot (write)
  int expect = -1;   // read: the byte; update: 1 NMI, 0 none
  int status = -1;   // after the step, the status as read back (-1: unchecked)
};

Step Write(int value, int slot) { return {Step::kWrite, value, slot}; }
Step Select(int data) { return {Step::kSelect, data}; }
Step Read(int expect, int status = -1) { return {Step::kRead, 0, 0, expect, status}; }
Step Nmi(int count) { return {Step::kUpdate, 0, 0, count}; }

struct Case {
  const char* what;
  int echo;
  std::vector<Step> steps;
};

// The status as the sound program would see it, without disturbing the
// mailbox's selection: a fresh select of the status and back is not
// neutral, so the check reads a copy.
int StatusOf(const TaitoSoundComm& comm) {
  TaitoSoundComm copy = comm;
  copy.SlaveSelect(4);
  return copy.SlaveRead();
}

TEST(TaitoSoundComm, MailboxCases) {
  const Case cases[] = {
      {"a data read right after construction gives the status", 0, {Read(0)}},
      {"a value reads low nibble, high nibble, then 0",
       0,
       {Write(0x1A5, 0), Select(0), Read(0x5, 1), Read(0xA, 0), Read(0)}},
      {"two writes before a select: only the second is read",
       0,
       {Write(0x12, 0), Write(0x34, 0), Select(0), Read(0x4, 1), Read(0x3, 0)}},
      {"the stale high nibble: a write between the nibbles is not seen",
       0,
       {Write(0x12, 0), Select(0), Read(0x2), Write(0x56, 0), Read(0x1, 0), Select(0), Read(0x6, 0), Read(0x5, 0)}},
      {"status echo on: slot 0 full reads as 3", 1, {Write(7, 0), Select(4), Read(3)}},
      {"status echo off: slot 0 full reads as 1", 0, {Write(7, 0), Select(4), Read(1)}},
      {"slot 1 alone reads as 2 with echo on", 1, {Write(7, 1), Select(4), Read(2)}},
      {"control 5 holds the arrival NMI until control 6",
       0,
       {Select(5), Write(9, 0), Nmi(0), Nmi(0), Select(6), Nmi(1), Nmi(0)}},
      {"control 7 blocks as 5 does, 4 leaves the block", 0, {Select(7), Write(9, 0), Select(4), Nmi(0), Select(6), Nmi(1)}},
      {"control 1 selects slot 0 and leaves the NMI allowed",
       0,
       {Write(0x21, 0), Write(0x43, 1), Select(1), Read(0x1), Read(0x2), Write(1, 0), Nmi(1)}},
      {"control 3 selects slot 1", 0, {Write(0x21, 0), Write(0x43, 1), Select(3), Read(0x3, 3), Read(0x4, 1)}},
      {"any number of writes between two Updates give one NMI",
       0,
       {Write(1, 0), Write(2, 0), Write(3, 1), Nmi(1), Nmi(0), Write(4, 0), Nmi(1)}},
      {"bits above 7 are never seen", 0, {Write(0xFFF0, 0), Select(0), Read(0x0), Read(0xF), Read(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TaitoSoundComm comm(c.echo);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      switch (s.kind) {
        case Step::kWrite:
          comm.MasterWrite(s.a, s.b);
          EXPECT_TRUE(comm.IsPending());
          break;
        case Step::kSelect:
          comm.SlaveSelect(static_cast<uint8_t>(s.a));
          break;
        case Step::kRead:
          EXPECT_EQ(comm.SlaveRead(), s.expect);
          break;
        case Step::kUpdate: {
          const bool had = comm.IsPending();
          EXPECT_EQ(comm.TakeArrival() ? 1 : 0, s.expect);
          // A blocked NMI keeps the flag for later.
          if (had && s.expect == 0) {
            EXPECT_TRUE(comm.IsPending());
          }
          break;
        }
      }
      if (s.status >= 0) {
        EXPECT_EQ(StatusOf(comm), s.status);
      }
    }
  }
}

TEST(TaitoSoundComm, NmiFlagFollowsTheControlBits) {
  struct {
    int data;
    bool disabled_after;
  } cases[] = {{5, true}, {6, false}, {7, true}, {4, true}, {1, true}, {2, true}, {6, false}, {0, false}};
  TaitoSoundComm comm(0);
  // Applied in order: each row starts from the state the previous one left.
  for (const auto& c : cases) {
    comm.SlaveSelect(static_cast<uint8_t>(c.data));
    EXPECT_EQ(comm.IsNmiDisabled(), c.disabled_after) << c.data;
  }
}

}  // namespace

/*
 * Checks the driver shared by the Blazing Tornado and Grand Striker 2 boards. A song code is
 * placed at port 40h and announced by an NMI, whose handler in the test program logs the byte and
 * keys a tone on 21h. The tests render to let that handler run, then read the log, or call the
 * static port handlers directly. The last test puts a recording device in place of a real YM2610
 * and counts the sample bytes sent to it.
 */
#include "drivers/human/blazing_tornado_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/human/human_family.h"
#include "hwout/recording_stream.h"
#include "sound/fm/ym2610.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/human/blazing_tornado_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using bttest::kCount;
using bttest::kLog;
using bttest::Program;

struct BlazingTornadoTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_human); }
  // The task goes first, so that no driver is left using a device of the manager being removed.
  void TearDown() override {
    ssSoundTask::DestroyInstance();
    ssSetDirectDeviceManager(nullptr);
  }
  // Dropping the old task first lets one test open the driver twice. Both sample regions come from
  // a.bin, at different offsets.
  BlazingTornadoDriver* Open(const char* type) {
    ssSoundTask::DestroyInstance();
    return OpenTitle<BlazingTornadoDriver>(
        "human", type, "btfix", {{"snd.bin", Program()}, {"a.bin", boardtest::Pattern(0x1000, 4)}},
        {{"code", "snd.bin", 0x300}, {"adpcma", "a.bin", 0x20}, {"adpcmb", "a.bin"}});
  }
  int Logged() { return cpumem_read8(kCount); }
  int Log(int i) { return cpumem_read8(kLog + i); }
};

TEST_F(BlazingTornadoTest, CodeAtPort40WithAnNmiKeysTheTone) {
  BlazingTornadoDriver* d = Open("blzntrnd");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BLAZING TORNADO");
  EXPECT_TRUE(d->IsDeferredStart(nullptr));
  EXPECT_EQ(d->GetCode()[0], 0xF3);  // at the start whatever the offset
  EXPECT_EQ(d->GetAdpcmA()[0x1F], 0x80);
  EXPECT_EQ(d->GetAdpcmA()[0x20], boardtest::Pattern(0x1000, 4)[0]);
  EXPECT_EQ(d->GetAdpcmB()[0x1000], 0x80);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // no boot slice

  ASSERT_TRUE(d->Play(0x121));
  // The program has not run at all before Play, so this slice covers its start as well as the NMI.
  Render(0.2);
  ASSERT_EQ(Logged(), 1);
  EXPECT_EQ(Log(0), 0x21);
  const std::vector<double> tone = Render(0.5);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);  // its pitch: tests/drivers/families/family_tone_test.cpp

  // The program cannot overwrite the code byte.
  BlazingTornadoDriver::PortWrite(0x0040, 0x55);
  EXPECT_EQ(BlazingTornadoDriver::PortRead(0x40), 0x21);
  ASSERT_TRUE(d->Stop());
  Render(0.2);
  ASSERT_EQ(Logged(), 2);
  EXPECT_EQ(Log(1), 0xFB);
}

TEST_F(BlazingTornadoTest, BanksUseTheLowTwoBits) {
  BlazingTornadoDriver* d = Open("blzntrnd");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x8000), 0xAA);  // the fixed part until a bank is chosen
  // The four banks of 4000h bytes start at 10000h in the ROM, each marked with B0h plus its
  // number. FEh & 3 = 2 shows B2h, though the port still reads back FEh.
  struct Case {
    uint8_t value, marker;
  } cases[] = {{0, 0xB0}, {1, 0xB1}, {3, 0xB3}, {4, 0xB0}, {0xFE, 0xB2}};
  for (const Case& c : cases) {
    BlazingTornadoDriver::PortWrite(0x00, c.value);
    EXPECT_EQ(cpumem_read8(0x8000), c.marker) << int(c.value);
    EXPECT_EQ(BlazingTornadoDriver::PortRead(0x00), c.value);
  }
  BlazingTornadoDriver::PortWrite(0x81, 0x12);  // stored as well as written
  EXPECT_NE(BlazingTornadoDriver::PortRead(0x12), 0x12);
  BlazingTornadoDriver::PortWrite(0x12, 0x34);
  EXPECT_EQ(BlazingTornadoDriver::PortRead(0x12), 0x34);
}

TEST_F(BlazingTornadoTest, GrandStriker2ClearsTheCodeFirstAndStopsWith89) {
  BlazingTornadoDriver* d = Open("gstrik2");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "GRAND STRIKER2");
  const uint64_t before = d->GetCpu().ElapsedCycles();
  // On this board Play sends 0, runs the CPU for about 1000 cycles, then sends the code. The gap
  // lets the handler log the 0 before 33h replaces it, so one Play makes two entries, while Stop
  // adds just one.
  ASSERT_TRUE(d->Play(0x33));
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - before), 1000.0, 25.0);
  Render(0.2);
  ASSERT_EQ(Logged(), 2);
  EXPECT_EQ(Log(0), 0x00);
  EXPECT_EQ(Log(1), 0x33);
  ASSERT_TRUE(d->Stop());
  Render(0.2);
  ASSERT_EQ(Logged(), 3);
  EXPECT_EQ(Log(2), 0x89);
}

TEST_F(BlazingTornadoTest, FinishStartUploadsOnlyToARealChip) {
  {
    BlazingTornadoDriver* d = Open("blzntrnd");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->GetOpnb()->HasRealChip());
    // With no chip attached there is nothing to upload, and this still counts as success.
    EXPECT_TRUE(d->FinishStart());
  }
  ssFakeDirectDeviceManager manager;
  ssRecordingDirectDevice* device = manager.AddDevice(SS_DEV_YM2610, BlazingTornadoDriver::kFmClock);
  // The manager must be in place before Open for the driver to find the device.
  ssSetDirectDeviceManager(&manager);
  BlazingTornadoDriver* d = Open("blzntrnd");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->GetOpnb()->HasRealChip());
  // Forget the writes made while opening, so that only those of FinishStart are counted.
  device->writes.clear();
  EXPECT_TRUE(d->FinishStart());
  // A count of -1 means that region was never selected, which differs from selected but sent no
  // data.
  long a = -1, b = -1, *current = nullptr;
  for (const auto& [reg, data] : device->writes) {
    // Register 203h selects the region, 1 for ADPCM-A and otherwise ADPCM-B, and restarts its
    // count; each write to 204h is then one byte of it. So 203h = 1 followed by two writes to 204h
    // leaves a = 2.
    if (reg == 0x203) *(current = data == 1 ? &a : &b) = 0;
    else if (reg == 0x204 && current) ++*current;
  }
  EXPECT_EQ(a, long(BlazingTornadoDriver::kAdpcmASize));
  EXPECT_EQ(b, long(BlazingTornadoDriver::kAdpcmBSize));
  // The manager is local to this test and would be gone before TearDown runs, so the cleanup is
  // done here.
  ssSoundTask::DestroyInstance();  // before the device goes
  ssSetDirectDeviceManager(nullptr);
}

}  // namespace

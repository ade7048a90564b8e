// The YM2203's SSG part run by the classic AY-3-8910 core: the front end
// forwards registers 0x00-0x0F to the AY core and the FM core sets the AY
// clock from the prescaler.
#include <gtest/gtest.h>

#include <vector>

#include "classic/sound/ay8910.h"
#include "classic/sound/sound_core.h"
#include "core/sound_task.h"
#include "tests/classic/sound/opn/opn_test_util.h"
#include "tests/sound/chips/signal.h"

using namespace opntest;

namespace {

constexpr int kRate = 44100;
constexpr int kClock = 3993600;

ay8910_state* g_ay = nullptr;

void SsgSetClock(void*, int clock) { ay8910_set_clock(g_ay, uint32_t(clock)); }
void SsgWrite(void*, int address, int data) { ay8910_write_reg(g_ay, address, data); }
const ssg_callbacks kSsg = {SsgSetClock, SsgWrite, nullptr, nullptr};

class Ym2203Ssg : public ::testing::Test {
 protected:
  void SetUp() override {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
    chip_start_context(kRate);
    chip_set_index(CHIP_TYPE_AY8910);
    g_ay = ay8910_start(nullptr, 0, kClock / 2, 1, nullptr, nullptr, nullptr, nullptr);
    ay8910_reset(0);
    chip_.reset(ym2203_init(kClock, kRate, nullptr, nullptr, &kSsg));
    ym2203_reset(chip_.get());
  }
  void TearDown() override {
    chip_mem_release_all(CHIP_TYPE_AY8910, g_ay);
    g_ay = nullptr;
  }
  // Front-end data write: SSG registers also go to the AY core.
  void Reg(int r, int v) {
    Write(chip_.get(), r, v);
    if (r < 0x10) kSsg.write(nullptr, r, v);
  }
  double ToneHz() {
    std::vector<int32_t> buf(22050, 0);
    int32_t* outs[1] = {buf.data()};
    ay8910_update(g_ay, 0, outs, int(buf.size()));
    return sigtest::Frequency(std::vector<double>(buf.begin() + 1000, buf.end()), kRate);
  }
  Owned<ym2203_state> chip_;
};

TEST_F(Ym2203Ssg, ToneFollowsTheSsgPrescaler) {
  Reg(0x00, 0x00);
  Reg(0x01, 0x01);  // TP 256
  Reg(0x07, 0x3E);  // tone A only
  Reg(0x08, 0x0F);
  EXPECT_EQ(chip_->registers[0x01], 0x01);
  // After reset the SSG runs at clock / 2 (divider 4): clock / (32 * TP).
  EXPECT_NEAR(ToneHz(), kClock / (32.0 * 256), 1.0);
  // The AY core takes a new clock into a period when its register is
  // written again.
  ym2203_write(chip_.get(), 0, 0x2E);  // divider 2
  EXPECT_NEAR(ToneHz(), kClock / (32.0 * 256), 1.0);
  Reg(0x01, 0x01);
  EXPECT_NEAR(ToneHz(), kClock / (16.0 * 256), 1.0);
  ym2203_write(chip_.get(), 0, 0x2F);  // divider 1
  Reg(0x01, 0x01);
  EXPECT_NEAR(ToneHz(), kClock / (8.0 * 256), 2.0);
}

}  // namespace

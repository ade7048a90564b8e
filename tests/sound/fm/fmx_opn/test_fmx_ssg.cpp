// SSG unit and decimator of the OPN-family fmx chips.
#include <gtest/gtest.h>

#include <vector>

#include "sound/fm/engines/fmx/fmx_ssg.h"
#include "tests/sound/fm/fmx_opn/fake_host.h"

namespace {

using fmx::psg_unit;

constexpr int32_t kAmp[32] = {
    0,    32,   78,   141,  178,  222,  262,  306,  369,  441,   509,   585,   701,   836,   965,   1112,
    1334, 1595, 1853, 2146, 2576, 3081, 3576, 4135, 5000, 6006, 7023, 8155, 9963, 11976, 14132, 16382,
};

struct SsgFixture : ::testing::Test {
    fmx_test::FakeHost host;
    psg_unit ssg {host};
    void SetUp() override { ssg.Reset(); }

    int32_t out(uint32_t ch)
    {
        int32_t o[3];
        ssg.Output(o);
        return o[ch];
    }
};

TEST_F(SsgFixture, FixedLevelGivesTableAmplitude)
{
    struct { uint8_t level; int32_t amp; } cases[] = {
        {0, 0}, {1, kAmp[3]}, {8, kAmp[17]}, {15, kAmp[31]},
    };
    ssg.Write(7, 0x3F); // tone and noise off everywhere: channels sound constantly
    for (auto c : cases) {
        ssg.Write(9, c.level);
        EXPECT_EQ(out(1), c.amp) << int(c.level);
    }
}

TEST_F(SsgFixture, TonePeriodSetsToggleInterval)
{
    // Period 0 behaves as 1; the 12-bit period uses the low nibble of the high register.
    struct { uint8_t lo, hi; uint32_t interval; } cases[] = {
        {0, 0, 1}, {1, 0, 1}, {5, 0, 5}, {0x34, 0x12, 0x234}, {0xFF, 0x0F, 0xFFF},
    };
    for (auto c : cases) {
        ssg.Reset();
        ssg.Write(7, 0x3E); // tone A only
        ssg.Write(8, 15);
        ssg.Write(0, c.lo);
        ssg.Write(1, c.hi);
        std::vector<uint32_t> edges;
        int32_t last = out(0);
        for (uint32_t i = 1; i <= c.interval * 4 && edges.size() < 3; ++i) {
            ssg.Clock();
            if (out(0) != last) {
                edges.push_back(i);
                last = out(0);
            }
        }
        ASSERT_EQ(edges.size(), 3u) << "period " << c.interval;
        EXPECT_EQ(edges[0], c.interval);
        EXPECT_EQ(edges[1] - edges[0], c.interval);
        EXPECT_EQ(edges[2] - edges[1], c.interval);
    }
}

// Records the noise bit (through channel A with tone off) after each clock.
std::vector<int> noise_bits(psg_unit& ssg, uint32_t clocks)
{
    std::vector<int> bits;
    int32_t o[3];
    for (uint32_t i = 0; i < clocks; ++i) {
        ssg.Clock();
        ssg.Output(o);
        bits.push_back(o[0] != 0);
    }
    return bits;
}

TEST_F(SsgFixture, NoisePeriodZeroStepsLikePeriodOne)
{
    for (uint8_t period : {0, 1}) {
        ssg.Reset();
        ssg.Write(7, 0x37); // noise A only
        ssg.Write(8, 15);
        ssg.Write(6, period);
        auto bits = noise_bits(ssg, 64);
        fmx_test::FakeHost h2;
        psg_unit ref(h2);
        ref.Reset();
        ref.Write(7, 0x37);
        ref.Write(8, 15);
        ref.Write(6, 1);
        EXPECT_EQ(bits, noise_bits(ref, 64)) << "period " << int(period);
        // The generator shifts every other clock: the bit only changes on even clocks.
        for (size_t i = 1; i + 1 < bits.size(); i += 2)
            EXPECT_EQ(bits[i], bits[i + 1]) << i;
    }
}

TEST_F(SsgFixture, NoiseIsMaximalLength17BitSequence)
{
    ssg.Write(7, 0x37);
    ssg.Write(8, 15);
    ssg.Write(6, 1); // one shift every two clocks
    constexpr uint32_t kPeriod = (1u << 17) - 1;
    auto bits = noise_bits(ssg, 4 * kPeriod + 8);
    std::vector<int> steps; // one bit per shift
    for (size_t i = 1; i < bits.size(); i += 2)
        steps.push_back(bits[i]);
    size_t ones = 0;
    for (size_t i = 0; i < kPeriod; ++i) {
        ASSERT_EQ(steps[i], steps[i + kPeriod]) << i;
        ones += steps[i];
    }
    // A maximal 17-bit sequence holds 2^16 ones and 2^16 - 1 zeros.
    EXPECT_EQ(ones, 1u << 16);
}

TEST_F(SsgFixture, EnvelopeShapes)
{
    // Envelope volume after `steps` envelope steps (period 1: one step per clock).
    struct { uint8_t shape; uint32_t steps; uint32_t volume; } cases[] = {
        {0x0A, 0, 31},  {0x0A, 31, 0},  {0x0A, 32, 0},  {0x0A, 63, 31}, {0x0A, 64, 31}, {0x0A, 95, 0},
        {0x09, 0, 31},  {0x09, 31, 0},  {0x09, 32, 0},  {0x09, 200, 0},
        {0x08, 31, 0},  {0x08, 32, 31}, {0x08, 40, 23},
        {0x0B, 31, 0},  {0x0B, 32, 31}, {0x0B, 300, 31},
        {0x0C, 0, 0},   {0x0C, 31, 31}, {0x0C, 32, 0},
        {0x0D, 31, 31}, {0x0D, 32, 31}, {0x0D, 99, 31},
        {0x0E, 31, 31}, {0x0E, 32, 31}, {0x0E, 63, 0},
        {0x0F, 31, 31}, {0x0F, 32, 0},  {0x0F, 99, 0},
        {0x00, 31, 0},  {0x00, 32, 0},  {0x04, 31, 31}, {0x04, 32, 0},
    };
    for (auto c : cases) {
        ssg.Reset();
        ssg.Write(7, 0x3F);
        ssg.Write(8, 0x10); // channel A follows the envelope
        ssg.Write(11, 1);
        ssg.Write(13, c.shape);
        for (uint32_t i = 0; i < c.steps; ++i)
            ssg.Clock();
        EXPECT_EQ(out(0), kAmp[c.volume]) << "shape " << int(c.shape) << " step " << c.steps;
    }
}

TEST_F(SsgFixture, EnvelopePeriodAndRestartOnShapeWrite)
{
    ssg.Write(7, 0x3F);
    ssg.Write(8, 0x10);
    ssg.Write(11, 0x00);
    ssg.Write(12, 0x01); // 256 clocks per step
    ssg.Write(13, 0x0C); // rising
    for (int i = 0; i < 255; ++i)
        ssg.Clock();
    EXPECT_EQ(out(0), kAmp[0]);
    ssg.Clock();
    EXPECT_EQ(out(0), kAmp[1]);
    for (int i = 0; i < 256 * 4; ++i)
        ssg.Clock();
    EXPECT_EQ(out(0), kAmp[5]);
    ssg.Write(13, 0x0C); // same value: the envelope still restarts
    EXPECT_EQ(out(0), kAmp[0]);
}

TEST_F(SsgFixture, OutputMaskSilencesChannels)
{
    ssg.Write(7, 0x3F);
    for (uint32_t r = 8; r <= 10; ++r)
        ssg.Write(r, 15);
    ssg.SetOutputMask(0x5);
    int32_t o[3];
    ssg.Output(o);
    EXPECT_EQ(o[0], kAmp[31]);
    EXPECT_EQ(o[1], 0);
    EXPECT_EQ(o[2], kAmp[31]);
}

TEST_F(SsgFixture, IoPortsGoToHostByDirection)
{
    host.io_in[0] = 0x5A;
    host.io_in[1] = 0xA5;
    ssg.Write(14, 0x11);
    ssg.Write(15, 0x22);
    EXPECT_TRUE(host.io_writes.empty()); // both ports are inputs after reset
    EXPECT_EQ(ssg.Read(14), 0x5A);
    EXPECT_EQ(ssg.Read(15), 0xA5);

    ssg.Write(7, 0xC0); // both outputs
    EXPECT_EQ(ssg.Read(14), 0x11);
    EXPECT_EQ(ssg.Read(15), 0x22);
    ssg.Write(14, 0x33);
    ssg.Write(15, 0x44);
    ASSERT_EQ(host.io_writes.size(), 2u);
    EXPECT_EQ(host.io_writes[0], (std::pair<uint32_t, uint8_t> {0, 0x33}));
    EXPECT_EQ(host.io_writes[1], (std::pair<uint32_t, uint8_t> {1, 0x44}));
    EXPECT_EQ(ssg.Read(5), 0); // ordinary registers read back what was stored
    ssg.Write(5, 0x0F);
    EXPECT_EQ(ssg.Read(5), 0x0F);
}

struct Frame4 { int32_t data[4]; };
struct Frame3 { int32_t data[3]; };

TEST(SsgDecimator, ClocksOncePerRatioFrames)
{
    for (uint32_t ratio : {1u, 2u, 4u}) {
        fmx_test::FakeHost host;
        psg_unit ssg(host);
        ssg.Reset();
        ssg.Write(7, 0x3E);
        ssg.Write(8, 15); // tone A, period 0: toggles at every SSG sample
        fmx::psg_decimator dec(ssg, false);
        dec.Configure(ratio, 1);
        std::vector<Frame4> frames(16, Frame4 {{-1, -1, -1, -1}});
        dec.Resample(frames.data(), 16);
        EXPECT_EQ(dec.Index(), 16u);
        for (uint32_t i = 0; i < 16; ++i) {
            // SSG sample k = i / ratio + 1 clocks, state toggled k times.
            bool high = ((i / ratio + 1) & 1) != 0;
            EXPECT_EQ(frames[i].data[1], high ? kAmp[31] : 0) << "ratio " << ratio << " frame " << i;
            EXPECT_EQ(frames[i].data[0], -1); // the FM output is left alone
            EXPECT_EQ(frames[i].data[2], 0);
        }
    }
}

TEST(SsgDecimator, MixedModeWritesTwoThirdsOfTheSum)
{
    fmx_test::FakeHost host;
    psg_unit ssg(host);
    ssg.Reset();
    ssg.Write(7, 0x3F);
    ssg.Write(8, 15);
    ssg.Write(9, 15);
    ssg.Write(10, 8);
    fmx::psg_decimator dec(ssg, true);
    dec.Configure(2, 1);
    Frame3 frames[3] = {{{7, 8, -1}}, {{7, 8, -1}}, {{7, 8, -1}}};
    dec.Resample(frames, 3);
    for (auto& f : frames) {
        EXPECT_EQ(f.data[0], 7);
        EXPECT_EQ(f.data[1], 8);
        EXPECT_EQ(f.data[2], (kAmp[31] * 2 + kAmp[17]) * 2 / 3);
    }
}

} // namespace

// ---------------------------------------------------------------- runs

// Register settings for the run tests: tone, noise and envelope periods at
// their edges (0, 1 and long ones), one-shot and repeating shapes, sources
// heard and not.
struct RunCase {
    uint8_t regs[14];
};
constexpr RunCase kRunCases[] = {
    {{0x23, 0x01, 0x45, 0x00, 0xE7, 0x02, 0x07, 0x2D, 0x0F, 0x10, 0x09, 0x30, 0x00, 0x0E}},
    {{0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x0A}},
    {{0x05, 0x00, 0x07, 0x00, 0x0B, 0x00, 0x01, 0x38, 0x0F, 0x0A, 0x00, 0x01, 0x00, 0x00}},
    {{0xFF, 0x0F, 0x10, 0x00, 0x03, 0x00, 0x1F, 0x07, 0x10, 0x00, 0x0C, 0x40, 0x01, 0x09}},
    {{0x40, 0x00, 0x41, 0x00, 0x42, 0x00, 0x11, 0x3F, 0x10, 0x10, 0x10, 0x03, 0x00, 0x0C}},
};

void write_all(psg_unit& ssg, const RunCase& c)
{
    for (uint32_t r = 0; r < 14; ++r)
        ssg.Write(r, c.regs[r]);
}

// n samples at once leave the counters where n single samples leave them:
// the outputs after further single samples agree, from several starting
// points, over counts around the periods.
TEST(SsgRuns, AdvanceCountsLikeSingleSamples)
{
    fmx_test::FakeHost host;
    for (const RunCase& c : kRunCases) {
        for (uint32_t start : {0u, 1u, 37u, 500u}) {
            for (uint32_t n : {1u, 2u, 3u, 31u, 64u, 65u, 1000u, 70000u}) {
                psg_unit a(host), b(host);
                a.Reset();
                b.Reset();
                write_all(a, c);
                write_all(b, c);
                for (uint32_t i = 0; i < start; ++i) {
                    a.Clock();
                    b.Clock();
                }
                for (uint32_t i = 0; i < n; ++i)
                    a.Clock();
                b.Advance(n);
                for (uint32_t i = 0; i < 2000; ++i) {
                    a.Clock();
                    b.Clock();
                    int32_t oa[3], ob[3];
                    a.Output(oa);
                    b.Output(ob);
                    ASSERT_TRUE(oa[0] == ob[0] && oa[1] == ob[1] && oa[2] == ob[2])
                        << "case " << (&c - kRunCases) << " start " << start << " n " << n << " at " << i;
                }
            }
        }
    }
}

// The samples counted as quiet leave the output as it is, and skipping
// them gives what clocking them one by one gives.
TEST(SsgRuns, QuietSamplesKeepTheOutput)
{
    fmx_test::FakeHost host;
    for (const RunCase& c : kRunCases) {
        psg_unit runs(host), single(host);
        runs.Reset();
        single.Reset();
        write_all(runs, c);
        write_all(single, c);
        int32_t held[3], o[3];
        uint32_t quiet = 0;
        for (uint32_t i = 0; i < 20000; ++i) {
            single.Clock();
            single.Output(o);
            if (quiet > 0) {
                runs.SkipQuiet(1);
                --quiet;
                ASSERT_TRUE(o[0] == held[0] && o[1] == held[1] && o[2] == held[2])
                    << "case " << (&c - kRunCases) << " at " << i;
            } else {
                runs.ClockAndOutput(held);
                quiet = runs.Quiet();
                ASSERT_TRUE(o[0] == held[0] && o[1] == held[1] && o[2] == held[2])
                    << "case " << (&c - kRunCases) << " at " << i;
            }
            // A write ends the quiet samples at once.
            if (i % 4999 == 4998) {
                single.Write(8, uint8_t(i & 15));
                runs.Write(8, uint8_t(i & 15));
                EXPECT_EQ(runs.Quiet(), 0u);
                quiet = 0;
            }
        }
    }
}

// ADPCM-A and ADPCM-B units of the YM2608/YM2610 fmx chips, fed with streams
// encoded here from the published ADPCM algorithms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sound/fm/engines/fmx/fmx_adpcm.h"
#include "tests/support/adpcma_encoder.h"
#include "tests/support/deltat_encoder.h"
#include "tests/sound/fm/fmx_opn/fake_host.h"

namespace {

using fmx::adpcm_a_unit;
using fmx::adpcm_b_unit;
using AdpcmAEncoder = adpcma_test::Encoder;
using adpcma_test::Sine;

int32_t signed12(int32_t v) { return v >= 0x800 ? v - 0x1000 : v; }

struct AdpcmAFixture : ::testing::Test {
    fmx_test::FakeHost host;
    void key_on(adpcm_a_unit& a, uint32_t ch, uint16_t start, uint16_t end)
    {
        a.Write(0x10 + ch, start & 0xFF);
        a.Write(0x18 + ch, start >> 8);
        a.Write(0x20 + ch, end & 0xFF);
        a.Write(0x28 + ch, end >> 8);
        a.Write(0x00, uint8_t(1u << ch));
    }
};

TEST_F(AdpcmAFixture, DecodesEncodedSineOverOneFullUnit)
{
    // 256-byte units (YM2610): start = end = unit 2 plays its 512 nibbles.
    auto pcm = Sine(512, 1500, 64);
    AdpcmAEncoder enc;
    auto bytes = enc.encode(pcm);
    ASSERT_EQ(bytes.size(), 256u);
    host.adpcm_a.assign(0x400, 0x80);
    std::copy(bytes.begin(), bytes.end(), host.adpcm_a.begin() + 0x200);

    adpcm_a_unit a(host, 8);
    a.Reset();
    key_on(a, 3, 2, 2);
    int32_t worst = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        ASSERT_EQ(a.Clock(0x3F), 0u) << i;
        int32_t got = signed12(a.Accumulator(3));
        ASSERT_EQ(got, enc.decoded[i]) << i;
        if (i >= 16) // past the step-size ramp at the start
            worst = std::max(worst, std::abs(got - pcm[i]));
    }
    EXPECT_LT(worst, 120); // the 4-bit coding follows the sine closely
    EXPECT_TRUE(a.Playing(3));
    // The next byte fetch meets the end: the channel stops and reports it.
    EXPECT_EQ(a.Clock(0x3F), 1u << 3);
    EXPECT_FALSE(a.Playing(3));
    EXPECT_EQ(a.Accumulator(3), 0);
    EXPECT_EQ(a.Clock(0x3F), 0u);
}

TEST_F(AdpcmAFixture, ByteAddressesAndInclusiveEnd)
{
    // YM2608 layout: addresses count bytes; 0x10-0x1F inclusive is 16 bytes.
    host.adpcm_a.assign(0x100, 0x11);
    adpcm_a_unit a(host, 0);
    a.Reset();
    key_on(a, 0, 0x10, 0x1F);
    uint32_t clocks = 0;
    while (a.Clock(1) == 0 && clocks < 1000)
        ++clocks;
    EXPECT_EQ(clocks, 32u); // two nibbles per byte
}

TEST_F(AdpcmAFixture, ClockMaskLeavesOtherChannelsAlone)
{
    host.adpcm_a.assign(0x100, 0x44);
    adpcm_a_unit a(host, 0);
    a.Reset();
    key_on(a, 0, 0, 0xFF);
    key_on(a, 5, 0, 0xFF);
    for (int i = 0; i < 10; ++i)
        a.Clock(0x01);
    EXPECT_NE(a.Accumulator(0), 0);
    EXPECT_EQ(a.Accumulator(5), 0);
    a.Write(0x00, 0x81); // dump channel 0
    EXPECT_FALSE(a.Playing(0));
    EXPECT_TRUE(a.Playing(5));
}

TEST_F(AdpcmAFixture, AccumulatorWrapsInsteadOfClamping)
{
    host.adpcm_a.assign(0x100, 0x77); // largest positive steps only
    adpcm_a_unit a(host, 0);
    a.Reset();
    key_on(a, 0, 0, 0xFF);
    int32_t prev = 0;
    bool wrapped = false;
    for (int i = 0; i < 40 && !wrapped; ++i) {
        a.Clock(1);
        int32_t acc = a.Accumulator(0);
        ASSERT_GE(acc, 0);
        ASSERT_LE(acc, 0xFFF);
        if (acc < prev)
            wrapped = true;
        prev = acc;
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(AdpcmAFixture, OutputFollowsLevelsAndPan)
{
    host.adpcm_a.assign(0x100, 0x70); // one step up, then a small one
    adpcm_a_unit a(host, 0);
    a.Reset();
    key_on(a, 1, 0, 0xFF);
    a.Clock(0x02);
    int32_t acc = signed12(a.Accumulator(1));
    ASSERT_NE(acc, 0);
    // v = (31 - instrument level) + (63 - total level)
    struct { uint8_t pan_level; uint8_t total; int32_t left, right; } cases[] = {
        {0xDF, 63, ((acc * 16 * 15) >> 5) & ~3, ((acc * 16 * 15) >> 5) & ~3},
        {0x9F, 63, ((acc * 16 * 15) >> 5) & ~3, 0},
        {0x5F, 62, 0, ((acc * 16 * 14) >> 5) & ~3},
        {0xDF, 55, ((acc * 16 * 15) >> 6) & ~3, ((acc * 16 * 15) >> 6) & ~3},
        {0xC0, 32, 0, 0}, // v = 62: quietest still audible
        {0xC0, 31, 0, 0}, // v = 63: silent
        {0x1F, 63, 0, 0}, // no side selected
    };
    for (auto c : cases) {
        a.Write(0x09, c.pan_level);
        a.Write(0x01, c.total);
        int32_t out[2] = {5, 6};
        a.Output(out, 0x02);
        EXPECT_EQ(out[0], 5 + c.left) << std::hex << int(c.pan_level) << " " << std::dec << int(c.total);
        EXPECT_EQ(out[1], 6 + c.right) << std::hex << int(c.pan_level) << " " << std::dec << int(c.total);
    }
    int32_t none[2] = {0, 0};
    a.Write(0x09, 0xDF);
    a.Output(none, 0x3D); // channel 1 not in the mask
    EXPECT_EQ(none[0], 0);
}

TEST_F(AdpcmAFixture, ResetSetsFullLevelBothSides)
{
    adpcm_a_unit a(host, 0);
    a.Reset();
    for (uint32_t ch = 0; ch < 6; ++ch)
        EXPECT_EQ(a.Register(0x08 + ch), 0xDF);
    EXPECT_EQ(a.Register(0x01), 0);
}


struct AdpcmBFixture : ::testing::Test {
    fmx_test::FakeHost host;
    adpcm_b_unit b {host, 0};
    void SetUp() override { b.Reset(); }

    // 32-byte units (register 0x01 bit 1: 8-bit DRAM).
    void setup(uint16_t start, uint16_t end, uint16_t delta_n)
    {
        b.Write(0x01, 0xC2);
        b.Write(0x02, start & 0xFF);
        b.Write(0x03, start >> 8);
        b.Write(0x04, end & 0xFF);
        b.Write(0x05, end >> 8);
        b.Write(0x09, delta_n & 0xFF);
        b.Write(0x0A, delta_n >> 8);
        b.Write(0x0B, 0xFF);
    }
};

TEST_F(AdpcmBFixture, DecodesEncodedSineFromMemory)
{
    auto pcm = Sine(2048, 12000, 100);
    auto enc = deltat_test::Encode(pcm);
    const auto& bytes = enc.bytes;
    ASSERT_EQ(bytes.size(), 1024u); // 32 units of 32 bytes
    host.adpcm_b.assign(0x2000, 0);
    std::copy(bytes.begin(), bytes.end(), host.adpcm_b.begin() + 0x400);
    setup(0x400 / 32, 0x400 / 32 + 31, 0xFFFF);
    b.Write(0x00, 0xA0); // start, external memory

    // delta-N 0xFFFF: the first clock fills the buffer, then one nibble per clock.
    b.Clock();
    b.Clock();
    int32_t worst = 0;
    for (size_t i = 0; i < 2000; ++i) {
        b.Clock();
        ASSERT_EQ(b.CurrentOutput(), enc.decoded[i]) << i;
        worst = std::max(worst, std::abs(b.CurrentOutput() - pcm[i]));
    }
    EXPECT_LT(worst, 1200);
    EXPECT_EQ(b.Status() & adpcm_b_unit::STATUS_EOS, 0);
}

TEST_F(AdpcmBFixture, EndWithoutRepeatAfterBufferedNibblesPlay)
{
    host.adpcm_b.assign(0x100, 0x11);
    setup(0, 0, 0xFFFF); // one 32-byte unit: 64 nibbles
    b.Write(0x00, 0xA0);
    uint32_t clocks = 0;
    while (!(b.Status() & adpcm_b_unit::STATUS_EOS) && clocks < 1000) {
        b.Clock();
        ++clocks;
        if (clocks == 60) {
            EXPECT_NE(b.Status() & adpcm_b_unit::STATUS_DECODING, 0);
        }
    }
    ASSERT_LT(clocks, 1000u);
    // The last fetch meets the end; the decoder plays what is still buffered
    // before it raises end-of-sample and stops.
    EXPECT_GT(clocks, 60u);
    EXPECT_EQ(b.Status() & adpcm_b_unit::STATUS_DECODING, 0);
    EXPECT_NE(b.Status() & adpcm_b_unit::STATUS_PLAYING, 0); // cleared only by the chip
    uint32_t addr = b.Address();
    for (int i = 0; i < 10; ++i)
        b.Clock();
    EXPECT_EQ(b.Address(), addr);
}

TEST_F(AdpcmBFixture, RepeatRestartsFromStart)
{
    host.adpcm_b.assign(0x100, 0x11);
    setup(1, 1, 0xFFFF);
    b.Write(0x00, 0xB0); // start, external, repeat
    bool restarted = false;
    for (int i = 0; i < 200; ++i) {
        b.Clock();
        if (b.Status() & adpcm_b_unit::STATUS_EOS)
            restarted = true;
    }
    EXPECT_TRUE(restarted);
    EXPECT_NE(b.Status() & adpcm_b_unit::STATUS_DECODING, 0);
    EXPECT_GE(b.Address(), 0x20u);
    EXPECT_LT(b.Address(), 0x40u);
}

TEST_F(AdpcmBFixture, DeltaNZeroNeverAdvances)
{
    host.adpcm_b.assign(0x100, 0x77);
    setup(0, 3, 0);
    b.Write(0x00, 0xA0);
    for (int i = 0; i < 1000; ++i)
        b.Clock();
    EXPECT_EQ(b.CurrentOutput(), 0);
    EXPECT_EQ(b.Address(), adpcm_b_unit::NOT_LOADED);
}

TEST_F(AdpcmBFixture, MemoryWriteThenReadBack)
{
    host.adpcm_b.assign(0x100, 0);
    setup(2, 2, 0);
    b.Write(0x00, 0x60); // record to external memory
    for (int i = 0; i < 32; ++i)
        b.Write(0x08, uint8_t(0x40 + i));
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(host.adpcm_b[0x40 + i], 0x40 + i) << i;
    EXPECT_EQ(host.adpcm_b[0x3F], 0);
    EXPECT_EQ(host.adpcm_b[0x60], 0);
    EXPECT_NE(b.Status() & adpcm_b_unit::STATUS_EOS, 0); // the end unit was filled

    b.Write(0x00, 0x20); // read external memory
    uint8_t stale = b.Register(0x08);
    // The first two bytes read are the stale data-register value.
    EXPECT_EQ(b.Read(0x08), stale);
    EXPECT_EQ(b.Read(0x08), stale);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(b.Read(0x08), 0x40 + i) << i;
    EXPECT_EQ(b.Read(0x01), 0); // other registers do not read back
}

TEST_F(AdpcmBFixture, ProcessorFedPlayback)
{
    setup(0, 0, 0xFFFF);
    b.Write(0x00, 0x80); // start, data from the processor
    EXPECT_NE(b.Status() & adpcm_b_unit::STATUS_BRDY, 0);
    b.Write(0x08, 0x77);
    EXPECT_EQ(b.Status() & adpcm_b_unit::STATUS_BRDY, 0);
    b.Clock(); // no overflow yet
    b.Clock(); // overflow: the byte is taken
    EXPECT_NE(b.Status() & adpcm_b_unit::STATUS_BRDY, 0);
    b.Clock();
    EXPECT_GT(b.CurrentOutput(), 0);
    int32_t first = b.CurrentOutput();
    b.Clock();
    EXPECT_GT(b.CurrentOutput(), first);
}

TEST_F(AdpcmBFixture, OutputInterpolatesAndScales)
{
    host.adpcm_b.assign(0x100, 0x77); // rising codes: every nibble changes the output
    setup(0, 3, 0x8000);               // one nibble every two FM samples
    b.Write(0x00, 0xA0);
    int32_t before = 0;
    for (int decodes = 0; decodes < 2;) {
        before = b.CurrentOutput();
        b.Clock();
        if (b.CurrentOutput() != before)
            ++decodes;
    }
    int32_t current = b.CurrentOutput();
    ASSERT_GT(before, 0);

    // Right after a nibble the position is 0: the previous output is heard.
    b.Write(0x0B, 0x80);
    int32_t out[2] = {0, 0};
    b.Output(out, 1);
    EXPECT_EQ(out[0], (before * 128) >> 9);
    EXPECT_EQ(out[1], out[0]);

    b.Clock(); // halfway to the next nibble
    int32_t half[2] = {0, 0};
    b.Write(0x01, 0x82); // left only
    b.Output(half, 0);
    EXPECT_EQ(half[0], (((0x8000 * current + 0x8000 * before) >> 16) * 128) >> 8);
    EXPECT_EQ(half[1], 0);
}

TEST_F(AdpcmBFixture, AddressUnitFollowsMemoryType)
{
    // Register 0x01 bit 0 (ROM) or bit 1 (8-bit DRAM): 32-byte units; else
    // 1-bit DRAM with 4-byte units. The first recorded byte lands at start unit 1.
    struct { uint8_t memory_type; uint32_t first; } cases[] = {
        {0x00, 0x04}, {0x01, 0x20}, {0x02, 0x20}, {0x03, 0x20},
    };
    for (auto c : cases) {
        b.Reset();
        host.adpcm_b.assign(0x100, 0);
        b.Write(0x01, c.memory_type);
        b.Write(0x02, 0x01);
        b.Write(0x04, 0x01);
        b.Write(0x00, 0x60);
        b.Write(0x08, 0x5A);
        for (uint32_t i = 0; i < 0x100; ++i)
            ASSERT_EQ(host.adpcm_b[i], i == c.first ? 0x5A : 0) << int(c.memory_type) << " " << i;
    }
}

TEST_F(AdpcmBFixture, LimitWrapsPlaybackToAddressZero)
{
    host.adpcm_b.assign(0x100, 0x11);
    setup(1, 5, 0xFFFF); // the end is never met: the limit comes first
    b.Write(0x0C, 0x02);
    b.Write(0x0D, 0x00);
    b.Write(0x00, 0xA0);
    bool wrapped = false;
    for (int i = 0; i < 400; ++i) {
        b.Clock();
        if (b.Address() == adpcm_b_unit::NOT_LOADED)
            continue;
        ASSERT_LT(b.Address(), 0x60u) << i;
        wrapped |= b.Address() < 0x20;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(b.Status() & adpcm_b_unit::STATUS_EOS, 0);
}

TEST_F(AdpcmBFixture, RecordingWithRepeatStopsWritingAtTheEnd)
{
    host.adpcm_b.assign(0x100, 0);
    setup(2, 2, 0);
    b.Write(0x00, 0x70); // record to external memory, repeat
    for (int i = 0; i < 32; ++i)
        b.Write(0x08, 0x33);
    EXPECT_NE(b.Status() & adpcm_b_unit::STATUS_EOS, 0);
    EXPECT_NE(b.Status() & adpcm_b_unit::STATUS_ENDED_WRITE, 0);
    for (int i = 0; i < 8; ++i)
        b.Write(0x08, 0xEE); // past the end: nothing more is written
    for (uint32_t i = 0; i < 0x100; ++i)
        ASSERT_EQ(host.adpcm_b[i], (i >= 0x40 && i < 0x60) ? 0x33 : 0) << i;
    b.Write(0x00, 0x60); // a new control write ends the write-end state
    EXPECT_EQ(b.Status() & adpcm_b_unit::STATUS_ENDED_WRITE, 0);
}

TEST_F(AdpcmBFixture, ResetBitStopsDecodingAndRaisesEnd)
{
    host.adpcm_b.assign(0x100, 0x77);
    setup(0, 3, 0xFFFF);
    b.Write(0x00, 0xA0);
    for (int i = 0; i < 10; ++i)
        b.Clock();
    b.Write(0x00, 0x01);
    EXPECT_EQ(b.Status() & adpcm_b_unit::STATUS_DECODING, 0);
    EXPECT_NE(b.Status() & adpcm_b_unit::STATUS_EOS, 0);
    EXPECT_NE(b.Status() & adpcm_b_unit::STATUS_BRDY, 0);
    // A control write without start keeps the end bit; a reset while not
    // decoding leaves it too.
    b.Write(0x00, 0x00);
    b.Write(0x00, 0x01);
    EXPECT_NE(b.Status() & adpcm_b_unit::STATUS_EOS, 0);
}

} // namespace

// OPN-family fmx chips: port decoding, prescaler, status, output frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "sound/fm/engines/fmx/fmx_dac.h"
#include "sound/fm/engines/fmx/fmx_opn_chips.h"
#include "sound/fm/engines/fmx/ss_fmx.h"
#include "tests/sound/fm/fmx_opn/chip_writes.h"
#include "tests/support/adpcma_encoder.h"
#include "tests/support/deltat_encoder.h"
#include "tests/sound/fm/fmx_opn/fake_host.h"

namespace {

using fmx_test::FakeHost;

using fmx_test::reg;

// A loud voice: algorithm 7 (four carriers), every operator at full level,
// instant attack, no decay, then key on.
template <class Chip>
void key_loud_voice(Chip& chip, uint32_t ch)
{
    uint16_t bank = uint16_t((ch / 3) * 0x100);
    uint16_t c = uint16_t(ch % 3);
    for (uint16_t o : {0, 4, 8, 12}) {
        reg(chip, bank + 0x30 + o + c, 0x01); // MUL 1
        reg(chip, bank + 0x40 + o + c, 0x00); // TL 0
        reg(chip, bank + 0x50 + o + c, 0x1F); // AR 31
        reg(chip, bank + 0x60 + o + c, 0x00);
        reg(chip, bank + 0x70 + o + c, 0x00);
        reg(chip, bank + 0x80 + o + c, 0x0F); // SL 0, RR 15
    }
    reg(chip, bank + 0xB0 + c, 0x07);
    reg(chip, bank + 0xA4 + c, 0x22); // block 4
    reg(chip, bank + 0xA0 + c, 0x69);
    reg(chip, 0x28, uint8_t(0xF0 | c | ((ch / 3) << 2)));
}

template <class Frame>
int32_t peak(const std::vector<Frame>& frames, int index)
{
    int32_t p = 0;
    for (auto& f : frames)
        p = std::max(p, std::abs(f.data[index]));
    return p;
}

// ---------------------------------------------------------------- DAC rounding

TEST(OpnDac, KeepsTenSignificantBits)
{
    struct { int32_t in, out; } cases[] = {
        {32767, 32704}, {32672, 32640}, {16383, 16352}, {8191, 8176}, {1023, 1022}, {511, 511},
        {100, 100},     {0, 0},         {-1, -1},       {-1024, -1024}, {-1025, -1028},
        {-32672, -32704}, {-32768, -32768}, {-40000, -32768},
    };
    for (auto c : cases)
        EXPECT_EQ(fmx::round_dac(c.in), c.out) << c.in;
}

// ---------------------------------------------------------------- YM2203

TEST(Ym2203, PrescalerAddressWrites)
{
    struct { std::vector<uint8_t> writes; uint32_t prescale; uint32_t outputs; } cases[] = {
        {{}, 6, 18},
        {{0x2F}, 2, 6},
        {{0x2E}, 3, 9},             // from the reset prescale 6
        {{0x2D, 0x2E}, 3, 9},
        {{0x2E, 0x2E}, 3, 9},       // 0x2E at prescale 3 changes nothing
        {{0x2F, 0x2E}, 2, 6},       // ... nor at prescale 2
        {{0x2F, 0x2D}, 6, 18},
    };
    for (auto& c : cases) {
        FakeHost host;
        fmx::ym2203 chip(host);
        chip.Reset();
        for (uint8_t w : c.writes)
            chip.WriteAddress(w);
        EXPECT_EQ(chip.Engine().ClockPrescale(), c.prescale);
        EXPECT_EQ(chip.OutputsPerFmSample(), c.outputs);
        // A data write keeps the chip busy for 32 prescaled cycles.
        chip.WriteAddress(0x40);
        chip.WriteData(0x7F);
        ASSERT_EQ(host.busy.size(), 1u);
        EXPECT_EQ(host.busy[0], 32 * c.prescale);
        // One FM sample per `outputs` frames: the output rate stays clock / 4.
        std::vector<fmx::ym2203::output_data> frames(c.outputs * 5);
        uint8_t before = chip.Engine().TotalClocks();
        chip.Generate(frames.data(), uint32_t(frames.size()));
        EXPECT_EQ(uint8_t(chip.Engine().TotalClocks() - before), 5);
    }
}

TEST(Ym2203, FrameTimingCarriesAcrossGenerateCalls)
{
    // FM samples fall on every 18th frame of the running index, whatever the
    // batch sizes; so does the SSG's every fourth frame.
    auto make = [](FakeHost& host) {
        auto chip = std::make_unique<fmx::ym2203>(host);
        chip->Reset();
        key_loud_voice(*chip, 0);
        reg(*chip, 0x07, 0x3E);
        reg(*chip, 0x08, 15);
        reg(*chip, 0x00, 3);
        return chip;
    };
    FakeHost h1, h2;
    auto whole = make(h1);
    auto batched = make(h2);
    std::vector<fmx::ym2203::output_data> a(18 * 40), b(18 * 40);
    whole->Generate(a.data(), uint32_t(a.size()));
    for (size_t pos = 0, n = 1; pos < b.size(); pos += n, n = n % 13 + 1)
        batched->Generate(b.data() + pos, uint32_t(std::min(n, b.size() - pos)));
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(a[i].data[k], b[i].data[k]) << i << " " << k;
    EXPECT_EQ(whole->Engine().TotalClocks(), 40);
    EXPECT_EQ(batched->Engine().TotalClocks(), 40);
}

TEST(Ym2203, FullScaleFmPassesDacRounding)
{
    FakeHost host;
    fmx::ym2203 chip(host);
    chip.Reset();
    key_loud_voice(chip, 0);
    std::vector<fmx::ym2203::output_data> frames(18 * 600);
    chip.Generate(frames.data(), uint32_t(frames.size()));
    int32_t hi = -99999, lo = 99999;
    for (auto& f : frames) {
        hi = std::max(hi, f.data[0]);
        lo = std::min(lo, f.data[0]);
    }
    // Four carriers in phase peak at 4 x 8168 = 32672; the DAC keeps 10
    // significant bits: 32640, and -32672 becomes -32704.
    EXPECT_EQ(hi, 32640);
    EXPECT_EQ(lo, -32704);
}

TEST(Ym2203, SsgInSeparateOutputsAndPorts)
{
    FakeHost host;
    fmx::ym2203 chip(host);
    chip.Reset();
    reg(chip, 0x07, 0x3F); // constant levels
    reg(chip, 0x08, 15);
    reg(chip, 0x0A, 8);
    EXPECT_EQ(host.busy.size(), 3u); // SSG writes report busy time too
    std::vector<fmx::ym2203::output_data> frames(8);
    chip.Generate(frames.data(), 8);
    for (auto& f : frames) {
        EXPECT_EQ(f.data[0], 0);
        EXPECT_EQ(f.data[1], 16382);
        EXPECT_EQ(f.data[2], 0);
        EXPECT_EQ(f.data[3], 1595);
    }
    chip.SetSsgOutputMask(0x6); // mute SSG A
    chip.Generate(frames.data(), 4);
    EXPECT_EQ(frames[3].data[1], 0);
    EXPECT_EQ(frames[3].data[3], 1595);
    chip.WriteAddress(0x0A);
    EXPECT_EQ(chip.Read(1), 8);
    chip.WriteAddress(0x10);
    EXPECT_EQ(chip.Read(1), 0);
}

TEST(Ym2203, OutputMaskSilencesFmChannel)
{
    FakeHost host;
    fmx::ym2203 chip(host);
    chip.Reset();
    key_loud_voice(chip, 1);
    chip.SetOutputMask(0x05);
    std::vector<fmx::ym2203::output_data> frames(18 * 100);
    chip.Generate(frames.data(), uint32_t(frames.size()));
    EXPECT_EQ(peak(frames, 0), 0);
    chip.SetOutputMask(0x07);
    chip.Generate(frames.data(), uint32_t(frames.size()));
    EXPECT_GT(peak(frames, 0), 10000);
}

TEST(Ym2203, DataWritesRenderTheirBusyTimeInTheHost)
{
    // 32 x prescale input clocks per write, 4 clocks per frame.
    struct { uint8_t prescaler_address; uint32_t frames; } cases[] = {
        {0x2D, 48}, {0x2E, 24}, {0x2F, 16},
    };
    for (auto c : cases) {
        auto host = std::make_unique<ssFMX<fmx::ym2203, 1>>();
        auto& chip = host->FmxChip();
        chip.WriteAddress(c.prescaler_address);
        chip.WriteAddress(0x40);
        chip.WriteData(0x10);
        EXPECT_EQ(host->RingCount(), c.frames) << std::hex << int(c.prescaler_address);
        host->SetRenderOnWrite(false);
        chip.WriteData(0x10);
        EXPECT_EQ(host->RingCount(), c.frames);
    }
}

// ---------------------------------------------------------------- YM2608

TEST(Ym2608, UpperChannelsNeedSixChannelMode)
{
    FakeHost host;
    fmx::ym2608 chip(host);
    chip.Reset();
    key_loud_voice(chip, 4);
    std::vector<fmx::ym2608::output_data> frames(18 * 200);
    chip.Generate(frames.data(), uint32_t(frames.size()));
    EXPECT_EQ(peak(frames, 0), 0); // clocked, but not heard
    EXPECT_NE(chip.Engine().ActiveChannels() & 0x10, 0u);

    reg(chip, 0x29, 0x9F); // six-channel mode
    chip.Generate(frames.data(), uint32_t(frames.size()));
    EXPECT_GT(peak(frames, 0), 10000);
    EXPECT_GT(peak(frames, 1), 10000);
}

TEST(Ym2608, RhythmTomAndRimRunAtHalfRate)
{
    std::vector<uint8_t> rom(0x2000, 0x08);
    auto host = std::make_unique<ssFMX<fmx::ym2608, 2>>();
    host->SetRegion(fmx::ACCESS_ADPCM_A, rom.data(), rom.size(), 0x1FFF);
    host->SetRenderOnWrite(false);
    auto& chip = host->FmxChip();
    // Key on bass drum (0x01C0 bytes) and tom (0x0280 bytes).
    reg(chip, 0x10, 0x11);
    uint32_t bd_end = 0, tom_end = 0;
    fmx::ym2608::output_data frames[18];
    for (uint32_t fm = 1; fm <= 10000 && !(bd_end && tom_end); ++fm) {
        chip.Generate(frames, 18); // one FM sample
        if (!bd_end && !chip.AdpcmA().Playing(0))
            bd_end = fm;
        if (!tom_end && !chip.AdpcmA().Playing(4))
            tom_end = fm;
    }
    // One ADPCM-A step every third FM sample; tom and rim take every other one.
    // The end is seen on the step after the last nibble.
    EXPECT_NEAR(double(bd_end), (0x1C0 * 2 + 1) * 3.0, 6);
    EXPECT_NEAR(double(tom_end), (0x280 * 2 + 1) * 6.0, 12);
}

TEST(Ym2608, RhythmKeyAndLevelRegisters)
{
    FakeHost host;
    host.adpcm_a.assign(0x2000, 0x77);
    fmx::ym2608 chip(host);
    chip.Reset();
    EXPECT_EQ(chip.AdpcmA().Register(0x10 + 5), 0x80); // rim shot start 0x1F80
    EXPECT_EQ(chip.AdpcmA().Register(0x28 + 5), 0x1F);
    reg(chip, 0x11, 0x3F); // rhythm total level
    reg(chip, 0x18, 0xDF); // bass drum both sides, full level
    reg(chip, 0x10, 0x01);
    std::vector<fmx::ym2608::output_data> frames(18 * 20);
    chip.Generate(frames.data(), uint32_t(frames.size()));
    EXPECT_EQ(peak(frames, 0), 0); // rhythm muted by the output mask
    chip.SetOutputMask(0x3F | (1u << 10));
    chip.Generate(frames.data(), uint32_t(frames.size()));
    EXPECT_GT(peak(frames, 0), 0);
    EXPECT_GT(peak(frames, 1), 0);
}

TEST(Ym2608, UpperStatusFlagsAndFlagControl)
{
    FakeHost host;
    fmx::ym2608 chip(host);
    chip.Reset();
    // Flag control 0x1C after reset masks end-of-sample, ready and zero.
    EXPECT_EQ(chip.Read(2), 0);
    reg(chip, 0x110, 0x00);
    EXPECT_EQ(chip.Read(2), 0x08); // ADPCM-B ready
    reg(chip, 0x100, 0xA0);         // start from memory
    EXPECT_EQ(chip.Read(2), 0x28);  // ready, playing
    reg(chip, 0x110, 0x80);         // flag reset clears playing and end
    EXPECT_EQ(chip.Read(2), 0x08);
    EXPECT_EQ(chip.Read(0), 0);
    chip.WriteAddress(0xFF);
    EXPECT_EQ(chip.Read(1), 1); // chip identification
}

TEST(Ym2608, IrqEnableGatesTimerInterrupts)
{
    struct { uint8_t irq_enable; bool asserted; } cases[] = {
        {0x1F, true}, {0x01, true}, {0x02, false}, {0x1C, false},
    };
    for (auto c : cases) {
        FakeHost host;
        fmx::ym2608 chip(host);
        chip.Reset();
        reg(chip, 0x29, c.irq_enable);
        reg(chip, 0x27, 0x05); // load and enable timer A
        chip.Engine().TimerExpired(0);
        EXPECT_EQ(chip.Read(0) & 1, 1);
        EXPECT_EQ(!host.irq.empty() && host.irq.back(), c.asserted) << std::hex << int(c.irq_enable);
        reg(chip, 0x27, 0x15); // reset the flag
        EXPECT_FALSE(!host.irq.empty() && host.irq.back());
    }
}

TEST(Ym2608, WritesToTheOtherBankAreIgnoredWithoutBusyTime)
{
    FakeHost host;
    fmx::ym2608 chip(host);
    chip.Reset();
    chip.WriteAddressHi(0x0B);
    chip.WriteData(0x55); // lower data port while the upper bank is addressed
    EXPECT_TRUE(host.busy.empty());
    EXPECT_EQ(chip.AdpcmB().Register(0x0B), 0);
    chip.WriteDataHi(0x55);
    EXPECT_EQ(chip.AdpcmB().Register(0x0B), 0x55);
    ASSERT_EQ(host.busy.size(), 1u);
    EXPECT_EQ(host.busy[0], 192u);
    chip.WriteAddress(0x2F); // prescale 2
    chip.WriteDataHi(0x11);
    EXPECT_EQ(host.busy.size(), 1u);
    chip.WriteData(0x11);
    EXPECT_EQ(host.busy.back(), 64u);
}

TEST(Ym2608, AdpcmBMemoryUploadAndPlayback)
{
    FakeHost host;
    host.adpcm_b.assign(0x40000, 0);
    fmx::ym2608 chip(host);
    chip.Reset();
    // Upload 64 bytes of rising codes into 1-bit DRAM units 0x10-0x1F (4-byte units).
    reg(chip, 0x100, 0x01);
    reg(chip, 0x100, 0x60);
    reg(chip, 0x101, 0x00);
    reg(chip, 0x102, 0x10);
    reg(chip, 0x103, 0x00);
    reg(chip, 0x104, 0x1F);
    reg(chip, 0x105, 0x00);
    for (int i = 0; i < 64; ++i)
        reg(chip, 0x108, 0x77);
    EXPECT_EQ(host.adpcm_b[0x40], 0x77);
    EXPECT_EQ(host.adpcm_b[0x7F], 0x77);
    EXPECT_EQ(host.adpcm_b[0x80], 0);

    // Read it back through the upper data port: two stale bytes first.
    reg(chip, 0x100, 0x20);
    chip.WriteAddressHi(0x08);
    chip.Read(3);
    chip.Read(3);
    EXPECT_EQ(chip.Read(3), 0x77);
    chip.WriteAddressHi(0x10);
    EXPECT_EQ(chip.Read(3), 0);

    reg(chip, 0x101, 0xC0);
    reg(chip, 0x109, 0x00);
    reg(chip, 0x10A, 0x80); // half rate
    reg(chip, 0x10B, 0xFF);
    reg(chip, 0x100, 0xA0);
    chip.SetOutputMask(0x3F | (1u << 9));
    std::vector<fmx::ym2608::output_data> frames(18 * 64);
    chip.Generate(frames.data(), uint32_t(frames.size()));
    EXPECT_GT(peak(frames, 0), 1000);
}

TEST(Ym2608, ResetLoadsTheBuiltInRhythmRanges)
{
    // Inclusive byte ranges of bass drum, snare, top cymbal, hi-hat, tom, rim shot.
    struct { uint16_t start, end; } ranges[] = {
        {0x0000, 0x01BF}, {0x01C0, 0x043F}, {0x0440, 0x1B7F},
        {0x1B80, 0x1CFF}, {0x1D00, 0x1F7F}, {0x1F80, 0x1FFF},
    };
    FakeHost host;
    fmx::ym2608 chip(host);
    chip.Reset();
    for (uint32_t ch = 0; ch < 6; ++ch) {
        const auto& a = chip.AdpcmA();
        EXPECT_EQ(a.Register(0x10 + ch) | (a.Register(0x18 + ch) << 8), ranges[ch].start) << ch;
        EXPECT_EQ(a.Register(0x20 + ch) | (a.Register(0x28 + ch) << 8), ranges[ch].end) << ch;
    }
    EXPECT_EQ(chip.IrqEnable(), 0x1F);
    EXPECT_EQ(chip.FlagControl(), 0x1C);
}

TEST(Ym2608, FlagResetClearsTimerFlags)
{
    FakeHost host;
    fmx::ym2608 chip(host);
    chip.Reset();
    reg(chip, 0x27, 0x0F); // load and enable both timers
    chip.Engine().TimerExpired(0);
    chip.Engine().TimerExpired(1);
    EXPECT_EQ(chip.Read(0), 3);
    ASSERT_FALSE(host.irq.empty());
    EXPECT_TRUE(host.irq.back());
    reg(chip, 0x110, 0x80);
    EXPECT_EQ(chip.Read(0), 0);
    EXPECT_FALSE(host.irq.back());
    EXPECT_EQ(chip.FlagControl(), 0x1C); // the reset bit leaves flag control alone
}

// ---------------------------------------------------------------- YM2610

TEST(Ym2610, AdpcmBControlForcesExternalMemory)
{
    struct { uint8_t written, stored; } cases[] = {
        {0x80, 0xA0}, {0xC0, 0xA0}, {0x60, 0x20}, {0x91, 0xB1}, {0x00, 0x20},
    };
    for (auto c : cases) {
        FakeHost host;
        fmx::ym2610 chip(host);
        chip.Reset();
        reg(chip, 0x10, c.written);
        EXPECT_EQ(chip.AdpcmB().Register(0x00), c.stored) << std::hex << int(c.written);
    }
}

TEST(Ym2610, EndOfSampleFlagsAndMask)
{
    FakeHost host;
    host.adpcm_a.assign(0x1000, 0x08);
    host.adpcm_b.assign(0x1000, 0x08);
    fmx::ym2610 chip(host);
    chip.Reset();
    // ADPCM-A channel 2 plays unit 1 (256 bytes); ADPCM-B unit 2 at full rate.
    reg(chip, 0x112, 0x01);
    reg(chip, 0x11A, 0x00);
    reg(chip, 0x122, 0x01);
    reg(chip, 0x12A, 0x00);
    reg(chip, 0x100, 0x04);
    reg(chip, 0x12, 0x02);
    reg(chip, 0x13, 0x00);
    reg(chip, 0x14, 0x02);
    reg(chip, 0x15, 0x00);
    reg(chip, 0x19, 0xFF);
    reg(chip, 0x1A, 0xFF);
    reg(chip, 0x10, 0x80);

    fmx::ym2610::output_data frames[9];
    uint32_t fm = 0;
    while ((chip.Read(2) & 0x84) != 0x84 && fm < 5000) {
        chip.Generate(frames, 9);
        ++fm;
    }
    ASSERT_LT(fm, 5000u);
    EXPECT_EQ(chip.Read(2), 0x84);

    reg(chip, 0x1C, 0x80); // clear and mask the ADPCM-B flag
    EXPECT_EQ(chip.FlagMask(), 0x3F);
    EXPECT_EQ(chip.Read(2), 0x04);
    EXPECT_EQ(chip.AdpcmB().Status() & fmx::adpcm_b_unit::STATUS_EOS, 0);
    reg(chip, 0x10, 0x80); // play again to the end
    for (int i = 0; i < 2000; ++i)
        chip.Generate(frames, 9);
    EXPECT_NE(chip.EndOfSampleStatus() & 0x80, 0);
    EXPECT_EQ(chip.Read(2), 0x04); // masked until 0x1C is written again
    reg(chip, 0x1C, 0x04);         // clear ADPCM-A channel 2, unmask ADPCM-B
    EXPECT_EQ(chip.FlagMask(), 0xBB);
    EXPECT_EQ(chip.Read(2), 0x80);
}

// Left output of each FM sample (every ninth frame).
std::vector<int32_t> left_per_fm_sample(fmx::ym2610& chip, size_t fm_samples)
{
    std::vector<int32_t> left;
    fmx::ym2610::output_data frames[9];
    for (size_t i = 0; i < fm_samples; ++i) {
        chip.Generate(frames, 9);
        left.push_back(frames[0].data[0]);
    }
    return left;
}

TEST(Ym2610, AdpcmAChannelPlaysEncodedSineFromRegion)
{
    auto pcm = adpcma_test::Sine(512, 1500, 64);
    adpcma_test::Encoder enc;
    auto bytes = enc.encode(pcm);
    std::vector<uint8_t> rom(0x200, 0x80);
    std::copy(bytes.begin(), bytes.end(), rom.begin() + 0x100);

    auto host = std::make_unique<ssFMX<fmx::ym2610, 3>>(fmx::ym2610::CHANNELS_YM2610);
    host->SetRegion(fmx::ACCESS_ADPCM_A, rom.data(), rom.size());
    host->SetRenderOnWrite(false);
    auto& chip = host->FmxChip();
    chip.SetOutputMask(1u << 10); // ADPCM-A channel 0 only
    reg(chip, 0x101, 0x3F);       // total level
    reg(chip, 0x108, 0xDF);       // both sides, instrument level 31
    reg(chip, 0x110, 0x01);
    reg(chip, 0x118, 0x00);
    reg(chip, 0x120, 0x01);
    reg(chip, 0x128, 0x00);
    reg(chip, 0x100, 0x01);
    auto left = left_per_fm_sample(chip, 3 * 520);

    // One ADPCM-A step every third FM sample; at full level the output is
    // the 12-bit accumulator x 16 x 15 / 32, low two bits cleared.
    auto expect = [&](size_t k) { return ((enc.decoded[k] * 16 * 15) >> 5) & ~3; };
    bool matched = false;
    for (size_t phase = 0; phase < 3 && !matched; ++phase) {
        matched = true;
        for (size_t k = 0; k < 512; ++k)
            if (left[phase + 3 * k] != expect(k)) {
                matched = false;
                break;
            }
    }
    EXPECT_TRUE(matched);
    int32_t worst = 0;
    for (size_t k = 16; k < 512; ++k)
        worst = std::max(worst, std::abs(expect(k) - pcm[k] * 15 / 2));
    EXPECT_LT(worst, 120 * 15 / 2);
    EXPECT_EQ(chip.Read(2), 0x01); // channel 0 reached its end
    EXPECT_EQ(left.back(), 0);
}

TEST(Ym2610, AdpcmBPlaysEncodedSineFromRegion)
{
    auto pcm = adpcma_test::Sine(1024, 12000, 100);
    auto enc = deltat_test::Encode(pcm);
    const auto& bytes = enc.bytes;
    std::vector<uint8_t> rom(0x400, 0x80);
    std::copy(bytes.begin(), bytes.end(), rom.begin() + 0x200);

    auto host = std::make_unique<ssFMX<fmx::ym2610, 3>>(fmx::ym2610::CHANNELS_YM2610);
    host->SetRegion(fmx::ACCESS_ADPCM_B, rom.data(), rom.size());
    host->SetRenderOnWrite(false);
    auto& chip = host->FmxChip();
    chip.SetOutputMask(1u << 9);
    reg(chip, 0x11, 0xC0);
    reg(chip, 0x12, 0x02); // units 2-3 (256 bytes each)
    reg(chip, 0x13, 0x00);
    reg(chip, 0x14, 0x03);
    reg(chip, 0x15, 0x00);
    reg(chip, 0x19, 0xFF); // about one nibble per FM sample
    reg(chip, 0x1A, 0xFF);
    reg(chip, 0x1B, 0xFF);
    reg(chip, 0x10, 0x80);
    auto left = left_per_fm_sample(chip, 1100);

    // Level 255/256 and the chip's extra halving; a small decoding lag.
    int32_t best = 1 << 30;
    for (size_t lag = 0; lag < 4; ++lag) {
        int32_t worst = 0;
        for (size_t k = 8; k < 1000; ++k)
            worst = std::max(worst, std::abs(left[k + lag] - pcm[k] * 255 / 512));
        best = std::min(best, worst);
    }
    EXPECT_LT(best, 700);
    EXPECT_EQ(chip.Read(2), 0x80); // end of sample
}

TEST(Ym2610, FourChannelChipSkipsFirstAndFourthChannel)
{
    for (uint8_t mask : {fmx::ym2610::CHANNELS_YM2610, fmx::ym2610::CHANNELS_YM2610B}) {
        FakeHost host;
        fmx::ym2610 chip(host, mask);
        chip.Reset();
        key_loud_voice(chip, 0);
        key_loud_voice(chip, 3);
        std::vector<fmx::ym2610::output_data> frames(9 * 200);
        chip.Generate(frames.data(), uint32_t(frames.size()));
        if (mask == fmx::ym2610::CHANNELS_YM2610)
            EXPECT_EQ(peak(frames, 0), 0);
        else
            EXPECT_GT(peak(frames, 0), 10000);
    }
}

TEST(Ym2610, PortsAndSsg)
{
    FakeHost host;
    fmx::ym2610 chip(host);
    chip.Reset();
    reg(chip, 0x07, 0x3F);
    reg(chip, 0x08, 15);
    chip.WriteAddress(0x08);
    EXPECT_EQ(chip.Read(1), 15);
    reg(chip, 0x0E, 0x12); // no I/O ports: the write does not reach the SSG
    reg(chip, 0x0F, 0x34);
    EXPECT_EQ(chip.Ssg().Register(0x0E), 0);
    EXPECT_EQ(chip.Ssg().Register(0x0F), 0);
    chip.WriteAddress(0x0E);
    EXPECT_EQ(chip.Read(1), 0xFF);
    chip.WriteAddress(0xFF);
    EXPECT_EQ(chip.Read(1), 1);
    EXPECT_EQ(chip.Read(3), 0);
    fmx::ym2610::output_data frames[4];
    chip.Generate(frames, 4);
    EXPECT_EQ(frames[3].data[2], 16382 * 2 / 3);
}

// ---------------------------------------------------------------- YM2612

TEST(Ym2612, DacCrossoverOffsets)
{
    // Six silent channels sum 6 x 4 = 24, scaled by 8192 / 390.
    struct { bool dac; uint8_t data, low, pan; uint32_t mask; int32_t left, right; } cases[] = {
        {false, 0x80, 0x00, 0xC0, 0x3F, 504, 504},
        {true, 0x80, 0x00, 0xC0, 0x3F, 504, 504},  // DAC 0 counts as +4
        {true, 0x80, 0x08, 0xC0, 0x3F, 525, 525},  // low bit: 1 + 4
        {true, 0x81, 0x00, 0xC0, 0x3F, 546, 546},  // 2 + 4
        {true, 0x7F, 0x00, 0xC0, 0x3F, 315, 315},  // -2 - 3
        {true, 0xFF, 0x00, 0xC0, 0x3F, 5839, 5839},
        {true, 0x00, 0x00, 0xC0, 0x3F, -5020, -5020},
        {true, 0x00, 0x00, 0x80, 0x3F, -5020, 504}, // right side takes the offset only
        {true, 0xFF, 0x00, 0xC0, 0x1F, 420, 420},  // DAC muted: five slots
    };
    for (auto c : cases) {
        FakeHost host;
        fmx::ym2612 chip(host);
        chip.Reset();
        reg(chip, 0x2B, c.dac ? 0x80 : 0x00);
        reg(chip, 0x2A, c.data);
        reg(chip, 0x2C, c.low);
        reg(chip, 0x1B6, c.pan);
        chip.SetOutputMask(c.mask);
        fmx::ym2612::output_data frames[4];
        chip.Generate(frames, 4);
        EXPECT_EQ(frames[3].data[0], c.left) << std::hex << int(c.data) << " " << int(c.pan);
        EXPECT_EQ(frames[3].data[1], c.right) << std::hex << int(c.data) << " " << int(c.pan);
    }
}

TEST(Ym2612, DacRegistersStayOutOfTheMapAndSurviveReset)
{
    FakeHost host;
    fmx::ym2612 chip(host);
    chip.Reset();
    reg(chip, 0x2A, 0x12);
    reg(chip, 0x2B, 0x80);
    EXPECT_EQ(chip.Engine().Regs().Reg(0x2A), 0);
    EXPECT_EQ(chip.Engine().Regs().Reg(0x2B), 0);
    chip.Reset();
    EXPECT_TRUE(chip.DacEnabled());
    EXPECT_EQ(chip.DacData(), (0x12 ^ 0x80) << 1);
    // Every accepted write is busy for 32 x 6 clocks; other-bank writes are ignored.
    host.busy.clear();
    chip.WriteAddressHi(0x30);
    chip.WriteData(0x01);
    EXPECT_TRUE(host.busy.empty());
    chip.WriteDataHi(0x01);
    EXPECT_EQ(chip.Engine().Regs().Reg(0x130), 0x01);
    EXPECT_EQ(host.busy, std::vector<uint32_t> {192});
    EXPECT_EQ(chip.Read(1), 0);
}

TEST(Ym2612, LoudVoiceAndDacReplacesChannelSix)
{
    FakeHost host;
    fmx::ym2612 chip(host);
    chip.Reset();
    key_loud_voice(chip, 5);
    std::vector<fmx::ym2612::output_data> frames(400);
    chip.Generate(frames.data(), uint32_t(frames.size()));
    EXPECT_GT(peak(frames, 0), 4000);
    reg(chip, 0x2B, 0x80);
    reg(chip, 0x2A, 0x80);
    chip.Generate(frames.data(), uint32_t(frames.size()));
    EXPECT_EQ(peak(frames, 0), 504);
}

} // namespace

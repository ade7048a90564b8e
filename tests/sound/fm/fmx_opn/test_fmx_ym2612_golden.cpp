// Output of a fixed register recipe on the fmx YM2612, compared by hash with
// the output the chip gave when the recipe was recorded: six voices with
// different algorithms, feedback, pans, LFO, SSG-EG and the channel-3
// special mode, key changes and mute masks mid-run, and the DAC replacing
// channel 6 with changing data. Frames come through the host's busy-time
// ring as well as straight from the chip.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "sound/fm/engines/fmx/fmx_opn_chips.h"
#include "sound/fm/engines/fmx/ss_fmx.h"
#include "tests/sound/fm/fmx_opn/golden_recipes.h"
#include "tests/sound/fm/fmx_opn/golden_recorder.h"

namespace {

using Host = ssFMX<fmx::ym2612, 0>;

void reg(Host& host, uint16_t r, uint8_t data)
{
    fmx::ym2612& chip = host.FmxChip();
    if (r & 0x100) {
        chip.WriteAddressHi(uint8_t(r));
        chip.WriteDataHi(data);
    } else {
        chip.WriteAddress(uint8_t(r));
        chip.WriteData(data);
    }
}

void voice(Host& host, uint32_t ch, uint8_t algorithm, uint8_t feedback, uint8_t pan, uint8_t ssg)
{
    fmx_test::opn2_voice([&host](uint16_t r, uint8_t d) { reg(host, r, d); }, ch, algorithm, feedback, pan, ssg);
}

void key(Host& host, uint32_t ch, uint8_t slots)
{
    reg(host, 0x28, uint8_t(slots << 4 | (ch % 3) | ((ch / 3) << 2)));
}

TEST(Ym2612Golden, RecipeRendersAsRecorded)
{
    auto host = std::make_unique<Host>();
    fmx_test::GoldenRecorder<Host> out(*host);
    host->SetRenderOnWrite(false);
    const uint8_t pans[6] = {0xC0, 0x80, 0x40, 0xC0, 0x00, 0xC0};
    for (uint32_t ch = 0; ch < 6; ++ch)
        voice(*host, ch, uint8_t(ch + 1 + (ch == 5)), uint8_t(7 - ch), pans[ch], uint8_t(0x08 + ch));
    for (uint32_t ch = 0; ch < 6; ++ch)
        key(*host, ch, 0x0F);
    for (uint32_t n : {1u, 7u, 333u, 1024u})
        out.Generate(n);
    // LFO on, then a different rate.
    reg(*host, 0x22, 0x0B);
    out.Generate(3000);
    reg(*host, 0x22, 0x0E);
    out.Generate(2000);
    // Key-off of some voices, mute masks, key-on again.
    key(*host, 1, 0x00);
    key(*host, 4, 0x05);
    out.Generate(1500);
    for (uint32_t mask : {0x3Eu, 0x15u, 0x3Fu}) {
        host->FmxChip().SetOutputMask(mask);
        out.Generate(700);
    }
    key(*host, 1, 0x0F);
    key(*host, 4, 0x0F);
    out.Generate(1200);
    // Channel 3 special mode with per-operator frequencies.
    reg(*host, 0x27, 0x40);
    for (uint16_t r : {0xAD, 0xAE, 0xAC}) {
        reg(*host, r, uint8_t(0x10 + (r & 3)));
        reg(*host, uint16_t(r - 4), uint8_t(0x80 + 0x11 * (r & 3)));
    }
    out.Generate(2000);
    reg(*host, 0x27, 0x00);
    // The DAC on channel 6 with changing data and its low bit, writes
    // rendering their busy time into the ring.
    host->SetRenderOnWrite(true);
    reg(*host, 0x2B, 0x80);
    for (int i = 0; i < 600; ++i) {
        reg(*host, 0x2A, uint8_t(i * 37));
        if (i % 5 == 0)
            reg(*host, 0x2C, uint8_t((i & 1) << 3));
        out.Next(3);
    }
    host->FmxChip().SetOutputMask(0x1F);
    out.Generate(500);
    host->FmxChip().SetOutputMask(0x3F);
    reg(*host, 0x1B6, 0x40);
    out.Generate(500);
    reg(*host, 0x2B, 0x00);
    // Release of every voice.
    for (uint32_t ch = 0; ch < 6; ++ch)
        key(*host, ch, 0x00);
    out.Next(4000);
    EXPECT_EQ(out.Hash(), 0x16F5C82B35CEA288ull) << std::hex << "got 0x" << out.Hash();
}

} // namespace

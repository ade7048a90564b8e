// Output of fixed register recipes on the fmx YM2203, YM2608, YM2610 and
// YM2610B, compared by hash with the output the chips gave when the recipes
// were recorded. Each recipe plays every unit the chip has: FM voices of
// every algorithm with feedback, detune, SSG-EG and (OPNA) the LFO, the
// channel-3 frequencies and CSM; SSG tones, noise and envelope shapes with
// the zero periods; the ADPCM units; prescaler changes, output masks,
// status reads, and writes rendering their busy time into the host's ring.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/fm/engines/fmx/fmx_opn_chips.h"
#include "sound/fm/engines/fmx/ss_fmx.h"
#include "tests/sound/fm/fmx_opn/chip_writes.h"
#include "tests/sound/fm/fmx_opn/golden_recipes.h"
#include "tests/sound/fm/fmx_opn/golden_recorder.h"

namespace {

// Output mask of the YM2608 and YM2610 with every FM, ADPCM-A and ADPCM-B
// channel on.
constexpr uint32_t kAllOutputs = 0x3F | (1u << 9) | (0x3Fu << 10);

template <class Host>
void reg(Host& host, uint16_t r, uint8_t data)
{
    fmx_test::reg(host.FmxChip(), r, data);
}

template <class Host>
auto sink(Host& host)
{
    return [&host](uint16_t r, uint8_t data) { reg(host, r, data); };
}

template <class Host>
void key(Host& host, uint32_t ch, uint8_t slots)
{
    fmx_test::opn_key(sink(host), ch, slots);
}

// The SSG's tones (fmx_test::ssg_tones), then envelope shapes, zero
// periods, mixer settings.
template <class Host, class Recorder>
void play_ssg(Host& host, Recorder& out, uint32_t frames)
{
    fmx_test::ssg_tones(sink(host));
    out.Generate(frames);
    for (uint8_t shape : {0x00, 0x04, 0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0F}) {
        reg(host, 13, shape);
        out.Runs(frames / 2);
    }
    // Zero periods everywhere, every source mixed.
    const uint8_t zeros[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {6, 0}, {7, 0x00}, {10, 0x10},
                                {11, 0}, {12, 0}, {13, 0x0A}};
    for (const auto& w : zeros)
        reg(host, w[0], w[1]);
    out.Runs(frames / 2);
    // Levels changed every few frames, between SSG samples as often as at
    // them.
    for (uint32_t i = 0; i < 300; ++i) {
        reg(host, uint16_t(8 + i % 3), uint8_t(i % 16));
        out.Runs(7 + i % 4);
    }
    // Noise only on A and C, C on the envelope, B silent.
    const uint8_t noise[][2] = {{6, 0x1F}, {7, 0x15}, {8, 0x0C}, {9, 0x00}, {10, 0x10},
                                {11, 0x07}, {13, 0x0C}};
    for (const auto& w : noise)
        reg(host, w[0], w[1]);
    out.Generate(frames);
}

// The FM part every OPN chip shares: voices keyed in chunks of odd sizes,
// key changes, the channel-3 frequencies, CSM keyed by timer A.
template <class Host, class Recorder>
void play_fm(Host& host, Recorder& out, uint32_t channels, uint32_t fm_sample)
{
    fmx_test::opn_voices(sink(host), channels);
    for (uint32_t n : {1u, 7u, 333u, 1024u})
        out.Generate(n);
    out.Generate(400 * fm_sample);
    // Some voices released, some keyed on part of their operators.
    key(host, 1, 0x00);
    key(host, channels - 1, 0x09);
    out.Generate(300 * fm_sample + 5);
    key(host, 1, 0x0F);
    key(host, channels - 1, 0x0F);
    out.Generate(200 * fm_sample);
    // Channel 3 with per-operator frequencies.
    reg(host, 0x27, 0x40);
    for (uint16_t r : {0xAD, 0xAE, 0xAC}) {
        reg(host, r, uint8_t(0x0C + (r & 3)));
        reg(host, uint16_t(r - 4), uint8_t(0x90 + 0x13 * (r & 3)));
    }
    out.Generate(400 * fm_sample);
    // CSM: each timer A expiry keys channel 3 on for one prepare.
    reg(host, 0x24, 0xF8);
    reg(host, 0x25, 0x01);
    reg(host, 0x27, 0x85);
    key(host, 2, 0x00);
    for (int i = 0; i < 12; ++i) {
        host.FmxChip().Engine().TimerExpired(0);
        out.Add(host.FmxChip().Read(0));
        out.Generate(37 * fm_sample + uint32_t(i));
    }
    reg(host, 0x27, 0x30);
    key(host, 2, 0x0F);
    out.Generate(100 * fm_sample);
}

// Writes that render their busy time into the ring, read back frame by
// frame, then every voice released.
template <class Host, class Recorder>
void play_ring(Host& host, Recorder& out, uint32_t channels, uint32_t fm_sample)
{
    host.SetRenderOnWrite(true);
    for (uint32_t i = 0; i < 200; ++i) {
        const uint32_t ch = i % channels;
        reg(host, uint16_t((ch / 3) * 0x100 + 0xA0 + ch % 3), uint8_t(i * 7));
        reg(host, 8, uint8_t(i & 15));
        if (i % 9 == 0)
            key(host, ch, uint8_t(i & 15));
        // The ring's frames and new ones, frame by frame or as runs.
        if (i % 2)
            out.Runs(i % 3 == 0 ? 5 * fm_sample : 7);
        else
            out.Next(i % 3 == 0 ? 5 * fm_sample : 7);
    }
    for (uint32_t ch = 0; ch < channels; ++ch)
        key(host, ch, 0x00);
    out.Next(300 * fm_sample);
    host.SetRenderOnWrite(false);
    out.Generate(200 * fm_sample);
}

// Prescaler changes through the address port: 3, 2, back to 6.
template <class Host, class Recorder>
void play_prescales(Host& host, Recorder& out)
{
    for (uint8_t address : {0x2E, 0x2F, 0x2D}) {
        host.FmxChip().WriteAddress(address);
        out.Runs(3001);
        out.Generate(999);
    }
}

TEST(OpnGolden, Ym2203RecipeRendersAsRecorded)
{
    using Host = ssFMX<fmx::ym2203, 1>;
    auto host = std::make_unique<Host>();
    host->SetRenderOnWrite(false);
    fmx_test::GoldenRecorder<Host> out(*host);
    constexpr uint32_t kFmSample = 18;
    play_fm(*host, out, 3, kFmSample);
    play_ssg(*host, out, 9000);
    for (uint32_t masks : {0x52u, 0x25u, 0x3Fu}) {
        host->FmxChip().SetOutputMask(masks & 7);
        host->FmxChip().SetSsgOutputMask(masks >> 3);
        out.Runs(3000);
    }
    play_prescales(*host, out);
    out.Add(host->FmxChip().Read(0));
    play_ring(*host, out, 3, kFmSample);
    EXPECT_EQ(out.Hash(), 0xDDA60B1CC06574A7ull) << std::hex << "got 0x" << out.Hash();
}

TEST(OpnGolden, Ym2608RecipeRendersAsRecorded)
{
    using Host = ssFMX<fmx::ym2608, 2>;
    auto host = std::make_unique<Host>();
    host->SetRenderOnWrite(false);
    // Rhythm ROM and ADPCM-B memory of swinging codes.
    std::vector<uint8_t> rom(0x2000), memory(0x40000);
    for (size_t i = 0; i < rom.size(); ++i)
        rom[i] = uint8_t((i / 16) & 1 ? 0x9B + i % 5 : 0x13 + i % 3);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = uint8_t((i / 8) & 1 ? 0xA9 : 0x31 + (i >> 9) % 4);
    host->SetRegion(fmx::ACCESS_ADPCM_A, rom.data(), rom.size());
    host->SetWritableRegion(fmx::ACCESS_ADPCM_B, memory.data(), memory.size());
    fmx_test::GoldenRecorder<Host> out(*host);
    constexpr uint32_t kFmSample = 18;

    host->FmxChip().SetOutputMask(kAllOutputs);
    reg(*host, 0x29, 0x9F);
    reg(*host, 0x22, 0x0B);
    play_fm(*host, out, 6, kFmSample);
    // Rhythm: every instrument, its own pan and level.
    reg(*host, 0x11, 0x3A);
    for (uint16_t i = 0; i < 6; ++i)
        reg(*host, uint16_t(0x18 + i), uint8_t((i % 3 + 1) << 6 | (0x1F - 3 * i)));
    reg(*host, 0x10, 0x3F);
    // ADPCM-B from memory, repeating, both sides.
    const uint8_t adpcm_b[][2] = {{0x01, 0xC0}, {0x02, 0x10}, {0x03, 0x00}, {0x04, 0x3F}, {0x05, 0x00},
                                  {0x09, 0x34}, {0x0A, 0x52}, {0x0B, 0xC0}, {0x00, 0xB0}};
    for (const auto& w : adpcm_b)
        reg(*host, uint16_t(0x100 | w[0]), w[1]);
    out.Generate(900 * kFmSample);
    reg(*host, 0x22, 0x0E);
    reg(*host, 0x10, 0x80 | 0x05);
    reg(*host, 0x10A, 0xB1);
    out.Generate(600 * kFmSample + 3);
    out.Add(host->FmxChip().Read(2));
    play_ssg(*host, out, 9000);
    // Output masks: FM, ADPCM-B, rhythm channels.
    reg(*host, 0x10, 0x3F);
    for (uint32_t mask : {0x3Fu & ~0x12u, 0x3Fu | (1u << 9), (0x2Du << 10) | 0x3Fu, kAllOutputs}) {
        host->FmxChip().SetOutputMask(mask);
        out.Generate(300 * kFmSample);
    }
    // Three-channel mode: IRQ enable bit 7 clear.
    reg(*host, 0x29, 0x1F);
    out.Generate(300 * kFmSample);
    reg(*host, 0x29, 0x9F);
    host->FmxChip().SetOutputMask(kAllOutputs);
    play_prescales(*host, out);
    out.Add(host->FmxChip().Read(2));
    play_ring(*host, out, 6, kFmSample);
    reg(*host, 0x100, 0x01);
    out.Generate(100 * kFmSample);
    out.Add(host->FmxChip().Read(2));
    EXPECT_EQ(out.Hash(), 0x43BF907D3F1C663Dull) << std::hex << "got 0x" << out.Hash();
}

// The YM2610 (channels 2, 3, 5, 6) and the YM2610B (all six): FM, SSG,
// six ADPCM-A channels and ADPCM-B from ROM, the end-of-sample flags.
uint64_t ym2610_recipe(uint8_t fm_channels)
{
    using Host = ssFMX<fmx::ym2610, 3>;
    auto host = std::make_unique<Host>(fm_channels);
    host->SetRenderOnWrite(false);
    std::vector<uint8_t> rom_a(0x8000), rom_b(0x8000);
    for (size_t i = 0; i < rom_a.size(); ++i)
        rom_a[i] = uint8_t((i / 12) & 1 ? 0x8A + i % 7 : 0x27 + i % 4);
    for (size_t i = 0; i < rom_b.size(); ++i)
        rom_b[i] = uint8_t((i / 6) & 1 ? 0xB8 + i % 3 : 0x29);
    host->SetRegion(fmx::ACCESS_ADPCM_A, rom_a.data(), rom_a.size());
    host->SetRegion(fmx::ACCESS_ADPCM_B, rom_b.data(), rom_b.size());
    fmx_test::GoldenRecorder<Host> out(*host);
    constexpr uint32_t kFmSample = 9;

    host->FmxChip().SetOutputMask(kAllOutputs);
    reg(*host, 0x22, 0x0A);
    play_fm(*host, out, 6, kFmSample);
    // ADPCM-A: channel k plays units 8k .. 8k + 3 + k.
    reg(*host, 0x101, 0x2C);
    for (uint16_t k = 0; k < 6; ++k) {
        reg(*host, uint16_t(0x108 + k), uint8_t((k % 3 + 1) << 6 | (0x1F - 2 * k)));
        reg(*host, uint16_t(0x110 + k), uint8_t(8 * k));
        reg(*host, uint16_t(0x118 + k), 0);
        reg(*host, uint16_t(0x120 + k), uint8_t(8 * k + 3 + k));
        reg(*host, uint16_t(0x128 + k), 0);
    }
    reg(*host, 0x100, 0x3F);
    // ADPCM-B from ROM units 2 to 0x30, repeating.
    const uint8_t adpcm_b[][2] = {{0x11, 0xC0}, {0x12, 0x02}, {0x13, 0x00}, {0x14, 0x30}, {0x15, 0x00},
                                  {0x19, 0x9A}, {0x1A, 0x3C}, {0x1B, 0xD0}, {0x10, 0x90}};
    for (const auto& w : adpcm_b)
        reg(*host, w[0], w[1]);
    for (int i = 0; i < 8; ++i) {
        if (i % 2)
            out.Runs(700 * kFmSample + uint32_t(i));
        else
            out.Generate(700 * kFmSample + uint32_t(i));
        out.Add(host->FmxChip().Read(2));
        if (i == 3)
            reg(*host, 0x1C, 0x3F);
        if (i == 4) {
            reg(*host, 0x1C, 0x00);
            reg(*host, 0x100, 0x15);
            reg(*host, 0x10, 0x80);
        }
    }
    play_ssg(*host, out, 5000);
    for (uint32_t mask : {0x3Fu & ~0x06u, 0x3Fu | (1u << 9), (0x1Bu << 10) | 0x3Fu, kAllOutputs}) {
        host->FmxChip().SetOutputMask(mask);
        out.Generate(300 * kFmSample);
    }
    host->FmxChip().SetOutputMask(kAllOutputs);
    reg(*host, 0x100, 0x3F);
    play_ring(*host, out, 6, kFmSample);
    out.Add(host->FmxChip().Read(2));
    return out.Hash();
}

TEST(OpnGolden, Ym2610RecipesRenderAsRecorded)
{
    const struct {
        uint8_t channels;
        uint64_t hash;
    } cases[] = {
        {fmx::ym2610::CHANNELS_YM2610, 0x2FD0516118731DBDull},
        {fmx::ym2610::CHANNELS_YM2610B, 0x17390C634B09834Eull},
    };
    for (const auto& c : cases) {
        const uint64_t hash = ym2610_recipe(c.channels);
        EXPECT_EQ(hash, c.hash) << std::hex << "channels 0x" << int(c.channels) << ": got 0x" << hash;
    }
}

} // namespace

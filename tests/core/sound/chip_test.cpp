/*
 * Checks what the sound chip base class and the channel info record do by themselves, without a
 * real chip. BareChip leaves everything but its output description and rendering to the base, so
 * its volume, mute mask and empty channel list are the ones a new chip starts with. The channel
 * tests drive ssChannelInfo directly through key events, levels, names and notes, and read back
 * the fields a display would use.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/sound_chip.h"

namespace {

class BareChip : public ssSoundChip {
public:
    int GetOutputCount() override { return 1; }
    ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_MONO16; }
    void Render(void**, unsigned, unsigned) override {}
};

TEST(SoundChip, NewChipHasTheBaseDefaults) {
    BareChip chip;
    EXPECT_EQ(chip.GetVolume(0, 0), 256);
    EXPECT_EQ(chip.GetRegisterAreaSize(), 512);
    EXPECT_EQ(chip.GetClock(), 0u);
    EXPECT_EQ(chip.GetName(), "");
    EXPECT_EQ(chip.GetChannelCount(), 0);
    EXPECT_EQ(chip.GetChannelInfo(0), nullptr);
    EXPECT_EQ(chip.GetMuteMask(), 0u);
    uint8_t buf[4] = {1, 2, 3, 4};
    // The buffer starts with non-zero bytes so that a write would show; a dump of 0 bytes must
    // leave them alone.
    EXPECT_EQ(chip.DumpRegisters(buf, 4, 0), 0);
    EXPECT_EQ(buf[0], 1);
}

TEST(SoundChip, BaseKeepsOneVolumeForEveryOutputAndGain) {
    BareChip chip;
    // Written through one pair of indexes and read through others: the base ignores both.
    chip.SetVolume(1, 3, 100);
    EXPECT_EQ(chip.GetVolume(0, 0), 100);
    EXPECT_EQ(chip.GetVolume(2, 1), 100);
    chip.SetVolume(0, 0, -256);  // a negative level inverts the phase
    EXPECT_EQ(chip.GetVolume(0, 0), -256);
    // The highest and lowest of the 64 bits are set, so a mask cut to 32 bits anywhere would fail.
    chip.SetMuteMask(0x8000000000000001ull);
    EXPECT_EQ(chip.GetMuteMask(), 0x8000000000000001ull);
}

TEST(SoundChip, LevelsBeyondSixteenBitsSaturateInsteadOfWrapping) {
    // Kept in 16 bits, 65,536 used to wrap to silence, 40,000 to an inverted
    // phase and -100,000 to a loud positive level.
    struct Case {
        int level;
        int16_t kept;
    } cases[] = {{65536, 32767},  {40000, 32767}, {32767, 32767},  {2147483647, 32767},
                 {-100000, -32768}, {-32768, -32768}, {-2147483647 - 1, -32768}, {300, 300}};
    for (const Case& c : cases) {
        BareChip chip;
        chip.SetVolume(0, 0, c.level);
        EXPECT_EQ(chip.GetVolume(0, 0), c.kept) << c.level;
    }
}

// A unit is one 16-bit word, so a 32-bit stereo frame takes 4. The count turns a frame position
// into a buffer offset: frame 10 lies at word 40 in that format.
TEST(OutputFormat, UnitsPerFrameOfEachCode) {
    struct Case {
        uint16_t format;
        unsigned units;
    } cases[] = {{SS_OUTPUT_STEREO16, 2}, {SS_OUTPUT_MONO16, 1},        {SS_OUTPUT_MONO16_LEFT, 1},
                 {SS_OUTPUT_MONO16_RIGHT, 1}, {SS_OUTPUT_MONO16_SPLIT, 1}, {SS_OUTPUT_STEREO16_MATRIX, 2},
                 {SS_OUTPUT_STEREO32, 4}, {SS_OUTPUT_STEREO32_MATRIX, 4}, {SS_OUTPUT_MONO32, 2},
                 {SS_OUTPUT_MONO32_LEFT, 2}, {SS_OUTPUT_MONO32_RIGHT, 2}};
    for (const auto& c : cases) EXPECT_EQ(ssOutputUnitsPerFrame(c.format), c.units) << c.format;
}

TEST(ChannelInfo, DefaultsAndName) {
    ssChannelInfo info;
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.note, 57);
    EXPECT_EQ(info.pan, 10);
    EXPECT_EQ(info.flags, 0x8088u);
    EXPECT_EQ(info.hold_time, 0u);
    EXPECT_STREQ(info.name, "");
    info.SetName("YM2151", 3);
    EXPECT_STREQ(info.name, "YM2151 Ch3");
    info.SetName("AY", 1, "%s #%d");
    EXPECT_STREQ(info.name, "AY #1");
    // With " Ch12" the name would be 40 characters; it is cut to 33, which loses the channel
    // number.
    info.SetName("A-VERY-LONG-CHIP-NAME-THAT-OVERRUNS", 12);
    EXPECT_EQ(std::strlen(info.name), 33u);  // always terminated
}

TEST(ChannelInfo, KeyOnEventAndKeyOff) {
    ssChannelInfo info;
    info.KeyOn();
    // 255 is the event bit 0x80 together with the low seven bits; KeyOff clears only the low
    // seven.
    EXPECT_EQ(info.status, 255);
    info.KeyOff();
    EXPECT_EQ(info.status, 0x80);  // the event stays for the view to take
    info.status &= static_cast<uint8_t>(~0x80);
    EXPECT_EQ(info.status, 0);
}

// In flags, 0x8000 selects the first pair of levels and 0x0800 the second. For a single level,
// 0x0080 lets it through on the left and 0x0008 on the right.
TEST(ChannelInfo, LevelsFollowTheMeterPairAndSideRules) {
    struct Case {
        uint32_t flags;
        bool one_level;
        int left, right;
        uint8_t expected[4];
    } cases[] = {
        {0x8088, false, 50, 60, {50, 60, 0, 0}},
        {0x0888, false, 50, 60, {0, 0, 50, 60}},   // second pair only
        {0xFFFF, false, 50, 60, {50, 60, 50, 60}},  // both pairs
        {0x0088, false, 50, 60, {0, 0, 0, 0}},      // neither pair
        {0x8088, false, 0x80, 0x1FF, {127, 127, 0, 0}},  // bit 7: full scale
        {0x8088, false, 0x45, 0x105, {0x45, 5, 0, 0}},   // else the low 7 bits
        {0x8088, true, 40, 0, {40, 40, 0, 0}},
        {0x8080, true, 40, 0, {40, 0, 0, 0}},       // left output only
        {0x8008, true, 40, 0, {0, 40, 0, 0}},       // right output only
        {0x8000, true, 40, 0, {0, 0, 0, 0}},
        {0x0888, true, 40, 0, {0, 0, 40, 40}},
    };
    for (const auto& c : cases) {
        ssChannelInfo info;
        info.flags = c.flags;
        if (c.one_level)
            info.SetLevel(c.left);
        else
            info.SetLevels(c.left, c.right);
        // All four levels are compared, so a pair that was not selected must read 0.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(info.levels[i], c.expected[i]) << std::hex << c.flags << " level " << i;
    }
}

// Twelve notes per octave with 440 Hz at 57, so 880 Hz gives 69. 10 MHz would come to about 230
// and is held at 127; 0 Hz, which has no logarithm, gives 0.
TEST(ChannelInfo, NoteFromFrequency) {
    ssChannelInfo info;
    info.SetNoteFromFrequency(440.0);
    EXPECT_EQ(info.note, 57);
    info.SetNoteFromFrequency(880.0);
    EXPECT_EQ(info.note, 69);
    info.SetNoteFromFrequency(1.0e7);
    EXPECT_EQ(info.note, 127);
    info.SetNoteFromFrequency(0.0);
    EXPECT_EQ(info.note, 0);
}

}  // namespace

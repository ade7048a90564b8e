#include "titles/title_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TitleText, NumbersWithAutomaticBase) {
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"16", 16},       {"0x10", 16},          {"0X1f", 31},   {"010", 8},       {"-1", 0xFFFFFFFFu},
        {"  +7", 7},      {"abc", 0},            {"", 0},        {"12ab", 12},     {"09", 0},
        {"4294967295", 0xFFFFFFFFu}, {"4294967296", 0xFFFFFFFFu}, {"0x123456789", 0xFFFFFFFFu},
        {"-2", 0xFFFFFFFEu}, {"0x", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(titlelist_number(c.text), c.value) << c.text;
}

TEST(TitleText, RangeNameTakesOneIntegerConversionOnly) {
    const struct {
        const char* format;
        uint32_t number;
        const char* name;
    } cases[] = {
        {"code %d", 5, "code 5"},
        {"BGM %02X", 10, "BGM 0A"},
        {"%u%%", 3, "3%"},
        {"%ld/%d", 4, "4/%d"},          // only the first conversion is filled
        {"%s %n %d", 1, "%s %n 1"},     // other conversions stay text
        {"%d", 0xFFFFFFFFu, "-1"},
        {"%08.3x", 255, "     0ff"},
        {"%999d", 1, "%999d"},          // a width this large is not a conversion
        {"tail %", 1, "tail %"},
    };
    for (const auto& c : cases) EXPECT_EQ(titlelist_range_name(c.format, c.number), c.name) << c.format;
}

TEST(TitleText, RangeNameIsCutWithoutSplittingACharacter) {
    const std::string long_ascii(200, 'a');
    EXPECT_EQ(titlelist_range_name(long_ascii + "%d", 1).size(), kRangeNameMax);
    // 94 ASCII bytes then a double-byte character: the pair does not fit.
    const std::string text = std::string(94, 'a') + "\x82\xA0" + "%d";
    EXPECT_EQ(titlelist_range_name(text, 1), std::string(94, 'a'));
    // A '%' trail byte ("\x81\x25") is part of its character, not a conversion.
    EXPECT_EQ(titlelist_range_name("\x81\x25" "d", 1), "\x81\x25" "d");
}

TEST(TitleText, Utf8ToCp932KeepsWhatConverts) {
    ssCp932Converter conv;
    EXPECT_EQ(conv.Convert("abc"), "abc");
    EXPECT_EQ(conv.Convert("\xE3\x81\x82"), "\x82\xA0");  // あ
    // An emoji has no code page 932 form; a stray byte is not UTF-8.
    EXPECT_EQ(conv.Convert("a\xF0\x9F\x98\x80" "b\xE3\x81\x82"), "a?b\x82\xA0");
    EXPECT_EQ(conv.Convert("x\xFFy"), "x?y");
}

}  // namespace

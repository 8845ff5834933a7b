#include "core/StringUtil.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

TEST(InverseLerpClampedTest, ClampsAndRejectsNaN)
{
    EXPECT_EQ(InverseLerpClamped(5, 0, 10), 0.5f);
    EXPECT_EQ(InverseLerpClamped(-1, 0, 10), 0.0f);
    EXPECT_EQ(InverseLerpClamped(20, 0, 10), 1.0f);
    // An empty range gives 0 on either side, not the clamped infinity.
    EXPECT_EQ(InverseLerpClamped(3, 2, 2), 0.0f);
    EXPECT_EQ(InverseLerpClamped(1, 2, 2), 0.0f);
    EXPECT_EQ(InverseLerpClamped(2, 2, 2), 0.0f);
    EXPECT_EQ(InverseLerpClamped(std::nanf(""), 0, 10), 0.0f);
    EXPECT_EQ(InverseLerpClamped(2.5f, 10, 0), 0.75f); // reversed range
}

TEST(QuantizeTest, TruncatesClampsAndInverts)
{
    // Truncation toward zero, both signs.
    EXPECT_EQ(QuantizeToInt16(0.5f, 1.0f), 16384);
    EXPECT_EQ(QuantizeToInt16(-0.99999f, 1.0f), -32767);
    EXPECT_EQ(QuantizeToInt16(1.0f, 1.0f), 32767);
    EXPECT_EQ(QuantizeToInt16(-1.0f, 1.0f), -32768);
    EXPECT_EQ(QuantizeToInt16(-1e30f, 1.0f), -32768);
    EXPECT_EQ(QuantizeToInt8(0.999f, 1.0f), 127);
    EXPECT_EQ(QuantizeToInt8(-0.5f, 1.0f), -64);
    EXPECT_EQ(QuantizeToInt8(-0.0078f, 1.0f), 0); // -0.998 truncates to 0
    EXPECT_EQ(QuantizeToInt8(5.0f, 1.0f), 127);
    EXPECT_EQ(QuantizeToUInt16(1.0f, 1.0f), 65535);
    EXPECT_EQ(QuantizeToUInt16(0.5f, 2.0f), 16383); // 16383.75
    EXPECT_EQ(QuantizeToUInt16(-3.0f, 1.0f), 0);
    EXPECT_EQ(QuantizeToUInt8(0.5f, 1.0f), 127);
    EXPECT_EQ(QuantizeToUInt8(2.0f, 1.0f), 255);
    // Values that are not numbers, or a zero range, never reach an undefined conversion.
    EXPECT_EQ(QuantizeToInt16(std::nanf(""), 1.0f), 0);
    EXPECT_EQ(QuantizeToUInt8(0.0f, 0.0f), 0);
    EXPECT_EQ(QuantizeToUInt8(1.0f, 0.0f), 255);
    EXPECT_EQ(QuantizeToInt8(-1.0f, 0.0f), -128);

    EXPECT_EQ(DequantizeInt16(16384, 1.0f), 0.5f);
    EXPECT_EQ(DequantizeInt16(-32768, 4.0f), -4.0f);
    EXPECT_EQ(DequantizeInt8(-64, 2.0f), -1.0f);
    EXPECT_EQ(DequantizeUInt16(65535, 3.0f), 3.0f);
    EXPECT_EQ(DequantizeUInt8(255, 1.0f), 1.0f);
    EXPECT_NEAR(DequantizeUInt8(QuantizeToUInt8(0.3f, 1.0f), 1.0f), 0.3f, 1.0f / 255);
}

struct TrimCase
{
    const char* text;
    const char* set;
    const char* left;
    const char* right;
    const char* both;
};

TEST(TrimTest, Table)
{
    const TrimCase cases[] = {
        {"  a b  ", " ", "a b  ", "  a b", "a b"},
        {"   ", " ", "", "", ""},
        {"", " ", "", "", ""},
        {"abc", " ", "abc", "abc", "abc"},
        {"\t x \n", " \t\n", "x \n", "\t x", "x"},
        {"xxaxx", "x", "axx", "xxa", "a"},
        {"  a  ", "", "  a  ", "  a  ", "  a  "},
    };
    for (const TrimCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string s = c.text;
        EXPECT_EQ(TrimLeft(s, c.set), c.left);
        s = c.text;
        EXPECT_EQ(TrimRight(s, c.set), c.right);
        s = c.text;
        std::string& result = TrimString(s, c.set);
        EXPECT_EQ(&result, &s);
        EXPECT_EQ(s, c.both);
    }
    std::string s = " a ";
    EXPECT_EQ(TrimString(s, nullptr), " a ");
}

TEST(Utf8DecodeTest, LengthAndNextCodePoint)
{
    EXPECT_EQ(Utf8Length("h\xC3\xA9llo"), 5);
    EXPECT_EQ(Utf8Length("ab\x80"
                         "cd"),
              2); // a stray continuation byte ends the count
    EXPECT_EQ(Utf8Length(""), 0);
    EXPECT_EQ(Utf8Length(nullptr), 0);
    EXPECT_EQ(Utf8Length("\xE2\x82\xAC\xF0\x9F\x98\x80x"), 3);
    EXPECT_EQ(Utf8Length("a\xF8x"), 1); // 0xF8 is no lead byte

    const char* euro = "\xE2\x82\xAC!";
    const char* cursor = euro;
    EXPECT_EQ(Utf8NextCodePoint(cursor), 0x20ACu);
    EXPECT_EQ(cursor, euro + 3);
    EXPECT_EQ(Utf8NextCodePoint(cursor), uint32_t('!'));

    const char* smile = "\xF0\x9F\x98\x80";
    cursor = smile;
    EXPECT_EQ(Utf8NextCodePoint(cursor), 0x1F600u);
    EXPECT_EQ(cursor, smile + 4);

    // An invalid lead byte returns 0 and stays put.
    const char* bad = "\xBF"
                      "a";
    cursor = bad;
    EXPECT_EQ(Utf8NextCodePoint(cursor), 0u);
    EXPECT_EQ(cursor, bad);

    // Continuation bytes are not checked (the game's text is trusted).
    const char* loose = "\xC3\x29";
    cursor = loose;
    EXPECT_EQ(Utf8NextCodePoint(cursor), ((0xC3u & 0x1F) << 6) | (0x29u & 0x3F));
    EXPECT_EQ(cursor, loose + 2);
}

// Each decoder gets its text in a buffer of exactly the bytes given, so that
// AddressSanitizer sees any read past the terminator.
std::vector<char> Exact(std::initializer_list<unsigned char> bytes)
{
    return std::vector<char>(bytes.begin(), bytes.end());
}

TEST(Utf8DecodeTest, CutShortSequencesStopAtTheTerminator)
{
    const std::vector<std::vector<char>> texts = {
        Exact({0xC3, 0}),
        Exact({0xE2, 0}),
        Exact({0xE2, 0x82, 0}),
        Exact({0xF0, 0}),
        Exact({0xF0, 0x9F, 0}),
        Exact({0xF0, 0x9F, 0x98, 0}),
        Exact({'a', 'b', 0xF0, 0x9F, 0}),
    };
    for (const auto& text : texts)
    {
        SCOPED_TRACE(text.size());
        const int plain = text[0] == 'a' ? 2 : 0;
        EXPECT_EQ(Utf8Length(text.data()), plain);

        const char* cursor = text.data() + plain;
        EXPECT_EQ(Utf8NextCodePoint(cursor), 0u);
        EXPECT_EQ(cursor, text.data() + plain);

        char16_t out[8];
        EXPECT_EQ(Utf8ToUtf16(text.data(), out, 8), 0);
        EXPECT_EQ(out[plain], 0);
    }

    // At the terminator the cursor stays, so a careless walk cannot run off.
    const std::vector<char> a = Exact({'a', 0});
    const char* cursor = a.data();
    EXPECT_EQ(Utf8NextCodePoint(cursor), uint32_t('a'));
    EXPECT_EQ(Utf8NextCodePoint(cursor), 0u);
    EXPECT_EQ(Utf8NextCodePoint(cursor), 0u);
    EXPECT_EQ(cursor, a.data() + 1);
}

TEST(Utf8ToUtf16Test, ConvertsTruncatesAndTerminates)
{
    char16_t out[16];
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(Utf8ToUtf16("h\xC3\xA9\xE2\x82\xAC", out, 16), 0);
    EXPECT_EQ(std::u16string(out), u"h\u00E9\u20AC");

    // A four-byte sequence keeps its low 16 bits.
    Utf8ToUtf16("\xF0\x9F\x98\x80", out, 16);
    EXPECT_EQ(out[0], char16_t(0xF600));
    EXPECT_EQ(out[1], 0);

    // Content stops before the second-to-last unit; the zero follows it.
    std::fill(std::begin(out), std::end(out), u'#');
    Utf8ToUtf16("abcdef", out, 5);
    EXPECT_EQ(std::u16string(out, 5), std::u16string(u"abc\0#", 5));
}

TEST(Utf8ToUtf16Test, TinyBuffersWriteAtMostTheTerminator)
{
    // Exactly sized heap buffers: ASan reports any write beyond them.
    std::vector<char16_t> one(1, u'#');
    Utf8ToUtf16("hello", one.data(), 1);
    EXPECT_EQ(one[0], 0);
    std::vector<char16_t> two(2, u'#');
    Utf8ToUtf16("hello", two.data(), 2);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], u'#');

    char16_t untouched = u'#';
    Utf8ToUtf16("hello", &untouched, 0);
    EXPECT_EQ(untouched, u'#');
    Utf8ToUtf16("hello", &untouched, -1);
    EXPECT_EQ(untouched, u'#');
    Utf8ToUtf16("x", nullptr, 4); // no buffer: nothing happens
    Utf8ToUtf16(nullptr, two.data(), 2);
    EXPECT_EQ(two[0], 0);
}

TEST(Utf16ToUtf8Test, EncodesEachUnitAlone)
{
    char out[32];
    Utf16ToUtf8(u"h\u00E9\u20AC\u07FF\u0800", out, 32);
    EXPECT_STREQ(out, "h\xC3\xA9\xE2\x82\xAC\xDF\xBF\xE0\xA0\x80");

    // 0xFFFF is dropped; surrogates are encoded one by one.
    const char16_t units[] = {u'a', 0xFFFF, u'b', 0xD83D, 0xDE00, 0};
    Utf16ToUtf8(units, out, 32);
    EXPECT_STREQ(out, "ab\xED\xA0\xBD\xED\xB8\x80");
    const char16_t fffe[] = {0xFFFE, 0};
    Utf16ToUtf8(fffe, out, 32);
    EXPECT_STREQ(out, "\xEF\xBF\xBE");

    // The round trip through both converters keeps the text.
    char16_t back[32];
    Utf16ToUtf8(u"Gr\u00FC\u00DFe \u4E16\u754C", out, 32);
    Utf8ToUtf16(out, back, 32);
    EXPECT_EQ(std::u16string(back), u"Gr\u00FC\u00DFe \u4E16\u754C");
}

TEST(Utf16ToUtf8Test, TruncatesToWholeSequencesInsideTheBuffer)
{
    struct Case
    {
        const char16_t* text;
        int size;
        const char* expected;
    };
    const Case cases[] = {
        {u"abcdef", 5, "abc"},
        {u"ab\u20AC", 5, "ab"}, // three more bytes do not fit in one
        {u"a\u20ACb", 6, "a\xE2\x82\xAC"},
        {u"\u00E9\u00E9", 4, "\xC3\xA9"},
        {u"abc", 2, ""},
        {u"abc", 1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        // Exactly sized: ASan catches writes past the end.
        std::vector<char> out(c.size, '#');
        Utf16ToUtf8(c.text, out.data(), c.size);
        EXPECT_STREQ(out.data(), c.expected);
    }
    char untouched = '#';
    Utf16ToUtf8(u"abc", &untouched, 0);
    EXPECT_EQ(untouched, '#');
    Utf16ToUtf8(u"abc", &untouched, -3);
    EXPECT_EQ(untouched, '#');
    char out[4] = "###";
    Utf16ToUtf8(nullptr, out, 4);
    EXPECT_STREQ(out, "");
}

} // namespace

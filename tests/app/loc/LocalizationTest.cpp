/*
 * Exercises the Localization singleton and the free formatting functions that go with it. The
 * fixture writes an archive with one English loc file, mounts it as the file system and creates
 * the singleton, so its tests look strings up by id. The formatting tests pass their text in
 * directly and need no files. The expectations dwell on the edges: which markers are filled, where
 * long results are cut, and what impossible times show.
 */
#include "app/loc/Localization.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "formats/LocFileWriter.h"
#include "support/TempDir.h"

namespace
{

class LocalizationTest : public testing::Test
{
protected:
    LocalizationTest()
    {
        formats::ArchiveWriter archive;
        archive.AddStored("Loc/English/localize.dat", formats::LocFileWriter()
                                                          .Add(2, "Main")
                                                          .Add(10, "Level %d")
                                                          .Add(20, "Level %d of %d")
                                                          .Add(21, "%s and %s")
                                                          .Add(22, "a\\nb\\\\n\\x")
                                                          .Add(23, "%x %n %s %d %D %% %S")
                                                          .Add(654, "%d/%d")
                                                          .Add(30, std::string(1021, 'a') + "\\n€")
                                                          .Build());
        const std::string path = m_dir.File("data.torve");
        archive.WriteTo(path);
        // The file system has to be up before Create, which reads the language file through it.
        InitFileSystemAt(path.c_str());
        Localization::Create(0);
    }
    ~LocalizationTest() override
    {
        // A test may already have called Destroy, so this can be the second call in a row. The
        // file system goes last, in the reverse of the setup order.
        Localization::Destroy();
        ShutdownFileSystem();
    }

    // Usable only between Create and Destroy; outside them Instance() is null.
    Localization& Loc() { return *Localization::Instance(); }

    fjtest::TempDir m_dir;
};

TEST_F(LocalizationTest, ServesStringsAndFontsOfTheLanguage)
{
    EXPECT_STREQ(Loc().GetString(10), "Level %d");
    EXPECT_STREQ(Loc().GetString(11), "** MISSING LOC STRING **");
    EXPECT_TRUE(Loc().HasString(654));
    uint32_t font = 0;
    // Font 1 gets its name from text 2, "Main", placed between the font folder and the extension.
    EXPECT_EQ(Loc().GetFont(1), GetFilenameId(font, "DATA:Fonts/Main.font"));
    EXPECT_TRUE(Localization::Destroy());
    EXPECT_EQ(Localization::Instance(), nullptr);
}

TEST_F(LocalizationTest, AMultilineStringIsCutOnACharacterBoundary)
{
    // The line feed lands on the last byte that fits; the euro sign behind it
    // would be cut after its first byte.
    EXPECT_EQ(Loc().GetMultilineString(30), std::string(1021, 'a') + "\n");
}

TEST_F(LocalizationTest, FillsMarkersFromItsValuesOnly)
{
    // Two markers but one value: the second marker is replaced by nothing, which leaves the
    // trailing space.
    EXPECT_STREQ(Loc().FormatInt(20, 3), "Level 3 of ");
    EXPECT_STREQ(Loc().FormatInt2(20, 3, 9), "Level 3 of 9");
    EXPECT_STREQ(Loc().FormatText(21, "Ann"), "Ann and ");
    // No id is passed here or in the next call: the results come from texts 10 and 654, so the
    // fixture has to keep both.
    EXPECT_STREQ(Loc().FormatOneNumber(4), "Level 4");
    EXPECT_STREQ(Loc().FormatTwoNumbers(1, 2), "1/2");
    // Only a backslash followed by n becomes a line feed. Of the two backslashes after the b, the
    // first is copied and the second pairs with the n; the one before the x stays.
    EXPECT_STREQ(Loc().GetMultilineString(22), "a\nb\\\n\\x");
    // Localised text is never a printf format: %x, %n and the rest are
    // copied as they stand, and only the substituted markers change.
    EXPECT_STREQ(Loc().FormatInt(23, 5), "%x %n %s 5 %D %% %S");
    // Both %s and %S are text markers: the first takes "Bo" and the second, with no value left,
    // becomes empty. The number marker %d is copied this time.
    EXPECT_STREQ(Loc().FormatText(23, "Bo"), "%x %n Bo %d %D %% ");
}

TEST(LocalizationFormatTest, NumbersAndInserts)
{
    const int32_t values[3] = {1, -2, 2147483647};
    EXPECT_STREQ(FormatNumbers("%d,%d,%d,%d", values, 3), "1,-2,2147483647,");
    EXPECT_STREQ(FormatNumbers("", 5), "");
    EXPECT_STREQ(FormatNumbers(nullptr, 5), "");
    // A percent sign at the very end has no letter to form a marker with, so it is copied.
    EXPECT_STREQ(FormatNumbers("%d%", 7), "7%");
    EXPECT_STREQ(FormatNumbers("%d+%d", 1, 2), "1+2");
    EXPECT_STREQ(FormatNumbers("%d%d%d", 1, 2, 3), "123");
    EXPECT_STREQ(FormatTextInsert("Hi %S!", "Eve"), "Hi Eve!");
    EXPECT_STREQ(FormatTextInsert("Hi %s", nullptr), "Hi ");
    EXPECT_STREQ(FormatNumberedLine(3, "Axe"), "3. Axe");
}

TEST(LocalizationFormatTest, ResultsStopAt1023BytesOnACharacterBoundary)
{
    struct Case
    {
        const char* name;
        std::string text;
        // The bytes of the text that the result keeps.
        size_t kept;
    };
    // The tails below are separate literals because b is a hex digit: written directly behind \xA9
    // it would be read as part of the escape.
    const std::string a1020(1020, 'a');
    // After 1020 letters three bytes remain. In the first case across the end, "aa" fills two of
    // them and the two-byte character would need bytes 1023 and 1024, so the cut moves back to
    // 1022. A four-byte character does not fit at all and leaves 1020.
    const Case cases[] = {
        {"plain", std::string(2000, 'a'), 1023},
        {"two bytes across the end", a1020 + "aa\xC3\xA9" + "bbb", 1022},
        {"three bytes across the end", a1020 + "a\xE2\x82\xAC" + "bbb", 1021},
        {"three bytes ending at the end", a1020 + "\xE2\x82\xAC" + "bbb", 1023},
        {"four bytes across the end", a1020 + "\xF0\x9F\x98\x80" + "bbb", 1020},
        {"two bytes ending at the end", a1020 + "a\xC3\xA9" + "bbb", 1023},
        {"a lead byte at the end", a1020 + "aaa\xC3\xA9", 1023},
        // Not UTF-8: nothing to keep whole, so the buffer is filled.
        {"continuation bytes only", std::string(2000, '\x80'), 1023},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string expected = c.text.substr(0, c.kept);
        EXPECT_EQ(FormatNumbers(c.text.c_str(), 1), expected);
        EXPECT_EQ(FormatTextInsert("%s", c.text.c_str()), expected);
        // "12. " takes the place of the first four bytes.
        EXPECT_EQ(FormatNumberedLine(12, c.text.c_str() + 4), "12. " + expected.substr(4));
    }
}

// The functions return pointers the caller does not free, so one result can be fed into the next
// call. Writing the new result must not destroy the argument before it has been read.
TEST(LocalizationFormatTest, APreviousResultCanBeAnArgument)
{
    const char* tenths = FormatTenths(125);
    EXPECT_STREQ(FormatTextInsert("[%s]", tenths), "[12.5]");
    const char* inner = FormatNumbers("%d and %d", 1, 2);
    EXPECT_STREQ(FormatNumberedLine(4, inner), "4. 1 and 2");
}

TEST(LocalizationFormatTest, TenthsAndTimes)
{
    struct TenthsCase
    {
        int32_t value;
        const char* text;
    };
    // Dividing -7 by 10 gives 0, which has no sign, so the minus of "-0.7" has to be produced
    // separately. The lowest int32 has no positive counterpart in 32 bits, so it cannot simply be
    // negated there.
    for (const TenthsCase& c : {TenthsCase{125, "12.5"}, TenthsCase{0, "0.0"}, TenthsCase{7, "0.7"},
                                TenthsCase{-125, "-12.5"}, TenthsCase{-7, "-0.7"},
                                TenthsCase{std::numeric_limits<int32_t>::min(), "-214748364.8"}})
    {
        EXPECT_STREQ(FormatTenths(c.value), c.text);
    }

    struct HmsCase
    {
        int32_t count;
        int32_t perSecond;
        const char* text;
    };
    // 3723 * 60 + 30 ticks at 60 per second are 3723.5 s: one hour, two minutes and 3.5 s. Hours
    // stop at 99, so 400 hours show as 99. Milliseconds are cut, not rounded: one tick short of a
    // full second gives .999.
    const HmsCase hms[] = {
        {3723 * 60 + 30, 60, "01:02:03.500"},
        {400 * 3600 * 60, 60, "99:00:00.000"},
        {0, 60, "00:00:00.000"},
        // A negative count is no time at all, not a minus sign in every field.
        {-1, 60, "00:00:00.000"},
        {-(3723 * 60 + 30), 60, "00:00:00.000"},
        {std::numeric_limits<int32_t>::min(), 1, "00:00:00.000"},
        // Guards: no rate, and rates whose products overflow 32 bits.
        {100, 0, "--:--:--.---"},
        {100, -60, "--:--:--.---"},
        {2147483647, 2147483647, "00:00:01.000"},
        {2147483646, 2147483647, "00:00:00.999"},
        {2147483647, 1000000, "00:35:47.483"},
    };
    for (const HmsCase& c : hms)
    {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(FormatTimeHMS(c.count, c.perSecond), c.text);
    }

    struct MsCase
    {
        float seconds;
        const char* text;
    };
    // Zero, negative and NaN times all show dashes. Minutes do not roll over into hours, so 3600 s
    // reads 60:00. The saturated value is 2147483647 ms, which is 35791 minutes and 23.647 s.
    const MsCase ms[] = {
        {75.5f, "01:15.500"},
        {0.0f, "--:--.---"},
        {-3.0f, "--:--.---"},
        {std::nanf(""), "--:--.---"},
        {3600.0f, "60:00.000"},
        // Beyond 2^31 - 1 ms the display saturates instead of overflowing.
        {1e12f, "35791:23.647"},
        {std::numeric_limits<float>::infinity(), "35791:23.647"},
    };
    for (const MsCase& c : ms)
    {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(FormatTimeMS(c.seconds), c.text);
    }
}

TEST(LocalizationCreateTest, AnyLanguageIndexGivesAFacade)
{
    // No file system: every string is missing, and Create still succeeds.
    for (int index : {0, 3, 9, 10, -1})
    {
        SCOPED_TRACE(index);
        // There is no Destroy between the rounds, so from the second one on Create runs while an
        // instance already exists.
        EXPECT_TRUE(Localization::Create(index));
        ASSERT_NE(Localization::Instance(), nullptr);
        EXPECT_STREQ(Localization::Instance()->GetString(1), "** MISSING LOC STRING **");
    }
    EXPECT_STREQ(Localization::GetLanguageFile(3), "Loc/German/localize.dat");
    EXPECT_STREQ(Localization::GetLanguageName(7), "TradChinese");
    // No language has this index, and the name falls back to English.
    EXPECT_STREQ(Localization::GetLanguageName(12), "English");
    Localization::Destroy();
}

} // namespace

/*
 * Checks that a text with counts in it takes a separate form where a count is one, and keeps its
 * plain form when the string pool has no such form. The formatting tests build a loc file in
 * memory, load it into a pool and compare the finished text; the last test checks the table of ids
 * itself for clashes.
 */
#include "app/loc/CountedText.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/loc/StringPool.h"
#include "formats/LocFileWriter.h"

namespace
{

// Passes on the records without the four magic bytes in front. Ids from 0 up to, but not
// including, 19999 are accepted.
StringPool PoolOf(formats::LocFileWriter& writer)
{
    StringPool pool;
    const std::vector<uint8_t> file = writer.Build();
    pool.LoadBinary(file.data() + 4, static_cast<int32_t>(file.size()) - 4, 0, 19999);
    return pool;
}

const CountedText& Counted(int32_t id)
{
    for (const CountedText& text : kCountedTexts)
    {
        if (text.id == id)
        {
            return text;
        }
    }
    // ADD_FAILURE marks the test as failed but lets it run on, so some reference must still be
    // returned.
    ADD_FAILURE() << "no counted text " << id;
    return kCountedTexts[0];
}

TEST(CountedTextTest, ACountOfOneTakesItsOwnForm)
{
    const CountedText& coins = Counted(14);
    const CountedText& money = Counted(21);
    formats::LocFileWriter writer;
    writer.Add(14, "%d coins")
        .Add(coins.firstOne, "%d coin")
        .Add(21, "%d coins and %d treasures")
        .Add(money.firstOne, "%d coin and %d treasures")
        .Add(money.secondOne, "%d coins and %d treasure")
        .Add(money.bothOne, "%d coin and %d treasure")
        .Add(30, "%d things");
    const StringPool pool = PoolOf(writer);

    struct Case
    {
        int32_t id;
        int32_t first;
        int32_t second;
        const char* text;
    };
    // Only a count of exactly 1 selects a form for one; 0, -1, 11 and 21 stay plural. For text 21,
    // the counts 1 and 200 take firstOne, 200 and 1 take secondOne, and 1 and 1 take bothOne.
    const Case cases[] = {
        {14, 1, 0, "1 coin"},
        {14, 0, 0, "0 coins"},
        {14, 2, 0, "2 coins"},
        {14, -1, 0, "-1 coins"},
        {21, 200, 1, "200 coins and 1 treasure"},
        {21, 1, 200, "1 coin and 200 treasures"},
        {21, 1, 1, "1 coin and 1 treasure"},
        {21, 0, 0, "0 coins and 0 treasures"},
        {21, 11, 21, "11 coins and 21 treasures"},
        // A text that counts nothing keeps its one form.
        {30, 1, 0, "1 things"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.first) + " " +
                     std::to_string(c.second));
        EXPECT_STREQ(FormatCount(pool, c.id, c.first, c.second), c.text);
    }
    EXPECT_STREQ(FormatCount(pool, 14, 1), "1 coin");
}

TEST(CountedTextTest, ALanguageWithoutTheFormsForOneReadsAsBefore)
{
    formats::LocFileWriter writer;
    writer.Add(14, "%d coins").Add(21, "%d coins and %d treasures");
    const StringPool pool = PoolOf(writer);
    // The form for one is not in this pool, so the id comes back unchanged.
    EXPECT_EQ(CountedStringId(pool, 14, 1), 14);
    EXPECT_STREQ(FormatCount(pool, 14, 1), "1 coins");
    EXPECT_STREQ(FormatCount(pool, 21, 1, 1), "1 coins and 1 treasures");
}

TEST(CountedTextTest, TheFormsOfEveryTextAreTheirOwn)
{
    // A form for one shared between two texts, or taken by a counted text
    // itself, would show one text's words in place of another's.
    std::vector<int32_t> seen;
    for (const CountedText& text : kCountedTexts)
    {
        for (int32_t id : {text.id, text.firstOne, text.secondOne, text.bothOne})
        {
            // A negative id means the text has no such form; several texts may share that value.
            if (id < 0)
            {
                continue;
            }
            // PoolOf loads no id from 19999 up, so a form there could not be found.
            EXPECT_TRUE(id < 19999) << id;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 0) << id;
            seen.push_back(id);
        }
        EXPECT_GE(text.firstOne, 0) << text.id;
        // A text with a form for the second count has one for both.
        EXPECT_EQ(text.secondOne < 0, text.bothOne < 0) << text.id;
    }
}

} // namespace

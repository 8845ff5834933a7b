/*
 * Picks the wording that fits the counts from kCountedTexts, then fills the numbers into it.
 */
#include "app/loc/CountedText.h"

#include "app/loc/Localization.h"
#include "app/loc/StringPool.h"

int32_t CountedStringId(const StringPool& pool, int32_t id, int32_t first, int32_t second)
{
    for (const CountedText& text : kCountedTexts)
    {
        if (text.id != id)
        {
            continue;
        }
        // Text 21 gives 9407 for 1 and 1, 9405 for 1 and 3, 9406 for 3 and 1, and stays 21 for 2
        // and 3. Text 14 has no bothOne, so a first count of 1 gives 9400 whatever the second is.
        int32_t form = -1;
        if (first == 1 && second == 1 && text.bothOne >= 0)
        {
            form = text.bothOne;
        }
        else if (first == 1 && (second != 1 || text.bothOne < 0))
        {
            form = text.firstOne;
        }
        else if (second == 1 && first != 1)
        {
            form = text.secondOne;
        }
        return form >= 0 && pool.HasString(form) ? form : id;
    }
    return id;
}

const char* FormatCount(const StringPool& pool, int32_t id, int32_t first)
{
    return FormatNumbers(pool.GetString(CountedStringId(pool, id, first)), first);
}

const char* FormatCount(const StringPool& pool, int32_t id, int32_t first, int32_t second)
{
    return FormatNumbers(pool.GetString(CountedStringId(pool, id, first, second)), first, second);
}

/*
 * Checks that a console variable parses typed text into its value, keeps the old value when it
 * refuses the text, prints by appending to the caller's string, and holds its name in upper case.
 */
#include "ui/frontend/ConsoleVariable.h"

#include <gtest/gtest.h>

namespace
{

TEST(ConsoleVariableTest, IntegersReadAsFarAsTheirDigitsGoInAnyBase)
{
    // The prefix picks the base, so "010" is 8. Reading stops at the first character that is no
    // digit, and numbers too large or too small end at the limits of int.
    const std::pair<const char*, int> cases[] = {
        {"0x10", 16},
        {"010", 8},
        {"12abc", 12},
        {"abc", 0},
        {"-7", -7},
        {"", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases)
    {
        // Starting from 5 shows that a result of 0 was really written.
        ConsoleVariable<int> variable("Count", 5);
        EXPECT_TRUE(variable.Parse(text)) << text;
        EXPECT_EQ(variable.value, value) << text;
        std::string shown = "=";
        variable.ToString(shown);
        EXPECT_EQ(shown, "=" + std::to_string(value));
    }
}

TEST(ConsoleVariableTest, BooleansTakeOnlyTheirFourWords)
{
    ConsoleVariable<bool> flag("Flag", false);
    EXPECT_TRUE(flag.Parse("TRUE"));
    EXPECT_TRUE(flag.value);
    for (const char* refused : {"True", "true", "yes", "2", "", "TRUE "})
    {
        EXPECT_FALSE(flag.Parse(refused)) << refused;
        EXPECT_TRUE(flag.value);
    }
    EXPECT_TRUE(flag.Parse("0"));
    EXPECT_FALSE(flag.value);
    EXPECT_TRUE(flag.Parse("1"));
    std::string shown;
    flag.ToString(shown);
    EXPECT_EQ(shown, "True");
    EXPECT_TRUE(flag.Parse("FALSE"));
    shown.clear();
    flag.ToString(shown);
    EXPECT_EQ(shown, "False");
}

TEST(ConsoleVariableTest, NamesAreKeptInUpperCase)
{
    EXPECT_EQ(ConsoleVariable<int>("LogLevel", 0).GetName(), "LOGLEVEL");
    struct Nothing : ConsoleFunction
    {
        Nothing() : ConsoleFunction("help") {}
        void Execute(const std::vector<std::string>&) override {}
    };
    EXPECT_EQ(Nothing().GetName(), "HELP");
}

} // namespace

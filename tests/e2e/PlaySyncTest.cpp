// The meeting points of a script, which a test that steers several machines
// answers: a point must be named.
#include <gtest/gtest.h>

#include "PlayDriver.h"

TEST(PlayDriverScriptTest, AMeetingPointNeedsAName)
{
    e2e::PlayDriver driver;
    std::string error;
    EXPECT_FALSE(driver.Load("wait state CharacterSelect\nsync\n", error));
    EXPECT_EQ(error, "line 2: \"sync\": sync needs a name (sync leave)");
    EXPECT_TRUE(driver.Load("sync select\nsync leave\n", error)) << error;
}

/*
 * Checks how online settings come together: defaults first, then online_user.cfg in the given
 * directory, then the environment, each layer overriding the one before. Some tests load whole
 * settings through LoadSettings; others call the functions that parse, derive or clean a single
 * value. The environment belongs to the whole process, so the fixture wipes it around every test
 * that uses it.
 */
#include "platform/online/Settings.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace
{
// A variable set by a test has to be listed here, or it stays set for the tests that follow in the
// same process.
const char* const kVariables[] = {"FJ_ONLINE_CLIENT_RUNNING", "FJ_ONLINE_LOGGED_ON",
                                  "FJ_ONLINE_USER_ID", "FJ_ONLINE_PERSONA_NAME",
                                  "FJ_ONLINE_APP_ID"};

class SettingsTest : public testing::Test
{
protected:
    // Values inherited from the shell would override the file and the defaults, so they go before
    // the test body runs.
    SettingsTest() { ClearEnvironment(); }
    ~SettingsTest() override { ClearEnvironment(); }

    static void ClearEnvironment()
    {
        for (const char* variable : kVariables)
        {
            unsetenv(variable);
        }
    }

    fjtest::TempDir m_dir;
};

TEST_F(SettingsTest, EnvironmentOverridesTheFileWhichOverridesDefaults)
{
    formats::WriteTextFile(m_dir.File("online_user.cfg"), "# who plays here\n"
                                                          "user_id = 123\n"
                                                          "persona_name = Ann Shield\n"
                                                          "logged_on = 0\n"
                                                          "app_id=4242 # trailing comment\n");
    setenv("FJ_ONLINE_USER_ID", "456", 1);
    // The file says 123 and the environment 456, so 456 must win. Nothing sets client_running,
    // which therefore shows its default, true.
    const online::Settings settings = online::LoadSettings(m_dir.Path());
    EXPECT_EQ(settings.userId, 456u);
    EXPECT_EQ(settings.personaName, "Ann Shield");
    EXPECT_FALSE(settings.loggedOn);
    EXPECT_TRUE(settings.clientRunning);
    EXPECT_EQ(settings.appId, 4242u);
    EXPECT_EQ(settings.preferenceDirectory, m_dir.Path());
}

TEST_F(SettingsTest, WithoutSettingsTheIdComesFromTheOsUserName)
{
    // No file was written to m_dir and "" names no directory, so both loads must fall back to the
    // same derived id.
    const online::Settings first = online::LoadSettings(m_dir.Path());
    const online::Settings again = online::LoadSettings("");
    EXPECT_NE(first.userId, 0u);
    EXPECT_EQ(first.userId, again.userId);
    EXPECT_EQ(first.userId, online::DeriveUserId(online::GetOsUserName()));
    EXPECT_NE(online::DeriveUserId("ann"), online::DeriveUserId("bob"));
    // An individual account: universe 1, kind 1, instance 1, account not 0.
    for (const char* name : {"ann", "bob", ""})
    {
        const uint64_t id = online::DeriveUserId(name);
        // In hex digits 0x01100001 reads 01 for the universe, 1 for the kind and 00001 for the
        // instance.
        EXPECT_EQ(id >> 32, 0x01100001u) << name;
        EXPECT_NE(id & 0xFFFFFFFFu, 0u) << name;
    }
    EXPECT_FALSE(first.personaName.empty());
    EXPECT_TRUE(first.loggedOn);
}

// Without a persona setting a player is shown under the account's real
// name, or as a viking when the account has none better than its login.
TEST(SettingsDefaultsTest, ThePersonaDefaultsToTheRealNameOrAViking)
{
    const struct
    {
        const char* login;
        const char* realName;
        const char* persona;
    } cases[] = {
        {"root", "root", "Viking"},        {"ann", "Ann Shield", "Ann Shield"},
        {"bob", "Bob Oar,,,", "Bob Oar"},  {"bob", "", "Viking"},
        {"bob", ",,,", "Viking"},          {"bob", "   ", "Viking"},
        {"eve", "Eve\x01 Axe", "Eve Axe"},
    };
    // Only the text before the first comma counts, so ",,," is as good as empty, and a real name
    // equal to the login gives "Viking" too.
    for (const auto& c : cases)
    {
        EXPECT_EQ(online::DefaultPersonaName(c.login, c.realName), c.persona)
            << c.login << " / " << c.realName;
    }
}

TEST_F(SettingsTest, UserIdsAreDigitsThatFitAndAreNotZero)
{
    struct Case
    {
        const char* text;
        bool accepted;
        uint64_t id;
    };
    // 18446744073709551615 is 2^64 - 1, the largest id that fits; one more must be refused, not
    // wrap to 0.
    const Case cases[] = {
        {"1", true, 1},
        {"18446744073709551615", true, 18446744073709551615ull},
        {"18446744073709551616", false, 0},
        {"0", false, 0},
        {"", false, 0},
        {"-5", false, 0},
        {"12a", false, 0},
        {"../../etc", false, 0},
        {"123456789012345678901", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        uint64_t id = 0;
        EXPECT_EQ(online::ParseUserId(c.text, id), c.accepted);
        EXPECT_EQ(id, c.id);
    }
    // A refused id falls back to the derived one.
    setenv("FJ_ONLINE_USER_ID", "../evil", 1);
    EXPECT_EQ(online::LoadSettings("").userId, online::DeriveUserId(online::GetOsUserName()));
}

TEST_F(SettingsTest, PersonaNamesLoseControlCharactersAndLength)
{
    // Only the escape byte is a control character; the "[31m" after it is printable and stays.
    EXPECT_EQ(online::SanitisePersonaName("Ann\n\t\x1b[31mRed"), "Ann[31mRed");
    EXPECT_EQ(online::SanitisePersonaName(std::string(100, 'x')).size(),
              online::Settings::kMaxPersonaName);
    online::Settings settings;
    // Nothing is left of "\n\n" after cleaning, so the setting is refused.
    EXPECT_FALSE(online::ApplySetting(settings, "persona_name", "\n\n", "test"));
    EXPECT_FALSE(online::ApplySetting(settings, "logged_on", "maybe", "test"));
    EXPECT_FALSE(online::ApplySetting(settings, "colour", "red", "test"));
    EXPECT_TRUE(online::ApplySetting(settings, "client_running", "false", "test"));
    EXPECT_FALSE(settings.clientRunning);
}

} // namespace

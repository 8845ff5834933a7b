#include "Census.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "game/objects/EventAction.h"
#include "render/commands/PooledRenderBuffer.h"
#include "ui/elements/UIElementFactory.h"

namespace
{

std::map<std::string, e2e::CensusRow> ByKey(const e2e::CensusTable& table)
{
    std::map<std::string, e2e::CensusRow> rows;
    for (const e2e::CensusRow& row : table.Rows())
    {
        rows[row.Key()] = row;
    }
    return rows;
}

// What the game reports while a census runs is counted, made and run apart,
// with the place of the first of each; the factories' kinds come in as
// registered whether made or not; nothing is counted once the census has
// ended.
TEST(CensusTest, CountsWhatIsMadeAndRunWhereEachWasFirstAndKnowsWhatCouldBe)
{
    e2e::Census::Begin();
    CensusCount(CensusCategory::SceneElement, 1);
    e2e::Census::SetPlace("DATA:A.DESTINATION");
    CensusCount(CensusCategory::SceneElement, 1);
    CensusRun(CensusCategory::SceneElement, 1);
    CensusCount(CensusCategory::SceneElement, 2);
    CensusRegister(CensusCategory::Dialog, 7, typeid(std::string).name());
    // A numbered kind's name need only live for the call.
    {
        std::string path = "DATA:Entities\\Grunt.entity";
        CensusRegister(CensusCategory::EntityTemplate, 0xF00DFACE, path.c_str());
        path = "overwritten";
    }
    CensusRun(CensusCategory::EntityTemplate, 0xF00DFACE, "not the name");
    // A class's kind is counted under its readable name.
    CensusRun(CensusCategory::RenderCommand, -1, typeid(std::vector<int>).name());
    const e2e::CensusTable table = e2e::Census::End();
    CensusCount(CensusCategory::SceneElement, 3);
    CensusRun(CensusCategory::SceneElement, 3);
    EXPECT_FALSE(e2e::Census::Running());

    std::map<std::string, e2e::CensusRow> rows = ByKey(table);
    ASSERT_EQ(rows.count("SceneElement/1"), 1u);
    EXPECT_EQ(rows["SceneElement/1"].made, 2);
    EXPECT_EQ(rows["SceneElement/1"].run, 1);
    EXPECT_EQ(rows["SceneElement/1"].firstPlace, "front end");
    EXPECT_EQ(rows["SceneElement/1"].firstRunPlace, "DATA:A.DESTINATION");
    EXPECT_TRUE(rows["SceneElement/1"].registered);
    EXPECT_EQ(rows["SceneElement/2"].firstPlace, "DATA:A.DESTINATION");
    EXPECT_EQ(rows["SceneElement/2"].run, 0);
    EXPECT_EQ(rows["SceneElement/3"].made, 0);
    EXPECT_EQ(rows["SceneElement/3"].run, 0);
    // A dialog registered under its class, never shown.
    EXPECT_TRUE(rows["Dialog/7"].registered);
    EXPECT_EQ(rows["Dialog/7"].made, 0);
    EXPECT_NE(rows["Dialog/7"].name.find("basic_string"), std::string::npos);
    const std::string grunt = "EntityTemplate/" + std::to_string(0xF00DFACEu);
    EXPECT_EQ(rows[grunt].name, "DATA:Entities\\Grunt.entity");
    EXPECT_EQ(rows[grunt].run, 1);
    bool vector = false;
    for (const auto& [key, row] : rows)
    {
        vector = vector || (row.category == CensusCategory::RenderCommand &&
                            row.name.find("std::vector<int") == 0 && row.run == 1);
    }
    EXPECT_TRUE(vector) << "a class's kind is named by its readable name";
    // Every widget the factory builds, every render command and every event
    // action is known.
    EXPECT_TRUE(rows.count("UIElement/0") != 0 || ConstructUIElement(0) == nullptr);
    for (const char* command : RenderCommandNames())
    {
        EXPECT_EQ(rows.count(std::string("RenderCommand/") + command), 1u) << command;
    }
    int32_t actions = 0;
    for (const auto& [key, row] : rows)
    {
        actions += row.category == CensusCategory::EventAction && row.registered ? 1 : 0;
    }
    int32_t kinds = 0;
    while (EventAction::CreateKind(kinds) != nullptr)
    {
        ++kinds;
    }
    EXPECT_EQ(kinds, 10);
    EXPECT_EQ(actions, kinds);
    EXPECT_TRUE(rows["ComboState/0"].registered);
    EXPECT_EQ(rows["ComboState/0"].name, "Attack");
    EXPECT_TRUE(rows["TemplateKind/0"].registered);
    EXPECT_EQ(rows["TemplateKind/0"].name, "EntityTemplate");
    EXPECT_TRUE(rows["NetMessage/31"].registered);
    EXPECT_EQ(rows["NetMessage/31"].name, "ClientCharacterSelect");
    // Every row of the game's switches, the languages as one.
    for (const char* name : {"gpu", "loglevel", "console", "showfps", "recordmode", "no_xinput",
                             "connect_lobby", "lastframe", "language", "help"})
    {
        EXPECT_TRUE(rows[std::string("CommandLineSwitch/") + name].registered) << name;
    }
    EXPECT_EQ(rows.count("CommandLineSwitch/french"), 0u);
}

// The tables the tours write are read back and added together, made and run
// apart; the check's list of unrun kinds leaves out the excluded ones by
// name, or a whole category for "*".
TEST(CensusTest, TablesReadBackAddUpAndLeaveOutTheExcluded)
{
    e2e::CensusTable first;
    first.Add({CensusCategory::Pane, 4, "HealthBar", true, 3, "DATA:A", 2, "DATA:B"});
    first.Add({CensusCategory::Pane, 6, "Store", true, 1, "DATA:A", 0, ""});
    first.Add({CensusCategory::Pane, 7, "Upgrade", true, 0, "", 0, ""});
    first.Add({CensusCategory::UIElement, -1, "TouchJoystick", true, 0, "", 0, ""});
    first.Add(
        {CensusCategory::NetMessage, 253, "ClientRequestRemoveJoinPlayer", true, 0, "", 0, ""});
    e2e::CensusTable second;
    std::string error;
    ASSERT_TRUE(second.Parse(first.Serialise(), error)) << error;
    ASSERT_TRUE(second.Parse(first.Serialise(), error)) << error;
    const std::vector<e2e::CensusRow> rows = second.Rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].Key(), "UIElement/TouchJoystick");
    EXPECT_EQ(rows[1].made, 6);
    EXPECT_EQ(rows[1].run, 4);
    EXPECT_EQ(rows[1].firstPlace, "DATA:A");
    EXPECT_EQ(rows[1].firstRunPlace, "DATA:B");
    EXPECT_EQ(e2e::UnrunKinds(second, {{CensusCategory::UIElement, "TouchJoystick", "touch"}}),
              (std::vector<std::string>{"Pane/Store", "Pane/Upgrade",
                                        "NetMessage/ClientRequestRemoveJoinPlayer"}));
    EXPECT_EQ(e2e::UnrunKinds(second, {{CensusCategory::UIElement, "TouchJoystick", "touch"},
                                       {CensusCategory::Pane, "Store", "store"},
                                       {CensusCategory::NetMessage, "*", "one machine"}}),
              std::vector<std::string>{"Pane/Upgrade"});
    const std::vector<e2e::CensusTotals> totals = second.Totals();
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[1].category, CensusCategory::Pane);
    EXPECT_EQ(totals[1].registered, 3);
    EXPECT_EQ(totals[1].made, 2);
    EXPECT_EQ(totals[1].run, 1);

    // Refused: another header (a table of an older census), a line that
    // names no category, a field missing, a count that is no number or
    // below zero.
    const std::string header = first.Serialise().substr(0, first.Serialise().find('\n') + 1);
    struct Bad
    {
        std::string text;
        std::string error;
    };
    const Bad bad[] = {
        {"category\tkind\tname\tregistered\tmade\tfirst\nPane\t4\tx\t1\t1\t\n",
         "line 1 is not the census header"},
        {header + "NoSuch\t1\tx\t1\t1\t1\ta\tb\n", "line 2 names no category"},
        {header + "Pane\t1\tx\t1\t1\n", "line 2 has 5 fields, not 8"},
        {header + "Pane\t1\tx\t1\tmany\t1\ta\tb\n", "line 2 holds a count that is no number"},
        {header + "Pane\t1\tx\t1\t1\t-2\ta\tb\n", "line 2 counts below zero"},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.text);
        e2e::CensusTable table;
        EXPECT_FALSE(table.Parse(b.text, error));
        EXPECT_EQ(error, b.error);
    }
}

// A tour's table is read only when it is there, was written after what
// writes it (an older one was played by an earlier build), belongs to the
// census run under way (the tours share a folder, and a table of an earlier
// run of the same build must not pass) and is well formed; a refused one
// adds nothing.
TEST(CensusTest, MissingStaleOtherRunsAndMalformedTablesAreRefused)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("census-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path path = folder / "census-tour.tsv";
    std::ofstream(folder / "fjplay") << "a program";
    const fs::file_time_type built = e2e::NewestWriteTime(folder, {"fjplay", "not-built"});
    EXPECT_EQ(built, fs::last_write_time(folder / "fjplay"));
    EXPECT_EQ(e2e::NewestWriteTime(folder, {"not-built"}), fs::file_time_type::min());

    const std::string run = "20250101T000000-0123456789ab";
    e2e::CensusTable table;
    EXPECT_EQ(e2e::ReadCensusTable(path, built, run, table),
              path.string() + " is missing: run its tour first");
    e2e::CensusTable one;
    one.SetRun(run);
    one.Add({CensusCategory::Pane, 4, "HealthBar", true, 1, "a", 1, "b"});
    std::ofstream(path) << one.Serialise();
    fs::last_write_time(path, built - std::chrono::seconds(5));
    EXPECT_EQ(e2e::ReadCensusTable(path, built, run, table),
              path.string() + " is older than the build: run its tour again");
    fs::last_write_time(path, built + std::chrono::seconds(5));
    // Written by the same build, in an earlier run of its tours.
    EXPECT_EQ(e2e::ReadCensusTable(path, built, "20250102T000000-ba9876543210", table),
              path.string() + " belongs to census run " + run +
                  ", not to this one (20250102T000000-ba9876543210): run its tour again");
    EXPECT_EQ(e2e::ReadCensusTable(path, built, run, table), "");
    e2e::CensusTable unmarked = one;
    unmarked.SetRun("");
    std::ofstream(path) << unmarked.Serialise();
    fs::last_write_time(path, built + std::chrono::seconds(5));
    EXPECT_EQ(e2e::ReadCensusTable(path, built, run, table),
              path.string() + " names no census run: run its tour through CTest, which begins "
                              "one (ctest -R e2e_voyage_census runs every tour of the census)");
    std::ofstream(path) << one.Serialise() << "Pane\t5\n";
    fs::last_write_time(path, built + std::chrono::seconds(5));
    EXPECT_EQ(e2e::ReadCensusTable(path, built, run, table),
              path.string() + ": line 4 has 2 fields, not 8");
    ASSERT_EQ(table.Rows().size(), 1u);
    EXPECT_EQ(table.Rows()[0].made, 1);
    fs::remove_all(folder);
}

// A table published in a folder where a census run was begun carries its
// token, read back with the table; without one it carries none.
TEST(CensusTest, APublishedTableCarriesTheRunOfItsFolder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("census-run-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    e2e::CensusTable one;
    one.Add({CensusCategory::Dialog, 2, "Options", true, 1, "a", 1, "a"});
    EXPECT_EQ(e2e::CensusRunToken(folder), "");
    ASSERT_TRUE(e2e::PublishCensus(one, "unmarked"));
    std::ofstream(folder / "census-run") << "20250103T101010-00ff00ff00ff\n";
    EXPECT_EQ(e2e::CensusRunToken(folder), "20250103T101010-00ff00ff00ff");
    ASSERT_TRUE(e2e::PublishCensus(one, "marked"));
    fs::current_path(before);
    const auto read = [&](const char* file)
    {
        std::ifstream in(folder / file);
        std::stringstream text;
        text << in.rdbuf();
        e2e::CensusTable table;
        std::string error;
        EXPECT_TRUE(table.Parse(text.str(), error)) << error;
        EXPECT_EQ(table.Rows().size(), 1u);
        return table.GetRun();
    };
    EXPECT_EQ(read("census-unmarked.tsv"), "");
    EXPECT_EQ(read("census-marked.tsv"), "20250103T101010-00ff00ff00ff");
    fs::remove_all(folder);
}

} // namespace

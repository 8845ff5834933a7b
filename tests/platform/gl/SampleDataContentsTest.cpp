// What the sample data holds, for a person to read: every screen, every
// puppet with the animations it plays, and the templates of each kind, as
// the data tool's tables declare them. The list is written to "sample_data_contents.txt" in the
// build folder, beside the screens' pictures, and into the test's output; the test checks that the
// archive beside this executable holds each file it names, so the list tells what the archive
// ships.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "tools/PuppetBuilder.h"
#include "tools/data/SampleData.h"
#include "tools/data/SampleTemplates.h"

namespace
{

namespace sample = tools::sample;

// The paths of a table's entries.
template <class Entry> std::vector<std::string> PathsOf(const std::vector<Entry>& entries)
{
    std::vector<std::string> paths;
    for (const Entry& entry : entries)
    {
        paths.push_back(entry.path);
    }
    return paths;
}

// Whether the archive holds a file of that path; the archive must be open.
bool InArchive(const std::string& path)
{
    uint32_t id = 0;
    return GetFileSystem()->GetEntries().count(GetFilenameId(id, path.c_str())) != 0;
}

TEST(SampleDataContentsTest, ListsEveryScreenAndPuppetWithItsAnimations)
{
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    ASSERT_TRUE(InitFileSystemAt((folder / "data.torve").string().c_str()));

    std::ostringstream list;
    const std::vector<sample::ScreenEntry> screens = sample::Screens();
    list << "Screens (" << screens.size() << "):\n";
    for (const sample::ScreenEntry& screen : screens)
    {
        list << "  " << screen.name << "\n";
        EXPECT_TRUE(InArchive("DATA:UI\\Screens\\" + screen.name + ".screen")) << screen.name;
    }

    std::vector<sample::PuppetEntry> puppets;
    ASSERT_EQ(tools::SamplePuppets(puppets), "");
    size_t animations = 0;
    for (const sample::PuppetEntry& puppet : puppets)
    {
        animations += puppet.animations.size();
    }
    list << "Puppets (" << puppets.size() << ", " << animations << " animations):\n";
    for (const sample::PuppetEntry& puppet : puppets)
    {
        list << "  " << puppet.path << ":";
        const char* separator = " ";
        for (const sample::AnimationEntry& animation : puppet.animations)
        {
            list << separator << animation.name;
            separator = ", ";
        }
        list << "\n";
        EXPECT_TRUE(InArchive(puppet.path)) << puppet.path;
    }
    std::vector<std::string> fighters;
    for (const sample::FighterEntry& fighter : sample::Fighters())
    {
        fighters.push_back(fighter.entity.path);
    }
    const std::pair<const char*, std::vector<std::string>> kinds[] = {
        {"fighters", fighters},
        {"enemies", PathsOf(sample::EnemyEntities())},
        {"props", PathsOf(sample::PropEntities())},
        {"objects", PathsOf(sample::ObjectEntities())},
        {"groups", PathsOf(sample::Groups())},
        {"attack patterns", PathsOf(sample::AttackPatterns())},
        {"equipment", PathsOf(sample::Equipment())},
        {"consumables", PathsOf(sample::Consumables())},
        {"lanes", PathsOf(sample::Lanes())},
        {"lighting setups", PathsOf(sample::LightingSetups())},
        {"procedural scenery", PathsOf(sample::Procedurals())},
        {"backgrounds", PathsOf(sample::Backgrounds())},
        {"chunks", PathsOf(sample::Chunks())},
        {"destinations", PathsOf(sample::Destinations())},
        {"global settings", {sample::GlobalSettingsPath()}},
    };
    list << "Templates:\n";
    for (const auto& [kind, paths] : kinds)
    {
        list << "  " << kind << " (" << paths.size() << "):";
        const char* separator = " ";
        for (const std::string& path : paths)
        {
            list << separator << path;
            separator = ", ";
            EXPECT_TRUE(InArchive(path)) << path;
        }
        list << "\n";
    }
    ShutdownFileSystem();

    std::ofstream("sample_data_contents.txt") << list.str();
    std::cout << list.str();
}

} // namespace

// What the sample data holds, for a person to read: every screen, and every
// puppet with the animations it plays, as the data tool's tables declare
// them. The list is written to "sample_data_contents.txt" in the build
// folder, beside the screens' pictures, and into the test's output; the test
// checks that the archive beside this executable holds each file it names,
// so the list tells what the archive ships.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "tools/PuppetBuilder.h"
#include "tools/data/SampleData.h"

namespace
{

namespace sample = tools::sample;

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
    ShutdownFileSystem();

    std::ofstream("sample_data_contents.txt") << list.str();
    std::cout << list.str();
}

} // namespace

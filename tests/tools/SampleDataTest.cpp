// The sample data as the game meets it: the archive and banks that the
// sample_data target built beside this executable, read through the engine's
// own readers. One more build in process must give the same bytes.
#include "tools/data/SampleData.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "Packages/FMod/FModSoundManager.h"
#include "app/loc/CountedText.h"
#include "app/loc/Localization.h"
#include "app/loc/StringPool.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Thread.h"
#include "game/characters/ComboMoves.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/characters/PlayerControls.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "platform/audio/SoundSystem.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "resources/ColorGradingLUTResource.h"
#include "resources/FontResource.h"
#include "resources/GameResourceManager.h"
#include "resources/TextureResource.h"
#include "session/ingame/InGameSubStates.h"
#include "support/AudioFrames.h"
#include "support/LogCapture.h"
#include "support/ResourceSettle.h"
#include "support/TempDir.h"
#include "tools/DataTool.h"
#include "tools/SdfFontBuilder.h"
#include "tools/ToolCommon.h"

namespace
{

namespace fs = std::filesystem;
namespace sample = tools::sample;

// How many numbers a text takes.
int32_t Markers(const std::string& text)
{
    int32_t count = 0;
    for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at + 2))
    {
        ++count;
    }
    return count;
}

// Where this executable lives: the sample_data target puts the data there.
fs::path SampleFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

uint32_t IdOf(const std::string& path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path.c_str());
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(tools::ReadWholeFile(path, 1u << 30, bytes, why)) << path << ": " << why;
    return bytes;
}

// The archive beside the executable, opened as the process's file system.
class SampleArchive
{
public:
    SampleArchive() { m_open = InitFileSystemAt((SampleFolder() / "data.torve").string().c_str()); }
    ~SampleArchive() { ShutdownFileSystem(); }
    bool IsOpen() const { return m_open; }

    // Ids of the archive's entries whose names end with `extension`.
    static std::vector<uint32_t> List(const char* extension)
    {
        std::vector<uint32_t> ids;
        GetFileSystem()->ListFiles(extension, ids, false);
        return ids;
    }

private:
    bool m_open = false;
};

class FixedPlatform : public RenderPlatform
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) override
    {
        width = 1280;
        height = 720;
    }
    void SetFullscreenMode(int32_t) override {}
};

TEST(SampleDataTest, ABuildInProcessGivesTheSameBytesAsTheBuildBesideTheExecutable)
{
    fjtest::TempDir dir;
    std::ostringstream out, err;
    ASSERT_EQ(tools::RunDataTool({"build", dir.Path() + "data"}, out, err), tools::kToolOk)
        << err.str();
    // The figures the benchmark asks for: build time and archive size.
    EXPECT_NE(out.str().find("MiB"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("built in"), std::string::npos) << out.str();

    const fs::path mine = fs::path(dir.Path()) / "data";
    const fs::path theirs = SampleFolder();
    EXPECT_TRUE(ReadBytes(mine / "data.torve") == ReadBytes(theirs / "data.torve"))
        << "the archive differs between two builds";
    std::vector<std::string> banks;
    for (const auto& file : fs::directory_iterator(mine / tools::kBankFolder))
    {
        banks.push_back(file.path().filename().string());
    }
    std::sort(banks.begin(), banks.end());
    EXPECT_EQ(banks, (std::vector<std::string>{"Master.bank", "Music.bank"}));
    for (const std::string& bank : banks)
    {
        EXPECT_TRUE(ReadBytes(mine / tools::kBankFolder / bank) ==
                    ReadBytes(theirs / tools::kBankFolder / bank))
            << bank << " differs between two builds";
    }
    // Nothing else is written.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(mine))
    {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 1 + banks.size());
}

TEST(SampleDataTest, TheToolRefusesAWrongCommandLineAndAnUnwritableFolder)
{
    std::ostringstream out, err;
    EXPECT_EQ(tools::RunDataTool({"build"}, out, err), tools::kToolUsage);
    EXPECT_EQ(tools::RunDataTool({"make", "x"}, out, err), tools::kToolUsage);
    fjtest::TempDir dir;
    ASSERT_TRUE(tools::WriteWholeFile(dir.File("file"), {1}));
    err.str("");
    EXPECT_EQ(tools::RunDataTool({"build", dir.File("file")}, out, err), tools::kToolFailed);
    EXPECT_EQ(err.str().rfind("fjdata: ", 0), 0u) << err.str();
}

// Every resource of the archive reaches Ready through the real resource
// classes on the recording backend, with nothing failing on the way.
TEST(SampleDataTest, EveryResourceOfTheArchiveLoads)
{
    SampleArchive archive;
    ASSERT_TRUE(archive.IsOpen());
    fjtest::LogCapture log;
    gpu::RecordingBackend backend;
    gpu::RecordingWindow window{1280, 720};
    FixedPlatform platform;
    RenderInterface renderInterface(&platform, &window, backend);
    EngineModules modules;
    modules.renderInterface = &renderInterface;
    auto manager = std::make_unique<GameResourceManager>(modules);

    struct Kind
    {
        const char* extension;
        ResourceType type;
        size_t least; // the sample data holds at least this many
    };
    const Kind kinds[] = {{".PNG", ResourceType::Texture, 90},
                          {".FONT", ResourceType::Font, 3},
                          {".SHADER", ResourceType::Shader, 24},
                          {".COLORGRADINGLUT", ResourceType::ColorGradingLUT, 3}};
    std::vector<ResourceObject*> resources;
    for (const Kind& kind : kinds)
    {
        const std::vector<uint32_t> ids = SampleArchive::List(kind.extension);
        EXPECT_GE(ids.size(), kind.least) << kind.extension;
        for (uint32_t id : ids)
        {
            resources.push_back(manager->GetResource(kind.type, id));
        }
    }
    RenderThreadEventList events;
    fjtest::SettleLoads(*manager, events, resources);
    for (ResourceObject* resource : resources)
    {
        const char* name = GetFileSystem()->GetFilenameById(resource->GetFilenameId());
        EXPECT_TRUE(resource->IsInLoadState(ResourceLoadState::Ready)) << (name ? name : "?");
    }
    EXPECT_EQ(log.Text().find("failed to load"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("unsupported"), std::string::npos) << log.Text();

    // Every texture carries a split mesh to draw with, and a texel of gpu
    // data; only the empty texture, which is never drawn, has no mesh.
    const uint32_t empty = IdOf("DATA:UI\\Textures\\Empty.png");
    for (ResourceObject* resource : resources)
    {
        if (resource->GetType() != ResourceType::Texture)
        {
            continue;
        }
        auto* texture = static_cast<TextureResource*>(resource);
        const SplitMesh& mesh = texture->GetSplitMesh();
        const char* name = GetFileSystem()->GetFilenameById(resource->GetFilenameId());
        EXPECT_GT(texture->GetWidth(), 0) << name;
        EXPECT_NE(texture->GetShaderResourceView(), nullptr) << name;
        if (resource->GetFilenameId() != empty)
        {
            EXPECT_FALSE(mesh.innerTriangles.empty() && mesh.edgeTriangles.empty()) << name;
        }
    }
    // The table's sizes come through.
    for (const sample::TextureEntry& entry : sample::Textures())
    {
        auto* texture = static_cast<TextureResource*>(
            manager->GetResource(ResourceType::Texture, IdOf(entry.path)));
        EXPECT_EQ(texture->GetWidth(), entry.width) << entry.path;
        EXPECT_EQ(texture->GetHeight(), entry.height) << entry.path;
    }
    // A ground tile is opaque all over: one inner mesh, no edge.
    auto* grass = static_cast<TextureResource*>(
        manager->GetResource(ResourceType::Texture, IdOf("DATA:Textures\\Ground\\grass.png")));
    EXPECT_FALSE(grass->GetSplitMesh().innerTriangles.empty());
    EXPECT_TRUE(grass->GetSplitMesh().edgeTriangles.empty());

    // Every font draws every character of the English texts and both sets
    // of button icons, all of them on a page it has.
    std::set<uint32_t> wanted;
    for (const sample::StringEntry& entry : sample::EnglishStrings())
    {
        for (uint32_t c : tools::CodePointsOf(entry.text))
        {
            wanted.insert(c);
        }
    }
    for (uint32_t c = 0xFFE0; c <= 0xFFEB; ++c)
    {
        wanted.insert(c);
        wanted.insert(c + 0x10);
    }
    for (const sample::FontEntry& entry : sample::Fonts())
    {
        auto* font = static_cast<FontResource*>(manager->GetResource(
            ResourceType::Font, IdOf("DATA:Fonts/" + std::string(entry.name) + ".font")));
        ASSERT_TRUE(font->IsReady()) << entry.name;
        EXPECT_EQ(font->GetBlendType(), 4) << "distance-field blending";
        EXPECT_EQ(font->GetNominalSize(), float(entry.pixelSize));
        EXPECT_GT(font->GetLineHeight(), float(entry.pixelSize));
        for (uint32_t c : wanted)
        {
            auto glyph = font->GetGlyphs().find(c);
            ASSERT_NE(glyph, font->GetGlyphs().end()) << entry.name << " lacks U+" << std::hex << c;
            EXPECT_LT(glyph->second.page, font->GetPageCount());
            EXPECT_GT(glyph->second.advance, 0.0f);
        }
    }
    manager.reset();
}

TEST(SampleDataTest, GradingTablesAreNeutralAndGraded)
{
    SampleArchive archive;
    ASSERT_TRUE(archive.IsOpen());
    gpu::RecordingBackend backend;
    gpu::RecordingWindow window{1280, 720};
    FixedPlatform platform;
    RenderInterface renderInterface(&platform, &window, backend);
    EngineModules modules;
    modules.renderInterface = &renderInterface;
    GameResourceManager manager(modules);
    RenderThreadEventList events;
    auto load = [&](const char* path)
    {
        auto* lut = static_cast<ColorGradingLUTResource*>(
            manager.GetResource(ResourceType::ColorGradingLUT, IdOf(path)));
        for (int i = 0; i < 100 && !lut->IsReady(); ++i)
        {
            manager.LoadPending(1.0f, events);
        }
        EXPECT_TRUE(lut->IsReady()) << path;
        return &lut->GetTable();
    };
    // The names the renderer asks for.
    const ColorGradingLUT* identity = load("DATA:COLORGRADINGLUTS\\IDENTITY.COLORGRADINGLUT");
    const ColorGradingLUT* grey = load("DATA:ColorGradingLUTs/BLACKANDWHITE.COLORGRADINGLUT");
    const ColorGradingLUT* dusk = load("DATA:ColorGradingLUTs\\Dusk.colorgradinglut");
    ColorGradingLUT expected(16);
    expected.SetIdentity();
    ASSERT_EQ(identity->GetSize(), 16);
    for (int32_t i = 0; i < 16 * 16 * 16; ++i)
    {
        const Color& a = identity->GetColors()[size_t(i)];
        const Color& b = expected.GetColors()[size_t(i)];
        ASSERT_NEAR(a.r, b.r, 0.003f) << i;
        ASSERT_NEAR(a.g, b.g, 0.003f) << i;
        ASSERT_NEAR(a.b, b.b, 0.003f) << i;
    }
    // Pure red: grey in black and white, still reddish at dusk.
    const Color red = grey->GetColors()[15];
    EXPECT_NEAR(red.r, red.g, 0.003f);
    EXPECT_NEAR(red.g, red.b, 0.003f);
    const Color duskRed = dusk->GetColors()[15];
    EXPECT_GT(duskRed.r, duskRed.g + 0.3f);
}

// Every language file loads; English has every string the code and the
// screens look up, the others name the fonts and fall back to the missing
// text for the rest.
TEST(SampleDataTest, EveryLanguageLoadsAndEnglishHoldsEveryStringTheGameLooksUp)
{
    SampleArchive archive;
    ASSERT_TRUE(archive.IsOpen());
    // Ids the game code looks up, by the constants that name them where the
    // code has one, and by number where the constant is local to its file.
    const int32_t codeIds[] = {
        Localization::kOneNumberStringId,
        Localization::kTwoNumberStringId,
        HealthExtension::kStringLowHealth,
        HealthExtension::kStringLowHealthFlask,
        DrinkFlask::kHealedText,
        ContextTargetExtension::kPromptString,
        ContextTargetExtension::kNoKeyString,
        PlayableCharacterExtension::kStringCoins,
        PlayableCharacterExtension::kStringReady,
        10,   // the floating damage number
        1507, // the key-used text of the simulation
        9,    // the console's cursor mark
    };
    // Ids the front end, the session screens and the game class name.
    const int32_t frontEndIds[] = {
        2,    3,    4,    11,   14,   15,   16,   18,   19,   20,   21,   24,   25,   121,  122,
        126,  127,  143,  144,  145,  150,  151,  153,  155,  156,  159,  164,  165,  168,  173,
        181,  185,  193,  198,  199,  200,  201,  202,  203,  204,  205,  654,  1000, 1001, 1002,
        1007, 1513, 1514, 4600, 4601, 4602, 4603, 4604, 4605, 4606, 4607, 4608, 4609, 4700, 4701,
        4704, 4706, 4707, 4708, 4709, 4710, 4711, 4713, 4714, 4715, 4716, 4717, 4718, 4719, 4721,
        4722, 4723, 4724, 4725, 4726, 4727, 4728, 4729, 5000, 5065, 5704, 5705, 6005, 6010, 6011,
        6012, 6013, 6014, 6015, 6016, 6017, 6018, 8000, 9004, 9005, 9216, 9242, 9243, 9244};
    std::vector<int32_t> wanted(std::begin(codeIds), std::end(codeIds));
    wanted.insert(wanted.end(), std::begin(frontEndIds), std::end(frontEndIds));
    for (const InGameMainState::BossName& boss : InGameMainState::kBossNames)
    {
        wanted.push_back(boss.nameText);
    }
    // The controls pages' captions of every action and row.
    for (const PlayerControl& control : PlayerControls())
    {
        wanted.push_back(control.caption);
    }
    for (const PlayerControlGroup& group : PlayerControlGroups())
    {
        wanted.push_back(group.caption);
    }
    for (int32_t id = 5400; id <= 5444; ++id) // achievement texts
    {
        if (id < 5406 || id > 5408)
        {
            wanted.push_back(id);
        }
    }
    for (int32_t key : {int32_t{'A'}, int32_t{'Z'}, int32_t{'0'}, int32_t{'9'}, 0x20, 0x25, 0x70,
                        0xA0}) // key names
    {
        wanted.push_back(5000 + key);
    }

    for (const std::string& language : sample::LanguageFolders())
    {
        SCOPED_TRACE(language);
        StringPool pool;
        ASSERT_TRUE(pool.Load(IdOf("DATA:Loc/" + language + "/localize.dat"), "DATA:Fonts/"));
        for (int32_t slot = 1; slot <= 3; ++slot)
        {
            EXPECT_TRUE(GetFileSystem()->Exists(pool.GetFont(slot))) << "font slot " << slot;
        }
        for (int32_t id : wanted)
        {
            EXPECT_TRUE(pool.HasString(id)) << "string " << id;
        }
        // Every text that counts has its forms for one, with as many numbers
        // as the text itself.
        for (const CountedText& text : kCountedTexts)
        {
            const std::string many = pool.GetString(text.id);
            for (int32_t form : {text.firstOne, text.secondOne, text.bothOne})
            {
                if (form < 0)
                {
                    continue;
                }
                EXPECT_TRUE(pool.HasString(form)) << "string " << form << " for " << text.id;
                EXPECT_EQ(Markers(pool.GetString(form)), Markers(many)) << "string " << form;
                EXPECT_NE(pool.GetString(form), many) << "string " << form;
            }
        }
        // Credits run on from 8000 without a gap to their last line.
        int32_t lines = 0;
        while (pool.HasString(8000 + lines))
        {
            ++lines;
        }
        EXPECT_GE(lines, 5);
    }
}

TEST(SampleDataTest, TheGlobalSettingsRecordReadsWithTheTablesValues)
{
    SampleArchive archive;
    ASSERT_TRUE(archive.IsOpen());
    fjtest::LogCapture log;
    GameTemplateLoader loader;
    loader.LoadAll();
    const GlobalSettingsTemplate* settings = loader.GetGlobalSettings();
    ASSERT_NE(settings, nullptr);
    const formats::GlobalSettingsRecord record = sample::GlobalSettings();
    EXPECT_NEAR(settings->cameraPitch, record.cameraPitchDegrees * 3.14159265f / 180.0f, 1e-5f);
    EXPECT_EQ(settings->laneChangeTime, record.laneChangeTime);
    EXPECT_EQ(settings->musicThreatThreshold, record.musicThreatThreshold);
    EXPECT_EQ(settings->musicEventA, HashLowerCase(record.musicEventA.c_str()));
    EXPECT_EQ(settings->comboMinimumHits, record.comboMinimumHits);
    EXPECT_EQ(settings->regenerationDelayFactor, record.regenerationDelayFactor);
    EXPECT_EQ(settings->voyageStartWait, record.voyageStartWait);
    for (int32_t track = 0; track < 3; ++track)
    {
        EXPECT_FALSE(settings->GetUpgradeTrack(track).GetList(0).empty()) << track;
        EXPECT_FALSE(settings->GetUpgradeTrack(track).GetList(5).empty()) << track;
    }
    EXPECT_EQ(log.Text().find("refus"), std::string::npos) << log.Text();
}

// The banks beside the executable, loaded the way the game loads them, play
// every event of the table: one-offs end by themselves, loops play until
// removed, and the music events take the in-game music parameters.
TEST(SampleDataTest, TheBanksPlayEveryEventThroughTheSoundManager)
{
    fjtest::LogCapture log;
    {
        // The game's own path: the banks beside the executable, the default
        // output device (SDL's dummy driver in the tests).
        FModSoundManager game;
        EXPECT_EQ(game.GetEventTable().size(), sample::Sounds().size());
    }
    EXPECT_EQ(log.Text().find("FMOD error"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("multiple banks"), std::string::npos) << log.Text();

    FModSoundManager manager(SampleFolder().string() + "/", audio::OutputKind::kManual);
    ASSERT_NE(manager.GetSoundSystem(), nullptr);
    audio::Mixer* mixer = nullptr;
    manager.GetSoundSystem()->GetMixer(&mixer);
    ASSERT_NE(mixer, nullptr);
    uint32_t handle = 1;
    for (const sample::SoundEntry& sound : sample::Sounds())
    {
        SCOPED_TRACE(sound.path);
        const uint32_t id = HashLowerCase(sound.path);
        auto entry = manager.GetEventTable().find(id);
        ASSERT_NE(entry, manager.GetEventTable().end());
        EXPECT_EQ(entry->second.parameters.count(kSoundParamStrength), 1u);
        for (const std::string& name : sample::MusicParameters())
        {
            EXPECT_EQ(entry->second.parameters.count(HashName(name.c_str())), sound.music ? 1u : 0u)
                << name;
        }
        // A moving chunk's cue takes the chunk's speed.
        EXPECT_EQ(entry->second.parameters.count(HashName("speed")), sound.speed ? 1u : 0u);
        log.Clear();
        const uint32_t cue = handle++;
        if (sound.loop)
        {
            manager.Spawn2DCue(cue, id, 1.0f);
            EXPECT_EQ(manager.GetPlayingCues().count(cue), 1u);
            for (const std::string& name : sample::MusicParameters())
            {
                manager.Set2DCueParameter(cue, HashName(name.c_str()), 2.5f);
            }
        }
        else
        {
            manager.SpawnOneOff2DCue(cue, id, 1.0f);
        }
        manager.Update(0.0f);
        const fjtest::StereoFrames frames = fjtest::RenderFrames(*mixer, 2048);
        float peak = 0.0f;
        for (float s : frames.samples)
        {
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_GT(peak, 0.01f) << "the event makes no sound";
        if (sound.loop)
        {
            manager.Remove2DCue(cue);
            EXPECT_EQ(manager.GetPlayingCues().count(cue), 0u);
        }
        manager.StopAll();
        fjtest::RenderFrames(*mixer, 4096);
        EXPECT_EQ(log.Text().find("not found"), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find("Can't spawn"), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find("FMOD error"), std::string::npos) << log.Text();
    }
}

} // namespace

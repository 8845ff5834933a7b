// The sample data's puppets as the game meets them: every puppet of the
// archive beside this executable loads through the engine's reader, reaches
// Ready on the recording backend with every texture, font and string it
// names, and holds every animation that is asked of it. What is asked is
// collected from the game code itself (every animation name a class or
// function of src/game, src/ui and src/session plays, by the constants and
// literals it names) and from the data tables for names that data gives;
// code that plays animations but is not in the table of requesters fails
// here too. Every puppet path the code names is in the archive.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/AnimationModules.h"
#include "animation/AnimationResources.h"
#include "animation/PuppetAnimation.h"
#include "animation/PuppetData.h"
#include "animation/PuppetInstance.h"
#include "animation/PuppetNodeKinds.h"
#include "app/loc/Localization.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Matrix.h"
#include "core/Thread.h"
#include "core/Transform2D.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "resources/FontResource.h"
#include "resources/GameResourceManager.h"
#include "resources/PuppetResource.h"
#include "resources/TextureResource.h"
#include "support/LogCapture.h"
#include "support/ResourceSettle.h"
#include "support/TestPaths.h"
#include "tools/PuppetBuilder.h"
#include "tools/TextureGenerator.h"
#include "tools/data/SampleData.h"
#include "visfx/VisualEffectTemplates.h"

namespace
{

namespace fs = std::filesystem;
namespace sample = tools::sample;

uint32_t PuppetIdOf(const std::string& path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path.c_str());
}

// ---- What the code asks for ---------------------------------------------------

// Animation names by requester: "Class::Function" for what a function of a
// class plays, "Function" for a free function, "Class" for what a class
// declares (default animations of settings), the file name for the rest.
using Requests = std::map<std::string, std::set<std::string>>;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The constants that name animations: kAnimX = ConstHashName("X").
std::map<std::string, std::string> AnimationConstants(const std::vector<std::string>& texts)
{
    std::map<std::string, std::string> constants;
    const std::regex definition(R"re(\b(kAnim\w+)\s*=\s*ConstHashName\(\s*"([^"]*)"\s*\))re");
    for (const std::string& text : texts)
    {
        if (text.find("ConstHashName") == std::string::npos)
        {
            continue;
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), definition);
             it != std::sregex_iterator(); ++it)
        {
            constants[(*it)[1]] = (*it)[2];
        }
    }
    return constants;
}

// The requests of one source file. The code is formatted one way everywhere
// (clang-format, braces on their own lines), so a function's body runs from
// its head at the start of a line to the next closing brace at the start of
// a line, and a class's from "class X" to its "};". Names are the kAnim
// constants a line uses and, on lines that speak of animations, the
// literals hashed in place.
void CollectRequests(const std::string& file, const std::string& text,
                     const std::map<std::string, std::string>& constants, Requests& out)
{
    static const std::regex head(R"re(^[A-Za-z_][\w:<>,\s\*&]*?\b(?:(\w+)::)?(~?\w+)\s*\()re");
    static const std::regex type(R"re(^(?:class|struct)\s+(\w+))re");
    static const std::regex constant(R"re(\bkAnim\w+\b)re");
    static const std::regex literal(R"re(\b(?:Const)?HashName\(\s*"([^"]*)"\s*\))re");
    static const std::regex definition(R"re(\bkAnim\w+\s*=(?!=))re");
    std::string owner;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // Comments name animations without playing them.
        if (const size_t comment = line.find("//"); comment != std::string::npos)
        {
            line.erase(comment);
        }
        // Cheap tests first: the expressions are slow on every line.
        std::smatch match;
        const bool declaration = !line.empty() && line.back() == ';';
        const bool atStart =
            !line.empty() && (std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_');
        if (atStart && !declaration &&
            (line.rfind("class ", 0) == 0 || line.rfind("struct ", 0) == 0) &&
            std::regex_search(line, match, type))
        {
            owner = match[1];
        }
        else if (atStart && !declaration && line.find('(') != std::string::npos &&
                 line.rfind("return", 0) != 0 && std::regex_search(line, match, head))
        {
            owner = match[1].matched ? std::string(match[1]) + "::" + std::string(match[2])
                                     : std::string(match[2]);
        }
        const bool namesConstant = line.find("kAnim") != std::string::npos;
        const bool namesLiteral =
            line.find("Anim") != std::string::npos && line.find("HashName(") != std::string::npos;
        if (!namesConstant && !namesLiteral)
        {
            if (!line.empty() && line[0] == '}')
            {
                owner.clear();
            }
            continue;
        }
        if (std::regex_search(line, definition))
        {
            continue;
        }
        std::set<std::string> names;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), constant);
             it != std::sregex_iterator(); ++it)
        {
            auto found = constants.find(it->str());
            if (found != constants.end())
            {
                names.insert(found->second);
            }
        }
        if (namesLiteral)
        {
            for (auto it = std::sregex_iterator(line.begin(), line.end(), literal);
                 it != std::sregex_iterator(); ++it)
            {
                names.insert((*it)[1]);
            }
        }
        if (!names.empty())
        {
            out[owner.empty() ? file : owner].insert(names.begin(), names.end());
        }
        if (!line.empty() && line[0] == '}')
        {
            owner.clear();
        }
    }
}

// The game code's sources: the folders whose code plays puppets.
std::vector<fs::path> GameSources()
{
    std::vector<fs::path> files;
    for (const char* folder : {"game", "ui", "session"})
    {
        const fs::path root = fs::path(fjtest::SourceDir()) / folder;
        if (!fs::exists(root))
        {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root))
        {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
            {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

Requests CodeRequests()
{
    const std::vector<fs::path> files = GameSources();
    std::vector<std::string> texts;
    for (const fs::path& file : files)
    {
        texts.push_back(ReadText(file));
    }
    const std::map<std::string, std::string> constants = AnimationConstants(texts);
    Requests requests;
    for (size_t i = 0; i < files.size(); ++i)
    {
        CollectRequests(files[i].filename().string(), texts[i], constants, requests);
    }
    return requests;
}

// The roles a requester's animations are asked of; false when the table
// does not name it.
bool RolesOf(const std::string& requester, uint64_t& roles)
{
    bool named = false;
    roles = 0;
    for (const sample::AnimationRequester& entry : sample::AnimationRequesters())
    {
        const std::string name = entry.requester;
        if (requester == name || requester.rfind(name + "::", 0) == 0)
        {
            named = true;
            roles |= entry.roles;
        }
    }
    return named;
}

// ---- Figures: what a creature's drawn parts add up to --------------------------

// The box a drawn part covers in its puppet's space.
struct DrawnBox
{
    float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;

    void Take(float x, float y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    void Take(const DrawnBox& other)
    {
        Take(other.left, other.bottom);
        Take(other.right, other.top);
    }
    float Width() const { return right - left; }
    float Height() const { return top - bottom; }
};

// Each visible drawn part of `instance` as posed, by name: an image by its
// quad's corners, an arc by points round its rim (its radius from the table
// the puppet was built from, `entry`).
std::map<std::string, DrawnBox> DrawnBoxes(const PuppetInstance& instance,
                                           const sample::PuppetEntry& entry)
{
    std::map<uint32_t, const sample::PartEntry*> parts;
    for (const sample::PartEntry& part : entry.parts)
    {
        parts[HashName(part.name.c_str())] = &part;
    }
    std::map<std::string, DrawnBox> boxes;
    for (const NodePoseInfo* state : instance.GetPose().GetDrawList())
    {
        const auto part = parts.find(state->node->GetNameHash());
        if (!state->visible || part == parts.end())
        {
            continue;
        }
        DrawnBox box;
        if (const auto* image = dynamic_cast<const PuppetNodeImage*>(state->node))
        {
            const Matrix m = Matrix44Multiply(image->GetQuadMatrix(), state->transform.ToMatrix());
            for (const auto& [u, v] :
                 {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}})
            {
                box.Take(m.m[0] * u + m.m[4] * v + m.m[12], m.m[1] * u + m.m[5] * v + m.m[13]);
            }
        }
        else if (state->node->GetTypeId() == kPuppetNodeArc)
        {
            const float radius = part->second->outerRadius;
            for (int i = 0; i < 64; ++i)
            {
                const float a = 6.2831853f * static_cast<float>(i) / 64.0f;
                const Vector2 at = state->transform.TransformPoint(
                    Vector2(radius * std::cos(a), radius * std::sin(a)));
                box.Take(at.x, at.y);
            }
        }
        else
        {
            continue;
        }
        boxes[part->second->name] = box;
    }
    return boxes;
}

// The box all of `boxes` cover.
DrawnBox All(const std::map<std::string, DrawnBox>& boxes)
{
    DrawnBox all;
    for (const auto& [name, box] : boxes)
    {
        all.Take(box);
    }
    return all;
}

// ---- The archive and the engine's readers -------------------------------------

class FixedPuppetPlatform : public RenderPlatform
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) override
    {
        width = 1280;
        height = 720;
    }
    void SetFullscreenMode(int32_t) override {}
};

// Every puppet of the tables, loaded from the archive beside the executable
// through the real resource classes on the recording backend, once for the
// whole suite.
class SamplePuppetsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterAnimationResources();
        // Puppets name effects, whose trees the effect reader builds.
        InitializeVisualEffects();
        const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
        s_open = InitFileSystemAt((folder / "data.torve").string().c_str());
        s_log = std::make_unique<fjtest::LogCapture>();
        Localization::Create(0);
        s_platform = std::make_unique<FixedPuppetPlatform>();
        s_backend = std::make_unique<gpu::RecordingBackend>();
        s_window = std::make_unique<gpu::RecordingWindow>(1280, 720);
        s_interface =
            std::make_unique<RenderInterface>(s_platform.get(), s_window.get(), *s_backend);
        s_modules.renderInterface = s_interface.get();
        s_manager = std::make_unique<GameResourceManager>(s_modules);
        std::string problem = tools::SamplePuppets(s_entries);
        ASSERT_EQ(problem, "");
        for (const sample::PuppetEntry& entry : s_entries)
        {
            s_puppets.push_back(static_cast<PuppetResource*>(
                s_manager->GetResource(ResourceType::Puppet, PuppetIdOf(entry.path))));
        }
        Settle();
    }
    static void TearDownTestSuite()
    {
        // The suite may be set up again in this process (a repeated run):
        // nothing the manager handed out may be looked at after it is gone.
        s_puppets.clear();
        s_requested.clear();
        s_manager.reset();
        s_interface.reset();
        s_window.reset();
        s_backend.reset();
        s_platform.reset();
        Localization::Destroy();
        s_log.reset();
        ShutdownFileSystem();
    }

    // Loads until nothing the manager holds is on its way any more.
    static void Settle()
    {
        RenderThreadEventList events;
        std::vector<ResourceObject*> wanted(s_puppets.begin(), s_puppets.end());
        wanted.insert(wanted.end(), s_requested.begin(), s_requested.end());
        fjtest::SettleLoads(*s_manager, events, wanted);
    }

    static ResourceObject* Request(ResourceType type, const std::string& path)
    {
        ResourceObject* resource = s_manager->GetResource(type, PuppetIdOf(path));
        s_requested.push_back(resource);
        return resource;
    }

    static PuppetData* Data(size_t i) { return GetPuppetData(s_puppets[i]); }

    // The loaded puppet of the data's entry `path`; null, with a test
    // failure, when there is none or it is not ready.
    static PuppetResource* ReadyPuppet(const std::string& path)
    {
        const auto entry =
            std::find_if(s_entries.begin(), s_entries.end(),
                         [&](const sample::PuppetEntry& e) { return e.path == path; });
        if (entry == s_entries.end())
        {
            ADD_FAILURE() << path << " is no puppet of the data";
            return nullptr;
        }
        PuppetResource* resource = s_puppets[static_cast<size_t>(entry - s_entries.begin())];
        if (!resource->IsInLoadState(ResourceLoadState::Ready))
        {
            ADD_FAILURE() << path << " is not ready";
            return nullptr;
        }
        return resource;
    }

    // The boxes of the puppet `path`'s drawn parts, posed at the start of its
    // "Idle".
    static std::map<std::string, DrawnBox> AtRest(const std::string& path)
    {
        PuppetResource* resource = ReadyPuppet(path);
        const auto entry =
            std::find_if(s_entries.begin(), s_entries.end(),
                         [&](const sample::PuppetEntry& e) { return e.path == path; });
        if (resource == nullptr || entry == s_entries.end())
        {
            return {};
        }
        AnimationModules modules;
        PuppetInstance instance(resource, modules, nullptr, nullptr);
        instance.SetAnimation(HashName("Idle"), 0, 0.0f, 0);
        instance.Update(0.0f, false);
        return DrawnBoxes(instance, *entry);
    }

    static bool s_open;
    static std::unique_ptr<fjtest::LogCapture> s_log;
    static std::unique_ptr<FixedPuppetPlatform> s_platform;
    static std::unique_ptr<gpu::RecordingBackend> s_backend;
    static std::unique_ptr<gpu::RecordingWindow> s_window;
    static std::unique_ptr<RenderInterface> s_interface;
    static EngineModules s_modules;
    static std::unique_ptr<GameResourceManager> s_manager;
    static std::vector<sample::PuppetEntry> s_entries;
    static std::vector<PuppetResource*> s_puppets;
    static std::vector<ResourceObject*> s_requested;
};

bool SamplePuppetsTest::s_open = false;
std::unique_ptr<fjtest::LogCapture> SamplePuppetsTest::s_log;
std::unique_ptr<FixedPuppetPlatform> SamplePuppetsTest::s_platform;
std::unique_ptr<gpu::RecordingBackend> SamplePuppetsTest::s_backend;
std::unique_ptr<gpu::RecordingWindow> SamplePuppetsTest::s_window;
std::unique_ptr<RenderInterface> SamplePuppetsTest::s_interface;
EngineModules SamplePuppetsTest::s_modules;
std::unique_ptr<GameResourceManager> SamplePuppetsTest::s_manager;
std::vector<sample::PuppetEntry> SamplePuppetsTest::s_entries;
std::vector<PuppetResource*> SamplePuppetsTest::s_puppets;
std::vector<ResourceObject*> SamplePuppetsTest::s_requested;

void Walk(const PuppetNode* node, std::vector<const PuppetNode*>& out)
{
    out.push_back(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
    {
        Walk(node->GetChild(i), out);
    }
}

// Every puppet reaches Ready; so does everything it draws with, and every
// sound, string and table it names is in the data; each animation of the
// table moves something, and playing it poses the puppet.
TEST_F(SamplePuppetsTest, EveryPuppetLoadsWithEverythingItNames)
{
    ASSERT_TRUE(s_open);
    ASSERT_FALSE(s_entries.empty());
    // The archive holds exactly the puppets of the tables.
    std::vector<uint32_t> listed;
    GetFileSystem()->ListFiles(".PUPPET", listed, false);
    EXPECT_EQ(listed.size(), s_entries.size());

    std::set<uint32_t> events;
    for (const sample::SoundEntry& sound : sample::Sounds())
    {
        events.insert(HashLowerCase(sound.path));
    }
    std::set<int32_t> strings;
    for (const sample::StringEntry& string : sample::EnglishStrings())
    {
        strings.insert(string.id);
    }
    for (size_t i = 0; i < s_entries.size(); ++i)
    {
        const sample::PuppetEntry& entry = s_entries[i];
        SCOPED_TRACE(entry.path);
        for (const sample::PartEntry& part : entry.parts)
        {
            switch (part.kind)
            {
            case sample::PartKind::Image:
            case sample::PartKind::Arc:
                Request(ResourceType::Texture, part.resource);
                break;
            case sample::PartKind::Grading:
                EXPECT_TRUE(GetFileSystem()->Exists(PuppetIdOf(part.resource))) << part.resource;
                break;
            case sample::PartKind::Sound:
                EXPECT_EQ(events.count(HashLowerCase(part.resource.c_str())), 1u) << part.resource;
                break;
            case sample::PartKind::Text:
                EXPECT_EQ(strings.count(part.textId), 1u) << "string " << part.textId;
                break;
            default:
                break;
            }
        }
    }
    Settle();
    for (ResourceObject* resource : s_requested)
    {
        const char* name = GetFileSystem()->GetFilenameById(resource->GetFilenameId());
        EXPECT_TRUE(resource->IsInLoadState(ResourceLoadState::Ready)) << (name ? name : "?");
    }

    AnimationModules modules;
    for (size_t i = 0; i < s_entries.size(); ++i)
    {
        const sample::PuppetEntry& entry = s_entries[i];
        SCOPED_TRACE(entry.path);
        ASSERT_TRUE(s_puppets[i]->IsInLoadState(ResourceLoadState::Ready));
        PuppetData* puppet = Data(i);
        ASSERT_NE(puppet, nullptr);
        std::vector<const PuppetNode*> nodes;
        Walk(puppet->GetRoot(), nodes);
        EXPECT_EQ(nodes.size(), entry.parts.size() + 1);
        for (const PuppetNode* node : nodes)
        {
            if (node->GetTypeId() == kPuppetNodeText)
            {
                auto* text = static_cast<const PuppetNodeText*>(node);
                ASSERT_NE(text->GetFont(), nullptr);
                EXPECT_TRUE(text->GetFont()->IsReady());
                EXPECT_NE(text->GetText(), StringPool::kMissingString);
            }
        }
        EXPECT_FALSE(puppet->GetDrawList().empty());
        EXPECT_LT(puppet->GetBounds().min.x, puppet->GetBounds().max.x);
        EXPECT_EQ(puppet->GetDefaultSkins().GetCount(), entry.skins.size());

        PuppetInstance instance(s_puppets[i], modules, nullptr, nullptr);
        for (const sample::AnimationEntry& animation : entry.animations)
        {
            const PuppetAnimation* found = puppet->FindAnimation(HashName(animation.name.c_str()));
            ASSERT_NE(found, nullptr) << animation.name;
            EXPECT_FALSE(found->GetNodeTracks().empty()) << animation.name;
            instance.SetAnimation(HashName(animation.name.c_str()), 0, 0.0f, 0);
            instance.Update(0.1f, false);
            EXPECT_FALSE(instance.GetPose().GetStates().empty()) << animation.name;
        }
    }
    EXPECT_EQ(s_log->Text().find("failed to load"), std::string::npos) << s_log->Text();
    EXPECT_EQ(s_log->Text().find("refused"), std::string::npos) << s_log->Text();
}

// The voyage's end counts each player's coins and foes felled up as piles
// beside their numbers: a pile at nothing still shows one greyed piece, so
// that "0" beside it says what it counts; at a full count the whole pile
// stands, and the greyed piece is gone.
TEST_F(SamplePuppetsTest, AVoyageEndPileShowsWhatItCountsEvenAtNothing)
{
    ASSERT_TRUE(s_open);
    AnimationModules modules;
    for (const char* path :
         {"DATA:Puppets\\UI\\CoinPile.puppet", "DATA:Puppets\\UI\\KillPile.puppet"})
    {
        SCOPED_TRACE(path);
        PuppetResource* resource = ReadyPuppet(path);
        ASSERT_NE(resource, nullptr);
        PuppetInstance pile(resource, modules, nullptr, nullptr);
        pile.SetAnimation(HashName("Idle"), 2, 0.0f, 0);
        const auto shown = [&](float time)
        {
            pile.SetTime(time, 0);
            pile.Update(0.0f, false);
            int32_t pictures = 0;
            for (const NodePoseInfo* state : pile.GetPose().GetStates())
            {
                pictures += state->visible && state->node->GetTypeId() == kPuppetNodeImage ? 1 : 0;
            }
            return pictures;
        };
        EXPECT_EQ(shown(0.0f), 1);
        EXPECT_EQ(shown(1.0f), 6);
    }
}

// Home's wall of the zones shows a zone the crew has not yet won as a greyed
// shield as large as a won one, not as a dark dot: with every zone locked,
// five shields show, each drawn at least half as bright as a won one, and
// in front of the boards and whatever else is hung behind it.
TEST_F(SamplePuppetsTest, HomesWallShowsAZoneNotYetWonAsAGreyedShield)
{
    ASSERT_TRUE(s_open);
    AnimationModules modules;
    PuppetResource* resource = ReadyPuppet("DATA:Puppets\\Props\\DifficultyWall.puppet");
    ASSERT_NE(resource, nullptr);
    PuppetInstance wall(resource, modules, nullptr, nullptr);
    struct Shield
    {
        float width = 0.0f;
        float brightness = 0.0f;
        // Pictures drawn over the shield's middle.
        int32_t covered = 0;
    };
    // Each visible shield of the given kind ("Dark" or "Lit"), every zone in
    // the given skin.
    const auto shields = [&](const char* kind, const char* skin)
    {
        for (int zone = 1; zone <= 5; ++zone)
        {
            wall.SetSkin(HashName(("Zone" + std::to_string(zone)).c_str()), HashName(skin));
        }
        wall.SetAnimation(HashName("Idle"), 2, 0.0f, 0);
        wall.Update(0.0f, false);
        struct Drawn
        {
            bool shield;
            Matrix m;
            Color colour;
        };
        std::vector<Drawn> drawn;
        for (const NodePoseInfo* state : wall.GetPose().GetDrawList())
        {
            const auto* image = dynamic_cast<const PuppetNodeImage*>(state->node);
            if (image == nullptr || !state->visible)
            {
                continue;
            }
            bool shield = false;
            for (int zone = 1; zone <= 5; ++zone)
            {
                shield |= state->node->GetNameHash() ==
                          HashName(("Zone" + std::to_string(zone) + kind).c_str());
            }
            drawn.push_back({shield,
                             Matrix44Multiply(image->GetQuadMatrix(), state->transform.ToMatrix()),
                             state->color});
        }
        std::vector<Shield> out;
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            if (!drawn[i].shield)
            {
                continue;
            }
            const Matrix& m = drawn[i].m;
            const Color& c = drawn[i].colour;
            Shield shield{std::abs(m.m[0]), (c.r + c.g + c.b) / 3.0f * c.a, 0};
            const float x = m.m[12] + 0.5f * m.m[0];
            const float y = m.m[13] + 0.5f * m.m[5];
            for (size_t j = i + 1; j < drawn.size(); ++j)
            {
                const Matrix& o = drawn[j].m;
                shield.covered += std::min(o.m[12], o.m[12] + o.m[0]) < x &&
                                          x < std::max(o.m[12], o.m[12] + o.m[0]) &&
                                          std::min(o.m[13], o.m[13] + o.m[5]) < y &&
                                          y < std::max(o.m[13], o.m[13] + o.m[5])
                                      ? 1
                                      : 0;
            }
            out.push_back(shield);
        }
        return out;
    };
    const auto won = shields("Lit", "Unlocked");
    ASSERT_EQ(won.size(), 5u);
    const auto locked = shields("Dark", "Locked");
    ASSERT_EQ(locked.size(), 5u);
    for (size_t i = 0; i < locked.size(); ++i)
    {
        SCOPED_TRACE("zone " + std::to_string(i + 1));
        EXPECT_GE(locked[i].width, 0.9f * won[i].width) << "drawn smaller than a won shield";
        EXPECT_GE(locked[i].brightness, 0.5f * won[i].brightness) << "drawn dark";
        EXPECT_EQ(locked[i].covered, 0) << "drawn behind the wall";
        EXPECT_EQ(won[i].covered, 0) << "drawn behind the wall";
    }
}

// A foe's health bar and the background draining behind it fill from their
// left end: posed at any share of the foe's health, the fill's left edge
// stays where the full bar's is and only its right edge moves in. The game
// never mirrors the bar with its foe's facing, so every bar drains from right
// to left.
TEST_F(SamplePuppetsTest, AFoesHealthBarFillsFromItsLeftEnd)
{
    ASSERT_TRUE(s_open);
    AnimationModules modules;
    for (const char* path : {"DATA:Puppets/UI/ENEMY_HEALTHBAR2.PUPPET",
                             "DATA:Puppets/UI/ENEMY_HEALTHBARBACKGROUND.PUPPET"})
    {
        SCOPED_TRACE(path);
        PuppetResource* resource = ReadyPuppet(path);
        ASSERT_NE(resource, nullptr);
        PuppetInstance bar(resource, modules, nullptr, nullptr);
        bar.SetAnimation(HashName("Idle"), 2, 0.0f, 0);
        // The fill's picture's left and right edges in the puppet's space
        // with the bar at `time` (its share of health).
        const auto fill = [&](float time)
        {
            bar.SetTime(time, 0);
            bar.Update(0.0f, false);
            for (const NodePoseInfo* state : bar.GetPose().GetStates())
            {
                const auto* image = dynamic_cast<const PuppetNodeImage*>(state->node);
                if (image == nullptr || state->node->GetNameHash() != HashName("FillImage"))
                {
                    continue;
                }
                const Matrix m =
                    Matrix44Multiply(image->GetQuadMatrix(), state->transform.ToMatrix());
                const float a = m.m[12] + 0.5f * m.m[4];
                const float b = a + m.m[0];
                return std::make_pair(std::min(a, b), std::max(a, b));
            }
            ADD_FAILURE() << "no fill";
            return std::make_pair(0.0f, 0.0f);
        };
        const auto [left, right] = fill(1.0f);
        ASSERT_GT(right - left, 0.1f);
        for (const float share : {0.25f, 0.5f, 0.75f})
        {
            SCOPED_TRACE(share);
            const auto [from, to] = fill(share);
            EXPECT_NEAR(from, left, 0.01f) << "its left end moved";
            EXPECT_NEAR(to - from, share * (right - left), 0.01f);
        }
    }
}

// The yeti reads as a great beast, not a disc: its torso is taller than it
// is wide, legs reach below it to the ice it stands on, humped shoulders
// rise over it and long arms hang beside it. Each hand is big, on a forearm
// reaching down and in toward the body; the head's eyes, nose and mouth sit
// inside its fur, the mouth below the eyes, and the head stays inside the
// box the crew strikes at (2.4 m wide, 3 m high).
TEST_F(SamplePuppetsTest, TheYetiIsAShaggyBeastNotADisc)
{
    ASSERT_TRUE(s_open);
    const auto body = AtRest("DATA:Puppets\\Enemies\\Yeti\\Body.puppet");
    ASSERT_EQ(body.count("Fur"), 1u) << "no torso";
    const DrawnBox& torso = body.at("Fur");
    EXPECT_GT(torso.Height(), 1.05f * torso.Width()) << "a ball, not a torso";
    const DrawnBox figure = All(body);
    EXPECT_NEAR(figure.bottom, 0.0f, 0.05f) << "not standing on the ice";
    EXPECT_LT(figure.bottom, torso.bottom - 0.5f) << "no legs under the torso";
    EXPECT_LT(figure.left, torso.left - 1.0f) << "nothing beside the torso on the left";
    EXPECT_GT(figure.right, torso.right + 1.0f) << "nothing beside the torso on the right";
    EXPECT_GT(figure.top, torso.top) << "nothing over its shoulders";
    EXPECT_GT(figure.Height(), 5.0f);

    for (const auto& [path, side] :
         {std::pair{"DATA:Puppets\\Enemies\\Yeti\\HandRight.puppet", 1.0f},
          {"DATA:Puppets\\Enemies\\Yeti\\HandLeft.puppet", -1.0f}})
    {
        SCOPED_TRACE(path);
        const DrawnBox hand = All(AtRest(path));
        EXPECT_GT(hand.Width(), 1.5f) << "a small disc, not a big hand";
        // Toward the body, and down toward the raised upper arm.
        EXPECT_GT(side > 0 ? -hand.left : hand.right, 1.2f) << "no forearm toward the body";
        EXPECT_LT(hand.bottom, -1.2f) << "no forearm below the fist";
    }

    const auto head = AtRest("DATA:Puppets\\Enemies\\Yeti\\Head.puppet");
    const DrawnBox skull = All(head);
    EXPECT_GT(skull.Width(), 1.8f);
    EXPECT_GE(skull.left, -1.2f);
    EXPECT_LE(skull.right, 1.2f);
    EXPECT_GE(skull.bottom, -1.5f);
    EXPECT_LE(skull.top, 1.5f);
    for (const char* feature : {"EyeLeft", "EyeRight", "Mouth", "Nose", "Brow"})
    {
        ASSERT_EQ(head.count(feature), 1u) << feature;
        EXPECT_GT(head.at(feature).bottom, skull.bottom) << feature;
        EXPECT_LT(head.at(feature).top, skull.top) << feature;
    }
    EXPECT_LT(head.at("Mouth").top, head.at("EyeLeft").bottom) << "the mouth is not under the eyes";
}

// A goat (and the ram, drawn the same way, larger) reads as a goat, not a
// barrel on legs: a body at least 2.2 times as long as it is deep, on legs
// longer than its belly is deep and thinner than a tenth of its length;
// horns rise above its head and a beard hangs below it.
TEST_F(SamplePuppetsTest, AGoatIsLeanOnThinLegsWithHornsAndABeard)
{
    ASSERT_TRUE(s_open);
    for (const char* path :
         {"DATA:Puppets\\Creatures\\Goat.puppet", "DATA:Puppets\\Creatures\\Ram.puppet"})
    {
        SCOPED_TRACE(path);
        const auto goat = AtRest(path);
        DrawnBox body;
        for (const char* piece : {"Coat", "Chest", "Rump"})
        {
            if (goat.count(piece) == 1)
            {
                body.Take(goat.at(piece));
            }
        }
        ASSERT_GT(body.Height(), 0.0f);
        EXPECT_GE(body.Width(), 2.2f * body.Height()) << "a barrel, not a lean body";
        ASSERT_EQ(goat.count("Coat"), 1u);
        for (const char* leg : {"LegFrontImage", "LegBackImage"})
        {
            ASSERT_EQ(goat.count(leg), 1u) << leg;
            const DrawnBox& shank = goat.at(leg);
            EXPECT_GT(shank.Height(), goat.at("Coat").Height()) << leg << " short";
            EXPECT_LT(shank.Width(), 0.1f * body.Width()) << leg << " thick";
        }
        ASSERT_EQ(goat.count("HeadImage"), 1u);
        const DrawnBox& head = goat.at("HeadImage");
        EXPECT_GT(head.right, body.right) << "the head does not jut forward";
        DrawnBox horns;
        for (const char* horn : {"Horns", "HornTip"})
        {
            ASSERT_EQ(goat.count(horn), 1u) << horn;
            horns.Take(goat.at(horn));
        }
        EXPECT_GT(horns.top, head.top + 0.1f * body.Width()) << "no horns above the head";
        ASSERT_EQ(goat.count("Beard"), 1u);
        EXPECT_LT(goat.at("Beard").bottom, head.bottom) << "no beard below the head";
    }
}

// Every animation the game code plays is in every puppet of the roles it
// plays them on, and so is every animation the data names.
TEST_F(SamplePuppetsTest, EveryAnimationAskedForIsInItsPuppets)
{
    ASSERT_TRUE(s_open);
    const Requests requests = CodeRequests();
    // The collector sees the code: a few requests it must find.
    ASSERT_EQ(requests.count("Idle::OnSpawn"), 1u);
    EXPECT_EQ(requests.at("Idle::OnSpawn"), std::set<std::string>{"Idle"});
    ASSERT_EQ(requests.count("Move::OnSpawn"), 1u);
    EXPECT_EQ(requests.at("Move::OnSpawn"), (std::set<std::string>{"Run", "Sprint"}));

    // Who must have what.
    std::map<std::string, std::set<std::string>> wanted; // puppet -> animations
    std::map<std::string, std::string> askedBy;          // "puppet/animation" -> requester
    auto want = [&](uint64_t roles, const std::string& puppet, const std::string& animation,
                    const std::string& who)
    {
        for (const sample::PuppetEntry& entry : s_entries)
        {
            if ((entry.roles & roles) != 0 || entry.path == puppet)
            {
                wanted[entry.path].insert(animation);
                askedBy.emplace(entry.path + "/" + animation, who);
            }
        }
    };
    for (const auto& [requester, names] : requests)
    {
        uint64_t roles = 0;
        EXPECT_TRUE(RolesOf(requester, roles))
            << requester << " plays animations but is not in the table of requesters "
            << "(AnimationRequests.cpp): give it the roles of its puppets";
        for (const std::string& name : names)
        {
            want(roles, "", name, requester);
        }
    }
    for (const sample::DataAnimations& data : sample::DataNamedAnimations())
    {
        for (const char* name : data.animations)
        {
            want(data.roles, data.puppet, name, data.source);
        }
    }
    // Requesters that play nothing of ours say why, and every role has a
    // puppet.
    for (const sample::AnimationRequester& entry : sample::AnimationRequesters())
    {
        if (entry.roles == 0)
        {
            EXPECT_STRNE(entry.reason, "") << entry.requester;
        }
    }
    for (uint32_t role = 1; role <= sample::kRoleIcon; role <<= 1)
    {
        EXPECT_TRUE(std::any_of(s_entries.begin(), s_entries.end(),
                                [&](const sample::PuppetEntry& e)
                                { return (e.roles & role) != 0; }))
            << "role " << role;
    }
    for (size_t i = 0; i < s_entries.size(); ++i)
    {
        const PuppetData* puppet = Data(i);
        ASSERT_NE(puppet, nullptr) << s_entries[i].path;
        // Every puppet starts idle.
        EXPECT_NE(puppet->FindAnimation(HashName("Idle")), nullptr) << s_entries[i].path;
        for (const std::string& animation : wanted[s_entries[i].path])
        {
            EXPECT_NE(puppet->FindAnimation(HashName(animation.c_str())), nullptr)
                << s_entries[i].path << " lacks \"" << animation << "\", which "
                << askedBy[s_entries[i].path + "/" + animation] << " asks for";
        }
    }
}

// Every puppet file the code names by path is in the archive.
TEST_F(SamplePuppetsTest, EveryPuppetTheCodeNamesIsInTheArchive)
{
    ASSERT_TRUE(s_open);
    const std::regex path(R"re("(DATA:Puppets[^"]*)")re", std::regex::icase);
    std::set<std::string> named;
    for (const fs::path& file : GameSources())
    {
        std::istringstream lines(ReadText(file));
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.find("DATA:") == std::string::npos)
            {
                continue;
            }
            for (auto it = std::sregex_iterator(line.begin(), line.end(), path);
                 it != std::sregex_iterator(); ++it)
            {
                named.insert((*it)[1]);
            }
        }
    }
    // The health bars, the revive marks and the splashes at least.
    EXPECT_GE(named.size(), 8u);
    for (const std::string& puppet : named)
    {
        // Unescape the backslashes of the C++ literal.
        const std::string unescaped = std::regex_replace(puppet, std::regex(R"(\\\\)"), "\\");
        EXPECT_TRUE(GetFileSystem()->Exists(PuppetIdOf(unescaped))) << unescaped;
    }
}

// An arc wraps its picture round the ring, the picture's top row along the
// inner edge and its bottom row along the outer: a picture with clear texels
// (a particle's soft puff) leaves holes and a thin swirl where a solid disc
// or ring was meant. Every arc drawn solid (blended over what is behind,
// tinted opaque) wraps a picture opaque everywhere.
TEST(SamplePuppetArcsTest, EverySolidArcWrapsAnOpaquePicture)
{
    std::map<std::string, sample::TextureEntry> textures;
    for (const sample::TextureEntry& entry : sample::Textures())
    {
        textures.emplace(tools::NormalisedPath(entry.path), entry);
    }
    std::vector<sample::PuppetEntry> puppets;
    ASSERT_EQ(tools::SamplePuppets(puppets), "");
    std::map<std::string, bool> opaque; // by texture path
    size_t solidArcs = 0;
    for (const sample::PuppetEntry& puppet : puppets)
    {
        for (const sample::PartEntry& part : puppet.parts)
        {
            if (part.kind != sample::PartKind::Arc || part.blend != 0 ||
                (part.colour >> 24) != 0xFF)
            {
                continue;
            }
            ++solidArcs;
            const std::string path = tools::NormalisedPath(part.resource);
            auto texture = textures.find(path);
            ASSERT_NE(texture, textures.end()) << puppet.path << " " << part.name;
            auto known = opaque.find(path);
            if (known == opaque.end())
            {
                const tools::RgbaImage image = tools::PaintTexture(texture->second);
                bool all = true;
                for (size_t i = 3; i < image.rgba.size() && all; i += 4)
                {
                    all = image.rgba[i] == 255;
                }
                known = opaque.emplace(path, all).first;
            }
            EXPECT_TRUE(known->second) << puppet.path << ": arc '" << part.name << "' wraps "
                                       << part.resource << ", which has clear texels";
        }
    }
    // The yeti's fur and face, the ruin's stones and the menus' rings.
    EXPECT_GT(solidArcs, 0u);
}

// An arc that is not drawn solid (added to what is behind, or tinted
// translucent) is a ring of light or haze, seen through: wrapped round the
// ring, each column of its picture lights one stretch of it. A picture
// whose columns differ, as a round puff's do (clear at its left and right
// edges), draws a crescent or a broken ring; every such arc wraps a picture
// whose rows are even from end to end.
TEST(SamplePuppetArcsTest, EveryArcOfLightWrapsAPictureEvenRoundTheRing)
{
    std::map<std::string, sample::TextureEntry> textures;
    for (const sample::TextureEntry& entry : sample::Textures())
    {
        textures.emplace(tools::NormalisedPath(entry.path), entry);
    }
    std::vector<sample::PuppetEntry> puppets;
    ASSERT_EQ(tools::SamplePuppets(puppets), "");
    std::map<std::string, std::string> uneven; // by texture path: the first uneven row, or ""
    size_t lightArcs = 0;
    for (const sample::PuppetEntry& puppet : puppets)
    {
        for (const sample::PartEntry& part : puppet.parts)
        {
            if (part.kind != sample::PartKind::Arc ||
                (part.blend == 0 && (part.colour >> 24) == 0xFF))
            {
                continue;
            }
            ++lightArcs;
            const std::string path = tools::NormalisedPath(part.resource);
            auto texture = textures.find(path);
            ASSERT_NE(texture, textures.end()) << puppet.path << " " << part.name;
            auto known = uneven.find(path);
            if (known == uneven.end())
            {
                const tools::RgbaImage image = tools::PaintTexture(texture->second);
                std::string first;
                for (uint32_t y = 0; y < image.height && first.empty(); ++y)
                {
                    const uint8_t* row = &image.rgba[size_t(y) * image.width * 4];
                    for (uint32_t x = 1; x < image.width && first.empty(); ++x)
                    {
                        for (uint32_t c = 0; c < 4; ++c)
                        {
                            if (std::abs(int(row[x * 4 + c]) - int(row[c])) > 2)
                            {
                                first = "row " + std::to_string(y) + " column " + std::to_string(x);
                                break;
                            }
                        }
                    }
                }
                known = uneven.emplace(path, first).first;
            }
            EXPECT_EQ(known->second, "") << puppet.path << ": arc '" << part.name << "' wraps "
                                         << part.resource << ", uneven along its rows";
        }
    }
    // The little king's shield.
    EXPECT_GT(lightArcs, 0u);
}

// The collector on a small made-up source: the constants a function plays,
// literals hashed on an animation line, a class's defaults, and nothing from
// the definitions themselves or from hashes that name no animation.
TEST(SamplePuppetsCollectorTest, FindsWhatEachFunctionAndClassPlays)
{
    const std::string header = "// kAnimRun is the running animation.\n"
                               "inline constexpr uint32_t kAnimIdle = ConstHashName(\"Idle\");\n"
                               "inline constexpr uint32_t kAnimRun =\n"
                               "    ConstHashName(\"Run\");\n";
    const std::string source = "struct Settings\n"
                               "{\n"
                               "    uint32_t animation = kAnimIdle;\n"
                               "};\n"
                               "void Walker::OnSpawn(ObjectId scene)\n"
                               "{\n"
                               "    PlayAnimation(kAnimRun, 0);\n"
                               "    Animate(ConstHashName(\"Hop\"), 1, 0.1f);\n"
                               "    SetSkin(ConstHashName(\"Phase1\"));\n"
                               "}\n"
                               "void Free(Entity& entity)\n"
                               "{\n"
                               "    Start(pattern, kAnimIdle);\n"
                               "}\n";
    const auto constants = AnimationConstants({header, source});
    EXPECT_EQ(constants.size(), 2u);
    Requests requests;
    CollectRequests("Names.h", header, constants, requests);
    EXPECT_TRUE(requests.empty());
    CollectRequests("Walker.cpp", source, constants, requests);
    EXPECT_EQ(requests, (Requests{{"Settings", {"Idle"}},
                                  {"Walker::OnSpawn", {"Run", "Hop"}},
                                  {"Free", {"Idle"}}}));
    uint64_t roles = 0;
    EXPECT_TRUE(RolesOf("Move::OnSpawn", roles));
    EXPECT_NE(roles & sample::kRoleFighter, 0u);
    EXPECT_FALSE(RolesOf("Walker::OnSpawn", roles));
}

} // namespace

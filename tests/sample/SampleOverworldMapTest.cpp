// The overworld map as the sample data draws it under the session's camera:
// every destination the voyage holds is marked on an island that suits it,
// and every island lies wholly within what the camera sees wherever it rests
// over one of those destinations, on a wide screen and on a 4:3 one.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/loc/StringPool.h"
#include "core/ConsoleFileSystem.h"
#include "resources/FontResource.h"
#include "sample/SampleWorld.h"
#include "session/players/OverworldMapState.h"
#include "session/states/PuppetSceneView.h"
#include "tools/PuppetBuilder.h"
#include "tools/TextureGenerator.h"
#include "tools/data/PuppetMakers.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/VoyageData.h"

namespace
{

namespace sample = tools::sample;

constexpr const char* kMapGreenIsland = "DATA:Textures\\Puppets\\Scenes\\IslandGreen.png";
constexpr const char* kMapSnowIsland = "DATA:Textures\\Puppets\\Scenes\\IslandSnow.png";
constexpr const char* kMapRockIsland = "DATA:Textures\\Puppets\\Scenes\\IslandRock.png";

// The island each destination of the voyage wants under its mark.
const std::map<std::string, std::string>& IslandOfDestination()
{
    static const std::map<std::string, std::string> kinds = {
        {tools::NormalisedPath(sample::kShoreDestination), kMapGreenIsland},
        {tools::NormalisedPath(sample::kFjordDestination), kMapSnowIsland},
        {tools::NormalisedPath(sample::kRuinDestination), kMapRockIsland},
    };
    return kinds;
}

// A marker's pip at its largest (selected, at the top of its pulse): the
// whole of it stands on the island, not only its middle.
constexpr float kMapPipRadius = 0.16f;

// One island of the map puppet: where the puppet lays its picture and the
// picture's texels.
struct MapIsland
{
    std::string name;
    std::string texture;
    float x = 0.0f, y = 0.0f, angle = 0.0f, sx = 1.0f, sy = 1.0f;
    float width = 0.0f, height = 0.0f;
    tools::RgbaImage image;

    // Where the texel corner (tx, ty) of the picture lies on the map (row 0
    // is the picture's top, the map's y runs up).
    std::array<float, 2> MapPoint(float tx, float ty) const
    {
        const float lx = (tx / float(image.width) - 0.5f) * width * sx;
        const float ly = (0.5f - ty / float(image.height)) * height * sy;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        return {x + c * lx - s * ly, y + s * lx + c * ly};
    }

    // Whether the picture is solid at the map point (px, py).
    bool Covers(float px, float py) const
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const float dx = px - x;
        const float dy = py - y;
        const float lx = (c * dx + s * dy) / sx;
        const float ly = (-s * dx + c * dy) / sy;
        const float u = lx / width + 0.5f;
        const float v = 0.5f - ly / height;
        if (u < 0.0f || u >= 1.0f || v < 0.0f || v >= 1.0f)
        {
            return false;
        }
        const auto tx = static_cast<uint32_t>(u * float(image.width));
        const auto ty = static_cast<uint32_t>(v * float(image.height));
        return image.At(tx, ty)[3] >= 128;
    }

    // The box round every texel that shows at all: {left, bottom, right, top}.
    std::array<float, 4> Bounds() const
    {
        std::array<float, 4> box = {1e9f, 1e9f, -1e9f, -1e9f};
        for (uint32_t ty = 0; ty < image.height; ++ty)
        {
            for (uint32_t tx = 0; tx < image.width; ++tx)
            {
                if (image.At(tx, ty)[3] == 0)
                {
                    continue;
                }
                for (const auto& corner :
                     {MapPoint(float(tx), float(ty)), MapPoint(float(tx + 1), float(ty)),
                      MapPoint(float(tx), float(ty + 1)), MapPoint(float(tx + 1), float(ty + 1))})
                {
                    box[0] = std::min(box[0], corner[0]);
                    box[1] = std::min(box[1], corner[1]);
                    box[2] = std::max(box[2], corner[0]);
                    box[3] = std::max(box[3], corner[1]);
                }
            }
        }
        return box;
    }
};

// The map puppet's islands in drawing order, back to front.
std::vector<MapIsland> IslandsOf(const sample::PuppetEntry& map)
{
    std::map<std::string, sample::TextureEntry> textures;
    for (const sample::TextureEntry& entry : sample::Textures())
    {
        textures.emplace(tools::NormalisedPath(entry.path), entry);
    }
    std::vector<MapIsland> islands;
    for (const std::string& name : map.drawOrder)
    {
        auto part = std::find_if(map.parts.begin(), map.parts.end(),
                                 [&](const sample::PartEntry& p) { return p.name == name; });
        if (part == map.parts.end())
        {
            ADD_FAILURE() << "the map draws '" << name << "', which is not a part";
            continue;
        }
        const std::string texture = tools::NormalisedPath(part->resource);
        const bool island = texture == tools::NormalisedPath(kMapGreenIsland) ||
                            texture == tools::NormalisedPath(kMapSnowIsland) ||
                            texture == tools::NormalisedPath(kMapRockIsland);
        if (!island)
        {
            continue;
        }
        // Islands hang on the map's root, so their own place is where they
        // lie.
        EXPECT_EQ(part->parent, "") << name;
        EXPECT_EQ(part->kind, sample::PartKind::Image) << name;
        MapIsland out;
        out.name = name;
        out.texture = texture;
        out.x = part->x;
        out.y = part->y;
        out.angle = part->angle * 3.14159265f / 180.0f;
        out.sx = part->sx;
        out.sy = part->sy;
        out.image = tools::PaintTexture(textures.at(texture));
        out.height = part->height;
        out.width =
            part->height *
            (part->aspect > 0.0f ? part->aspect : float(out.image.width) / float(out.image.height));
        islands.push_back(std::move(out));
    }
    // Every island of the map is drawn, so none hides unchecked.
    size_t parts = 0;
    for (const sample::PartEntry& part : map.parts)
    {
        const std::string texture = tools::NormalisedPath(part.resource);
        parts += texture == tools::NormalisedPath(kMapGreenIsland) ||
                 texture == tools::NormalisedPath(kMapSnowIsland) ||
                 texture == tools::NormalisedPath(kMapRockIsland);
    }
    EXPECT_EQ(islands.size(), parts) << "an island of the map is not in its drawing order";
    return islands;
}

// The map's destinations the sample data holds a destination file for.
std::vector<OverworldMapState::MapDestination> HeldDestinations()
{
    std::vector<std::string> held;
    for (const sample::DestinationEntry& entry : sample::Destinations())
    {
        held.push_back(tools::NormalisedPath(entry.path));
    }
    std::vector<OverworldMapState::MapDestination> out;
    for (const OverworldMapState::MapDestination& entry : OverworldMapState::Destinations())
    {
        if (std::find(held.begin(), held.end(), tools::NormalisedPath(entry.file)) != held.end())
        {
            out.push_back(entry);
        }
    }
    return out;
}

class SampleOverworldMapTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_islands = IslandsOf(sample::puppets::OverworldMap()); }

    // The topmost island solid at (x, y), null over open water.
    static const MapIsland* IslandAt(float x, float y)
    {
        for (auto island = s_islands.rbegin(); island != s_islands.rend(); ++island)
        {
            if (island->Covers(x, y))
            {
                return &*island;
            }
        }
        return nullptr;
    }

    static std::vector<MapIsland> s_islands;
};

std::vector<MapIsland> SampleOverworldMapTest::s_islands;

TEST_F(SampleOverworldMapTest, EachDestinationIsMarkedOnAnIslandThatSuitsIt)
{
    const std::vector<OverworldMapState::MapDestination> held = HeldDestinations();
    ASSERT_FALSE(held.empty());
    for (const OverworldMapState::MapDestination& entry : held)
    {
        SCOPED_TRACE(entry.file);
        auto wanted = IslandOfDestination().find(tools::NormalisedPath(entry.file));
        ASSERT_NE(wanted, IslandOfDestination().end())
            << "the map marks a destination whose island nobody chose";
        // The pip's middle and eight points round its edge.
        for (int i = -1; i < 8; ++i)
        {
            const float turn = float(i) * 3.14159265f / 4.0f;
            const float r = i < 0 ? 0.0f : kMapPipRadius;
            const float x = entry.x + r * std::cos(turn);
            const float y = entry.y + r * std::sin(turn);
            const MapIsland* island = IslandAt(x, y);
            ASSERT_NE(island, nullptr) << "open water at (" << x << ", " << y << ")";
            EXPECT_EQ(island->texture, tools::NormalisedPath(wanted->second))
                << "the mark stands at (" << x << ", " << y << ") on " << island->name;
        }
    }
}

TEST_F(SampleOverworldMapTest, EveryIslandLiesWithinTheViewWhereverTheCameraRests)
{
    ASSERT_FALSE(s_islands.empty());
    const float halfHeight =
        PuppetSceneView::kCameraDistance *
        std::tan(PuppetSceneView::kFieldOfViewDegrees * 0.5f * 3.14159265f / 180.0f);
    struct Screen
    {
        const char* name;
        float aspect;
    };
    for (const Screen screen : {Screen{"16:9", 16.0f / 9.0f}, Screen{"4:3", 4.0f / 3.0f}})
    {
        const float halfWidth = halfHeight * screen.aspect;
        // The camera rests over the selected destination as far as its
        // bounds let it; between two rests it glides along a straight line,
        // which a box that holds the island at both ends holds all the way.
        for (const OverworldMapState::MapDestination& entry : HeldDestinations())
        {
            const float cx =
                std::clamp(entry.x, OverworldMapState::kCameraMinX, OverworldMapState::kCameraMaxX);
            const float cy =
                std::clamp(entry.y, OverworldMapState::kCameraMinY, OverworldMapState::kCameraMaxY);
            for (const MapIsland& island : s_islands)
            {
                const std::array<float, 4> box = island.Bounds();
                EXPECT_TRUE(box[0] >= cx - halfWidth && box[2] <= cx + halfWidth &&
                            box[1] >= cy - halfHeight && box[3] <= cy + halfHeight)
                    << island.name << " spans x " << box[0] << " to " << box[2] << ", y " << box[1]
                    << " to " << box[3] << "; a " << screen.name << " screen over " << entry.file
                    << " sees x " << cx - halfWidth << " to " << cx + halfWidth << ", y "
                    << cy - halfHeight << " to " << cy + halfHeight;
            }
        }
    }
}

// Each destination's island carries its name, the title the map shows when
// it is chosen: on one line within its box, nearer its own island than any
// other destination's, clear of every other name, and in the view wherever
// the camera rests.
TEST_F(SampleOverworldMapTest, EachDestinationsIslandCarriesItsName)
{
    ASSERT_TRUE(sampletest::SampleData::Open());
    StringPool strings;
    ASSERT_TRUE(strings.Load(FilenameIdOf("DATA:Loc/English/localize.dat"), "DATA:Fonts/"));
    const sample::PuppetEntry map = sample::puppets::OverworldMap();
    const std::vector<OverworldMapState::MapDestination> held = HeldDestinations();
    ASSERT_FALSE(held.empty());
    struct Name
    {
        std::string file;
        float left, bottom, right, top;
    };
    std::vector<Name> names;
    const float halfHeight =
        PuppetSceneView::kCameraDistance *
        std::tan(PuppetSceneView::kFieldOfViewDegrees * 0.5f * 3.14159265f / 180.0f);
    const float halfWidth = halfHeight * 4.0f / 3.0f;
    for (const OverworldMapState::MapDestination& entry : held)
    {
        SCOPED_TRACE(entry.file);
        const auto part =
            std::find_if(map.parts.begin(), map.parts.end(),
                         [&](const sample::PartEntry& p)
                         { return p.kind == sample::PartKind::Text && p.textId == entry.title; });
        ASSERT_NE(part, map.parts.end()) << "no name on its island";
        FontResource font(nullptr, strings.GetFont(part->fontSlot), 0);
        ASSERT_EQ(font.ReadFile(), ReadFileResult::ReadDone);
        const std::string text = strings.GetString(entry.title);
        font.LayoutText(text.c_str(), part->textSize, part->boxWidth, part->boxHeight, 1, 1,
                        Color(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(FontResource::GetTextLayout().lineCount, 1) << "\"" << text << "\" wraps";
        EXPECT_LE(FontResource::GetTextLayout().lines[0].width, part->boxWidth) << text;
        EXPECT_NE(std::find(map.drawOrder.begin(), map.drawOrder.end(), part->name),
                  map.drawOrder.end())
            << "its name is not drawn in order, over the islands";
        const float own = std::hypot(part->x - entry.x, part->y - entry.y);
        for (const OverworldMapState::MapDestination& other : held)
        {
            if (other.file != entry.file)
            {
                EXPECT_LT(own, std::hypot(part->x - other.x, part->y - other.y))
                    << "its name lies nearer " << other.file;
            }
        }
        const Name name{entry.file, part->x - part->boxWidth / 2, part->y - part->boxHeight / 2,
                        part->x + part->boxWidth / 2, part->y + part->boxHeight / 2};
        for (const Name& other : names)
        {
            EXPECT_TRUE(name.right <= other.left || other.right <= name.left ||
                        name.top <= other.bottom || other.top <= name.bottom)
                << "its name runs into the name of " << other.file;
        }
        names.push_back(name);
        // Seen from wherever the camera rests over a destination, on a
        // square screen (the narrowest).
        for (const OverworldMapState::MapDestination& rest : held)
        {
            const float cx =
                std::clamp(rest.x, OverworldMapState::kCameraMinX, OverworldMapState::kCameraMaxX);
            const float cy =
                std::clamp(rest.y, OverworldMapState::kCameraMinY, OverworldMapState::kCameraMaxY);
            EXPECT_TRUE(name.left >= cx - halfWidth && name.right <= cx + halfWidth &&
                        name.bottom >= cy - halfHeight && name.top <= cy + halfHeight)
                << "its name is out of the view over " << rest.file;
        }
    }
}

} // namespace

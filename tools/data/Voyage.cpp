// The voyage's later destinations, gathered for the shared tables: each
// destination's file gives its own lists, and these join them.
#include "formats/EventContainerWriter.h"
#include "formats/HealthRecordWriter.h"
#include "formats/SceneElementWriter.h"
#include "tools/data/SceneryLater.h"
#include "tools/data/TemplateMakers.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

template <class Entry> void Join(std::vector<Entry>& out, std::vector<Entry> more)
{
    for (Entry& entry : more)
    {
        out.push_back(std::move(entry));
    }
}

template <class Entry> std::vector<Entry> All(std::initializer_list<std::vector<Entry>> lists)
{
    std::vector<Entry> out;
    for (const std::vector<Entry>& list : lists)
    {
        Join(out, list);
    }
    return out;
}

} // namespace

formats::Bytes CreatureHealth(float health, bool bar, bool scaleByPlayers)
{
    formats::HealthRecord record;
    record.version = 25;
    record.baseHealth = health;
    record.baseStamina = 1.0f;
    record.knockDownLayTime = 0.5f;
    record.invulnerableWhileDown = true;
    record.showHealthBar = bar;
    record.weightClass = 1;
    record.hitReactionTime = 0.25f;
    record.scaleHealthByPlayers = scaleByPlayers;
    record.deathTime = 1.0f;
    record.areaAttack = Sweep(0.5f, 0.01f, Blow{kDamageBlunt, 0.0f, 0.0f});
    return formats::BuildHealthRecord(record);
}

formats::Bytes CreatureHurtEvents()
{
    formats::EventContainerWriter events(6);
    events.Event(Event::Hurt, {Sound3D("event:/players/shared/pl_shared_hurt"), HitFlash()});
    return events.Build();
}

formats::Bytes BossHurtEvents()
{
    formats::EventContainerWriter events(6);
    events.Event(Event::Hurt, {Sound3D("event:/players/shared/pl_shared_hurt"), BossHitFlash()});
    return events.Build();
}

uint32_t MultipliedArgb(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t product = (((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) + 127u) / 255u;
        out |= product << shift;
    }
    return out;
}

formats::BackgroundLayerRecord BackdropLayer(const char* name, const char* texture, float depth,
                                             float height, float size, float aspect, float parallax,
                                             uint32_t tint, uint32_t colour)
{
    formats::SceneImageBody image;
    image.version = 6;
    image.texture = texture;
    image.size = size;
    image.aspect = aspect;
    image.widthScale = 1.0f;
    image.blendMode = 0;
    image.color = MultipliedArgb(colour, tint);
    // Three pictures side by side: the layer lags behind the camera by what
    // its parallax leaves over, so a single picture would slide out of the
    // view on a long level.
    image.columns = kBackdropColumns;
    formats::SceneFolderBody folder;
    folder.name = name;
    const float width = size * aspect;
    formats::SceneElementRecord picture = formats::SceneRecord(
        formats::SceneKind::Image, formats::BuildSceneImageBody(image),
        Vector3(-0.5f * width * static_cast<float>(kBackdropColumns), 0.0f, 0.0f));
    // Turned a quarter about the level's length, so that the picture stands
    // up facing the camera (its height runs up the world) rather than lying
    // on the ground where the level camera only grazes its edge.
    picture.axisMode = 0;
    const formats::SceneElementRecord tree =
        formats::SceneRecord(formats::SceneKind::Folder, formats::BuildSceneFolderBody(folder), {},
                             {std::move(picture)});
    formats::BackgroundLayerRecord layer;
    layer.version = 5;
    layer.name = name;
    layer.transform = MatrixTranslation(0.0f, depth, height);
    // Sideways with the camera; not up and down.
    layer.parallax = Vector3(parallax, 0.0f, 0.0f);
    layer.flagsSwitch = 1;
    // The layer's own tint is added to what its pictures draw: nothing.
    layer.tint = 0;
    layer.scene = formats::BuildSceneTree(tree);
    layer.group = 0;
    return layer;
}

formats::BackgroundLayerRecord BackdropWall(const char* name, float depth, float top,
                                            float parallax, uint32_t colour, uint32_t tint)
{
    // As wide as a near hills' picture, and deep enough that every look
    // down past the field meets it. Its texture is tall in texels: a
    // picture is drawn a texel's share larger than its size, and the wall's
    // top must stay under the floor plane's surface.
    constexpr float kBottom = -12.0f;
    constexpr float kWidth = 50.0f;
    const float size = top - kBottom;
    return BackdropLayer(name, kWallTexture, depth, kBottom, size, kWidth / size, parallax, tint,
                         colour);
}

std::vector<EntityEntry> VoyageEntities()
{
    return All({FjordEntities(), RuinEntities(), LaterSceneryEntities()});
}

std::vector<PatternEntry> VoyagePatterns()
{
    return All({FjordPatterns(), RuinPatterns()});
}

std::vector<ChunkEntry> VoyageChunks()
{
    return All({FjordChunks(), RuinChunks(), GalleryChunks(), TrialsChunks()});
}

std::vector<DestinationEntry> VoyageDestinations()
{
    return All(
        {FjordDestinations(), RuinDestinations(), GalleryDestinations(), TrialsDestinations()});
}

std::vector<StringEntry> VoyageStrings()
{
    return All({FjordStrings(), RuinStrings(), GalleryStrings(), TrialsStrings()});
}

std::vector<BackgroundEntry> VoyageBackgrounds()
{
    return All({FjordBackgrounds(), RuinBackgrounds()});
}

std::vector<PuppetEntry> VoyagePuppets()
{
    return All({FjordPuppets(), RuinPuppets(), LaterSceneryPuppets()});
}

} // namespace tools::sample

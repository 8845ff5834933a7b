// The dressing of the voyage's later destinations.
//
//   The rims        a procedural strip laid along the back of a stretch (a
//                   scene element runs it from the stretch's start to its
//                   end): a low wall of tiles along the whole way, a cairn
//                   at each end, and between every two points of the way a
//                   tuft, a stone or nothing, picked at random and stood up
//                   to face the camera. Ice and snow on the fjord, black
//                   rock and embers in the ruin.
//   The torches     a post whose flame is a sprite: the flame's frames
//                   flicker over a glow of coloured triangles, the fire's
//                   effect rises from it and the wind soughs in it; a bed
//                   of embers glows at its foot, its look pinned by the
//                   event's strength. The post's entity lights the ground
//                   around it while it stands in play.
//   The vents       cracks in the lava field: the ground trembles and the
//                   air shimmers near them, and every few seconds they
//                   thud and smoke (a sprite whose camera-shake node
//                   pulses). A puff and a jolt greet whoever comes by.
#include "tools/data/SceneryLater.h"

#include <cmath>

#include "formats/EventContainerWriter.h"
#include "formats/ProceduralWriter.h"
#include "formats/SpriteWriter.h"
#include "tools/data/Effects.h"
#include "tools/data/PuppetMakers.h"
#include "tools/data/TemplateMakers.h"

namespace tools::sample
{
namespace
{

using formats::ProceduralKind;
using formats::ProceduralRecord;
using namespace puppets;

constexpr const char* kRock = "DATA:Textures\\Ground\\rock.png";
constexpr const char* kSceneryLaterCliff = "DATA:Textures\\Ground\\cliff.png";
constexpr const char* kTuft = "DATA:Textures\\Ground\\tuft.png";
constexpr const char* kPebble = "DATA:Textures\\Ground\\pebble.png";
constexpr const char* kSceneryLaterSmoke = "DATA:Textures\\Particles\\smoke.png";
constexpr const char* kEmberTexture = "DATA:Textures\\Particles\\ember.png";
constexpr const char* kSceneryLaterPlanks = "DATA:Textures\\Ground\\planks.png";
constexpr const char* kSceneryLaterCracks = "DATA:Textures\\Puppets\\Cracks.png";

// ---- The rims ---------------------------------------------------------------------------

formats::ProceduralElementRecord Cairn()
{
    formats::PlacePuppetBody cairn;
    cairn.place.version = 2;
    cairn.place.orientationMode = 0;
    cairn.version = 5;
    cairn.puppet = kCairnPuppet;
    cairn.animation = "Idle";
    cairn.speedMin = 0.8f;
    cairn.speedMax = 1.2f;
    cairn.timeMin = 0.0f;
    cairn.timeMax = 1.0f;
    return ProceduralRecord(ProceduralKind::PlacePuppet, formats::BuildPlacePuppetBody(cairn));
}

// A picture `size` high at the point, its colour between the two.
formats::ProceduralElementRecord Picture(const char* image, float size, uint32_t a, uint32_t b)
{
    formats::PlaceImageBody picture;
    picture.place.version = 2;
    picture.place.orientationMode = 1;
    picture.version = 4;
    picture.image = image;
    picture.size = size;
    picture.aspect = 1.0f;
    // Blended: the soft edges are see-through.
    picture.blendMode = 0;
    picture.colorA = a;
    picture.colorB = b;
    return ProceduralRecord(ProceduralKind::PlaceImage, formats::BuildPlaceImageBody(picture));
}

// Between two points the way runs along the point's y axis; a quarter roll
// turns the frame back square to the way, so that what is placed faces the
// camera, lifted a little off the ground.
formats::ProceduralElementRecord Squared(float scale, formats::ProceduralElementRecord child)
{
    formats::TransformBody turn;
    turn.version = 1;
    turn.translation = Vector3(0.0f, 0.0f, kRimTuftLift);
    turn.rotation = Vector3(0.0f, 90.0f, 0.0f);
    turn.scale = Vector3(scale, scale, scale);
    return ProceduralRecord(ProceduralKind::Transform, formats::BuildTransformBody(turn),
                            {std::move(child)});
}

struct RimLook
{
    const char* strip;
    const char* tuft;
    uint32_t tuftA, tuftB;
    const char* stone;
    uint32_t stoneA, stoneB;
};

formats::ProceduralFileRecord Rim(const RimLook& look)
{
    formats::TilingTextureBody strip;
    strip.version = 2;
    strip.texture = look.strip;
    strip.size = kRimTileSize;
    strip.aspect = kRimTileAspect;
    strip.orientation = 1;
    const formats::ProceduralElementRecord between = ProceduralRecord(
        ProceduralKind::InBetween, formats::BuildVersionOnlyBody(),
        {ProceduralRecord(
            ProceduralKind::AlwaysAimUp, formats::BuildVersionOnlyBody(),
            {ProceduralRecord(
                ProceduralKind::Random, formats::BuildRandomBody({1, true}),
                {Squared(1.0f, Picture(look.tuft, 0.6f, look.tuftA, look.tuftB)),
                 Squared(0.7f, Picture(look.stone, 0.5f, look.stoneA, look.stoneB)),
                 // Nothing: the rim has gaps.
                 ProceduralRecord(ProceduralKind::Folder, formats::BuildFolderBody(2, "Gap"))})})});
    formats::ProceduralFileRecord file;
    file.version = 1;
    file.listVersion = 1;
    file.roots = {ProceduralRecord(
        ProceduralKind::Folder, formats::BuildFolderBody(2, "Rim"),
        {ProceduralRecord(ProceduralKind::TilingTexture, formats::BuildTilingTextureBody(strip)),
         ProceduralRecord(ProceduralKind::OnlyAtStart, formats::BuildVersionOnlyBody(), {Cairn()}),
         ProceduralRecord(ProceduralKind::OnlyAtEnd, formats::BuildVersionOnlyBody(), {Cairn()}),
         between})};
    return file;
}

// The rim along the back of a stretch `length` long, just behind its last
// lane.
formats::SceneElementRecord RimAlong(const char* procedural, float length)
{
    formats::SceneProceduralBody body;
    body.version = 3;
    body.procedural = procedural;
    body.endPosition = Vector3(length, 0.0f, 0.0f);
    body.endRotation = Vector3(0.0f, 0.0f, 0.0f);
    return formats::SceneRecord(formats::SceneKind::Procedural,
                                formats::BuildSceneProceduralBody(body),
                                Vector3(-1.0f, 7.2f, 0.0f));
}

formats::SceneElementRecord SceneryLaterPlaced(const char* entity, const Vector3& at)
{
    formats::SceneEntityBody body;
    body.candidates = {{entity, 1.0f}};
    return formats::SceneRecord(formats::SceneKind::Entity, formats::BuildSceneEntityBody(body),
                                at);
}

// ---- The sprites ------------------------------------------------------------------------

constexpr int32_t kTransformNode = 0;
constexpr int32_t kQuadNode = 1;
constexpr int32_t kVisFXNode = 2;
constexpr int32_t kSoundNode = 3;
constexpr int32_t kPolygonNode = 4;
constexpr int32_t kCameraShakeNode = 5;
constexpr int32_t kLoop = 0;
constexpr int32_t kOnce = 1;

formats::SpriteFrameDesc Frame(const char* texture, float size, float aspect, float y)
{
    formats::SpriteFrameDesc frame;
    frame.version = 4;
    frame.texture = texture;
    frame.size = size;
    frame.aspect = aspect;
    // Both parts see-through: a flame's soft edge over the glow.
    frame.layer = 1;
    frame.offsetY = y;
    return frame;
}

// A fan of `sides` triangles round the centre, `inner` there, `outer` at
// the rim.
std::vector<uint8_t> Fan(int32_t sides, float radius, uint32_t inner, uint32_t outer)
{
    std::vector<formats::SpritePolygonVertexDesc> vertices = {{0.0f, 0.0f, inner}};
    std::vector<uint16_t> indices;
    for (int32_t i = 0; i < sides; ++i)
    {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
        vertices.push_back({radius * std::cos(angle), radius * std::sin(angle), outer});
        indices.push_back(0);
        indices.push_back(static_cast<uint16_t>(1 + i));
        indices.push_back(static_cast<uint16_t>(1 + (i + 1) % sides));
    }
    return formats::SpriteKind::Polygon(vertices, indices);
}

std::vector<uint8_t> TorchSprite()
{
    formats::SpriteNodeDesc torch = formats::MakeSpriteNode(kTransformNode, "Torch");
    // The flame leans in the wind and back.
    torch.angle = formats::CurveRecord<float>({{0.0f, -0.05f}, {0.5f, 0.05f}, {1.0f, -0.05f}});
    formats::SpriteNodeDesc flame = formats::MakeSpriteNode(
        kQuadNode, "Flame",
        formats::SpriteKind::Quad(
            {Frame(kGlow, 0.6f, 0.7f, 0.25f), Frame(kGlow, 0.7f, 0.6f, 0.3f)},
            formats::CurveRecord<int32_t>({{0.0f, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, 1}}, 1)));
    flame.color = formats::ConstantCurve(Color(1.0f, 0.6f, 0.2f, 1.0f));
    formats::SpriteNodeDesc glow =
        formats::MakeSpriteNode(kPolygonNode, "Glow", Fan(8, 0.5f, 0xC0FF9030u, 0x00FF6010u));
    formats::SpriteNodeDesc fire = formats::MakeSpriteNode(
        kVisFXNode, "Fire",
        formats::SpriteKind::VisFX(2, kFxTorchFire, false, formats::ConstantCurve(true),
                                   formats::ConstantCurve(0.6f)));
    formats::SpriteNodeDesc wind = formats::MakeSpriteNode(
        kSoundNode, "Wind",
        formats::SpriteKind::Sound("event:/background/bg_map_base", false,
                                   formats::ConstantCurve(true), formats::ConstantCurve(0.3f)));
    // The bed of embers at the post's foot: which of its looks shows is
    // picked by the time its entity's event pins it at (the event's
    // strength), dim below half, glowing above.
    formats::SpriteNodeDesc bed = formats::MakeSpriteNode(
        kQuadNode, "Bed",
        formats::SpriteKind::Quad(
            {Frame(kEmberTexture, 0.25f, 2.5f, 0.1f), Frame(kGlow, 0.3f, 2.5f, 0.12f)},
            formats::CurveRecord<int32_t>({{0.0f, 0}, {0.5f, 1}})));
    bed.color = formats::ConstantCurve(Color(1.0f, 0.5f, 0.2f, 1.0f));
    formats::SpriteFileDesc file;
    file.sets = {formats::MakeSpriteNodeSet("Embers", {bed}, {-1}, 1.0f, kLoop),
                 formats::MakeSpriteNodeSet("Burn", {torch, glow, flame, fire, wind},
                                            {-1, 0, 0, 0, 0}, 1.0f, kLoop)};
    return formats::SpriteWriter::File(file);
}

std::vector<uint8_t> QuakeSprite()
{
    // A tremor from 2.0 s to 2.6 s of every 3.
    const std::vector<uint8_t> tremor =
        formats::CurveRecord<bool>({{0.0f, false}, {2.0f, true}, {2.6f, false}});
    formats::SpriteNodeDesc vent = formats::MakeSpriteNode(kTransformNode, "Vent");
    formats::SpriteNodeDesc shake = formats::MakeSpriteNode(
        kCameraShakeNode, "Shake",
        formats::SpriteKind::CameraShake(
            false, tremor, formats::CurveRecord<float>({{2.0f, 0.5f}, {2.6f, 0.0f}}), 6.0f));
    formats::SpriteNodeDesc thud = formats::MakeSpriteNode(
        kSoundNode, "Thud",
        formats::SpriteKind::Sound("event:/enemies/boss_crab/en_crab_slam", true, tremor,
                                   formats::ConstantCurve(0.5f)));
    formats::SpriteNodeDesc smoke = formats::MakeSpriteNode(
        kQuadNode, "Smoke",
        formats::SpriteKind::Quad({Frame(kSceneryLaterSmoke, 1.2f, 1.0f, 0.6f)},
                                  formats::ConstantCurve(0)));
    smoke.scale = formats::CurveRecord<Vector2>({{0.0f, Vector2(0.6f, 0.6f)},
                                                 {2.0f, Vector2(0.7f, 0.7f)},
                                                 {2.6f, Vector2(1.2f, 1.4f)},
                                                 {3.0f, Vector2(0.6f, 0.6f)}});
    smoke.color = formats::ConstantCurve(Color(0.5f, 0.45f, 0.45f, 0.7f));
    formats::SpriteNodeDesc dust = formats::MakeSpriteNode(
        kVisFXNode, "Dust",
        formats::SpriteKind::VisFX(2, kFxLandingDust, true, tremor, formats::ConstantCurve(1.0f)));
    // The puff that greets a newcomer: once, then gone.
    formats::SpriteNodeDesc puff = formats::MakeSpriteNode(
        kQuadNode, "Puff",
        formats::SpriteKind::Quad(
            {Frame(kSceneryLaterSmoke, 1.0f, 1.0f, 0.5f), Frame(kEmberTexture, 0.4f, 1.0f, 0.9f)},
            formats::CurveRecord<int32_t>({{0.0f, 0}, {0.5f, 1}}, 1)));
    puff.scale =
        formats::CurveRecord<Vector2>({{0.0f, Vector2(0.5f, 0.5f)}, {1.0f, Vector2(1.5f, 1.5f)}});
    puff.color = formats::CurveRecord<Color>(
        {{0.0f, Color(0.6f, 0.5f, 0.5f, 0.9f)}, {1.0f, Color(0.6f, 0.5f, 0.5f, 0.0f)}});
    formats::SpriteFileDesc file;
    file.sets = {formats::MakeSpriteNodeSet("Rumble", {vent, smoke, shake, thud, dust},
                                            {-1, 0, 0, 0, 0}, 3.0f, kLoop),
                 formats::MakeSpriteNodeSet("Puff", {puff}, {-1}, 1.0f, kOnce)};
    return formats::SpriteWriter::File(file);
}

// ---- The entities -----------------------------------------------------------------------

// A sprite stood upright facing the camera, `up` above the entity's feet.
formats::Transform Upright(float up)
{
    return {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, up, 1};
}

formats::Bytes SpriteWhile(int32_t playMode, const char* sprite, const char* animation, float up,
                           bool timeFromStrength = false)
{
    formats::AnimatedActionFields fields;
    fields.resourcePath = sprite;
    fields.animation = animation;
    fields.zOffset = 0.01f;
    fields.timeFromStrength = timeFromStrength;
    return formats::AnimatedAction("SPRI", playMode, fields, 6, Upright(up));
}

formats::Bytes SceneryLaterDressing(const char* puppet, uint32_t tint)
{
    formats::VisualsTemplateRecord visuals;
    visuals.version = 15;
    visuals.puppet = puppet;
    visuals.tintA = tint;
    visuals.tintB = tint;
    visuals.shadowSprite = "DATA:Textures\\Sprites\\Shadow.png";
    visuals.shadowWidth = 0.6f;
    visuals.shadowFadeHeight = 3.0f;
    visuals.ragdollMode = 0;
    visuals.physics = formats::EmptyRagdollRecord();
    visuals.mirrorWithFacing = false;
    return formats::BuildVisualsTemplate(visuals);
}

// What an entity runs while it stands in play.
constexpr int32_t kInPlay = 1;

formats::EntityRecord Torch()
{
    formats::EventContainerWriter events(6);
    events.Event(kInPlay,
                 {SpriteWhile(kPlayWhileRunning, kTorchSprite, "Burn", 1.35f),
                  SpriteWhile(kPlayWhileRunning, kTorchSprite, "Embers", 0.05f, true),
                  formats::LightAction(kPlayWhileRunning, 1.0f, formats::ConstantFloatCurve(4.0f),
                                       formats::ConstantFloatCurve(0.5f),
                                       formats::ConstantColorCurve(1.0f, 0.65f, 0.3f, 1.0f),
                                       formats::ConstantFloatCurve(1.2f))});
    formats::EntityRecord record =
        LocalObject({{Ext::Visuals, SceneryLaterDressing(kTorchPostPuppet, 0xFFFFFFFF)}});
    record.events = events.Build();
    return record;
}

formats::EntityRecord Vent()
{
    formats::EventContainerWriter events(6);
    events.Event(
        kInPlay,
        {SpriteWhile(kPlayWhileRunning, kQuakeSprite, "Rumble", 0.0f),
         // A low tremor and the heat's shimmer near it all the while...
         formats::SourceAction("CAMS", kPlayWhileRunning, 0.15f, 5.0f,
                               formats::ConstantFloatCurve(1.0f)),
         formats::SourceAction("CHRO", kPlayWhileRunning, 0.6f, 4.0f,
                               formats::ConstantFloatCurve(1.0f)),
         // ...and a jolt, a flash of colour fringes and a puff as it comes
         // into play.
         formats::SourceAction("CAMS", kPlayOnStart, 0.4f, 6.0f, formats::ConstantFloatCurve(1.0f)),
         formats::SourceAction("CHRO", kPlayOnStart, 1.0f, 6.0f, formats::ConstantFloatCurve(1.0f)),
         SpriteWhile(kPlayOnStart, kQuakeSprite, "Puff", 0.0f)});
    formats::EntityRecord record =
        LocalObject({{Ext::Visuals, SceneryLaterDressing(kVentPuppet, 0xFFFFFFFF)}});
    record.events = events.Build();
    return record;
}

// ---- The puppets ------------------------------------------------------------------------

// The torch's post: planks bound together, the bindings in a folder of
// their own.
PuppetEntry TorchPost()
{
    PuppetEntry p;
    p.path = kTorchPostPuppet;
    p.parts = {
        ImagePart("Post", "", kSceneryLaterPlanks, 0, 0.65f, 0, 1.3f, 0.1f),
        FolderPart("Bindings", ""),
        Tinted(ImagePart("BindLow", "Bindings", kWhite, 0, 0.45f, 0, 0.05f, 3.0f), 0xFF403020),
        Tinted(ImagePart("BindHigh", "Bindings", kWhite, 0, 1.1f, 0, 0.05f, 3.0f), 0xFF403020),
        Tinted(ImagePart("Bowl", "", kWhite, 0, 1.3f, 0, 0.12f, 3.0f), 0xFF383840),
    };
    p.animations = {{"Idle", 0, {Track("Post", Channel::Colour, H, {K(0, 1, 1, 1, 1)})}}};
    return p;
}

// A cairn: three stones piled up, the stones in a folder.
PuppetEntry CairnFigure()
{
    PuppetEntry p;
    p.path = kCairnPuppet;
    // Three rounded stones, each smaller than the one it rests on, so that
    // the pile reads as stones laid by hand even where the light is dim.
    p.parts = {
        FolderPart("Stones", ""),
        Tinted(ImagePart("Base", "Stones", kPebble, 0, 0.2f, 0, 0.4f, 1.6f), 0xFFC8C0B8),
        Tinted(ImagePart("Middle", "Stones", kPebble, 0.05f, 0.52f, 8, 0.3f, 1.4f), 0xFFD8D0C8),
        Tinted(ImagePart("Top", "Stones", kPebble, -0.02f, 0.76f, -5, 0.22f, 1.2f), 0xFFE8E0D8),
    };
    p.animations = {
        {"Idle", 0, {Track("Top", Channel::Turn, S, {K(0, -5), K(2.0f, -4), K(4.0f, -5)})}}};
    return p;
}

// A vent: a low split stone in the lava field, its crack glowing with the
// heat below and breathing brighter and dimmer. The stone is pale enough
// that the ruin's red light shades it, rather than leaving a dark blot.
PuppetEntry VentFigure()
{
    PuppetEntry p;
    p.path = kVentPuppet;
    p.parts = {
        Tinted(ImagePart("Stone", "", kPebble, 0, 0.16f, 0, 0.32f, 2.6f), 0xFFE0C8B8),
        Tinted(ImagePart("Split", "", kSceneryLaterCracks, 0, 0.18f, 0, 0.28f, 2.2f), 0xFFFFFFFF),
        Blended(Tinted(ImagePart("Heat", "", kGlow, 0, 0.3f, 0, 0.5f, 1.8f), 0xFFFF7020),
                kAdditive),
    };
    p.drawOrder = {"Stone", "Split", "Heat"};
    p.animations = {{"Idle",
                     0,
                     {Track("Heat", Channel::Scale, S,
                            {K(0, 0.8f, 0.8f), K(1.2f, 1.15f, 1.15f), K(2.4f, 0.8f, 0.8f)})}}};
    return p;
}

} // namespace

std::vector<ProceduralEntry> LaterProcedurals()
{
    return {{kIceRimProcedural,
             Rim({kRock, kTuft, 0xFFE8F0FF, 0xFFC8D8F0, kPebble, 0xFFB0C0D0, 0xFF90A0B8})},
            {kEmberRimProcedural, Rim({kSceneryLaterCliff, kEmberTexture, 0xFFFF9040, 0xFFFFC060,
                                       kPebble, 0xFF907060, 0xFFB08878})}};
}

std::vector<SpriteFileEntry> ScenerySprites()
{
    return {{kTorchSprite, TorchSprite()}, {kQuakeSprite, QuakeSprite()}};
}

std::vector<EntityEntry> LaterSceneryEntities()
{
    return {{kTorchPath, Torch()}, {kVentPath, Vent()}};
}

std::vector<PuppetEntry> LaterSceneryPuppets()
{
    return {TorchPost(), CairnFigure(), VentFigure()};
}

std::vector<formats::SceneElementRecord> FjordStrandScenery(float length, float shrine)
{
    return {RimAlong(kIceRimProcedural, length),
            SceneryLaterPlaced(kTorchPath, Vector3(shrine - kTorchBesideShrine, 1.0f, 0.0f)),
            SceneryLaterPlaced(kTorchPath, Vector3(shrine + kTorchBesideShrine, 1.0f, 0.0f))};
}

std::vector<formats::SceneElementRecord> RuinGateScenery(float length, float runIn)
{
    return {RimAlong(kEmberRimProcedural, length),
            SceneryLaterPlaced(kTorchPath, Vector3(runIn + 2.0f, 6.5f, 0.0f)),
            SceneryLaterPlaced(kVentPath, Vector3(runIn + 6.0f, 3.0f, 0.0f))};
}

std::vector<formats::SceneElementRecord> RuinCourtScenery(float length)
{
    return {SceneryLaterPlaced(kTorchPath, Vector3(4.0f, 6.5f, 0.0f)),
            SceneryLaterPlaced(kTorchPath, Vector3(length - 4.0f, 6.5f, 0.0f)),
            SceneryLaterPlaced(kVentPath, Vector3(length * 0.5f, 7.0f, 0.0f))};
}

} // namespace tools::sample

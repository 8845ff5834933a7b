// What the destinations look like: the procedural dressing that the lane
// pieces lay along their stretch of ground, and the backgrounds behind and
// under the playing field.
//
// Each walkable lane piece is dressed with a lane mesh (a top one lane
// deep, a face hanging below its near edge, a strip leaning back from its
// far edge), its neighbouring lanes in two shades so that the four lanes
// read as bands, and a few tufts or nails along it.
//
// A background is a stack of picture layers, each placed behind the lanes
// and following the camera by its parallax (1: as far as the sky, moving
// with the camera; 0: standing with the ground), the lighting setup of the
// destination, and a floor plane: the sea under the home bay and the
// voyage's shore; under the tutorial's meadow, which has none, a cliff face
// standing below the field.
#include "formats/BackgroundWriter.h"
#include "formats/ProceduralWriter.h"
#include "formats/SceneElementWriter.h"
#include "tools/data/Effects.h"
#include "tools/data/Models.h"
#include "tools/data/SceneryLater.h"
#include "tools/data/TemplateMakers.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

using formats::ProceduralKind;
using formats::SceneKind;

// ---- Lane dressing ------------------------------------------------------------

// How far the meadow's lane faces hang below its ground.
constexpr float kGroundFaceHeight = 1.0f;

struct Dressing
{
    const char* path = "";
    const char* topEven = "";
    const char* topOdd = "";
    const char* front = "";
    const char* back = "";
    const char* tuft = ""; // a picture scattered along the lane, or none
    float frontHeight = 1.0f;
};

formats::ProceduralElementRecord LaneMesh(const Dressing& d)
{
    formats::LaneMeshBody mesh;
    mesh.version = 4;
    mesh.startLength = 0.768f;
    mesh.endLength = 0.768f;
    mesh.startFrontHeight = d.frontHeight;
    mesh.middleFrontHeight = d.frontHeight;
    mesh.endFrontHeight = d.frontHeight;
    mesh.endFaceHeight = d.frontHeight;
    // Front, middle front, end front and end face, then (even, odd) pairs
    // of the start, middle and end of the top and of the back strip.
    mesh.textures = {d.front,   d.front,  d.front,   d.front,  d.topEven, d.topOdd,
                     d.topEven, d.topOdd, d.topEven, d.topOdd, d.back,    d.back,
                     d.back,    d.back,   d.back,    d.back};
    mesh.frontOffset = 0.0f;
    return formats::ProceduralRecord(ProceduralKind::LaneMesh, formats::BuildLaneMeshBody(mesh));
}

// Pictures every `spacing` along the path, each nudged a little at random.
formats::ProceduralElementRecord Scatter(const char* image, float spacing, float size)
{
    formats::PlaceImageBody tuft;
    tuft.place.version = 2;
    tuft.place.orientationMode = 1;
    tuft.version = 4;
    tuft.image = image;
    tuft.size = size;
    tuft.aspect = 1.0f;
    // Blended: a tuft's soft edge is see-through, and drawn opaque its clear
    // texels would show as a dark box around it.
    tuft.blendMode = 0;
    tuft.colorA = 0xFFE0E0E0;
    tuft.colorB = 0xFFFFFFFF;
    formats::RepeatBody repeat;
    repeat.version = 2;
    repeat.spacing = spacing;
    repeat.keepFirst = false;
    repeat.keepLast = false;
    formats::TransformBody nudge;
    nudge.version = 1;
    nudge.translation = Vector3(-0.4f, -0.6f, 0.0f);
    nudge.rotation = Vector3(0.0f, 0.0f, 0.0f);
    nudge.scale = Vector3(0.8f, 0.8f, 0.8f);
    return formats::ProceduralRecord(
        ProceduralKind::Repeat, formats::BuildRepeatBody(repeat),
        {formats::ProceduralRecord(
            ProceduralKind::RandomTransform, formats::BuildTransformBody(nudge),
            {formats::ProceduralRecord(ProceduralKind::PlaceImage,
                                       formats::BuildPlaceImageBody(tuft))})});
}

formats::ProceduralFileRecord DressingFile(const Dressing& d)
{
    formats::ProceduralFileRecord file;
    file.version = 1;
    file.listVersion = 1;
    file.roots.push_back(LaneMesh(d));
    if (d.tuft[0] != '\0')
    {
        file.roots.push_back(Scatter(d.tuft, 2.5f, 0.5f));
    }
    return file;
}

std::vector<Dressing> Dressings()
{
    const char* grass = "DATA:Textures\\Ground\\grass.png";
    const char* darkGrass = "DATA:Textures\\Ground\\grass_dark.png";
    const char* rock = "DATA:Textures\\Ground\\rock.png";
    const char* cliff = "DATA:Textures\\Ground\\cliff.png";
    const char* sand = "DATA:Textures\\Ground\\sand.png";
    const char* planks = "DATA:Textures\\Ground\\planks.png";
    const char* tuft = "DATA:Textures\\Ground\\tuft.png";
    const char* snow = "DATA:Textures\\Ground\\snow.png";
    const char* ice = "DATA:Textures\\Ground\\ice.png";
    const char* iceFace = "DATA:Textures\\Ground\\ice_face.png";
    const char* flagstones = "DATA:Textures\\Ground\\flagstones.png";
    const char* ash = "DATA:Textures\\Ground\\ash.png";
    const char* basalt = "DATA:Textures\\Ground\\basalt.png";
    return {
        {kGroundDressing, grass, darkGrass, cliff, darkGrass, tuft, kGroundFaceHeight},
        {kShoreDressing, sand, grass, rock, grass, "", 0.8f},
        {kDeckDressing, planks, planks, planks, planks, "", 0.6f},
        // Faces deep enough to reach the fjord's water and the ruin's lava.
        {kIceDressing, snow, ice, iceFace, snow, "", 1.2f},
        {kStoneDressing, flagstones, ash, basalt, ash, "", 1.5f},
    };
}

// ---- Backgrounds --------------------------------------------------------------

formats::BackgroundLayerRecord Layer(const char* name, const char* texture, float depth,
                                     float height, float size, float aspect, float parallax,
                                     uint32_t tint = 0xFFFFFFFF)
{
    return BackdropLayer(name, texture, depth, height, size, aspect, parallax, tint);
}

// The meadow has no sea under it: the cliff its lanes stand on goes on down
// past the bottom of the view, so that no void shows under the field. It
// stands with the ground (no parallax), just before the lanes' own faces
// and hanging from where they end, in tiles as wide as a lane's and `kRows`
// deep, far longer than the meadow.
formats::BackgroundLayerRecord CliffFace(float faceHeight)
{
    constexpr float kTile = 2.0f;
    constexpr int32_t kColumns = 60;
    constexpr int32_t kRows = 5;
    formats::SceneImageBody image;
    image.version = 6;
    image.texture = "DATA:Textures\\Ground\\cliff.png";
    image.size = kTile;
    image.aspect = 1.0f;
    image.widthScale = 1.0f;
    image.blendMode = 0;
    // A shade darker than the lanes' faces: the rock lies in their shadow.
    image.color = 0xFFB8B0A8;
    image.columns = kColumns;
    image.rows = kRows;
    formats::SceneElementRecord picture =
        formats::SceneRecord(formats::SceneKind::Image, formats::BuildSceneImageBody(image),
                             Vector3(-0.5f * kTile * static_cast<float>(kColumns), 0.0f, 0.0f));
    // Stood up facing the camera, as the backdrop's pictures are.
    picture.axisMode = 0;
    formats::SceneFolderBody folder;
    folder.name = "CliffFace";
    formats::BackgroundLayerRecord layer;
    layer.version = 5;
    layer.name = folder.name;
    // The lanes' near edge is 1 m before the front lane's middle.
    layer.transform =
        MatrixTranslation(0.0f, -1.05f, -faceHeight - kTile * static_cast<float>(kRows));
    layer.parallax = Vector3(0.0f, 0.0f, 0.0f);
    layer.flagsSwitch = 1;
    layer.tint = 0;
    layer.scene = formats::BuildSceneTree(
        formats::SceneRecord(formats::SceneKind::Folder, formats::BuildSceneFolderBody(folder), {},
                             {std::move(picture)}));
    layer.group = 0;
    return layer;
}

// The near hills' land as their pictures show it at their foot (a shade
// lighter than the texture's accent: the wall's texture is a little
// mottled, and darker than theirs).
constexpr uint32_t kNearHillsFoot = 0xFF44663A;

formats::BackgroundRecord Backdrop(const char* sky, const char* lighting, bool sea,
                                   uint32_t hillTint)
{
    formats::BackgroundRecord b;
    b.version = 16;
    // The level camera draws nothing past 15 m beyond what it aims at (some
    // 30 m from the eye), so the layers stand within 16 m of the lanes (the
    // sky's foot, low over the hills, lies further from the eye than its
    // middle; on a squarer screen, where the camera stands further back,
    // 18 m puts it past the far plane); the nearer they stand the more they
    // move with the camera, so that they still look far and still cover a
    // long level.
    b.layers = {
        Layer("Sky", sky, 16.0f, -10.0f, 40.0f, 3.0f, 0.95f),
        Layer("FarHills", "DATA:Textures\\Backgrounds\\hills_far.png", 15.0f, -2.0f, 8.0f, 8.0f,
              0.85f, hillTint),
        Layer("NearHills", "DATA:Textures\\Backgrounds\\hills_near.png", 11.0f, -1.5f, 5.0f, 10.0f,
              0.7f, hillTint),
        // The near hills' foot, in the colour of their land: down to the
        // sea, or to the meadow's cliff.
        BackdropFoot(kNearHillsFoot, hillTint),
    };
    b.layers.push_back(EffectLayer("SunShaft", kFxSunShaft, 14.0f, 2.0f, 0.6f));
    if (sea)
    {
        b.layers.push_back(EffectLayer("Embers", kFxEmbers, 3.0f, 0.0f, 0.0f));
        // The dark water under the sea's near edge.
        b.layers.push_back(BackdropDepths(0xFF183848));
    }
    else
    {
        b.layers.push_back(CliffFace(kGroundFaceHeight));
    }
    b.lightingSetup = lighting;
    b.floorPlaneKind = sea ? 1 : 0;
    b.waterHeight = -1.2f;
    b.waterFadeColor = 0xFF183848;
    b.waterTexture = "DATA:Textures\\Water\\water.png";
    b.foamTexture = "DATA:Textures\\Water\\foam.png";
    b.waveXAmplitude = 0.08f;
    b.waveZAmplitude = 0.15f;
    b.waveSpeed = 1.2f;
    b.waveLength = 5.0f;
    b.wavePhaseShift = 90.0f;
    b.waveFoamPhaseShift = 45.0f;
    b.waveFoamMixAmount = 0.5f;
    b.waveMovementFadeFactor = 0.75f;
    b.waterExtent = 14.0f;
    b.waterFadeStartDistance = 7.0f;
    // No lava under any destination; the fields are stored all the same.
    b.lavaTexture = "DATA:Textures\\Water\\water.png";
    b.lavaNoiseTexture = "DATA:Textures\\Water\\foam.png";
    b.blurValueA = 0.4f;
    b.blurValueB = 0.6f;
    return b;
}

} // namespace

std::vector<ProceduralEntry> Procedurals()
{
    std::vector<ProceduralEntry> out;
    for (const Dressing& d : Dressings())
    {
        out.push_back({d.path, DressingFile(d)});
    }
    for (ProceduralEntry& entry : LaterProcedurals())
    {
        out.push_back(std::move(entry));
    }
    out.push_back({kLongboatShields, LongboatShields()});
    return out;
}

std::vector<BackgroundEntry> Backgrounds()
{
    std::vector<BackgroundEntry> out = {
        {kHomeBackground, Backdrop("DATA:Textures\\Backgrounds\\sky_dawn.png",
                                   "DATA:LightingSetups\\Home.lightingsetup", true, 0xFFC0D0B0)},
        {kMeadowBackground, Backdrop("DATA:Textures\\Backgrounds\\sky_dawn.png",
                                     "DATA:LightingSetups\\Day.lightingsetup", false, 0xFFFFFFFF)},
        {kShoreBackground, Backdrop("DATA:Textures\\Backgrounds\\sky_dusk.png",
                                    "DATA:LightingSetups\\Dusk.lightingsetup", true, 0xFFE8A8B0)},
    };
    for (BackgroundEntry& entry : VoyageBackgrounds())
    {
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace tools::sample

#pragma once
// The models of the sample data and the longboat they dress (Models.cpp).
//
//   Longboat.model  the hull under the longboat's deck, planked, with a
//                   painted band along its gunwale (two sub-meshes, two
//                   materials)
//   Shield.model    a round shield; the longboat's procedural dressing hangs
//                   a row of them along its rail
//   Serpent.model   the carved serpent on the prow, a skinned mesh: the
//                   neck on bone "Neck", the head on bone "Head"
//   IceShelf.model  the sea ice the yeti's cave stands on, reaching out
//                   before its lanes: a snow-topped slab with ice faces
//   Sandbank.model  the same before the shore's arena, in sand and rock
//
// Every model is drawn with the lit model shader, so the lighting setup of
// the chunk it stands in shades it. The files carry their geometry (the
// block after the bones): position, normal and texture coordinates.
//
// The longboat also carries a mooring line hanging from its stern post: a
// puppet whose rope is a chain of swinging bones, kept moving by the post's
// slow rocking with the swell.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/ProceduralWriter.h"
#include "formats/SceneElementWriter.h"
#include "tools/data/SampleData.h"

namespace tools::sample
{

inline constexpr const char* kModelShader = "DATA:Shaders\\ModelWithLighting.shader";
inline constexpr const char* kLongboatModel = "DATA:Models\\Longboat.model";
inline constexpr const char* kShieldModel = "DATA:Models\\Shield.model";
inline constexpr const char* kSerpentModel = "DATA:Models\\Serpent.model";
inline constexpr const char* kIceShelfModel = "DATA:Models\\IceShelf.model";
inline constexpr const char* kSandbankModel = "DATA:Models\\Sandbank.model";
inline constexpr const char* kShoreRampModel = "DATA:Models\\ShoreRamp.model";

// Ground reaching out before a chunk's front lane towards the camera (x and
// depth in the chunk's frame, x from the middle of its first column), its
// top at the lanes' height and its faces down to `foot`. Over a boss's
// fight the camera stands far back, and the floor plane under a level is
// narrower than its view then (24 m about where the camera looks) and ends
// 8 m before the lanes, so that the water's ends and its near edge would
// show along the view's bottom: the bank reaches past the view's bottom
// and both its sides over the whole fight, on a wide and a square screen.
struct GroundBank
{
    float left;
    float right;
    float front;
    float back;
    float foot;
};
// The sea ice the yeti's cave stands on, and the sand before the crab's
// arena on the shore.
inline constexpr GroundBank kFjordIceShelf{-1.0f, 68.0f, -16.0f, -5.0f, -3.0f};
inline constexpr GroundBank kShoreSandbank{-1.0f, 60.0f, -16.0f, -5.0f, -3.0f};
// The shore's landing does not end in a cut beside the water where the
// longboat moors: its sand runs on past its left end down into the sea,
// from the lanes' height at `right` to `drop` at `left`, across the lanes'
// depth, its front face down to `foot`.
struct GroundRamp
{
    float left;
    float right;
    float front;
    float back;
    float drop;
    float foot;
};
inline constexpr GroundRamp kShoreRamp{-5.0f, -1.0f, -1.0f, 7.0f, -1.6f, -3.0f};
inline constexpr const char* kLongboatShields = "DATA:Procedural\\LongboatShields.procedural";
inline constexpr const char* kMooringLinePuppet = "DATA:Puppets\\Scenes\\MooringLine.puppet";

// Where the longboat reaches along its chunk, from the middle of its first
// column: the hull from its stern post to its bow post, and the serpent's
// head curling out ahead of the bow. The deck its lanes lay, from -1 to 9
// and eight metres across, lies within the hull's sides.
inline constexpr float kLongboatStern = -2.0f;
inline constexpr float kLongboatBow = 10.0f;
inline constexpr float kLongboatProw = 11.2f;

// The serpent's bones.
inline constexpr const char* kSerpentNeckBone = "Neck";
inline constexpr const char* kSerpentHeadBone = "Head";

struct ModelEntry
{
    std::string path; // "DATA:Models\...model"
    std::vector<uint8_t> file;
};

std::vector<ModelEntry> Models();

// The row of shields along the longboat's rail: shields about a metre apart
// from one end of the path it is run along to the other.
formats::ProceduralFileRecord LongboatShields();

// What the longboat's chunk shows besides its deck: the hull, the serpent,
// the shields and the mooring line, in the chunk's own coordinates; and the
// chunk's scene tree of them (the longboat places no entities).
std::vector<formats::SceneElementRecord> LongboatScenery();
std::vector<uint8_t> LongboatSceneTree();

PuppetEntry MooringLine();

// A model standing in a scene at `at`, opaque and casting shadows.
formats::SceneElementRecord SceneModel(const char* model, const Vector3& at);

} // namespace tools::sample

#pragma once
// The dressing of the voyage's later destinations (SceneryLater.cpp): the
// rims of stones and tufts laid along the back of the fjord's strand and the
// ruin's gate, the torches on their posts, and the vents of the lava field
// that tremble and shimmer. The destination makers take them in through the
// small hooks at the bottom; the shared tables take the files in.
#include <utility>
#include <vector>

#include "formats/SceneElementWriter.h"
#include "tools/data/SampleData.h"
#include "tools/data/SampleTemplates.h"

namespace tools::sample
{

inline constexpr const char* kIceRimProcedural = "DATA:Procedurals\\Scenery\\IceRim.procedural";
inline constexpr const char* kEmberRimProcedural = "DATA:Procedurals\\Scenery\\EmberRim.procedural";
inline constexpr const char* kTorchSprite = "DATA:Sprites\\Scenery\\Torch.sprite";
inline constexpr const char* kQuakeSprite = "DATA:Sprites\\Scenery\\Quake.sprite";
inline constexpr const char* kTorchPath = "DATA:Entities\\Scenery\\Torch.entity";
inline constexpr const char* kVentPath = "DATA:Entities\\Scenery\\LavaVent.entity";
inline constexpr const char* kTorchPostPuppet = "DATA:Puppets\\Props\\TorchPost.puppet";
inline constexpr const char* kCairnPuppet = "DATA:Puppets\\Props\\Cairn.puppet";
inline constexpr const char* kVentPuppet = "DATA:Puppets\\Props\\LavaVent.puppet";

// How a rim is laid, for the tests that check it: a strip of tiles
// `kRimTileSize` high and `kRimTileAspect` times as wide along the whole
// path, a cairn at each end, and between every two path points a tuft, a
// stone or nothing, picked at random, lifted by `kRimTuftLift`.
inline constexpr float kRimTileSize = 0.5f;
inline constexpr float kRimTileAspect = 3.0f;
inline constexpr float kRimTuftLift = 0.05f;
inline constexpr int32_t kRimChoices = 3;

std::vector<ProceduralEntry> LaterProcedurals();
std::vector<SpriteFileEntry> ScenerySprites();
std::vector<EntityEntry> LaterSceneryEntities();
std::vector<PuppetEntry> LaterSceneryPuppets();

// ---- Hooks of the destination makers ------------------------------------------------

// How far along either side of the fjord's shrine its torches stand.
inline constexpr float kTorchBesideShrine = 1.5f;

// The fjord's strand, `length` metres long: the ice rim along its back and
// a torch either side of the shrine, which stands at x `shrine`.
std::vector<formats::SceneElementRecord> FjordStrandScenery(float length, float shrine);
// The ruin's gate, `length` metres long, its ground running `runIn` metres
// on left of where the camera stops: the ember rim along its whole back, and
// a torch at the arch and a vent in the path a few metres on from that stop,
// where the first view shows them.
std::vector<formats::SceneElementRecord> RuinGateScenery(float length, float runIn);
// The sentinel's court, the camera going `length` metres along it (its
// ground runs on out of sight): torches either side of the arena and a
// vent behind it.
std::vector<formats::SceneElementRecord> RuinCourtScenery(float length);

// A chunk's other scene elements followed by its scenery.
inline std::vector<formats::SceneElementRecord>
WithScenery(std::vector<formats::SceneElementRecord> more,
            std::vector<formats::SceneElementRecord> scenery)
{
    for (formats::SceneElementRecord& element : scenery)
    {
        more.push_back(std::move(element));
    }
    return more;
}

} // namespace tools::sample

// The lane pieces chunks lay their ground with. A chunk names one piece per
// lane cell; neighbouring cells of the same piece become one stretch of
// floor (a Box2D body, a floor segment and a collision box for effects).
// Heights are in world units above the level's zero; a step of more than
// about half a unit is a wall to whoever walks into it.
#include "tools/data/TemplateMakers.h"

namespace tools::sample
{
namespace
{

constexpr int32_t kNoFloor = 0;
constexpr int32_t kFloor = 1;
constexpr int32_t kBlocked = 2;

LaneEntry Lane(const char* path, int32_t kind, float startHeight, float endHeight,
               float bounce = 1.0f, const char* dressing = "")
{
    formats::LaneRecord r;
    r.base = 0;
    r.version = 5;
    r.kind = kind;
    r.procedural = dressing;
    r.queryValue = 1.0f;
    r.bounceFactor = bounce;
    r.startHeight = startHeight;
    r.endHeight = endHeight;
    return {path, r};
}

} // namespace

std::vector<LaneEntry> Lanes()
{
    return {
        // path, kind, start height, end height, bounce, dressing
        Lane("DATA:Lanes\\Ground.lane", kFloor, 0.0f, 0.0f, 1.0f, kGroundDressing),
        Lane("DATA:Lanes\\Shore.lane", kFloor, 0.0f, 0.0f, 1.0f, kShoreDressing),
        Lane("DATA:Lanes\\Deck.lane", kFloor, 0.0f, 0.0f, 1.2f, kDeckDressing),
        Lane("DATA:Lanes\\Ice.lane", kFloor, 0.0f, 0.0f, 1.0f, kIceDressing),
        Lane("DATA:Lanes\\Stone.lane", kFloor, 0.0f, 0.0f, 1.0f, kStoneDressing),
        Lane("DATA:Lanes\\Raised.lane", kFloor, 0.4f, 0.4f, 1.0f, kRockDressing),
        Lane("DATA:Lanes\\RampUp.lane", kFloor, 0.0f, 0.4f, 1.0f, kRockDressing),
        Lane("DATA:Lanes\\RampDown.lane", kFloor, 0.4f, 0.0f, 1.0f, kRockDressing),
        Lane("DATA:Lanes\\Wall.lane", kBlocked, 0.0f, 0.0f),
        Lane("DATA:Lanes\\Gap.lane", kNoFloor, 0.0f, 0.0f),
    };
}

} // namespace tools::sample

// The lane pieces chunks lay their ground with. A chunk names one piece per
// lane cell; neighbouring cells of the same piece become one stretch of
// floor (a Box2D body, a floor segment and a collision box for effects).
// Heights are in world units above the level's zero; a step of more than
// about half a unit is a wall to whoever walks into it. Each piece is one a
// chunk lays: a piece nothing lays would be data used by nothing.
#include "tools/data/TemplateMakers.h"

namespace tools::sample
{
namespace
{

// The kind of piece every lane of the data is: a floor (a blocked piece or
// none at all, the other kinds, no chunk lays).
constexpr int32_t kFloor = 1;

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
    };
}

} // namespace tools::sample

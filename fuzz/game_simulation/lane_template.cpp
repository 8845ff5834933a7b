// ".lane" files over arbitrary bytes: the reader never reads past the data,
// and a piece built from whatever it read never reaches Box2D degenerate.
#include <cstdint>
#include <cstdlib>

#include <box2d/box2d.h>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/objects/GameTemplate.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/LaneGeometry.h"
#include "support/GameTestKit.h"
#include "support/RecordingRenderBuffer.h"

namespace fjfuzz_game_simulation_lane_template
{

FJ_FUZZ_TARGET(game_simulation_lane_template)
{
    if (size > 1 << 16)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader loader;
    LaneTemplate lane;
    lane.Load(reader, loader);
    if (stream.GetPosition() > static_cast<int32_t>(size))
    {
        std::abort();
    }
    b2World world(b2Vec2(0.0f, -25.0f));
    LaneFloor floor;
    LaneGeometry piece;
    // The piece's extent from the first bytes too, so odd lengths are tried.
    const float xEnd = size > 0 ? static_cast<float>(data[0] % 8) * 0.5f : 2.0f;
    piece.Build(nullptr, &world, 0, 1, 3.0f, 0.0f, xEnd, 0, &lane, nullptr, &floor, 1);
    piece.SetX(4.0f);
    fjtest::RecordingRenderBuffer buffer;
    piece.UpdateMoving(buffer, 0);
    world.Step(1.0f / 60.0f, 4, 4);
    piece.Release();
    return 0;
}

} // namespace fjfuzz_game_simulation_lane_template

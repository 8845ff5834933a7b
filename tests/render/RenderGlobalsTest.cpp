/*
 * Checks the texture orientation table by pushing sample points through its transforms, and checks
 * the lookup's fallback for bad indices.
 */
#include "render/RenderGlobals.h"

#include <gtest/gtest.h>

namespace
{

TEST(TextureOrientationTable, MapsTheUnitSquareAsEachOrientationSays)
{
    struct Case
    {
        int32_t orientation;
        Vector2 from;
        Vector2 to;
    };
    // Orientation 4 needs its second point: a half turn would also send (1, 0) to (0, 1), but only
    // swapping the axes sends (0.25, 0.5) to (0.5, 0.25).
    const Case cases[] = {
        {0, {0.25f, 0.0f}, {0.25f, 1.0f}},   {1, {0.25f, 0.0f}, {0.75f, 1.0f}},
        {2, {0.25f, 0.75f}, {0.25f, 0.75f}}, {3, {0.25f, 0.0f}, {0.75f, 0.0f}},
        {4, {1.0f, 0.0f}, {0.0f, 1.0f}},     {4, {0.25f, 0.5f}, {0.5f, 0.25f}},
        {5, {0.0f, 0.0f}, {1.0f, 0.0f}},     {5, {0.25f, 0.5f}, {0.75f, 0.5f}},
        {6, {0.25f, 0.0f}, {1.0f, 0.75f}},
    };
    for (const Case& c : cases)
    {
        const Vector2 p = TransformCoord2D(c.from, GetTextureOrientation(c.orientation));
        EXPECT_NEAR(p.x, c.to.x, 1e-6f) << c.orientation;
        EXPECT_NEAR(p.y, c.to.y, 1e-6f) << c.orientation;
    }
    // Outside 0..6: entry 0.
    for (int32_t bad : {-1, 7, 1000})
    {
        EXPECT_EQ(&GetTextureOrientation(bad), &TextureOrientationTable()[0]) << bad;
    }
}

} // namespace

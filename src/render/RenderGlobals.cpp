/*
 * Builds process-wide render constants on first use and hands out references to the one stored
 * copy: GetTextureOrientation picks an entry from the table that BuildOrientations fills, and
 * GetUILighting returns a default lighting object.
 */
#include "render/RenderGlobals.h"

#include "render/SceneLighting.h"

namespace
{

// Rotation by `angle` about (0.5, 0.5), then the flip of entry 0.
Matrix TurnedAboutCentre(float angle, const Matrix& flip)
{
    // Points are row vectors, so the leftmost matrix acts first: centre to origin, turn, centre
    // back, flip.
    Matrix m = Matrix44Multiply(MatrixTranslation(-0.5f, -0.5f, 0.0f), MatrixRotationZ(angle));
    m = Matrix44Multiply(m, MatrixTranslation(0.5f, 0.5f, 0.0f));
    return Matrix44Multiply(m, flip);
}

std::array<Matrix, kTextureOrientationCount> BuildOrientations()
{
    std::array<Matrix, kTextureOrientationCount> table;
    // (x, 1 - y)
    table[0] = Matrix(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1);
    // (1 - x, 1 - y)
    table[1] = Matrix(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1);
    // (x, y)
    table[2] = Matrix();
    // (1 - x, y)
    table[3] = Matrix(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1);
    // A 270 degree turn: (1, 0) is centred to (0.5, -0.5), turned to (-0.5, -0.5), moved back to
    // (0, 0) and flipped to (0, 1).
    table[4] = TurnedAboutCentre(4.712389f, table[0]);
    table[5] = TurnedAboutCentre(3.1415927f, table[0]);
    table[6] = TurnedAboutCentre(1.5707964f, table[0]);
    return table;
}

} // namespace

const std::array<Matrix, kTextureOrientationCount>& TextureOrientationTable()
{
    static const std::array<Matrix, kTextureOrientationCount> table = BuildOrientations();
    return table;
}

const Matrix& GetTextureOrientation(int32_t orientation)
{
    const auto& table = TextureOrientationTable();
    if (orientation < 0 || orientation >= kTextureOrientationCount)
    {
        return table[0];
    }
    return table[static_cast<size_t>(orientation)];
}

const SceneLighting& GetUILighting()
{
    static const SceneLighting lighting;
    return lighting;
}

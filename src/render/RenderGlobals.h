#pragma once
// What the renderer shares process-wide and builds once: the table of
// texture orientations the UI texture element applies to its mesh and the
// lighting the UI quad batch is flushed with. (The pool render commands are
// allocated from is the commands' own: render/commands.)
//
// The pools and random generators of the visual effects and the puppets are
// their own subsystems' (each made on first use there); this file holds only
// what the renderer itself uses.
//
// Main thread only.
#include <array>
#include <cstdint>

#include "core/Matrix.h"

struct SceneLighting;

constexpr int32_t kTextureOrientationCount = 7;

// Seven row-vector matrices acting on the unit-square positions of a
// texture's mesh (a point (x, y, 0, 1) multiplied on the left):
//   0 (x, 1 - y)      flipped vertically
//   1 (1 - x, 1 - y)  flipped both ways
//   2 (x, y)          unchanged
//   3 (1 - x, y)      flipped horizontally
//   4 (y, x)          a quarter turn, then flipped vertically
//   5 (1 - x, y)      half a turn, then flipped vertically
//   6 (1 - y, 1 - x)  three quarters of a turn, then flipped vertically
// Entries 4 to 6 are built at start-up from rotations about (0.5, 0.5) in
// single precision, so their zero elements are only zero to about 1e-7.
const std::array<Matrix, kTextureOrientationCount>& TextureOrientationTable();
// The matrix of an orientation; any value outside 0..6 gives entry 0.
const Matrix& GetTextureOrientation(int32_t orientation);

// A default SceneLighting: white ambient, no lights.
const SceneLighting& GetUILighting();

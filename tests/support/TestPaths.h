#pragma once
// Where the tests find files of the checkout and programs of the build. The
// paths are compiled into one generated source of this library, so that no
// other unit carries a path of its own checkout on its command line: such a
// unit would miss the compiler cache in every other checkout.
namespace fjtest
{

// The engine's shader files (data/Shaders of the checkout).
const char* ShaderDir();
// The engine's sources (src of the checkout), for tests that collect what the
// code names.
const char* SourceDir();
// The reference images of the OpenGL pixel tests.
const char* GlGoldenDir();
// Recordings the core tests and benchmarks replay (tests/core/data).
const char* CoreTestDataDir();
// The lobby service and headless peer programs of this build.
const char* LobbyToolPath();
const char* PeerToolPath();

} // namespace fjtest

// The GL tests' entry point: pins Mesa's modules before anything loads them
// (so LeakSanitizer sees their memory as still referenced at exit), runs the
// tests with the log on standard output, and closes the shared context and window before SDL quits.
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "support/gl/GlTestBed.h"

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    gltest::PinDriverModules();
    // GL errors and refused shaders show in the test output (and Log.txt).
    OpenLogFile("Log.txt", 1, kLogAll);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    gltest::GlTestBed::CloseShared();
    gltest::CloseTestWindow();
    return result;
}

// The setting that picks the render interface's backend.
#include "platform/gl/BackendChoice.h"

#include <gtest/gtest.h>

#include "core/CommandLine.h"
#include "platform/gl/GlBackend.h"
#include "platform/gpu/RecordingBackend.h"
#include "support/gl/GlTestBed.h"

namespace
{

using gpu::BackendKind;

// Recording is passed as the fallback, so the OpenGL rows can pass only if the name itself is
// recognised.
TEST(BackendChoiceTest, NamesPickTheirBackendAndAnythingElseTheFallback)
{
    // Matching ignores case and trailing spaces. An empty or null name is valid input and takes
    // the fallback just as an unknown name does.
    const std::pair<const char*, BackendKind> cases[] = {
        {"gl", BackendKind::OpenGL},
        {"OpenGL", BackendKind::OpenGL},
        {"gl ", BackendKind::OpenGL},
        {"recording", BackendKind::Recording},
        {"Recording  ", BackendKind::Recording},
        {"vulkan", BackendKind::Recording},
        {"", BackendKind::Recording},
        {nullptr, BackendKind::Recording},
    };
    for (const auto& [name, kind] : cases)
    {
        EXPECT_EQ(gpu::BackendKindFromName(name, BackendKind::Recording), kind)
            << (name ? name : "(null)");
    }

    // The command line is shared by the whole process, so it is emptied before the default is
    // checked and again at the end, or the recording choice would leak into later tests.
    CommandLine::Clear();
    EXPECT_EQ(gpu::ChosenBackendKind(), BackendKind::OpenGL) << "the game draws by default";
    // Another option follows the name, so the choice has to come from the -gpu value alone and not
    // from the rest of the line.
    CommandLine::Parse("-gpu recording -loglevel 2");
    EXPECT_EQ(gpu::ChosenBackendKind(), BackendKind::Recording);
    CommandLine::Clear();
}

TEST(BackendChoiceTest, EachKindComesWithItsWindow)
{
    SDL_Window* window = gltest::TestWindow();
    ASSERT_NE(window, nullptr);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);

    gpu::WindowBackend recording = gpu::MakeBackend(BackendKind::Recording, window);
    // The cast gives null for a missing backend as well as for one of another type, so this one
    // check covers both.
    EXPECT_NE(dynamic_cast<gpu::RecordingBackend*>(recording.backend.get()), nullptr);
    EXPECT_EQ(recording.window->GetClientArea(), (gpu::Rect{0, 0, width, height}));

    gpu::WindowBackend gl = gpu::MakeBackend(BackendKind::OpenGL, window);
    EXPECT_NE(dynamic_cast<gpu::GlBackend*>(gl.backend.get()), nullptr);
    EXPECT_EQ(gl.window->GetClientArea(), (gpu::Rect{0, 0, width, height}));
    // The result is a mask of SDL window flags: the OpenGL backend needs its flag on the window,
    // the recording one asks for nothing.
    EXPECT_EQ(gpu::PrepareWindowFor(BackendKind::OpenGL), uint32_t(SDL_WINDOW_OPENGL));
    EXPECT_EQ(gpu::PrepareWindowFor(BackendKind::Recording), 0u);
}

TEST(BackendChoiceTest, TheGamesRecordingBackendCountsItsCallsWithoutKeepingThem)
{
    // A log of every call would grow for as long as the game runs.
    SDL_Window* window = gltest::TestWindow();
    ASSERT_NE(window, nullptr);
    // The second pass has no window at all: the recording backend must still be made and open a
    // device.
    for (SDL_Window* on : {window, static_cast<SDL_Window*>(nullptr)})
    {
        gpu::WindowBackend made = gpu::MakeBackend(BackendKind::Recording, on);
        auto* recording = dynamic_cast<gpu::RecordingBackend*>(made.backend.get());
        ASSERT_NE(recording, nullptr);
        const gpu::FeatureLevel levels[] = {gpu::FeatureLevel::Level11_0};
        gpu::Ref<gpu::Device> device;
        gpu::Ref<gpu::Context> context;
        gpu::FeatureLevel obtained = gpu::FeatureLevel::Level9_1;
        ASSERT_TRUE(recording->OpenDevice(levels, 1, device, context, obtained));
        for (int i = 0; i < 100; ++i)
        {
            context->Draw(3, 0);
            context->DrawIndexed(6, 0, 0);
        }
        // Counters and log are separate: after 200 draws each operation's counter stands at 100
        // while the list of calls is still empty.
        EXPECT_EQ(recording->Count(gpu::Op::Draw), 100);
        EXPECT_EQ(recording->Count(gpu::Op::DrawIndexed), 100);
        EXPECT_TRUE(recording->Calls().empty());
    }
}

} // namespace

// The window's event sweep and the scan-code table, with events pushed into
// SDL's queue.
#include "platform/window/EventSweep.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "ShellTestKit.h"
#include "platform/window/ScanCodes.h"
#include "support/LogCapture.h"

namespace
{

// Pushes made-up SDL events into the queue, runs the window's sweep, and compares what a sink
// recorded with an expected list of strings. The sink writes each callback as one line of text, so
// one vector comparison checks the calls, their arguments and their order. SDL's queue is shared
// by the whole process, so the fixture starts the event subsystem once and empties the queue
// before each test. Nothing reaches the sink until SweepEvents is called, so events are pushed
// first. The last two tests call the share, button and scan-code functions directly.
class RecordingSink : public window::EventSink
{
public:
    void KeyDown(int32_t key) override { Add("down " + std::to_string(key)); }
    void KeyRepeat(int32_t key) override { Add("repeat " + std::to_string(key)); }
    void KeyUp(int32_t key) override { Add("up " + std::to_string(key)); }
    void MouseMove(float x, float y) override { Add("move " + Pos(x, y)); }
    void MouseButtonDown(int32_t b, float x, float y) override
    {
        Add("press " + std::to_string(b) + " " + Pos(x, y));
    }
    void MouseButtonUp(int32_t b, float x, float y) override
    {
        Add("release " + std::to_string(b) + " " + Pos(x, y));
    }
    void MouseWheel(float amount) override { Add("wheel " + Num(amount)); }
    void ControllersChanged() override { Add("controllers"); }
    void TouchDown(int32_t id, float x, float y) override
    {
        Add("touch " + std::to_string(id) + " " + Pos(x, y));
    }
    void TouchUp(int32_t id) override { Add("lift " + std::to_string(id)); }
    void TouchMove(int32_t id, float x, float y) override
    {
        Add("slide " + std::to_string(id) + " " + Pos(x, y));
    }
    void EnterForeground() override { Add("foreground"); }
    void EnterBackground() override { Add("background"); }

    std::vector<std::string> calls;

private:
    // %g drops trailing zeros, so 0.5f becomes "0.5" and 1.0f becomes "1". The expected strings in
    // the tests rely on this form.
    static std::string Num(float v)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", v);
        return text;
    }
    static std::string Pos(float x, float y) { return Num(x) + "," + Num(y); }
    void Add(const std::string& call) { calls.push_back(call); }
};

class EventSweepTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        shelltest::UseHeadlessDrivers();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
    // Events left by SDL's start-up or by an earlier test would otherwise show up as extra calls
    // in the sink.
    void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
    // number on error, so comparing with 1 catches both failures. SDL copies the event, so the
    // parameter may go out of scope. A failed ASSERT leaves only this helper, not the test that
    // called it.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    // Only the scan code is filled in, not the key symbol, so the numbers the sink records come
    // from the scan-code table.
    static void Key(uint32_t type, SDL_Scancode code, uint8_t repeat = 0)
    {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = code;
        event.key.repeat = repeat;
        Push(event);
    }
    static void Motion(int32_t x, int32_t y)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        Push(event);
    }
    static void Button(uint32_t type, uint8_t button, int32_t x, int32_t y)
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        Push(event);
    }
    // For a resize, a and b are the new width and height. The focus events leave them at 0.
    static void Window(uint8_t what, int32_t a = 0, int32_t b = 0)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        event.window.data1 = a;
        event.window.data2 = b;
        Push(event);
    }
    static void Simple(uint32_t type)
    {
        SDL_Event event{};
        event.type = type;
        Push(event);
    }

    RecordingSink sink;
    // The sweep scales mouse positions by this size and updates it on a resize. Tests start from
    // its default, which the expected shares show to be 1280 by 720.
    window::WindowSize size;
};

TEST_F(EventSweepTest, AQuitAmongOtherEventsLetsTheSweepHandleThemAll)
{
    Key(SDL_KEYDOWN, SDL_SCANCODE_A);
    Simple(SDL_QUIT);
    // The key-up is queued behind the quit, so "up 65" appears only if the sweep carries on after
    // seeing the quit.
    Key(SDL_KEYUP, SDL_SCANCODE_A);
    EXPECT_TRUE(window::SweepEvents(sink, size));
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"down 65", "up 65"}));
    // The queue is empty now: the next sweep sees no quit.
    EXPECT_FALSE(window::SweepEvents(sink, size));
}

TEST_F(EventSweepTest, AHeldKeyIsOneDownThenRepeatsUntilItsUp)
{
    Key(SDL_KEYDOWN, SDL_SCANCODE_GRAVE);
    // The repeat flag is all that tells this event from the first key-down, and it turns the call
    // into KeyRepeat.
    Key(SDL_KEYDOWN, SDL_SCANCODE_GRAVE, 1);
    Key(SDL_KEYDOWN, SDL_SCANCODE_GRAVE, 1);
    Key(SDL_KEYUP, SDL_SCANCODE_GRAVE);
    // Right Ctrl is not in the table: key 0, still passed on.
    Key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL);
    EXPECT_FALSE(window::SweepEvents(sink, size));
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"down 192", "repeat 192", "repeat 192",
                                                    "up 192", "down 0"}));
}

TEST_F(EventSweepTest, MousePositionsAreSharesOfTheWindowClampedAndButtonsRenumbered)
{
    // At 1280 by 720, x = -5 clamps to 0 and 360 / 720 is 0.5. In the third motion 1000 / 720 is
    // above 1 and clamps to 1.
    Motion(-5, 360);
    Motion(1280, 720);
    Motion(640, 1000);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 320, 180);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 0, 0);
    // SDL numbers left, middle and right 1, 2 and 3, while the sink gets 0, 1 and 2, so this one
    // is recorded as "release 2".
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1280, 0);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 10, 10); // ignored
    // After a resize the same pixels are a larger share.
    Window(SDL_WINDOWEVENT_RESIZED, 1000, 600);
    // Events are handled in queue order, so this motion already uses the new size: 500 / 1000 and
    // 300 / 600 are both 0.5.
    Motion(500, 300);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    Push(wheel);
    EXPECT_FALSE(window::SweepEvents(sink, size));
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"move 0,0.5", "move 1,1", "move 0.5,1",
                                                    "press 0 0.25,0.25", "press 1 0,0",
                                                    "release 2 1,0", "move 0.5,0.5", "wheel -2"}));
    EXPECT_EQ(size.width, 1000);
    EXPECT_EQ(size.height, 600);
}

TEST_F(EventSweepTest, FocusControllersAndTouchesReachTheSink)
{
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    // All three device events arrive as the same call without a device number, so the sink sees
    // "controllers" three times.
    Simple(SDL_CONTROLLERDEVICEADDED);
    Simple(SDL_CONTROLLERDEVICEREMOVED);
    Simple(SDL_CONTROLLERDEVICEREMAPPED);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    // The touch id has 64 bits and the sink's id 32. With 7 in the upper half and 5 in the lower,
    // the expected id 5 shows that the lower half is kept.
    finger.tfinger.touchId = (static_cast<SDL_TouchID>(7) << 32) | 5;
    finger.tfinger.x = 0.25f;
    // Touch positions are already shares of the window, so 0.25 passes unchanged, and 1.5 is
    // clamped to 1.
    finger.tfinger.y = 1.5f;
    Push(finger);
    // The same event is pushed again with another type, so the id and position stay equal across
    // all three.
    finger.type = SDL_FINGERMOTION;
    Push(finger);
    finger.type = SDL_FINGERUP;
    Push(finger);
    EXPECT_FALSE(window::SweepEvents(sink, size));
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"background", "foreground", "controllers",
                                                    "controllers", "controllers", "touch 5 0.25,1",
                                                    "slide 5 0.25,1", "lift 5"}));
}

TEST(WindowShareTest, ClampsToTheUnitRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float coordinate;
        int32_t extent;
        float share;
    };
    // An extent of zero or less gives 0 instead of a division, and so does a NaN coordinate. The
    // shares are exact in binary (640 / 1280 = 0.5), so they can be compared with EXPECT_EQ.
    const Case cases[] = {{-5.0f, 1280, 0.0f},   {0.0f, 1280, 0.0f},    {640.0f, 1280, 0.5f},
                          {1280.0f, 1280, 1.0f}, {5000.0f, 1280, 1.0f}, {nan, 1280, 0.0f},
                          {10.0f, 0, 0.0f},      {10.0f, -4, 0.0f}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(window::WindowShare(c.coordinate, c.extent), c.share)
            << c.coordinate << " of " << c.extent;
    }
    EXPECT_EQ(window::GameMouseButton(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(window::GameMouseButton(SDL_BUTTON_MIDDLE), 1);
    EXPECT_EQ(window::GameMouseButton(SDL_BUTTON_RIGHT), 2);
    // -1 marks a button the game has no number for. The sweep makes no call for it, as the X1
    // press in the mouse test shows.
    EXPECT_EQ(window::GameMouseButton(SDL_BUTTON_X1), -1);
    EXPECT_EQ(window::GameMouseButton(0), -1);
}

TEST(ScanCodeTest, EveryKeyOfTheTableAndTheUnknownOnes)
{
    struct Case
    {
        int32_t scancode;
        int32_t key;
    };
    // Runs of neighbouring keys are checked at their ends: letters go from 4 to 65 up to 29 to 90,
    // digits from 30 to 49 up to 38 to 57. Zero follows nine in scan codes, so 39 gives 48. Codes
    // 40 and 88 share key 13.
    const Case cases[] = {
        {4, 65},
        {29, 90},
        {30, 49},
        {38, 57},
        {39, 48},
        {40, 13},
        {88, 13},
        {41, 27},
        {42, 8},
        {43, 9},
        {44, 32},
        {45, 189},
        {46, 187},
        {47, 219},
        {48, 221},
        {49, 220},
        {51, 186},
        {52, 222},
        {53, 192},
        {54, 188},
        {55, 190},
        {56, 191},
        {57, 20},
        {58, 112},
        {69, 123},
        {70, 44},
        {71, 145},
        {72, 19},
        {73, 45},
        {74, 36},
        {75, 33},
        {76, 46},
        {77, 35},
        {78, 34},
        {79, 39},
        {80, 37},
        {81, 40},
        {82, 38},
        {84, 111},
        {85, 106},
        {86, 109},
        {87, 107},
        {89, 97},
        {97, 105},
        {98, 96},
        {99, 110},
        {225, 160},
        {226, 164},
        {229, 161},
        {230, 165},
        // Unknown: 50, Num Lock, the Ctrl and system keys, out of range.
        {50, 0},
        {83, 0},
        {224, 0},
        {228, 0},
        {227, 0},
        {231, 0},
        {0, 0},
        {-1, 0},
        {100000, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(window::TranslateScancode(c.scancode), c.key) << "scan code " << c.scancode;
    }
    // Unknown keys say so, at the verbose level.
    fjtest::LogCapture log(2);
    // The loop above has checked that this code gives 0, so the result is ignored here and only
    // the log line counts.
    window::TranslateScancode(228);
    EXPECT_NE(log.Text().find("L2-General: Unknown Key pressed with Scancode: 228"),
              std::string::npos)
        << log.Text();
}

} // namespace

// Whole screen files through UIScreen::Load (and so the element factory and
// every widget's record), then the screen is driven as the front end would:
// shown, updated and synced into a command buffer, fed keys, pad buttons,
// pointer moves and releases, the wheel and touches, hidden and despawned.
// A refused file must leave the screen without a root.
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "app/input/InputEvent.h"
#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "render/commands/PooledRenderBuffer.h"
#include "support/FuzzCheck.h"
#include "ui/elements/UIAnimation.h"
#include "ui/elements/UIScreen.h"

namespace fjfuzz_ui_screen_file
{

namespace
{

// Builds the fixed script of 60 events that is played to every loaded screen: 33 for keys (down,
// repeat and up for each of eleven), 7 pad buttons, 16 pointer events, one wheel turn and 3 touch
// frames.
std::vector<InputEvent> Inputs()
{
    std::vector<InputEvent> events;
    for (int32_t key : {13, 37, 38, 39, 40, 8, 46, 65, 160, 36, 35})
    {
        InputEvent down(InputEventType::KeyDown);
        down.key = key;
        events.push_back(down);
        InputEvent repeat(InputEventType::KeyRepeat);
        repeat.key = key;
        events.push_back(repeat);
        InputEvent up(InputEventType::KeyUp);
        up.key = key;
        events.push_back(up);
    }
    for (int32_t button : {3, 15, 16, 17, 18, 19, 20})
    {
        events.emplace_back(InputEventType::ButtonPressed, 0, button);
    }
    for (float x : {0.0f, 300.0f, 960.0f, 1500.0f})
    {
        // The press, the second move and the release share one position, so each round is a click
        // in place, at (300, 150) for the second x.
        for (int32_t kind : {InputEventType::MouseMove, InputEventType::MouseButtonDown,
                             InputEventType::MouseMove, InputEventType::MouseButtonUp})
        {
            InputEvent pointer(kind);
            pointer.x = x;
            pointer.y = x * 0.5f;
            events.push_back(pointer);
        }
    }
    InputEvent wheel(InputEventType::MouseWheel);
    wheel.x = -2.0f;
    events.push_back(wheel);
    // Two fingers land in frame 0. In frame 1 the first has moved right from 200 to 240 and the
    // second up from 500 to 470, with their last field now 0. Frame 2 sets no touches.
    for (int frame = 0; frame < 3; ++frame)
    {
        InputEvent touches(InputEventType::Touches);
        if (frame < 2)
        {
            touches.touchCount = 2;
            touches.touches[0] = {1, 200.0f + 40.0f * frame, 300.0f,
                                  static_cast<uint8_t>(frame == 0)};
            touches.touches[1] = {2, 900.0f, 500.0f - 30.0f * frame,
                                  static_cast<uint8_t>(frame == 0)};
        }
        events.push_back(touches);
    }
    return events;
}

} // namespace

FJ_FUZZ_TARGET(ui_screen_file)
{
    // The shift binds tighter than the comparison, so the limit is 1048576 bytes, which also keeps
    // the size within int32_t for the stream.
    if (size > 1 << 20)
    {
        return 0;
    }
    static UIAnimationLibrary library;
    static const StringPool strings;
    // The script does not depend on the input, so it is built once and only read afterwards.
    static const std::vector<InputEvent> inputs = Inputs();
    constexpr float kAspect = 16.0f / 9.0f;

    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    UIScreen screen;
    if (!screen.Load(reader, library, strings, "fuzz.screen"))
    {
        fjtest::FuzzCheck(!screen.HasRoot() && screen.FindById(0) == nullptr);
        return 0;
    }
    fjtest::FuzzCheck(screen.HasRoot());

    PooledRenderBuffer buffer;
    int32_t priority = 0;
    screen.CollectPreloads(ObjectId(1u), buffer);
    screen.Show(kAspect, 0.9f);
    size_t input = 0;
    // Eight steps of up to eight events have room for 64, so all 60 are delivered; the last step
    // gets the remaining four, the wheel and the touches.
    for (int step = 0; step < 8; ++step)
    {
        float depth = 0.0f;
        screen.Update(1.0f / 60.0f, kAspect, 0.9f, depth);
        for (int i = 0; i < 8 && input < inputs.size(); ++i, ++input)
        {
            screen.HandleInput(inputs[input], kAspect);
        }
        // Clearing before each sync keeps the buffer to one step's commands; the first clear also
        // drops what CollectPreloads wrote.
        buffer.Clear();
        screen.SyncRenderObjects(buffer, strings, priority);
    }
    // Navigates directly as well as through key events, while the screen has not yet been hidden.
    for (UIDirection direction :
         {UIDirection::Left, UIDirection::Right, UIDirection::Up, UIDirection::Down})
    {
        screen.Navigate(direction);
    }
    screen.Hide();
    // Keeps updating and syncing for 0.4 seconds after Hide, in steps six times as long as those
    // above, so the hidden screen is exercised too.
    for (int step = 0; step < 4; ++step)
    {
        float depth = 0.0f;
        screen.Update(0.1f, kAspect, 0.9f, depth);
        buffer.Clear();
        screen.SyncRenderObjects(buffer, strings, priority);
    }
    buffer.Clear();
    screen.Despawn(buffer);
    return 0;
}

} // namespace fjfuzz_ui_screen_file

/*
 * Turns test descriptions into live UI objects and captures what they send to the renderer. A
 * description is written to bytes, wrapped in a memory stream and a binary reader, and loaded
 * against the kit's animation library and string pool. Frames then update the loaded object before
 * syncing it, each into a new buffer that the kit keeps. The remaining functions build input
 * events, hand them to a lone element and reduce recorded events to their types.
 */
#include "UITestKit.h"

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/LocFileWriter.h"
#include "ui/elements/UIElementFactory.h"

namespace uitest
{

StringPool MakeStrings()
{
    const std::vector<uint8_t> file = formats::LocFileWriter()
                                          .Add(kTextPlay, "Play")
                                          .Add(kTextBack, "Back")
                                          .Add(kTextTitle, "Title")
                                          .Add(kTextSelect, "Select")
                                          .Add(kTextCancel, "Cancel")
                                          .Build();
    StringPool strings;
    // The records follow the four magic bytes.
    strings.LoadBinary(file.data() + 4, static_cast<int32_t>(file.size() - 4),
                       StringPool::kFirstStringId, StringPool::kEndStringId);
    return strings;
}

bool UIKit::TryLoad(const std::vector<uint8_t>& body, UIScreen& screen)
{
    MemoryStream stream(body.data(), static_cast<int32_t>(body.size()));
    BinaryReader reader(stream);
    return screen.Load(reader, library, strings, "Test.screen");
}

std::unique_ptr<UIScreen> UIKit::LoadScreen(const formats::UIScreenDesc& screen)
{
    auto loaded = std::make_unique<UIScreen>();
    // The temporary bytes from Body live until this statement ends, so they outlast the whole
    // load.
    const bool ok = TryLoad(formats::UIScreenWriter::Body(screen), *loaded);
    EXPECT_TRUE(ok);
    // The failed expectation does not stop the test, so a refused screen is destroyed here and the
    // caller gets null.
    return ok ? std::move(loaded) : nullptr;
}

std::unique_ptr<UIElement> UIKit::LoadElement(const formats::UIElementDesc& element,
                                              int32_t version)
{
    // The same version goes to the writer and the factory, so both work to one record layout.
    const std::vector<uint8_t> bytes = formats::UIScreenWriter::Element(element, version);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    std::unique_ptr<UIElement> loaded = CreateUIElement(reader, library, strings, version);
    // Only a loaded record is checked for leftover bytes, since a refused one may stop partway.
    if (loaded)
    {
        EXPECT_TRUE(reader.AtEnd()) << "the record was not read to its end";
    }
    return loaded;
}

PooledRenderBuffer& UIKit::Fresh()
{
    // Each buffer has its own heap allocation, so growing the vector leaves references to earlier
    // buffers valid.
    m_buffers.push_back(std::make_unique<PooledRenderBuffer>());
    return *m_buffers.back();
}

SentCommands UIKit::Frame(UIScreen& screen, float dt)
{
    PooledRenderBuffer& buffer = Fresh();
    // Depth restarts at zero for each frame, so nothing carries over from the last one.
    float depth = 0.0f;
    screen.Update(dt, kAspect, safeZone, depth);
    screen.SyncRenderObjects(buffer, strings, priority);
    return SentCommands(buffer);
}

SentCommands UIKit::Frame(UIElement& element, float dt)
{
    PooledRenderBuffer& buffer = Fresh();
    float depth = 0.0f;
    element.UpdateHierarchy(dt, kAspect, safeZone, depth);
    element.SyncRenderObjects(buffer, strings, priority);
    return SentCommands(buffer);
}

SentCommands UIKit::Sync(UIElement& element)
{
    PooledRenderBuffer& buffer = Fresh();
    element.SyncRenderObjects(buffer, strings, priority);
    return SentCommands(buffer);
}

SentCommands UIKit::Despawn(UIElement& element)
{
    PooledRenderBuffer& buffer = Fresh();
    element.Despawn(buffer);
    return SentCommands(buffer);
}

InputEvent KeyEvent(int32_t kind, int32_t key)
{
    InputEvent event(kind);
    event.inputId = kKeyboardInputId;
    event.key = key;
    return event;
}

InputEvent PadEvent(int32_t kind, int32_t button)
{
    return InputEvent(kind, 0, button);
}

InputEvent PointerEvent(int32_t kind, float x, float y, int32_t button)
{
    InputEvent event(kind);
    event.x = x;
    event.y = y;
    event.button = button;
    return event;
}

InputEvent WheelEvent(float amount)
{
    InputEvent event(InputEventType::MouseWheel);
    // The wheel amount travels in x, the field that holds a position in pointer events.
    event.x = amount;
    return event;
}

InputEvent TouchEvent(const std::vector<TouchAt>& touches)
{
    InputEvent event(InputEventType::Touches);
    for (const TouchAt& touch : touches)
    {
        // Touches beyond the array's capacity are dropped, keeping the first ones in order and the
        // write below in bounds.
        if (event.touchCount >= InputEvent::kMaxTouches)
        {
            break;
        }
        // The old count picks the slot: at count 0 the touch fills slot 0 and the count becomes 1.
        TouchEntry& entry = event.touches[event.touchCount++];
        entry.id = touch.id;
        entry.x = touch.x;
        entry.y = touch.y;
        entry.isNew = touch.isNew ? 1 : 0;
    }
    return event;
}

// Order and repeats are kept, so a test can compare the whole sequence.
std::vector<UIEventType> InputRun::Types() const
{
    std::vector<UIEventType> types;
    for (const UIEvent& event : events)
    {
        types.push_back(event.type);
    }
    return types;
}

InputRun Feed(UIElement& element, const InputEvent& event, float aspect)
{
    InputRun run;
    run.consumed =
        element.DispatchInput(event, UIScreen::ReadNavigation(event), aspect, run.events);
    return run;
}

// Built anew from events on each call, so clearing events first limits the result to what came
// later.
std::vector<UIEventType> RecordingListener::Types() const
{
    std::vector<UIEventType> types;
    for (const UIEvent& event : events)
    {
        types.push_back(event.type);
    }
    return types;
}

} // namespace uitest

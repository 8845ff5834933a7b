#pragma once
// What the UI tests share: the animation presets, a string pool of known
// texts, a pooled render buffer whose commands the tests read back, element
// and screen loading through the real readers from files the screen writer
// builds, and input events.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SentCommands.h"
#include "app/input/InputEvent.h"
#include "app/loc/StringPool.h"
#include "formats/UIScreenWriter.h"
#include "render/commands/PooledRenderBuffer.h"
#include "ui/elements/UIAnimation.h"
#include "ui/elements/UIElement.h"
#include "ui/elements/UIScreen.h"

namespace uitest
{

inline constexpr float kAspect = 16.0f / 9.0f;
inline constexpr float kStep = 1.0f / 60.0f;
inline constexpr float kScreenWidth = 1920.0f;

// Texts of the test string pool.
inline constexpr int32_t kTextPlay = 100;
inline constexpr int32_t kTextBack = 101;
inline constexpr int32_t kTextTitle = 102;
inline constexpr int32_t kTextSelect = 110;
inline constexpr int32_t kTextCancel = 111;

// The pool holds kTextPlay "Play", kTextBack "Back", kTextTitle "Title",
// kTextSelect "Select", kTextCancel "Cancel"; no fonts.
StringPool MakeStrings();

class UIKit
{
public:
    UIKit() : strings(MakeStrings()) { Fresh(); }

    // The screen of the description; null (and a failed expectation) when
    // it is refused.
    std::unique_ptr<UIScreen> LoadScreen(const formats::UIScreenDesc& screen);
    // Whether the body (what follows the magic) loads into `screen`.
    bool TryLoad(const std::vector<uint8_t>& body, UIScreen& screen);
    // One element record through the factory; null when refused.
    std::unique_ptr<UIElement> LoadElement(const formats::UIElementDesc& element,
                                           int32_t version = formats::kUIScreenNewestVersion);
    // The same, as the widget class the record names (a failed expectation
    // and null when it is another).
    template <class T>
    std::unique_ptr<T> Load(const formats::UIElementDesc& element,
                            int32_t version = formats::kUIScreenNewestVersion)
    {
        std::unique_ptr<UIElement> loaded = LoadElement(element, version);
        T* cast = dynamic_cast<T*>(loaded.get());
        EXPECT_NE(cast, nullptr);
        if (cast == nullptr)
        {
            return nullptr;
        }
        loaded.release();
        return std::unique_ptr<T>(cast);
    }

    // A fresh buffer, then the screen updated by dt and synced: what the
    // sync sent (the update sends nothing). What earlier calls returned stays
    // readable: each call sends into a buffer of its own, kept with the kit.
    SentCommands Frame(UIScreen& screen, float dt = kStep);
    // The same for a lone element tree (UpdateHierarchy at the screen's
    // aspect, then SyncRenderObjects).
    SentCommands Frame(UIElement& element, float dt = kStep);
    // Only the render sync.
    SentCommands Sync(UIElement& element);
    SentCommands Despawn(UIElement& element);
    // A fresh buffer to send into by hand; Sent reads it.
    PooledRenderBuffer& Fresh();
    PooledRenderBuffer& Buffer() { return *m_buffers.back(); }
    SentCommands Sent() const { return SentCommands(*m_buffers.back()); }

    UIAnimationLibrary library;
    StringPool strings;
    int32_t priority = 0;
    float safeZone = 1.0f;

private:
    std::vector<std::unique_ptr<PooledRenderBuffer>> m_buffers;
};

// Input events, positions in UI units.
InputEvent KeyEvent(int32_t kind, int32_t key);
InputEvent PadEvent(int32_t kind, int32_t button);
InputEvent PointerEvent(int32_t kind, float x, float y, int32_t button = 0);
InputEvent WheelEvent(float amount);
struct TouchAt
{
    int32_t id = 1;
    float x = 0.0f;
    float y = 0.0f;
    bool isNew = false;
};
InputEvent TouchEvent(const std::vector<TouchAt>& touches);

// Hands input to an element as a screen would: through DispatchInput with
// the screen's navigation reading; returns the consumption and keeps the
// events queued.
struct InputRun
{
    bool consumed = false;
    std::vector<UIEvent> events;
    std::vector<UIEventType> Types() const;
};
InputRun Feed(UIElement& element, const InputEvent& event, float aspect = kAspect);

// A listener that records every event it gets and answers `answer`.
class RecordingListener : public UIEventListener
{
public:
    explicit RecordingListener(bool answerWith = false) : answer(answerWith) {}
    bool HandleUIEvent(UIEvent& event) override
    {
        events.push_back(event);
        return answer;
    }
    std::vector<UIEventType> Types() const;

    std::vector<UIEvent> events;
    bool answer;
};

// Row r, column c of a matrix.
inline float At(const Matrix& m, int r, int c)
{
    return m.m[4 * r + c];
}

} // namespace uitest

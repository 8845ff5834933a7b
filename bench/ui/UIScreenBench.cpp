// A busy screen of 300 elements (ten clipping panels of 29 widgets each:
// buttons, labels, textures, sliders, progress bars, text boxes, selection
// boxes, scroll bars), as a menu or a store page holds them.
//
// UIScreenParse: the screen read from memory through the loader and the
// element factory; the floor reads the same bytes once.
//
// UIScreenUpdateAndSync: one step of the shown screen: the update of the
// whole tree (layout, transforms, colours, widget steps) and the render sync
// that appends its commands to the step's buffer (about 600 of them; the
// buffer of the previous iteration is emptied first, as the render side
// does after executing it). The floor walks the same tree once.
//
// Work and floor take turns going first (fjtest::MeasureAgainstFloor).
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/UIScreenWriter.h"
#include "render/commands/PooledRenderBuffer.h"
#include "support/BenchFloor.h"
#include "ui/elements/UIAnimation.h"
#include "ui/elements/UIScreen.h"

namespace
{

using formats::UIElementDesc;
using formats::UIType;

constexpr float kAspect = 16.0f / 9.0f;
constexpr int kPanels = 10;
constexpr int kWidgetsPerPanel = 29;
constexpr int kElements = kPanels * (kWidgetsPerPanel + 1);
// An id no element has: a search for it visits the whole tree.
constexpr int32_t kUIScreenMissingId = -12345;

std::vector<uint8_t> BusyScreen()
{
    static const int32_t kKinds[] = {UIType::Button,   UIType::Label,  UIType::StaticArt,
                                     UIType::Slider,   UIType::Label,  UIType::ProgressBar,
                                     UIType::TextBox,  UIType::Button, UIType::SelectionBox,
                                     UIType::ScrollBar};
    formats::UIScreenDesc screen;
    int32_t id = 1;
    for (int p = 0; p < kPanels; ++p)
    {
        UIElementDesc panel = formats::MakeUIPanel(id++, "Panel", {}, 20 + 180 * p, 40, 170, 1000);
        panel.clip = true;
        panel.sets[0].presets = {"FadeInFast"};
        for (int w = 0; w < kWidgetsPerPanel; ++w)
        {
            const int32_t kind = kKinds[w % 10];
            UIElementDesc e = formats::MakeUIElement(kind, id, "Widget", 5, 5 + 34 * w, 160, 30);
            e.sets[0].presets = {"FadeInFast"};
            e.selectable.up = id - 1;
            e.selectable.down = id + 1;
            e.button.textId = 100;
            e.label.textId = 101;
            e.textBox.textId = 102;
            e.art.texture = "DATA:Ui/Icon.texture";
            panel.children.push_back(e);
            ++id;
        }
        screen.elements.push_back(panel);
    }
    return formats::UIScreenWriter::Body(screen);
}

struct Fixture
{
    Fixture() : bytes(BusyScreen()) {}

    std::unique_ptr<UIScreen> Load() const
    {
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        auto screen = std::make_unique<UIScreen>();
        if (!screen->Load(reader, const_cast<UIAnimationLibrary&>(library), strings, "Bench"))
        {
            return nullptr;
        }
        return screen;
    }

    UIAnimationLibrary library;
    StringPool strings;
    std::vector<uint8_t> bytes;
};

void UIScreenParse(benchmark::State& state)
{
    Fixture fixture;
    std::unique_ptr<UIScreen> kept;
    int64_t sum = 0;
    fjtest::MeasureAgainstFloor(
        state, kElements, "element",
        [&]
        {
            kept = fixture.Load();
            benchmark::DoNotOptimize(kept.get());
        },
        [&]
        {
            sum = std::accumulate(fixture.bytes.begin(), fixture.bytes.end(), sum);
            benchmark::DoNotOptimize(sum);
        });
    if (!kept || kept->GetRoot()->CountElements() != kElements + 1)
    {
        state.SkipWithError("the screen did not load whole");
    }
}
BENCHMARK(UIScreenParse)->Unit(benchmark::kMicrosecond);

void UIScreenUpdateAndSync(benchmark::State& state)
{
    Fixture fixture;
    std::unique_ptr<UIScreen> screen = fixture.Load();
    if (!screen)
    {
        state.SkipWithError("the screen did not load");
        return;
    }
    PooledRenderBuffer buffer;
    int32_t priority = 0;
    screen->Show(kAspect, 1.0f);
    // Past the show transition: a screen at rest, as it stays most of the
    // time it is shown.
    for (int i = 0; i < 30; ++i)
    {
        float depth = 0.0f;
        screen->Update(1.0f / 60.0f, kAspect, 1.0f, depth);
        buffer.Clear();
        screen->SyncRenderObjects(buffer, fixture.strings, priority);
    }
    size_t commands = 0;
    fjtest::MeasureAgainstFloor(
        state, 1, "step",
        [&]
        {
            buffer.Clear();
            float depth = 0.0f;
            screen->Update(1.0f / 60.0f, kAspect, 1.0f, depth);
            priority = 0;
            screen->SyncRenderObjects(buffer, fixture.strings, priority);
            commands = buffer.GetMessageCount();
        },
        [&] { benchmark::DoNotOptimize(screen->FindById(kUIScreenMissingId)); });
    state.counters["commands"] = static_cast<double>(commands);
    buffer.Clear();
    screen->Despawn(buffer);
    buffer.Clear();
}
BENCHMARK(UIScreenUpdateAndSync)->Unit(benchmark::kMicrosecond);

} // namespace

/*
 * Builds widgets from the type-tagged element records of a screen file. CreateUIElement reads the
 * id, has ConstructUIElement map it to an unloaded widget, then lets that widget's Load read the
 * rest. A Load that holds further records can come back into CreateUIElement, so the nesting depth
 * and the refusal text are shared by all calls of one recursion on a thread. LastUIElementRefusal
 * has to be asked on the loading thread, before the next outermost call clears the text.
 */
#include "ui/elements/UIElementFactory.h"

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "ui/elements/Panel.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/ScrollPanel.h"
#include "ui/elements/SelectionBox.h"
#include "ui/elements/StaticArt.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/DragBox.h"
#include "ui/widgets/ForcePostEffects.h"
#include "ui/widgets/HelpButtonBar.h"
#include "ui/widgets/ItemList.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/LoadingIcon.h"
#include "ui/widgets/ProgressBar.h"
#include "ui/widgets/RenderablePanel.h"
#include "ui/widgets/SafeZonePanel.h"
#include "ui/widgets/Scene.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/Slider.h"
#include "ui/widgets/Sprite.h"
#include "ui/widgets/TextBox.h"
#include "ui/widgets/TouchItemList.h"
#include "ui/widgets/TouchJoystick.h"
#include "ui/widgets/TouchListBox.h"
#include "ui/widgets/TouchPushButton.h"
#include "ui/widgets/VisualEffect.h"

namespace
{

// Element records nest through panels; the depth of the record being read
// and why the last one was refused, per thread (screens load on the main
// thread; fuzzers and tests may use others).
thread_local int t_nesting = 0;
thread_local std::string t_refusal;

// Counts one level of nesting for as long as it lives, so every early return gives the level back.
// Copying is deleted because a copy would lower the count a second time.
struct NestingScope
{
    NestingScope() { ++t_nesting; }
    ~NestingScope() { --t_nesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};

template <class T> std::unique_ptr<UIElement> Make()
{
    return std::make_unique<T>();
}

} // namespace

std::unique_ptr<UIElement> ConstructUIElement(int32_t type)
{
    // The enum has a fixed int32_t base, so casting any id from a file is well defined. Ids
    // without a case, such as 0, 11 or -5, leave the switch and give null.
    switch (static_cast<UIElementType>(type))
    {
    case UIElementType::Panel:
        return Make<Panel>();
    case UIElementType::Button:
        return Make<Button>();
    case UIElementType::Label:
        return Make<Label>();
    case UIElementType::StaticArt:
        return Make<StaticArt>();
    case UIElementType::Scene:
        return Make<Scene>();
    case UIElementType::TextBox:
        return Make<TextBox>();
    case UIElementType::SafeZonePanel:
        return Make<SafeZonePanel>();
    case UIElementType::ItemList:
        return Make<ItemList>();
    case UIElementType::SelectionBox:
        return Make<SelectionBox>();
    case UIElementType::Slider:
        return Make<Slider>();
    case UIElementType::DragBox:
        return Make<DragBox>();
    case UIElementType::ProgressBar:
        return Make<ProgressBar>();
    case UIElementType::LoadingIcon:
        return Make<LoadingIcon>();
    case UIElementType::RenderablePanel:
        return Make<RenderablePanel>();
    case UIElementType::ForcePostEffects:
        return Make<ForcePostEffects>();
    case UIElementType::HelpButtonBar:
        return Make<HelpButtonBar>();
    case UIElementType::StatsButton:
        return Make<StatsButton>();
    case UIElementType::TouchPushButton:
        return Make<TouchPushButton>();
    case UIElementType::TouchJoystick:
        return Make<TouchJoystick>();
    case UIElementType::TouchItemList:
        return Make<TouchItemList>();
    case UIElementType::Sprite:
        return Make<Sprite>();
    case UIElementType::TouchListBox:
        return Make<TouchListBox>();
    case UIElementType::ScrollBar:
        return Make<ScrollBar>();
    case UIElementType::VisualEffect:
        return Make<VisualEffect>();
    case UIElementType::Puppet:
        return Make<Puppet>();
    case UIElementType::ScrollPanel:
        return Make<ScrollPanel>();
    }
    return nullptr;
}

std::unique_ptr<UIElement> CreateUIElement(BinaryReader& reader, UIAnimationLibrary& library,
                                           const StringPool& strings, int32_t version)
{
    // Tested before the scope raises the count, so only the outermost call sees 0 and starts with
    // an empty text.
    if (t_nesting == 0)
    {
        t_refusal.clear();
    }
    NestingScope scope;
    // The count already includes this record: the outermost is 1, 32 is still accepted and 33 is
    // refused before anything is read from it.
    if (t_nesting > kMaxElementNesting)
    {
        t_refusal = "element records nest deeper than " + std::to_string(kMaxElementNesting);
        return nullptr;
    }
    const int32_t type = reader.ReadInt32();
    // Checked before the id is used, so that cut-off data is not reported as an unknown type.
    if (reader.Failed())
    {
        t_refusal = "the data ends inside an element record";
        return nullptr;
    }
    std::unique_ptr<UIElement> element = ConstructUIElement(type);
    if (!element)
    {
        t_refusal = "unknown element type " + std::to_string(type);
        return nullptr;
    }
    if (!element->Load(reader, library, strings, version))
    {
        // A nested refusal is the more exact one and is kept: with id 99 inside a panel, the text
        // stays "unknown element type 99" while the panel is refused too.
        if (t_refusal.empty())
        {
            t_refusal = "element record of type " + std::to_string(type) +
                        " is cut short or holds a count or size out of bounds";
        }
        return nullptr;
    }
    // Reached only after a full load. Nested elements are counted during their container's Load,
    // and nothing here takes that back if the container is then refused.
    CensusCount(CensusCategory::UIElement, type);
    return element;
}

std::string LastUIElementRefusal()
{
    return t_refusal;
}

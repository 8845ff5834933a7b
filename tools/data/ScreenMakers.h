#pragma once
// Short makers for the screen tables: one call per element, so that a
// screen reads as a tree. Boxes are in UI units (the screen is 1080 high
// and 1080 x aspect wide; x grows right, y down).
#include <string>
#include <utility>
#include <vector>

#include "tools/data/SampleData.h"

namespace tools::sample
{

// Where an element sits in its parent, per axis: mode 0 centred (the value
// is per mille of the parent's size, the element centred on it), 1 from the
// left or top edge, 2 from the right or bottom edge (the value is how far
// the element's left or top edge lies from the parent's right or bottom
// edge), 3 stretched (the value and the size are the two margins).
struct Box
{
    int32_t hMode = 1, x = 0, width = 100;
    int32_t vMode = 1, y = 0, height = 100;
};

// From the parent's top left.
inline Box At(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return {1, x, width, 1, y, height};
}
// Centred on a point given in per mille of the parent.
inline Box Centred(int32_t xPerMille, int32_t yPerMille, int32_t width, int32_t height)
{
    return {0, xPerMille, width, 0, yPerMille, height};
}
// Centred across, at a distance from the top.
inline Box Across(int32_t xPerMille, int32_t y, int32_t width, int32_t height)
{
    return {0, xPerMille, width, 1, y, height};
}
// Centred across, its top `above` units over the parent's bottom edge.
inline Box AcrossBottom(int32_t xPerMille, int32_t above, int32_t width, int32_t height)
{
    return {0, xPerMille, width, 2, above, height};
}
// Its right edge `margin` from the parent's right edge.
inline Box FromRight(int32_t margin, int32_t y, int32_t width, int32_t height)
{
    return {2, margin + width, width, 1, y, height};
}
// Its right and bottom edges at the margins from the parent's.
inline Box BottomRight(int32_t right, int32_t bottom, int32_t width, int32_t height)
{
    return {2, right + width, width, 2, bottom + height, height};
}
inline Box BottomLeft(int32_t left, int32_t bottom, int32_t width, int32_t height)
{
    return {1, left, width, 2, bottom + height, height};
}
// The whole parent, less the margins.
inline Box Fill(int32_t margin = 0)
{
    return {3, margin, margin, 3, margin, margin};
}

inline ScreenElement ElementAt(int32_t type, std::string name, const Box& box)
{
    ScreenElement e;
    formats::UIElementDesc& d = e.element;
    d.type = type;
    d.name = std::move(name);
    d.horizontalMode = box.hMode;
    d.x = box.x;
    d.width = box.width;
    d.verticalMode = box.vMode;
    d.y = box.y;
    d.height = box.height;
    return e;
}

inline ScreenElement PanelAt(std::string name, const Box& box, std::vector<ScreenElement> children)
{
    ScreenElement e = ElementAt(formats::UIType::Panel, std::move(name), box);
    e.children = std::move(children);
    return e;
}

// The screen less its safe-zone margins, whatever its record says.
inline ScreenElement SafeZone(std::vector<ScreenElement> children)
{
    ScreenElement e = ElementAt(formats::UIType::SafeZonePanel, "SafeZone", Fill());
    e.children = std::move(children);
    return e;
}

// The empty text: labels and buttons that the game fills in show nothing
// until it does.
constexpr int32_t kFilledByGame = 9299;

// Fonts: 0 captions, 1 headings, 2 titles. Alignments: 0 left or top, 1
// centre, 2 right or bottom. A text id below 0 is the empty text.
inline ScreenElement LabelAt(std::string name, int32_t textId, const Box& box, int32_t font = 0,
                             float size = 40.0f, int32_t alignH = 0, int32_t alignV = 1)
{
    ScreenElement e = ElementAt(formats::UIType::Label, std::move(name), box);
    e.element.label.textId = textId < 0 ? kFilledByGame : textId;
    e.element.label.fontNumber = font;
    e.element.label.textSize = size;
    e.element.label.horizontalAlignment = alignH;
    e.element.label.verticalAlignment = alignV;
    return e;
}

// A button that the UI skin draws, with its caption (below 0: empty).
inline ScreenElement ButtonAt(std::string name, int32_t textId, const Box& box)
{
    ScreenElement e = ElementAt(formats::UIType::Button, std::move(name), box);
    e.element.button.textId = textId < 0 ? kFilledByGame : textId;
    return e;
}

inline ScreenElement ArtAt(std::string name, std::string texture, const Box& box)
{
    ScreenElement e = ElementAt(formats::UIType::StaticArt, std::move(name), box);
    e.element.art.texture = std::move(texture);
    return e;
}

// Cropped by `value` units: mode 1 cuts the top off, 2 keeps the top, 3
// cuts the left off, 4 keeps the left (a bar that empties to the left).
inline ScreenElement Masked(ScreenElement art, int32_t mode, float value)
{
    art.element.art.maskMode = mode;
    art.element.art.maskValue = value;
    return art;
}

// A puppet stretched over the box (its unit square fills it), moved by
// the offset and scaled.
inline ScreenElement PuppetAt(std::string name, std::string puppet, std::string animation,
                              const Box& box, int32_t mode = 0, float scale = 1.0f,
                              float offsetX = 0.0f, float offsetY = 0.0f)
{
    ScreenElement e = ElementAt(formats::UIType::Puppet, std::move(name), box);
    e.element.puppet.puppet = std::move(puppet);
    e.element.puppet.animation = std::move(animation);
    e.element.puppet.mode = mode;
    e.element.puppet.scale = scale;
    e.element.puppet.offsetX = offsetX;
    e.element.puppet.offsetY = offsetY;
    return e;
}

inline ScreenElement SceneAt(std::string name, const Box& box)
{
    return ElementAt(formats::UIType::Scene, std::move(name), box);
}

inline ScreenElement LoadingIconAt(std::string name, const Box& box)
{
    return ElementAt(formats::UIType::LoadingIcon, std::move(name), box);
}

// A nine-slice frame of the texture over the box.
inline ScreenElement FrameAt(std::string name, std::string texture, const Box& box,
                             float border = 40.0f)
{
    ScreenElement e = ElementAt(formats::UIType::RenderablePanel, std::move(name), box);
    e.element.renderablePanel.texture = std::move(texture);
    e.element.renderablePanel.borderX = border;
    e.element.renderablePanel.borderY = border;
    // Blended: the panels' corners are rounded with soft edges, the dark
    // panel's middle lets the screen through and a frame's middle is empty.
    e.element.renderablePanel.cornerMode = 0;
    e.element.renderablePanel.edgeMode = 0;
    e.element.renderablePanel.centreMode = 0;
    return e;
}

inline ScreenElement ScrollBarAt(std::string name, const Box& box, bool horizontal = false)
{
    ScreenElement e = ElementAt(formats::UIType::ScrollBar, std::move(name), box);
    e.element.horizontalBar = horizontal;
    return e;
}

// Game code fills it with rows.
inline ScreenElement ScrollPanelAt(std::string name, const Box& box, std::string scrollBar = "")
{
    ScreenElement e = ElementAt(formats::UIType::ScrollPanel, std::move(name), box);
    e.element.scrollPanel.clip = true;
    e.scrollBar = std::move(scrollBar);
    return e;
}

// A grid of cells that game code fills with clones of a template.
inline ScreenElement GridAt(std::string name, int32_t columns, int32_t rows, float cellWidth,
                            float cellHeight, const Box& box, std::string scrollBar = "")
{
    ScreenElement e = ElementAt(formats::UIType::TouchItemList, std::move(name), box);
    e.element.itemList.columns = columns;
    e.element.itemList.rows = rows;
    e.element.itemList.cellWidth = cellWidth;
    e.element.itemList.cellHeight = cellHeight;
    e.element.itemList.clip = true;
    e.scrollBar = std::move(scrollBar);
    return e;
}

inline ScreenElement SliderAt(std::string name, const Box& box, float value = 0.5f)
{
    ScreenElement e = ElementAt(formats::UIType::Slider, std::move(name), box);
    e.element.slider.value = value;
    e.element.slider.step = 0.05f;
    // The rows put their own title beside the slider; its caption is empty.
    e.element.slider.captionId = kFilledByGame;
    e.element.slider.changeCue = "event:/ui/ui_volume_sfx";
    return e;
}

inline ScreenElement ChoiceAt(std::string name, const Box& box)
{
    ScreenElement e = ElementAt(formats::UIType::SelectionBox, std::move(name), box);
    e.element.selectionChangeCue = "event:/ui/ui_main_roll";
    return e;
}

// A focusable field the player types into (keys while it has the focus).
inline ScreenElement TextBoxAt(std::string name, const Box& box, int32_t textId = -1)
{
    ScreenElement e = ElementAt(formats::UIType::TextBox, std::move(name), box);
    e.element.textBox.textId = textId < 0 ? kFilledByGame : textId;
    e.element.textBox.textSize = 36.0f;
    e.element.textBox.horizontalAlignment = 0;
    return e;
}

// A one-column list of `items` rows that game code fills.
inline ScreenElement ListBoxAt(std::string name, int32_t items, float itemHeight, const Box& box)
{
    ScreenElement e = ElementAt(formats::UIType::TouchListBox, std::move(name), box);
    e.element.listBox.itemCount = items;
    e.element.listBox.itemHeight = itemHeight;
    return e;
}

// Only a grid's description, for the code that lays out cells.
inline ScreenElement ItemListAt(std::string name, int32_t columns, int32_t rows, float cellWidth,
                                float cellHeight, const Box& box)
{
    ScreenElement e = ElementAt(formats::UIType::ItemList, std::move(name), box);
    e.element.plainItemList.columns = columns;
    e.element.plainItemList.rows = rows;
    e.element.plainItemList.cellWidth = cellWidth;
    e.element.plainItemList.cellHeight = cellHeight;
    return e;
}

// A focusable caption with five statistics, drawn by the skin.
inline ScreenElement StatsButtonAt(std::string name, const Box& box, int32_t textId = -1)
{
    ScreenElement e = ElementAt(formats::UIType::StatsButton, std::move(name), box);
    e.element.statsTextId = textId < 0 ? kFilledByGame : textId;
    return e;
}

inline ScreenElement ProgressBarAt(std::string name, const Box& box)
{
    return ElementAt(formats::UIType::ProgressBar, std::move(name), box);
}

// Where the render side applies the post effects in the UI's draw order.
inline ScreenElement PostEffectsMarker()
{
    return ElementAt(formats::UIType::ForcePostEffects, "ForcePostEffects", Fill());
}

// A sprite file playing one animation over the box.
inline ScreenElement SpriteAt(std::string name, std::string sprite, std::string animation,
                              const Box& box)
{
    ScreenElement e = ElementAt(formats::UIType::Sprite, std::move(name), box);
    e.element.sprite.sprite = std::move(sprite);
    e.element.sprite.animation = std::move(animation);
    return e;
}

inline ScreenElement EffectAt(std::string name, const Box& box, std::string effect = "")
{
    ScreenElement e = ElementAt(formats::UIType::VisualEffect, std::move(name), box);
    e.element.effect = std::move(effect);
    return e;
}

inline ScreenElement HelpBarAt(std::string name, const Box& box)
{
    return ElementAt(formats::UIType::HelpButtonBar, std::move(name), box);
}

// Help-button slots are the pad's button numbers; the captions the help
// bars show (Strings.cpp).
constexpr int kHelpFaceDown = 3;  // A
constexpr int kHelpFaceRight = 4; // B
constexpr int kHelpDPadLeft = 18;
constexpr int32_t kHelpSelectText = 9270;
constexpr int32_t kHelpBackText = 9211;
constexpr int32_t kHelpChangeText = 9271;

using HelpLabelList = std::vector<std::pair<int, int32_t>>;

inline formats::UIHelpLabels HelpLabelsOf(const HelpLabelList& labels)
{
    formats::UIHelpLabels out = formats::NoUIHelpLabels();
    for (const auto& [slot, text] : labels)
    {
        out[static_cast<size_t>(slot)] = text;
    }
    return out;
}

// A focusable element's own help labels: shown while it has the focus.
inline ScreenElement Helps(ScreenElement e, const HelpLabelList& labels)
{
    e.element.selectable.helpLabels = HelpLabelsOf(labels);
    return e;
}

// A menu's help bar, in the bottom left corner of its safe zone, and the
// screen's own labels that the bar falls back to.
inline ScreenElement MenuHelpBar()
{
    return HelpBarAt("HelpButtonBar", BottomLeft(24, 0, 400, 32));
}
inline ScreenEntry WithHelp(ScreenEntry screen, const HelpLabelList& labels)
{
    screen.helpLabels = HelpLabelsOf(labels);
    return screen;
}

// Modifiers.
inline ScreenElement Tinted(ScreenElement e, uint32_t colour)
{
    e.element.colour = colour;
    return e;
}
// Shown (and hidden, mirrored) with the preset, after the delay.
inline ScreenElement Shows(ScreenElement e, const char* preset, float delay = 0.0f)
{
    e.element.sets[0].presets = {preset};
    e.element.sets[0].delay = delay;
    e.element.sets[1].presets = {preset};
    return e;
}
// The third animation set, played when the game asks (a bump, a blink).
inline ScreenElement Bumps(ScreenElement e, const char* preset)
{
    e.element.sets[2].presets = {preset};
    return e;
}
inline ScreenElement Nav(ScreenElement e, std::string up, std::string down, std::string left = "",
                         std::string right = "")
{
    e.up = std::move(up);
    e.down = std::move(down);
    e.left = std::move(left);
    e.right = std::move(right);
    return e;
}
inline ScreenElement Cued(ScreenElement e, const char* press)
{
    e.element.selectable.pressCue = press;
    e.element.focusCue = "event:/ui/ui_main_roll";
    return e;
}

// A column of buttons, each the down neighbour of the one above; the last
// wraps to the first. Each says that A selects it.
inline std::vector<ScreenElement> ButtonColumn(std::vector<std::pair<std::string, int32_t>> buttons,
                                               int32_t x, int32_t y, int32_t width, int32_t height,
                                               int32_t gap)
{
    std::vector<ScreenElement> out;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const std::string& up = buttons[(i + buttons.size() - 1) % buttons.size()].first;
        const std::string& down = buttons[(i + 1) % buttons.size()].first;
        out.push_back(
            Helps(Cued(Nav(ButtonAt(buttons[i].first, buttons[i].second,
                                    {0, x, width, 1, y + int32_t(i) * (height + gap), height}),
                           up, down),
                       "event:/ui/ui_main_select"),
                  {{kHelpFaceDown, kHelpSelectText}}));
    }
    return out;
}

} // namespace tools::sample

#pragma once
// Builds UI screen files (little-endian; strings with a 7-bit length) from a
// description of their elements, at any version from 10 to 53, writing each
// field only from the version on which files carry it. Counts and sizes can
// be anything and any element's own record can be replaced by raw bytes, so
// that tests build the broken files the reader must refuse.
//
// File: the magic 'N' 'R' 'C' 'S'; int32 version; int32 element count; the
// element records; [>= 17] a flag byte and two floats; [17..22] four floats;
// [>= 23] seven floats; [>= 22] an int32 and 21 int32 help-label string
// ids; [>= 40] the captures-pointer byte.
//
// Element record: int32 type id; the common record: int32 id, string name,
// uint32 colour (ARGB), int32 horizontal mode, x, width, vertical mode, y,
// height, animation sets 0 and 1 and [>= 35] 2 (each: float delay, [>= 27]
// pivot x and y, [>= 18] an int32 count and that many preset names, else
// one name), [>= 16] rotation (three floats) and depth, [>= 19] int32 style,
// [>= 38] cue and delay of sets 0 and 1, [>= 46] of set 2, [>= 50] the focus
// cue, [>= 47] the sounds-enabled byte; then the widget's own record (see
// each description below).
//
// Written apart from the engine's readers so that fixtures check them
// rather than mirror them. Shared by the tests, the fuzz seeds and the
// sample-data tool.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats
{

inline constexpr uint32_t kUIScreenMagic = 0x5343524Eu;
inline constexpr int32_t kUIScreenOldestVersion = 10;
inline constexpr int32_t kUIScreenNewestVersion = 53;
inline constexpr int kUIHelpLabelCount = 21;

// The element type ids a screen file uses.
struct UIType
{
    enum : int32_t
    {
        Panel = 1,
        Button = 2,
        Label = 3,
        StaticArt = 4,
        Scene = 5,
        TextBox = 6,
        SafeZonePanel = 7,
        ItemList = 8,
        SelectionBox = 9,
        Slider = 10,
        DragBox = 12,
        ProgressBar = 13,
        LoadingIcon = 14,
        RenderablePanel = 15,
        ForcePostEffects = 17,
        HelpButtonBar = 18,
        StatsButton = 19,
        TouchPushButton = 20,
        TouchJoystick = 21,
        TouchItemList = 22,
        Sprite = 23,
        TouchListBox = 24,
        ScrollBar = 25,
        VisualEffect = 26,
        Puppet = 27,
        ScrollPanel = 28,
    };
};

using UIHelpLabels = std::array<int32_t, kUIHelpLabelCount>;
UIHelpLabels NoUIHelpLabels();

struct UIAnimationSetDesc
{
    float delay = 0.0f;
    float pivotX = 0.0f; // [>= 27]
    float pivotY = 0.0f;
    // [>= 18] all of them after their count; before, only the first (or
    // "None" when there is none).
    std::vector<std::string> presets;
    int64_t declaredCount = -1; // the count written; -1 writes presets.size()
};

// Neighbours, help labels and press cue of the focusable widgets (Button,
// StatsButton, TextBox, SelectionBox, Slider, DragBox).
struct UISelectableDesc
{
    int32_t left = -1;
    int32_t right = -1;
    int32_t up = -1;
    int32_t down = -1;
    int32_t helpLabelsLead = 0;                 // [>= 21] the ignored int32
    UIHelpLabels helpLabels = NoUIHelpLabels(); // [>= 21]
    std::string pressCue;                       // [>= 39]
};

struct UIButtonDesc
{
    int32_t textId = -1;
    int32_t kind = 0;                    // [>= 14] 0 skin, 1 texture, 2 toggle
    std::array<std::string, 4> textures; // [>= 14] disabled, normal, focused, toggled-on
    bool unpickable = false;             // [>= 15]
};

struct UILabelDesc
{
    int32_t textId = -1;
    int32_t fontNumber = 0;
    float textSize = 10.0f;
    bool flag = false;
    int32_t horizontalAlignment = 0;
    int32_t verticalAlignment = 0;
};

struct UITextBoxDesc
{
    int32_t textId = -1;
    int32_t fontNumber = 0;
    float textSize = 10.0f;
    int32_t horizontalAlignment = 1;
    int32_t verticalAlignment = 1;
};

struct UISliderDesc
{
    float value = 0.5f;     // [>= 20]
    float step = 0.05f;     // [>= 20]
    int32_t captionId = -1; // [>= 51]
    float margin = 0.0f;    // [>= 52]
    std::string changeCue;  // [>= 53]
};

struct UIScrollPanelDesc
{
    bool clip = false;
    int32_t horizontalBarId = -1;
    int32_t verticalBarId = -1;
};

struct UITouchItemListDesc
{
    int32_t columns = 1;
    int32_t rows = 1;
    float cellWidth = 100.0f;
    float cellHeight = 100.0f;
    float damping = 0.85f;       // [>= 28]
    float snapSpeed = 20.0f;     // [>= 28]
    float snapGain = 0.15f;      // [>= 28]
    bool clip = false;           // [>= 32]
    bool snapToCells = true;     // [>= 33]
    bool releaseOnLeave = false; // [>= 36]
    int32_t horizontalBarId = 0; // [>= 37]
    int32_t verticalBarId = 0;   // [>= 37]
};

struct UITouchListBoxDesc
{
    int32_t itemCount = 1;
    float itemHeight = 100.0f;
    float damping = 0.85f;
    float stopSpeed = 20.0f;
    float gain = 0.15f;
};

struct UIItemListDesc
{
    int32_t columns = 1;
    int32_t rows = 1;
    float cellWidth = 100.0f;
    float cellHeight = 100.0f;
    std::string templateFile; // [>= 13]
};

struct UIStaticArtDesc
{
    std::string texture;
    int32_t orientation = 0; // [>= 4]
    int32_t blendMode = 0;   // [>= 24]
    bool flipbook = false;   // [>= 26] with columns, rows and cycle time
    int32_t columns = 1;
    int32_t rows = 1;
    float cycleTime = 1.0f;
    int32_t maskMode = 0; // [>= 44] with the mask value
    float maskValue = 0.0f;
};

struct UIPuppetDesc
{
    std::string puppet;
    std::string animation;
    int32_t mode = 0;
    float value = 0.0f;
    uint32_t colour = 0xFFFFFFFFu; // [43..44]
    float offsetX = 0.0f;          // [>= 43] with offset y and scale
    float offsetY = 0.0f;
    float scale = 1.0f;
};

struct UISceneDesc
{
    int32_t skipped = 0; // [12..48]
    int32_t flags = 0;   // [>= 12]
};

struct UIRenderablePanelDesc
{
    // All [>= 41]; the border height [>= 42].
    std::string texture;
    float splitU = 0.25f;
    float splitV = 0.25f;
    float borderX = 16.0f;
    float borderY = 16.0f;
    int32_t cornerMode = 3;
    int32_t edgeMode = 3;
    int32_t centreMode = 3;
};

struct UISpriteDesc
{
    std::string sprite;
    std::string animation;
    uint32_t colour = 0xFFFFFFFFu; // [43..44]
    float offsetX = 0.0f;          // [>= 43] with offset y and scale
    float offsetY = 0.0f;
    float scale = 1.0f;
};

struct UITouchJoystickDesc
{
    uint32_t flags = 1u; // [>= 30] bit 0 floating centre, bit 1 per axis; with the radii
    int32_t deadZone = 50;
    int32_t radius = 100;
    float centreX = 0.0f; // [>= 31]
    float centreY = 0.0f;
};

struct UIDragBoxDesc
{
    float minX = 0.0f;
    float maxX = 1.0f;
    float minY = 0.0f;
    float maxY = 1.0f;
    float extraX = 0.0f;
    float extraY = 0.0f;
    bool flagX = false;
    bool flagY = false;
    float stepX = 0.1f;
    float stepY = 0.1f;
};

// One element record. Only the widget description of `type` is written
// (the selectable part first for the focusable widgets); children are
// written for panels and safe-zone panels.
struct UIElementDesc
{
    int32_t type = UIType::Panel;

    int32_t id = -1;
    std::string name;
    uint32_t colour = 0xFFFFFFFFu;
    int32_t horizontalMode = 1;
    int32_t x = 0;
    int32_t width = 100;
    int32_t verticalMode = 1;
    int32_t y = 0;
    int32_t height = 100;
    std::array<UIAnimationSetDesc, 3> sets;
    float pitch = 0.0f; // [>= 16] with yaw, roll and depth
    float yaw = 0.0f;
    float roll = 0.0f;
    float depth = 0.0f;
    int32_t style = 0;                  // [>= 19]
    std::array<std::string, 3> setCues; // [>= 38] sets 0 and 1, [>= 46] set 2
    std::array<float, 3> setCueDelays{};
    std::string focusCue;      // [>= 50]
    bool soundsEnabled = true; // [>= 47]

    // Panel and SafeZonePanel.
    std::vector<UIElementDesc> children;
    int64_t declaredChildCount = -1;
    bool clip = false; // [>= 34]

    UISelectableDesc selectable;
    UIButtonDesc button;
    int32_t statsTextId = -1; // StatsButton
    UILabelDesc label;
    UITextBoxDesc textBox;
    UISliderDesc slider;
    std::string selectionChangeCue; // SelectionBox [>= 53]
    bool horizontalBar = false;     // ScrollBar
    UIScrollPanelDesc scrollPanel;
    UITouchItemListDesc itemList;
    UITouchListBoxDesc listBox;
    UIItemListDesc plainItemList;
    UIStaticArtDesc art;
    UIPuppetDesc puppet;
    UISceneDesc scene;
    UIRenderablePanelDesc renderablePanel;
    UISpriteDesc sprite;
    std::string effect; // VisualEffect
    UITouchJoystickDesc joystick;
    bool beganOnly = false; // TouchPushButton [>= 29]
    UIDragBoxDesc dragBox;

    // When set, written in place of the widget's own record.
    std::optional<std::vector<uint8_t>> ownRecord;
};

struct UIScreenDesc
{
    int32_t version = kUIScreenNewestVersion;
    std::vector<UIElementDesc> elements;
    int64_t declaredCount = -1;
    bool reservedFlag = false;                                                     // [>= 17]
    std::array<float, 2> reservedPair{0.8f, 2.0f};                                 // [>= 17]
    std::array<float, 4> ignored{};                                                // [17..22]
    std::array<float, 7> reservedValues{0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f}; // [>= 23]
    int32_t helpLabelsLead = 0;                                                    // [>= 22]
    UIHelpLabels helpLabels = NoUIHelpLabels();                                    // [>= 22]
    bool capturesPointer = false;                                                  // [>= 40]
};

struct UIScreenWriter
{
    // The whole file, magic first.
    static std::vector<uint8_t> File(const UIScreenDesc& screen);
    // What follows the magic: what a screen's loader reads.
    static std::vector<uint8_t> Body(const UIScreenDesc& screen);
    // One element record (type id, common record, own record) as a file of
    // that version holds it.
    static std::vector<uint8_t> Element(const UIElementDesc& element, int32_t version);
};

// An element of the type at (x, y) from the top left, of that size.
UIElementDesc MakeUIElement(int32_t type, int32_t id, const std::string& name, int32_t x = 0,
                            int32_t y = 0, int32_t width = 100, int32_t height = 100);
// A panel holding the children.
UIElementDesc MakeUIPanel(int32_t id, const std::string& name, std::vector<UIElementDesc> children,
                          int32_t x = 0, int32_t y = 0, int32_t width = 100, int32_t height = 100);
// A skin button with its text id.
UIElementDesc MakeUIButton(int32_t id, const std::string& name, int32_t textId, int32_t x = 0,
                           int32_t y = 0, int32_t width = 100, int32_t height = 100);
// A label with its text id.
UIElementDesc MakeUILabel(int32_t id, const std::string& name, int32_t textId, int32_t x = 0,
                          int32_t y = 0, int32_t width = 100, int32_t height = 100);

} // namespace formats

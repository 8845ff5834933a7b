#pragma once
// The base of every widget. A screen is a tree of elements: panels hold
// children, every other widget is a leaf. The base owns what all widgets
// share:
// - placement: an anchoring rule per axis, resolved against the parent
//   every update (UpdateLayout);
// - the walk of a hidden subtree in which a step changes nothing but
//   placement (no animation running, no cue waiting, no widget with an update
//   of its own) is left out until the subtree is read, drawn or shown again;
//   it still takes its depth steps, so what follows it sits where it did;
// - the world transform and colour that UpdateHierarchy builds from the
//   element's rotation, depth, colour and running animation and from its
//   parent;
// - three animation sets (0 plays on show, 1 on hide, 2 on request) with
//   their delays, pivots and sound cues;
// - the flags visible, enabled and focused, the id and the name hash by
//   which screens and game code find elements;
// - the life of the widget's render objects: spawned while visible, updated
//   every render sync, removed when hidden or despawned, always through
//   commands appended to the step's RenderBuffer;
// - the common record that opens every element in a screen file (Load).
//
// UI units: the screen is 1080 units high and 1080 x aspect wide; x grows to
// the right and y downwards. The aspect ratio comes from the caller of each
// update. Pointer and touch positions in input events are UI units.
//
// Ownership: a panel owns its children, a scroll panel and the item lists
// their items; an element owns its animation player. Animations are shared
// presets owned by the UIAnimationLibrary, which must outlive every element
// that names them. An element must be despawned before it is destroyed.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"
#include "ui/elements/ButtonGlyphs.h"
#include "ui/elements/HelpButtonLabels.h"
#include "ui/elements/UIEvent.h"

class BinaryReader;
class RenderBuffer;
class StringPool;
class UIAnimation;
class UIAnimationLibrary;
class UIAnimationPlayer;
class UIScreen;

// The factory type ids of a screen file; an element's type is the id it was
// created from. 11 and 16 name nothing.
enum class UIElementType : int32_t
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

// The screen's reading of an input event (UIScreen::HandleInput).
enum class UINavigation : int32_t
{
    None = 0,
    Up = 1,
    Down = 2,
    Left = 3,
    Right = 4,
    Activate = 5,
};

// Neighbour directions, in the order of the neighbour ids in a record.
enum class UIDirection : int32_t
{
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3,
};

enum class UIAnimationSet : int32_t
{
    Show = 0,
    Hide = 1,
    Third = 2,
};

// Anchoring of one axis, as files store it; any other value leaves a 10-unit
// box at the parent's origin.
enum class UIAnchor : int32_t
{
    Centred = 0,   // position in per mille of the parent, size as given
    FromStart = 1, // from the left (top)
    FromEnd = 2,   // the left (top) edge that far from the parent's right (bottom)
    Stretched = 3, // position is the near margin, size the far margin
};

class UIElement
{
public:
    static constexpr float kUIHeight = 1080.0f;
    // The UI camera's vertical field of view (30 degrees), shared with the
    // render side.
    static constexpr float kFieldOfView = 0.523599f;
    static constexpr int kSetCount = 3;
    // A set cue's timer at rest: far past any delay, so it never fires
    // until its set starts.
    static constexpr float kIdleCueTimer = 100000.0f;
    // A set's start delay and a set cue's delay from a screen file are held
    // within this many seconds either way, and a delay that is not a number
    // is 0: a delay a frame's step cannot move would keep a set running,
    // and its screen refusing input, for good.
    static constexpr float kMaxFileDelay = 60.0f;
    // Size of the default box of an unknown anchoring mode.
    static constexpr float kDefaultBoxSize = 10.0f;
    // How much nearer the camera each element in update order sits.
    static constexpr float kDepthStep = 0.001f;

    explicit UIElement(UIElementType type);
    // Deletes the player.
    virtual ~UIElement();
    UIElement(const UIElement&) = delete;
    UIElement& operator=(const UIElement&) = delete;

    // ---- The operations widgets override ----

    // Adds the widget's resources to the preload batch.
    virtual void CollectPreloads(ObjectId batch, RenderBuffer& buffer);
    // Self when the hash matches; a container searches its subtree depth
    // first. Null when nothing matches.
    virtual UIElement* FindByNameHash(uint32_t hash);
    virtual UIElement* FindById(int32_t id);
    // Self when enabled and focused.
    virtual UIElement* FindFocused();
    // max(current, id) over the subtree.
    virtual int32_t GetMaxId(int32_t current) const;
    // The element whose rectangle the ray hits (pickable, enabled and
    // visible elements only), or null.
    virtual UIElement* HitTest(const Vector3& rayOrigin, const Vector3& rayDirection);
    virtual bool Contains(const UIElement* element) const;
    // Starts the set's animations (a panel also its children's when
    // recursive); a running hide is not restarted by another hide.
    virtual void PlayAnimation(UIAnimationSet set, bool recursive);
    virtual void StopAnimations();
    virtual void ReverseAnimation();
    virtual bool IsAnimating() const;
    // The first element of the subtree that can take the focus, or null.
    virtual UIElement* FindFocusable();
    virtual bool IsVisible() const { return m_visible; }
    virtual void SetVisible(bool visible) { m_visible = visible; }
    virtual bool IsEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled) { m_enabled = enabled; }
    virtual bool IsPickable() const = 0;
    // The id of the neighbour in that direction, -1 for none.
    virtual int32_t GetNeighbour(UIDirection direction) const;
    virtual void SetSoundStrength(float strength) { m_soundStrength = strength; }
    // Never null; borrowed for as long as the element lives.
    virtual const HelpButtonLabels* GetHelpButtonLabels() const;
    // Called once the screen has read every element, so that widgets can
    // resolve partners by id. `screen` is borrowed for the element's life.
    virtual void AttachToScreen(UIScreen* screen);
    // A new element of the same kind with the widget's own fields copied
    // (Clone adds the base's).
    virtual std::unique_ptr<UIElement> CreateCopy() const = 0;
    virtual void SpawnRenderObjects(RenderBuffer& buffer) = 0;
    // The widget's own step; a container updates its children here.
    virtual void Update(float dt, float aspect, float safeZone, float& depthCounter);
    // Sends the widget's state; each render object takes the next draw
    // priority (++priorityCounter).
    virtual void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                     int32_t& priorityCounter) = 0;
    virtual void RemoveRenderObjects(RenderBuffer& buffer) = 0;
    // Returns whether the input was consumed; UI events go to `pending`.
    virtual bool HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                             std::vector<UIEvent>& pending) = 0;
    // Reads the widget's own record. False refuses it (with the reader
    // failed or a count out of bounds); the caller drops the element.
    virtual bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                                  const StringPool& strings, int32_t version) = 0;
    // Resolves the anchoring against the parent (or the screen).
    virtual void UpdateLayout(float aspect, float safeZone);
    // The number of elements FindById can reach from here, self included.
    virtual int32_t CountElements() const { return 1; }
    // Whether running the widget's Update again, with the same step and
    // nothing changed from outside, would change nothing. A widget whose
    // Update does more than walk its children answers for its own state and
    // calls NoteOutsideChange whenever it is changed from outside; while it
    // answers false, every hidden subtree holding it is walked each step.
    virtual bool IsUpdateSettled() const { return true; }

    // ---- The tree walk ----

    // The per-step update of the element and its subtree. A hidden subtree
    // whose step would change nothing but placement is left out while no
    // panel gains or loses a child and no animation starts or turns; its
    // placement is brought up to date when it is next read or drawn.
    // Under an aspect or safe zone that is not a number nothing is left out.
    void UpdateHierarchy(float dt, float aspect, float safeZone, float& depthCounter);
    // Plays pending sound cues, then spawns and updates the render objects
    // when visible, or removes them when hidden.
    void SyncRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                           int32_t& priorityCounter);
    void SpawnIfVisible(RenderBuffer& buffer);
    void Despawn(RenderBuffer& buffer);
    // HandleInput when visible and enabled, else false.
    bool DispatchInput(const InputEvent& event, UINavigation navigation, float aspect,
                       std::vector<UIEvent>& pending);
    // A copy that is not spawned, has no running animation, no pending cue
    // and sound strength 1. The parent pointer is copied; the new owner
    // re-parents it.
    std::unique_ptr<UIElement> Clone() const;
    // FindByNameHash(HashName(name)).
    UIElement* FindChild(const char* name);
    void SetAnimationDelay(UIAnimationSet set, float seconds);
    // Where the UI camera's ray through `screenPoint` (UI units) meets the
    // element's plane, in element-local units. Empty when the ray runs along
    // the plane or the result is not finite: callers count that as outside.
    std::optional<Vector2> ProjectToLocal(const Vector2& screenPoint, float aspect) const;
    // The common record, then LoadTypeSpecific. False refuses the element.
    bool Load(BinaryReader& reader, UIAnimationLibrary& library, const StringPool& strings,
              int32_t version);

    // The UI camera's ray through a point in UI units.
    static void ScreenRay(const Vector2& screenPoint, float aspect, Vector3& origin,
                          Vector3& direction);

    // ---- State ----

    UIElementType GetType() const { return m_type; }
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    uint32_t GetNameHash() const { return m_nameHash; }
    void SetNameHash(uint32_t hash) { m_nameHash = hash; }
    UIElement* GetParent() const { return m_parent; }
    // The layout parent; not owning.
    void SetParent(UIElement* parent) { m_parent = parent; }

    UIAnchor GetHorizontalMode() const { return m_horizontalMode; }
    UIAnchor GetVerticalMode() const { return m_verticalMode; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    void SetHorizontalMode(UIAnchor mode) { m_horizontalMode = mode; }
    void SetVerticalMode(UIAnchor mode) { m_verticalMode = mode; }
    void SetX(float x) { m_x = x; }
    void SetY(float y) { m_y = y; }
    void SetWidth(float width) { m_width = width; }
    void SetHeight(float height) { m_height = height; }
    // Both axes at once.
    void SetPlacement(UIAnchor horizontalMode, float x, float width, UIAnchor verticalMode, float y,
                      float height);

    // The placement of the last walk; a walk left out above the element
    // (it or an ancestor hidden) is made up first.
    float GetLayoutX() const
    {
        BringUpToDate();
        return m_layoutX;
    }
    float GetLayoutY() const
    {
        BringUpToDate();
        return m_layoutY;
    }
    float GetLayoutWidth() const
    {
        BringUpToDate();
        return m_layoutWidth;
    }
    float GetLayoutHeight() const
    {
        BringUpToDate();
        return m_layoutHeight;
    }
    const Matrix& GetWorldMatrix() const
    {
        BringUpToDate();
        return m_worldMatrix;
    }
    const Color& GetWorldColour() const
    {
        BringUpToDate();
        return m_worldColour;
    }

    const Color& GetColour() const { return m_colour; }
    void SetColour(const Color& colour) { m_colour = colour; }
    const Vector3& GetRotation() const { return m_rotation; }
    void SetRotation(const Vector3& rotation) { m_rotation = rotation; }
    float GetDepth() const { return m_depth; }
    void SetDepth(float depth) { m_depth = depth; }
    int32_t GetStyle() const { return m_style; }
    void SetStyle(int32_t style) { m_style = style; }

    bool IsFocused() const { return m_focused; }
    // Turning the flag on asks for the focus cue at the next render sync.
    void SetFocused(bool focused);
    bool IsSpawned() const { return m_spawned; }

    const std::vector<const UIAnimation*>& GetAnimations(UIAnimationSet set) const;
    void SetAnimations(UIAnimationSet set, std::vector<const UIAnimation*> animations);
    float GetAnimationDelay(UIAnimationSet set) const;
    const Vector2& GetAnimationPivot(UIAnimationSet set) const;
    void SetAnimationPivot(UIAnimationSet set, const Vector2& pivot);
    // The running player, or null.
    const UIAnimationPlayer* GetPlayer() const { return m_player.get(); }

    bool AreSoundsEnabled() const { return m_soundsEnabled; }
    void SetSoundsEnabled(bool enabled) { m_soundsEnabled = enabled; }
    float GetSoundStrength() const { return m_soundStrength; }
    // A set's cue (case-insensitive name hash, 0 none) and its delay after
    // the set starts.
    uint32_t GetSetCue(UIAnimationSet set) const;
    float GetSetCueDelay(UIAnimationSet set) const;
    void SetSetCue(UIAnimationSet set, uint32_t cue, float delay);
    uint32_t GetFocusCue() const { return m_focusSound; }
    void SetFocusCue(uint32_t cue) { m_focusSound = cue; }

    // ---- Whose controls the texts name ----

    // The nearest setting up the parent chain, self first; Shared when none
    // has one.
    ButtonGlyphs GetButtonGlyphs() const;
    // Gives the subtree one player's controls (or Shared again) and rewrites
    // the button escapes of its texts now, once; a text set later is
    // rewritten as it is set, so nothing walks the tree per frame. A
    // descendant with a setting of its own keeps it.
    void SetButtonGlyphs(ButtonGlyphs glyphs);
    // For a container taking in an element: the element's texts follow the
    // controls of the tree it joins (nothing under Shared).
    void FollowButtonGlyphs();
    // Rewrites the subtree's texts for `glyphs` unless this element has a
    // setting of its own.
    void PassButtonGlyphs(ButtonGlyphs glyphs);

protected:
    // Tells the hidden subtrees found settled to look again: a widget with
    // an update of its own was changed from outside its Update.
    static void NoteOutsideChange();

    // A text widget rewrites its own text's escapes, a container passes
    // `glyphs` on to its children (PassButtonGlyphs).
    virtual void ApplyButtonGlyphs(ButtonGlyphs /*glyphs*/) {}
    // The text as a text widget keeps it under the tree's controls.
    std::string TextForButtonGlyphs(const std::string& text) const;

    // True for a local point in [0, layoutWidth] x [0, layoutHeight].
    bool IsInside(const Vector2& local) const;
    // The event's pointer position projected onto the element.
    std::optional<Vector2> PointerLocal(const InputEvent& event, float aspect) const;
    // A touch's position projected onto the element.
    std::optional<Vector2> TouchLocal(const TouchEntry& touch, float aspect) const;
    // The first touch of the event that began this frame and lies inside
    // the rectangle, with its local position; null when there is none.
    const TouchEntry* FirstNewTouchInside(const InputEvent& event, float aspect,
                                          Vector2& local) const;
    // The touches an event carries (its count clamped to the array).
    static int TouchCountOf(const InputEvent& event);
    // The touch with that id in the event, or null.
    static const TouchEntry* FindTouch(const InputEvent& event, int32_t id);

    // The computed placement, for widgets that lay themselves out.
    float m_layoutX = 0.0f;
    float m_layoutY = 0.0f;
    float m_layoutWidth = 0.0f;
    float m_layoutHeight = 0.0f;

private:
    static int SetIndex(UIAnimationSet set);
    bool ReadAnimationSet(BinaryReader& reader, UIAnimationLibrary& library, int32_t version,
                          int set);
    void LayoutAxis(UIAnchor mode, float value, float size, float parentSize, float& position,
                    float& extent) const;
    void PlaySetCues(RenderBuffer& buffer);
    // UpdateHierarchy's work on this element and its subtree.
    void WalkHierarchy(float dt, float aspect, float safeZone, float& depthCounter);
    // Whether a step's walk of this element, just walked, changes nothing
    // but its placement: no running animation, no cue timer waiting for its
    // delay, the widget's own update settled.
    bool IsSettled() const;
    // Makes up a walk left out at this element or above it.
    void BringUpToDate() const;
    // Walks the subtree left out at this element as the step would have,
    // with no time passing: a settled subtree does not depend on it.
    void CatchUpSkippedWalk();

    UIAnchor m_horizontalMode = UIAnchor::FromStart;
    float m_x = 0.0f;
    float m_width = 100.0f;
    UIAnchor m_verticalMode = UIAnchor::FromStart;
    float m_y = 0.0f;
    float m_height = 100.0f;
    Matrix m_worldMatrix;
    Color m_worldColour;
    bool m_spawned = false;
    UIElementType m_type;
    int32_t m_id = -1;
    uint32_t m_nameHash = 0;
    UIElement* m_parent = nullptr;
    bool m_hasButtonGlyphs = false;
    ButtonGlyphs m_buttonGlyphs = ButtonGlyphs::Shared;
    std::array<std::vector<const UIAnimation*>, kSetCount> m_animationSets;
    std::array<float, kSetCount> m_animationDelays{};
    std::array<Vector2, kSetCount> m_animationPivots{};
    Color m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    Vector3 m_rotation;
    float m_depth = 0.0f;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_focused = false;
    // This hidden subtree was settled when last walked, with
    // m_hiddenWalkCount elements, under the tree and change generations, the
    // aspect and safe zone and the parent's size noted: while they hold, its
    // walk is left out.
    bool m_hiddenWalkKnown = false;
    // The walk was left out here; m_skipped* are what it was given.
    bool m_walkSkipped = false;
    int32_t m_style = 0;
    std::unique_ptr<UIAnimationPlayer> m_player;
    bool m_soundsEnabled = true;
    std::array<uint32_t, kSetCount> m_setSounds{};
    std::array<float, kSetCount> m_setSoundDelays{};
    uint32_t m_focusSound = 0;
    std::array<float, kSetCount> m_soundTimers{kIdleCueTimer, kIdleCueTimer, kIdleCueTimer};
    // Cues of sets 0, 1, 2 and the focus cue, to play at the next sync.
    std::array<bool, kSetCount + 1> m_soundPending{};
    float m_soundStrength = 1.0f;
    int32_t m_hiddenWalkCount = 0;
    uint64_t m_hiddenTreeGeneration = 0;
    uint64_t m_hiddenChangeGeneration = 0;
    float m_hiddenParentWidth = 0.0f;
    float m_hiddenParentHeight = 0.0f;
    float m_skippedDepth = 0.0f;
    float m_skippedAspect = 0.0f;
    float m_skippedSafeZone = 1.0f;
};

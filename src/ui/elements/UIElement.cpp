/*
 * Places, animates and draws a single UI element, and loads it from a screen record. Each step
 * UpdateHierarchy runs the walk, which lays the box out from the parent's size, applies the
 * animation player, multiplies in the parent's matrix and colour, and counts cue timers.
 * SyncRenderObjects then plays the cues that fell due and spawns, updates or removes the render
 * objects. A parent must be walked before its children, because they read its results. A hidden
 * subtree found settled is left out of later walks, and the left-out walk is made up when a hit
 * test, a projection, a clone or a spawn needs its placement.
 */
#include "ui/elements/UIElement.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/Hash.h"
#include "core/NameHash.h"
#include "render/commands/RenderBuffer.h"
#include "ui/elements/Panel.h"
#include "ui/elements/UIAnimation.h"

namespace
{

// Records are at least this many bytes apart from one another, so a preset
// count can be checked against what is left: a name is at least its length
// byte.
constexpr int64_t kMinPresetNameBytes = 1;

// A delay read from a screen file, as the timers can run it.
float FileDelay(float seconds)
{
    // Finiteness is tested first because std::clamp hands a NaN straight back. A NaN delay would
    // make every timer comparison false.
    return std::isfinite(seconds)
               ? std::clamp(seconds, -UIElement::kMaxFileDelay, UIElement::kMaxFileDelay)
               : 0.0f;
}

bool IsFinite(const Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Möller–Trumbore: whether the ray meets the triangle in front of its origin.
bool RayHitsTriangle(const Vector3& origin, const Vector3& direction, const Vector3& v0,
                     const Vector3& v1, const Vector3& v2)
{
    // Edges, determinant and barycentric coordinates are worked out step by step, so a miss
    // usually leaves before the later products are needed.
    constexpr float kEpsilon = 1e-6f;
    const Vector3 edge1 = v1 - v0;
    const Vector3 edge2 = v2 - v0;
    const Vector3 p = Cross3(direction, edge2);
    const float det = Dot3(edge1, p);
    // Taking the absolute value accepts triangles facing either way, so a box turned by its
    // rotation can still be hit from behind. The negated comparison also rejects a NaN
    // determinant, which a plain "less than" would let through to the division.
    if (!(std::fabs(det) >= kEpsilon))
    {
        return false;
    }
    const float inverse = 1.0f / det;
    const Vector3 s = origin - v0;
    const float u = Dot3(s, p) * inverse;
    // Written as a negated range so that a NaN fails here too.
    if (!(u >= 0.0f && u <= 1.0f))
    {
        return false;
    }
    const Vector3 q = Cross3(s, edge1);
    const float v = Dot3(direction, q) * inverse;
    if (!(v >= 0.0f) || u + v > 1.0f)
    {
        return false;
    }
    const float t = Dot3(edge2, q) * inverse;
    // Hits at or behind the ray's origin do not count.
    return t > 0.0f;
}

// Rows 0 to 2 are the images of the local x, y and z axes. The translation sits in elements 12 to
// 14, which is why the depth offset in WalkHierarchy goes to m[14].
Vector3 Row(const Matrix& m, int row)
{
    return Vector3(m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]);
}

// Moves on whenever any element's animation starts or turns and whenever a
// widget with an update of its own is changed from outside it: a hidden
// subtree found settled stays so while this and the panel tree generation
// stay the same.
uint64_t g_uiChangeGeneration = 0;

// What the walk of a hidden subtree found: how many elements it walked and
// whether all of them were settled. Null outside such a walk.
struct HiddenWalkTally
{
    int32_t count = 0;
    bool settled = true;
};
// Points at a local of the UpdateHierarchy call now walking a hidden subtree. Whoever replaces it
// must put the old pointer back before returning, or later walks would write to a dead tally.
HiddenWalkTally* g_hiddenWalkTally = nullptr;

// Above zero while a left-out walk is made up: hidden subtrees inside it are
// walked too. No time passes in it, so no cue timer runs out: a timer that
// could was running, and its subtree was not settled.
int g_madeUpWalks = 0;

} // namespace

UIElement::UIElement(UIElementType type) : m_type(type) {}

UIElement::~UIElement() = default;

int UIElement::SetIndex(UIAnimationSet set)
{
    // A value outside the known sets lands on the nearest one, so the per-set arrays are never
    // indexed out of range through this function.
    const int index = static_cast<int>(set);
    return std::clamp(index, 0, kSetCount - 1);
}

void UIElement::CollectPreloads(ObjectId /*batch*/, RenderBuffer& /*buffer*/) {}

UIElement* UIElement::FindByNameHash(uint32_t hash)
{
    return m_nameHash == hash ? this : nullptr;
}

UIElement* UIElement::FindById(int32_t id)
{
    return m_id == id ? this : nullptr;
}

UIElement* UIElement::FindFocused()
{
    // A disabled element keeps its focus flag but is not reported, so it is found again once it is
    // enabled.
    return m_enabled && m_focused ? this : nullptr;
}

int32_t UIElement::GetMaxId(int32_t current) const
{
    return std::max(current, m_id);
}

UIElement* UIElement::HitTest(const Vector3& rayOrigin, const Vector3& rayDirection)
{
    if (!IsPickable() || !IsEnabled() || !IsVisible())
    {
        return nullptr;
    }
    // Must come before the corners are computed: if the walk of this element or of a parent was
    // left out, the matrix and layout size are stale.
    BringUpToDate();
    const Vector3 c0 = TransformCoord(Vector3(0.0f, 0.0f, 0.0f), m_worldMatrix);
    const Vector3 c1 = TransformCoord(Vector3(m_layoutWidth, 0.0f, 0.0f), m_worldMatrix);
    const Vector3 c2 = TransformCoord(Vector3(m_layoutWidth, m_layoutHeight, 0.0f), m_worldMatrix);
    const Vector3 c3 = TransformCoord(Vector3(0.0f, m_layoutHeight, 0.0f), m_worldMatrix);
    // The box is split along the diagonal from c0 to c2 into two triangles that share that edge,
    // so no gap lies between them. The corners went through the world matrix, so a turned or
    // animated box is hit in its current pose.
    if (RayHitsTriangle(rayOrigin, rayDirection, c0, c1, c2) ||
        RayHitsTriangle(rayOrigin, rayDirection, c0, c2, c3))
    {
        return this;
    }
    return nullptr;
}

bool UIElement::Contains(const UIElement* element) const
{
    return element == this;
}

void UIElement::PlayAnimation(UIAnimationSet set, bool /*recursive*/)
{
    const int index = SetIndex(set);
    // A player stays in place after it ends, so a second Hide neither restarts the animation nor
    // its cue, even when the first has finished. Playing another set or calling StopAnimations
    // clears the way.
    if (set == UIAnimationSet::Hide && m_player && m_player->IsMirrored())
    {
        return;
    }
    ++g_uiChangeGeneration;
    // Dropped before the list is looked at, so playing an empty set still ends whatever ran before
    // and returns the element to its rest pose.
    m_player.reset();
    const auto& animations = m_animationSets[static_cast<size_t>(index)];
    if (!animations.empty())
    {
        m_player = std::make_unique<UIAnimationPlayer>(
            animations, m_animationDelays[static_cast<size_t>(index)],
            m_animationPivots[static_cast<size_t>(index)], set == UIAnimationSet::Hide);
    }
    // Zeroing the timer arms the cue, and WalkHierarchy counts it up. With a delay of 0.5 and
    // steps of 0.2 the timer reads 0.2, 0.4, 0.6, and the cue falls due on the third step.
    if (m_setSounds[static_cast<size_t>(index)] != 0)
    {
        m_soundTimers[static_cast<size_t>(index)] = 0.0f;
    }
}

void UIElement::StopAnimations()
{
    // No change is noted here: losing a player cannot unsettle an element, and a made-up walk
    // computes the placement afresh.
    m_player.reset();
}

void UIElement::ReverseAnimation()
{
    if (m_player)
    {
        // A player that had finished runs again once it is turned, so a hidden subtree recorded as
        // settled has to be walked again.
        ++g_uiChangeGeneration;
        m_player->Reverse();
    }
}

bool UIElement::IsAnimating() const
{
    return m_player && m_player->IsRunning();
}

UIElement* UIElement::FindFocusable()
{
    return nullptr;
}

int32_t UIElement::GetNeighbour(UIDirection /*direction*/) const
{
    return -1;
}

const HelpButtonLabels* UIElement::GetHelpButtonLabels() const
{
    return &HelpButtonLabels::Default();
}

void UIElement::AttachToScreen(UIScreen* /*screen*/) {}

void UIElement::Update(float /*dt*/, float /*aspect*/, float /*safeZone*/, float& /*depthCounter*/)
{
}

void UIElement::LayoutAxis(UIAnchor mode, float value, float size, float parentSize,
                           float& position, float& extent) const
{
    // These stand when the mode matches no case. Load casts the mode straight from the file, so an
    // unknown number ends up here as a default-sized box at the parent's start.
    position = 0.0f;
    extent = kDefaultBoxSize;
    switch (mode)
    {
    case UIAnchor::Centred:
        extent = size;
        // The value is in thousandths of the parent and places the middle of the box. With value
        // 500, parent 1280 and size 200 the position is 640 - 100 = 540.
        position = value * parentSize / 1000.0f - size / 2.0f;
        break;
    case UIAnchor::FromStart:
        position = value;
        extent = size;
        break;
    case UIAnchor::FromEnd:
        // The value reaches from the parent's far edge to the near edge of the box, so it includes
        // the box's own size. With parent 1280, value 300 and size 200 the box spans 980 to 1180.
        position = parentSize - value;
        extent = size;
        break;
    case UIAnchor::Stretched:
        position = value;
        // Here value and size are both margins. With parent 1280, value 40 and size 60 the box
        // starts at 40 and is 1180 long, ending 60 short of the far edge.
        extent = parentSize - size - value;
        break;
    }
}

void UIElement::UpdateLayout(float aspect, float /*safeZone*/)
{
    // An element without a parent is laid out against the whole UI area, whose height is fixed and
    // whose width follows the aspect. Otherwise the parent's laid-out size is used, so the
    // parent's layout must already be current.
    float parentWidth = kUIHeight * aspect;
    float parentHeight = kUIHeight;
    if (m_parent != nullptr)
    {
        parentWidth = m_parent->m_layoutWidth;
        parentHeight = m_parent->m_layoutHeight;
    }
    LayoutAxis(m_horizontalMode, m_x, m_width, parentWidth, m_layoutX, m_layoutWidth);
    LayoutAxis(m_verticalMode, m_y, m_height, parentHeight, m_layoutY, m_layoutHeight);
}

void UIElement::UpdateHierarchy(float dt, float aspect, float safeZone, float& depthCounter)
{
    // A made-up walk goes through hidden elements as well, because the caller needs the placement
    // of something inside them.
    if (m_visible || g_madeUpWalks > 0)
    {
        if (m_visible)
        {
            // While it is visible the subtree may change without being tallied, so what an earlier
            // hidden walk found no longer holds.
            m_hiddenWalkKnown = false;
        }
        WalkHierarchy(dt, aspect, safeZone, depthCounter);
        return;
    }
    // Read before the walk, so a change of the panel tree during the walk leaves the stored number
    // behind and forces another walk next step.
    const uint64_t treeGeneration = Panel::GetTreeGeneration();
    const float parentWidth = m_parent != nullptr ? m_parent->m_layoutWidth : 0.0f;
    const float parentHeight = m_parent != nullptr ? m_parent->m_layoutHeight : 0.0f;
    // The walk is skipped only if nothing it depends on has moved. The parent's size is part of
    // the test because centred, end-anchored and stretched boxes are derived from it.
    if (m_hiddenWalkKnown && m_hiddenTreeGeneration == treeGeneration &&
        m_hiddenChangeGeneration == g_uiChangeGeneration && aspect == m_skippedAspect &&
        safeZone == m_skippedSafeZone && parentWidth == m_hiddenParentWidth &&
        parentHeight == m_hiddenParentHeight)
    {
        // Nothing below changes but placement, which nobody reads while it
        // is hidden: note where the walk would have started and take its
        // depth steps one by one, as the walk would, so that the elements
        // after it get the same depths to the last bit.
        m_walkSkipped = true;
        m_skippedDepth = depthCounter;
        for (int32_t i = 0; i < m_hiddenWalkCount; ++i)
        {
            depthCounter += kDepthStep;
        }
        if (g_hiddenWalkTally != nullptr)
        {
            // An enclosing hidden walk still needs these elements in its count, or its own later
            // skip would take too few depth steps. Its settled flag can stay as it is, since only
            // a settled subtree gets here.
            g_hiddenWalkTally->count += m_hiddenWalkCount;
        }
        return;
    }
    HiddenWalkTally tally;
    // A fresh tally measures this subtree alone, even when it lies inside another hidden one. The
    // outer tally is restored right after the walk and receives the sums below.
    HiddenWalkTally* outer = std::exchange(g_hiddenWalkTally, &tally);
    WalkHierarchy(dt, aspect, safeZone, depthCounter);
    g_hiddenWalkTally = outer;
    m_hiddenWalkKnown = tally.settled;
    m_hiddenWalkCount = tally.count;
    m_hiddenTreeGeneration = treeGeneration;
    m_hiddenChangeGeneration = g_uiChangeGeneration;
    m_skippedAspect = aspect;
    m_skippedSafeZone = safeZone;
    m_hiddenParentWidth = parentWidth;
    m_hiddenParentHeight = parentHeight;
    if (outer != nullptr)
    {
        outer->count += tally.count;
        outer->settled = outer->settled && tally.settled;
    }
}

// Settled means that another walk would start nothing and finish nothing: the type's own update is
// at rest, no animation is running and no cue timer is still short of its delay.
bool UIElement::IsSettled() const
{
    if (!IsUpdateSettled() || (m_player && m_player->IsRunning()))
    {
        return false;
    }
    for (int i = 0; i < kSetCount; ++i)
    {
        const size_t s = static_cast<size_t>(i);
        if (m_soundTimers[s] <= m_setSoundDelays[s])
        {
            return false;
        }
    }
    return true;
}

void UIElement::NoteOutsideChange()
{
    ++g_uiChangeGeneration;
}

void UIElement::BringUpToDate() const
{
    // The loop deliberately goes on to the root, so the outermost skipped element wins. Walking
    // from there refreshes each parent's matrix before a child multiplies by it; starting at this
    // element would build on a stale parent.
    const UIElement* skipped = nullptr;
    for (const UIElement* at = this; at != nullptr; at = at->m_parent)
    {
        if (at->m_walkSkipped)
        {
            skipped = at;
        }
    }
    if (skipped != nullptr)
    {
        // Elements are never const objects: the const getters make up the
        // left-out walk as a cache fills itself.
        const_cast<UIElement*>(skipped)->CatchUpSkippedWalk();
    }
}

void UIElement::CatchUpSkippedWalk()
{
    if (!m_walkSkipped)
    {
        return;
    }
    // The tally is taken away so that a catch-up requested in the middle of a hidden walk does not
    // count its elements there a second time.
    HiddenWalkTally* outer = std::exchange(g_hiddenWalkTally, nullptr);
    ++g_madeUpWalks;
    float depth = m_skippedDepth;
    // Time step zero recomputes the placement without advancing animations or cues. The depth
    // starts where the left-out walk would have started and runs in a local, since the shared
    // counter has already been moved past this subtree. WalkHierarchy clears the skipped flag, so
    // a second call does nothing.
    WalkHierarchy(0.0f, m_skippedAspect, m_skippedSafeZone, depth);
    --g_madeUpWalks;
    g_hiddenWalkTally = outer;
}

void UIElement::WalkHierarchy(float dt, float aspect, float safeZone, float& depthCounter)
{
    m_walkSkipped = false;
    UpdateLayout(aspect, safeZone);

    if (m_rotation == Vector3(0.0f, 0.0f, 0.0f))
    {
        m_worldMatrix = MatrixTranslation(m_layoutX, m_layoutY, m_depth);
    }
    else
    {
        // Turn about the centre of the box, not its corner.
        const float halfWidth = m_layoutWidth / 2.0f;
        const float halfHeight = m_layoutHeight / 2.0f;
        // The leftmost matrix acts first: the centre moves to the origin, the turn happens there,
        // and the last translation puts the centre back at its laid-out place.
        Matrix local = MatrixTranslation(-halfWidth, -halfHeight, 0.0f);
        local = Matrix44Multiply(
            local, MatrixRotationYawPitchRoll(m_rotation.y, m_rotation.x, m_rotation.z));
        local = Matrix44Multiply(
            local, MatrixTranslation(m_layoutX + halfWidth, m_layoutY + halfHeight, m_depth));
        m_worldMatrix = local;
    }
    m_worldColour = m_colour;

    if (m_player)
    {
        // Applied before the parent's matrix, so the pose acts in the parent's space. Children
        // pick it up because they multiply by this element's finished matrix and colour.
        m_player->Apply(dt, m_worldMatrix, m_worldColour);
    }
    if (m_parent != nullptr)
    {
        m_worldMatrix = Matrix44Multiply(m_worldMatrix, m_parent->m_worldMatrix);
        const Color& parent = m_parent->m_worldColour;
        m_worldColour = Color(m_worldColour.r * parent.r, m_worldColour.g * parent.g,
                              m_worldColour.b * parent.b, m_worldColour.a * parent.a);
    }

    // Later elements in update order sit slightly nearer the camera.
    const float depth = depthCounter;
    depthCounter = depth + kDepthStep;
    Update(dt, aspect, safeZone, depthCounter);
    // Added only after Update, so elements walked from within Update multiply by a matrix without
    // this offset. Adding it earlier would stack the parent's depth on top of the child's own.
    m_worldMatrix.m[14] += depth;

    // The flag tested is the element's own, not its parent's, so the cue timers of a shown child
    // go on counting inside a hidden parent.
    if (m_visible && m_soundsEnabled)
    {
        for (int i = 0; i < kSetCount; ++i)
        {
            const size_t s = static_cast<size_t>(i);
            if (m_soundTimers[s] <= m_setSoundDelays[s])
            {
                m_soundTimers[s] += dt;
                // The step that crosses the delay marks the cue once. From then on the timer is
                // above the delay and the outer test fails until PlayAnimation zeroes the timer
                // again.
                if (m_soundTimers[s] > m_setSoundDelays[s])
                {
                    m_soundPending[s] = true;
                }
            }
        }
    }
    if (g_hiddenWalkTally != nullptr)
    {
        ++g_hiddenWalkTally->count;
        // Checked after Update and the timers, so it describes the state this step leaves behind.
        g_hiddenWalkTally->settled = g_hiddenWalkTally->settled && IsSettled();
    }
}

void UIElement::PlaySetCues(RenderBuffer& buffer)
{
    for (int i = 0; i < kSetCount; ++i)
    {
        const size_t s = static_cast<size_t>(i);
        if (m_soundPending[s])
        {
            // Cleared whether or not a cue is sent, so one that fell due while sounds were off is
            // dropped and not heard later when they are turned on.
            m_soundPending[s] = false;
            if (m_setSounds[s] != 0 && m_soundsEnabled)
            {
                buffer.PushSpawnOneOff2DCueMessage(m_setSounds[s], m_soundStrength);
            }
        }
    }
    // The slot after the last set belongs to the focus cue. It obeys neither the sounds flag nor
    // the element's sound strength.
    bool& focusPending = m_soundPending[kSetCount];
    if (focusPending)
    {
        focusPending = false;
        if (m_focusSound != 0)
        {
            buffer.PushSpawnOneOff2DCueMessage(m_focusSound, 1.0f);
        }
    }
}

void UIElement::SyncRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                  int32_t& priorityCounter)
{
    // Comes before the visibility test, so a pending cue still plays on the step in which the
    // element disappears.
    PlaySetCues(buffer);
    if (IsVisible())
    {
        // Shown after this step's walk left it out.
        CatchUpSkippedWalk();
        // Render objects must exist before they are updated. The flag pairs each spawn with one
        // removal, here or in Despawn.
        if (!m_spawned)
        {
            SpawnRenderObjects(buffer);
            m_spawned = true;
        }
        CensusRun(CensusCategory::UIElement, static_cast<int32_t>(GetType()));
        UpdateRenderObjects(buffer, strings, priorityCounter);
    }
    else if (m_spawned)
    {
        RemoveRenderObjects(buffer);
        m_spawned = false;
    }
}

// Only creates the render objects: cues stay pending and the first update is left to
// SyncRenderObjects, which then finds the element already spawned.
void UIElement::SpawnIfVisible(RenderBuffer& buffer)
{
    if (IsVisible() && !m_spawned)
    {
        CatchUpSkippedWalk();
        SpawnRenderObjects(buffer);
        m_spawned = true;
    }
}

void UIElement::Despawn(RenderBuffer& buffer)
{
    if (m_spawned)
    {
        RemoveRenderObjects(buffer);
        m_spawned = false;
    }
}

bool UIElement::DispatchInput(const InputEvent& event, UINavigation navigation, float aspect,
                              std::vector<UIEvent>& pending)
{
    if (!IsVisible() || !IsEnabled())
    {
        return false;
    }
    return HandleInput(event, navigation, aspect, pending);
}

std::unique_ptr<UIElement> UIElement::Clone() const
{
    // The matrix, colour and layout are copied below, so they must be current first; the copy is
    // not marked as having a skipped walk to make up.
    BringUpToDate();
    std::unique_ptr<UIElement> copy = CreateCopy();
    if (!copy)
    {
        return copy;
    }
    UIElement& c = *copy;
    c.m_horizontalMode = m_horizontalMode;
    c.m_x = m_x;
    c.m_width = m_width;
    c.m_verticalMode = m_verticalMode;
    c.m_y = m_y;
    c.m_height = m_height;
    c.m_worldMatrix = m_worldMatrix;
    c.m_worldColour = m_worldColour;
    c.m_layoutX = m_layoutX;
    c.m_layoutY = m_layoutY;
    c.m_layoutWidth = m_layoutWidth;
    c.m_layoutHeight = m_layoutHeight;
    c.m_id = m_id;
    c.m_nameHash = m_nameHash;
    // The copy points at the same parent, but nothing here enters it among that parent's children;
    // that is up to the caller.
    c.m_parent = m_parent;
    c.m_hasButtonGlyphs = m_hasButtonGlyphs;
    c.m_buttonGlyphs = m_buttonGlyphs;
    c.m_animationSets = m_animationSets;
    c.m_animationDelays = m_animationDelays;
    c.m_animationPivots = m_animationPivots;
    c.m_colour = m_colour;
    c.m_rotation = m_rotation;
    c.m_depth = m_depth;
    c.m_visible = m_visible;
    c.m_enabled = m_enabled;
    c.m_focused = m_focused;
    c.m_style = m_style;
    c.m_soundsEnabled = m_soundsEnabled;
    c.m_setSounds = m_setSounds;
    c.m_setSoundDelays = m_setSoundDelays;
    c.m_focusSound = m_focusSound;
    // Timers are copied while pending marks are not, so a cue still counting in the original
    // counts on in the copy as well.
    c.m_soundTimers = m_soundTimers;
    // Not copied: the copy has no render objects, no player, nothing
    // pending, and plays its cues at full strength.
    c.m_spawned = false;
    c.m_player.reset();
    c.m_soundPending.fill(false);
    c.m_soundStrength = 1.0f;
    return copy;
}

// The nearest element with a setting of its own decides, even if that setting is Shared, which
// then hides any setting further up.
ButtonGlyphs UIElement::GetButtonGlyphs() const
{
    for (const UIElement* at = this; at != nullptr; at = at->m_parent)
    {
        if (at->m_hasButtonGlyphs)
        {
            return at->m_buttonGlyphs;
        }
    }
    return ButtonGlyphs::Shared;
}

void UIElement::SetButtonGlyphs(ButtonGlyphs glyphs)
{
    m_hasButtonGlyphs = true;
    m_buttonGlyphs = glyphs;
    ApplyButtonGlyphs(glyphs);
}

void UIElement::FollowButtonGlyphs()
{
    const ButtonGlyphs glyphs = GetButtonGlyphs();
    if (glyphs != ButtonGlyphs::Shared)
    {
        ApplyButtonGlyphs(glyphs);
    }
}

void UIElement::PassButtonGlyphs(ButtonGlyphs glyphs)
{
    // An element's own setting takes precedence over one handed down from above.
    if (!m_hasButtonGlyphs)
    {
        ApplyButtonGlyphs(glyphs);
    }
}

std::string UIElement::TextForButtonGlyphs(const std::string& text) const
{
    // Texts for everybody stay as written: only a tree given one player's
    // controls rewrites them.
    if (!HasButtonEscape(text))
    {
        return text;
    }
    const ButtonGlyphs glyphs = GetButtonGlyphs();
    return glyphs == ButtonGlyphs::Shared ? text : WithButtonGlyphs(text, glyphs);
}

UIElement* UIElement::FindChild(const char* name)
{
    return FindByNameHash(HashName(name));
}

void UIElement::SetAnimationDelay(UIAnimationSet set, float seconds)
{
    // Takes effect the next time the set is played: a running player was given its delay when it
    // was created. Unlike a delay read from a file, this one is not clamped.
    m_animationDelays[static_cast<size_t>(SetIndex(set))] = seconds;
}

void UIElement::ScreenRay(const Vector2& screenPoint, float aspect, Vector3& origin,
                          Vector3& direction)
{
    const float height = kUIHeight;
    const float width = kUIHeight * aspect;
    // The distance at which a plane of the UI's full height exactly fills the field of view, so
    // the plane z = 0 maps one to one onto UI units.
    const float distance = (height / 2.0f) / std::tan(kFieldOfView / 2.0f);
    origin = Vector3(width / 2.0f, height / 2.0f, distance);
    // Not normalised: adding the direction once to the origin gives (x, y, 0), the screen point
    // itself on the UI plane.
    direction = Vector3(screenPoint.x - width / 2.0f, screenPoint.y - height / 2.0f, -distance);
}

std::optional<Vector2> UIElement::ProjectToLocal(const Vector2& screenPoint, float aspect) const
{
    Vector3 origin;
    Vector3 direction;
    ScreenRay(screenPoint, aspect, origin, direction);
    BringUpToDate();
    const Vector3 planeOrigin = TranslationOf(m_worldMatrix);
    const Vector3 normal = Row(m_worldMatrix, 2);
    const float along = Dot3(direction, normal);
    // A ray parallel to the element's plane never meets it, for example when the box is turned
    // edge-on.
    if (along == 0.0f || !std::isfinite(along))
    {
        return std::nullopt;
    }
    // Solves for the point where the offset from the plane's origin is perpendicular to the
    // normal. A very small divisor can still overflow, which the finiteness check below catches.
    const float t = Dot3(planeOrigin - origin, normal) / along;
    const Vector3 offset = origin + direction * t - planeOrigin;
    const Vector2 local(Dot3(offset, Row(m_worldMatrix, 0)), Dot3(offset, Row(m_worldMatrix, 1)));
    if (!IsFinite(local))
    {
        return std::nullopt;
    }
    return local;
}

bool UIElement::IsInside(const Vector2& local) const
{
    // All four edges count as inside.
    return local.x >= 0.0f && local.x <= m_layoutWidth && local.y >= 0.0f &&
           local.y <= m_layoutHeight;
}

std::optional<Vector2> UIElement::PointerLocal(const InputEvent& event, float aspect) const
{
    return ProjectToLocal(Vector2(event.x, event.y), aspect);
}

std::optional<Vector2> UIElement::TouchLocal(const TouchEntry& touch, float aspect) const
{
    return ProjectToLocal(Vector2(touch.x, touch.y), aspect);
}

const TouchEntry* UIElement::FirstNewTouchInside(const InputEvent& event, float aspect,
                                                 Vector2& local) const
{
    const int count = TouchCountOf(event);
    for (int i = 0; i < count; ++i)
    {
        const TouchEntry& touch = event.touches[i];
        if (touch.isNew == 0)
        {
            continue;
        }
        const std::optional<Vector2> position = TouchLocal(touch, aspect);
        if (position && IsInside(*position))
        {
            // Written only on success, so the caller's value is untouched when null is returned.
            // The first match in the event's order wins, and the pointer refers into the event.
            local = *position;
            return &touch;
        }
    }
    return nullptr;
}

int UIElement::TouchCountOf(const InputEvent& event)
{
    // The reported count is limited to the size of the touch array, so loops built on it stay
    // within bounds whatever the event says.
    return std::clamp(event.touchCount, 0, InputEvent::kMaxTouches);
}

const TouchEntry* UIElement::FindTouch(const InputEvent& event, int32_t id)
{
    const int count = TouchCountOf(event);
    for (int i = 0; i < count; ++i)
    {
        if (event.touches[i].id == id)
        {
            return &event.touches[i];
        }
    }
    return nullptr;
}

void UIElement::SetFocused(bool focused)
{
    // Only the change from unfocused to focused queues the cue, so setting focus again is silent.
    // It waits in its slot until the next PlaySetCues.
    if (focused && !m_focused)
    {
        m_soundPending[kSetCount] = true;
    }
    m_focused = focused;
}

void UIElement::SetPlacement(UIAnchor horizontalMode, float x, float width, UIAnchor verticalMode,
                             float y, float height)
{
    m_horizontalMode = horizontalMode;
    m_x = x;
    m_width = width;
    m_verticalMode = verticalMode;
    m_y = y;
    m_height = height;
}

const std::vector<const UIAnimation*>& UIElement::GetAnimations(UIAnimationSet set) const
{
    return m_animationSets[static_cast<size_t>(SetIndex(set))];
}

void UIElement::SetAnimations(UIAnimationSet set, std::vector<const UIAnimation*> animations)
{
    // A player already running holds its own list and is not affected. The presets are borrowed
    // and must outlive the element's use of them.
    m_animationSets[static_cast<size_t>(SetIndex(set))] = std::move(animations);
}

float UIElement::GetAnimationDelay(UIAnimationSet set) const
{
    return m_animationDelays[static_cast<size_t>(SetIndex(set))];
}

const Vector2& UIElement::GetAnimationPivot(UIAnimationSet set) const
{
    return m_animationPivots[static_cast<size_t>(SetIndex(set))];
}

void UIElement::SetAnimationPivot(UIAnimationSet set, const Vector2& pivot)
{
    m_animationPivots[static_cast<size_t>(SetIndex(set))] = pivot;
}

uint32_t UIElement::GetSetCue(UIAnimationSet set) const
{
    return m_setSounds[static_cast<size_t>(SetIndex(set))];
}

float UIElement::GetSetCueDelay(UIAnimationSet set) const
{
    return m_setSoundDelays[static_cast<size_t>(SetIndex(set))];
}

void UIElement::SetSetCue(UIAnimationSet set, uint32_t cue, float delay)
{
    const size_t index = static_cast<size_t>(SetIndex(set));
    // Setting the same cue again leaves the generation alone, so a caller that repeats it every
    // step does not force hidden subtrees to be walked.
    if (m_setSounds[index] == cue && m_setSoundDelays[index] == delay)
    {
        return;
    }
    // A delay its timer has not yet passed sets a settled element counting
    // again: a hidden subtree found settled must be walked.
    ++g_uiChangeGeneration;
    m_setSounds[index] = cue;
    m_setSoundDelays[index] = delay;
}

// The set is used as an index without clamping, so it must be a valid one. Fields the version
// lacks are not read: a version 17 record holds a delay and a single name, version 20 adds a
// count, and version 27 a pivot.
bool UIElement::ReadAnimationSet(BinaryReader& reader, UIAnimationLibrary& library, int32_t version,
                                 int set)
{
    const size_t s = static_cast<size_t>(set);
    m_animationDelays[s] = FileDelay(reader.ReadSingle());
    if (version >= 27)
    {
        m_animationPivots[s].x = reader.ReadSingle();
        m_animationPivots[s].y = reader.ReadSingle();
    }
    int32_t count = 1;
    if (version >= 18)
    {
        count = reader.ReadInt32();
        // Checked before the loop, so a damaged count is refused at once and does not drive a long
        // run of reads.
        if (!reader.CountFits(count, kMinPresetNameBytes))
        {
            return false;
        }
    }
    std::vector<const UIAnimation*>& animations = m_animationSets[s];
    animations.clear();
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        // "None" and unknown names consume their bytes but add nothing, so the list may be shorter
        // than the count.
        if (const UIAnimation* animation = library.GetByName(reader))
        {
            animations.push_back(animation);
        }
    }
    return !reader.Failed();
}

bool UIElement::Load(BinaryReader& reader, UIAnimationLibrary& library, const StringPool& strings,
                     int32_t version)
{
    // The reads follow the order of the record, so none can be moved without losing the place in
    // the stream. Fields newer than the version keep the values the element already had. On
    // failure the element stays partly filled.
    m_id = reader.ReadInt32();
    m_nameHash = HashName(reader.ReadString().c_str());
    m_colour = Color::FromArgb(reader.ReadUInt32());
    m_horizontalMode = static_cast<UIAnchor>(reader.ReadInt32());
    m_x = static_cast<float>(reader.ReadInt32());
    m_width = static_cast<float>(reader.ReadInt32());
    m_verticalMode = static_cast<UIAnchor>(reader.ReadInt32());
    m_y = static_cast<float>(reader.ReadInt32());
    m_height = static_cast<float>(reader.ReadInt32());
    // The short circuit stops at the first set that fails. The third set exists only from version
    // 35 on.
    if (!ReadAnimationSet(reader, library, version, 0) ||
        !ReadAnimationSet(reader, library, version, 1))
    {
        return false;
    }
    if (version >= 35 && !ReadAnimationSet(reader, library, version, 2))
    {
        return false;
    }
    if (version >= 16)
    {
        m_rotation.x = reader.ReadSingle();
        m_rotation.y = reader.ReadSingle();
        m_rotation.z = reader.ReadSingle();
        m_depth = reader.ReadSingle();
    }
    if (version >= 19)
    {
        m_style = reader.ReadInt32();
    }
    if (version >= 38)
    {
        m_setSounds[0] = ReadNameHashNoCase(reader);
        m_setSoundDelays[0] = FileDelay(reader.ReadSingle());
        m_setSounds[1] = ReadNameHashNoCase(reader);
        m_setSoundDelays[1] = FileDelay(reader.ReadSingle());
    }
    if (version >= 46)
    {
        m_setSounds[2] = ReadNameHashNoCase(reader);
        m_setSoundDelays[2] = FileDelay(reader.ReadSingle());
    }
    // The focus cue came into the files after the sounds flag but is stored
    // before it.
    if (version >= 50)
    {
        m_focusSound = ReadNameHashNoCase(reader);
    }
    if (version >= 47)
    {
        m_soundsEnabled = reader.ReadBoolean();
    }
    // Tested before the type's own part, so LoadTypeSpecific never starts on a reader that has
    // already failed.
    if (reader.Failed())
    {
        return false;
    }
    return LoadTypeSpecific(reader, library, strings, version) && !reader.Failed();
}

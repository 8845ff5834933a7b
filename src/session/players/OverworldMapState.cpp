/*
 * Runs the map screen where the host picks the voyage's next destination and the other machines
 * mirror the choice. Two values drive it, the availability mask and the selected table index: on
 * the host they come from the owner's progress mask and a local player's stick, elsewhere from the
 * host's broadcasts. Update derives markers, padlocks, title, hint, cursor and camera from them in
 * each step. Scene objects are handled by commands, so the ids kept here tell what has been
 * spawned. OnEnter must come before Update, as it fills the marker list and spawns the selector;
 * OnExit removes what both spawned.
 */
#include "session/players/OverworldMapState.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/loc/Localization.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/Matrix.h"
#include "core/NameHash.h"
#include "game/objects/ControllerInput.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/HashedNames.h"
#include "net/GameMessages.h"
#include "net/NetworkSession.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "session/states/VoyageRecord.h"
#include "ui/elements/Panel.h"
#include "ui/elements/StaticArt.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/frontend/ScreenManager.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/Scene.h"

namespace
{

// The one is widened before the shift because progress masks are 64 bits wide. The bit must lie in
// 0..63, or the shift is undefined.
constexpr uint64_t Bit(int32_t bit)
{
    return uint64_t{1} << bit;
}

// The order matters: neighbours, the highest available destination and the next locked one are
// found by walking the index, and the index itself travels in the host's broadcast, so all
// machines need the same table. The mask bit does not follow the index: index 4 holds bit 24 and
// index 11 holds bit 16, so availability has to be tested through the mask and not by shifting
// with the index.
const std::array<OverworldMapState::MapDestination, OverworldMapState::kDestinationCount>
    kDestinations = {{
        {-3.2f, -0.11f, "DATA:Destinations\\ICEFLOE\\ICEFLOE_ENTRANCE.DESTINATION", 4001, Bit(0)},
        {-2.5f, 0.12f, "DATA:Destinations\\ICEFLOE\\ICEFLOE_2_1.DESTINATION", 4002, Bit(1)},
        {-1.96f, -0.07f, "DATA:Destinations\\ICEFLOE\\ICEFLOE_3_1.DESTINATION", 4003, Bit(2)},
        {-1.47f, 0.27f, "DATA:Destinations\\ICEFLOE\\ICEFLOE_BOSS.DESTINATION", 4004, Bit(3)},
        {-0.63f, -0.05f, "DATA:Destinations\\TAVERN\\TAVERN_ENTRANCE.DESTINATION", 4005, Bit(24)},
        {-0.36f, -0.65f, "DATA:Destinations\\TAVERN\\TAVERN_2_1.DESTINATION", 4006, Bit(5)},
        {0.35f, -0.95f, "DATA:Destinations\\TAVERN\\TAVERN_3_1.DESTINATION", 4007, Bit(6)},
        {1.15f, -0.65f, "DATA:Destinations\\TAVERN\\TAVERN_BOSS.DESTINATION", 4008, Bit(7)},
        {2.23f, -0.95f, "DATA:Destinations\\TOMB\\TOMB_ENTRANCE.DESTINATION", 4009, Bit(25)},
        {3.0f, -0.38f, "DATA:Destinations\\TOMB\\TOMB_2_1.DESTINATION", 4010, Bit(9)},
        {3.25f, 0.09f, "DATA:Destinations\\TOMB\\TOMB_3_1.DESTINATION", 4011, Bit(10)},
        {3.73f, 0.33f, "DATA:Destinations\\TOMB\\TOMB_3_3.DESTINATION", 4030, Bit(16)},
        {4.34f, 0.0f, "DATA:Destinations\\TOMB\\TOMB_BOSS.DESTINATION", 4012, Bit(11)},
        {4.7f, -0.37f, "DATA:Destinations\\LOSTCITY\\LOSTCITY_ENTRANCE.DESTINATION", 4013, Bit(26)},
        {5.65f, -0.29f, "DATA:Destinations\\LOSTCITY\\LOSTCITY_2_1.DESTINATION", 4014, Bit(13)},
        {6.36f, 0.08f, "DATA:Destinations\\LOSTCITY\\LOSTCITY_3_1.DESTINATION", 4015, Bit(14)},
        {7.0f, 0.25f, "DATA:Destinations\\LOSTCITY\\LOSTCITY_BOSS.DESTINATION", 4016, Bit(15)},
        {8.77f, 1.05f, "DATA:Destinations\\BIFROST\\BIFROST_ENTRANCE.DESTINATION", 4000, Bit(27)},
        {9.43f, 1.7f, "DATA:Destinations\\BIFROST\\BIFROST_BOSS.DESTINATION", 4017, Bit(17)},
    }};

// A direction counts when it lies within 89 degrees of the stick.
const float kDirectionThreshold = std::cos(1.5533431f);

uint32_t FileIdOf(const char* path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path);
}

// The id is worked out on the first call and kept in the static, so later spawns reuse it. The two
// functions below do the same.
uint32_t SelectorFile()
{
    static const uint32_t id = FileIdOf(OverworldMapState::kSelectorPuppet);
    return id;
}

uint32_t MarkerFile()
{
    static const uint32_t id = FileIdOf(OverworldMapState::kMarkerPuppet);
    return id;
}

uint32_t LockFile()
{
    static const uint32_t id = FileIdOf(OverworldMapState::kLockPuppet);
    return id;
}

const Color kOverworldMapStateWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color kNoAdd(0.0f, 0.0f, 0.0f, 0.0f);
constexpr uint32_t kPuppetFlags = 6;

// Indexes stay signed so that a walk can step to -1 and -1 can mean none. This test has to come
// before a cast to size_t, where -1 would turn into a huge index.
bool InTable(int32_t index)
{
    return index >= 0 && index < OverworldMapState::kDestinationCount;
}

// The nearest available index from `selection` walking by `step`; -1 when
// none.
int32_t NearestAvailable(int32_t selection, int32_t step, uint64_t availability)
{
    // The walk starts beside the selection, so it does not give the selection back, and it ends
    // when it leaves the table. From index 3 with step -1 and only bits 0 and 3 set, it passes 2
    // and 1 and returns 0. The step must not be 0, which would never leave an unavailable index.
    for (int32_t i = selection + step; InTable(i); i += step)
    {
        if (OverworldMapState::IsAvailable(i, availability))
        {
            return i;
        }
    }
    return -1;
}

// How well the way from one destination to another follows `direction`.
float Score(int32_t from, int32_t to, const Vector2& direction)
{
    const auto& a = kDestinations[static_cast<size_t>(from)];
    const auto& b = kDestinations[static_cast<size_t>(to)];
    Vector2 way{b.x - a.x, b.y - a.y};
    const float length = Length2(way);
    // Two destinations at the same point would divide by zero. The way then stays a zero vector
    // and scores 0, which is below the threshold.
    if (length > 0.0f)
    {
        way = Vector2{way.x / length, way.y / length};
    }
    // With both vectors of unit length this is the cosine of the angle between them: 1 straight
    // along the stick, 0 at a right angle, negative behind it. From index 4 to 5 the way is (0.27,
    // -0.60), about 0.66 long, so a stick pushed along +x scores about 0.41.
    return Dot2(direction, way);
}

int32_t HighestAvailable(uint64_t availability)
{
    for (int32_t i = OverworldMapState::kDestinationCount - 1; i >= 0; --i)
    {
        if (OverworldMapState::IsAvailable(i, availability))
        {
            return i;
        }
    }
    // An empty mask still yields a valid table index, so the selection can be used for lookups.
    // Confirm tests availability itself and refuses it.
    return 0;
}

} // namespace

const std::array<OverworldMapState::MapDestination, OverworldMapState::kDestinationCount>&
OverworldMapState::Destinations()
{
    return kDestinations;
}

bool OverworldMapState::IsAvailable(int32_t index, uint64_t availability)
{
    // The range test comes first, so an index outside the table counts as unavailable and does not
    // reach the array.
    return InTable(index) && (kDestinations[static_cast<size_t>(index)].mask & availability) != 0;
}

OverworldMapState::OverworldMapState(OnlineState* owner) : OnlineSubState(owner)
{
    FrontEnd& frontEnd = *owner->GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen(kScreen);
    m_title = frontEnd.FindRequiredElement<Label>(m_screen, "LabelZoneTitle");
    m_hint = frontEnd.FindRequiredElement<Label>(m_screen, "LabelLocked");
    m_newGamePlus = frontEnd.FindRequiredElement<StaticArt>(m_screen, "StaticArtNewGamePlus");
    m_view = std::make_unique<PuppetSceneView>(
        frontEnd, frontEnd.FindRequiredElement<Scene>(m_screen, "Scene3D"), FileIdOf(kMapPuppet));
    m_view->SetChromaticAberration(0.0f, 1.0f, 0.4f);
    m_view->SetBloom(0.9f, 1.0f, 0.2f, kOverworldMapStateWhite);
    m_view->SetVignette(0.7f, 0.4f, 0.4f);
}

OverworldMapState::~OverworldMapState() = default;

// Taking a mask also moves the selection to the highest available index, dropping whatever the
// player had steered to: bits 0, 1 and 2 select index 2. It must therefore run only when the mask
// is new, or it would undo each stick move.
void OverworldMapState::TakeAvailability(uint64_t mask)
{
    m_availability = mask;
    m_selection = HighestAvailable(mask);
}

void OverworldMapState::OnEnter(PooledRenderBuffer& buffer)
{
    // The selector is spawned at this far-off position, and the first Update sees the value and
    // places the cursor straight on the selection.
    m_cursorX = kCursorUnplaced;
    m_cursorY = kCursorUnplaced;
    // Zero makes the host's first update broadcast at once, since the countdown drops to -1 there.
    m_broadcastCountdown = 0;
    m_stickTimer = 0.0f;
    m_stickHeld = false;
    m_moved = false;
    m_confirmed = false;
    // On a guest these cleared values stand until the host's first message arrives; the host
    // replaces them just below.
    m_selection = 0;
    m_availability = 0;
    NetworkSession* session = GetNetworkSession();
    if (session != nullptr && session->IsHost())
    {
        TakeAvailability(m_owner->GetProgressMask(true));
    }
    m_markers.assign(kDestinations.size(), Marker());
    ConsoleFileSystem* files = GetFileSystem();
    for (size_t i = 0; i < kDestinations.size(); ++i)
    {
        m_markers[i].x = kDestinations[i].x;
        m_markers[i].y = kDestinations[i].y;
        // Asked once here and reused by UpdateLock and GetNextLocked. Without a file system no
        // destination is known, so neither padlocks nor the hint appear.
        m_markers[i].known = files != nullptr && files->Exists(FileIdOf(kDestinations[i].file));
    }
    // -2 is neither a table index nor the -1 for none, so the first UpdateHint sees a change and
    // sets the label whatever the result is.
    m_hintShown = -2;
    if (m_hint != nullptr)
    {
        m_hint->SetVisible(false);
    }
    FrontEnd& frontEnd = *GetFrontEnd();
    if (m_newGamePlus != nullptr)
    {
        m_newGamePlus->SetVisible(false);
    }
    if (UIScreen* screen = frontEnd.GetScreenManager().GetScreen(m_screen);
        screen != nullptr && screen->GetRoot() != nullptr)
    {
        // Only the host's first player sails the map: its how-to-sail hint
        // names that player's controls; on the other machines it is shared.
        const PlayerSlots& slots = m_owner->GetPlayerSlots();
        const int32_t player = slots.FirstLocalSlotWithCharacter();
        screen->GetRoot()->SetButtonGlyphs(
            session != nullptr && session->IsHost() && player >= 0
                ? GlyphsOfInput(slots.GetController(static_cast<uint32_t>(player)))
                : ButtonGlyphs::Shared);
    }
    frontEnd.ShowScreen(m_screen);
    m_timeInState = 0.0f;
    frontEnd.SetMusic(static_cast<int32_t>(HashNameNoCase(kMusic)));
    // The ambience starts only while no cue id is held, so two never play on top of each other.
    // OnExit clears the id, which lets the next entry start it again.
    if (!m_ambientCue.IsValid())
    {
        m_ambientCue = buffer.PushSpawn2DCueMessage(HashNameNoCase(kAmbience), 1.0f);
    }
    m_view->SetAnimation(kAnimIdle, 0, 0.0f);
    m_view->Show(buffer);
    m_view->SetCameraTarget(Vector3(0.0f, 0.0f, 0.0f), kCameraRate);
    SendSelector(buffer, true);
}

// The spawning call stores the id that the updating calls address, so it has to come first.
// Spawning twice without OnExit in between would lose the first puppet's id, and nothing could
// remove it.
void OverworldMapState::SendSelector(PooledRenderBuffer& buffer, bool spawn)
{
    const Matrix at = MatrixTranslation(m_cursorX, m_cursorY, kMarkerDepth);
    if (spawn)
    {
        m_selector =
            buffer.PushSpawnPuppetMessage(m_view->GetSceneId(), SelectorFile(), at,
                                          kOverworldMapStateWhite, kNoAdd, 1.0f, kPuppetFlags);
    }
    else
    {
        buffer.PushUpdatePuppetMessage(m_view->GetSceneId(), m_selector, at,
                                       kOverworldMapStateWhite, kNoAdd, 1.0f);
    }
}

void OverworldMapState::UpdateHost()
{
    const uint64_t mask = m_owner->GetProgressMask(true);
    // The comparison protects the player's steering: TakeAvailability resets the selection, so it
    // runs only when progress has really changed.
    if (mask != m_availability)
    {
        TakeAvailability(mask);
    }
    // After a broadcast the countdown goes from 10 to 0 in ten updates and reaches -1 in the
    // eleventh, which sends again. It sends even when nothing changed, so a peer that enters the
    // map later and starts with an empty mask is filled in by the next message.
    if (--m_broadcastCountdown < 0)
    {
        m_broadcastCountdown = kBroadcastCountdown;
        BroadcastSelection();
    }
}

void OverworldMapState::BroadcastSelection()
{
    if (NetworkSession* session = GetNetworkSession())
    {
        session->BroadcastMessage(
            std::make_shared<HostOverworldUpdate>(m_availability, m_selection), kBroadcastChannel);
    }
}

void OverworldMapState::Update(const RenderThreadEventList&, PooledRenderBuffer& buffer)
{
    m_view->Update(buffer);
    NetworkSession* session = GetNetworkSession();
    const bool host = session != nullptr && session->IsHost();
    if (host)
    {
        // This runs before the stick is read, so a move made in this update goes out with a later
        // broadcast.
        UpdateHost();
    }
    // The timer is lowered before MoveSelection reads it and stops at 0, the value that allows a
    // move.
    m_stickTimer = std::max(0.0f, m_stickTimer - FrontEnd::kStepTime);
    // The delay holds back steering as well as confirming. A guest never gets past this test, so
    // its selection changes only through OnNetEvent.
    if (host && m_timeInState >= kConfirmDelay)
    {
        PlayerSlots& slots = m_owner->GetPlayerSlots();
        const int32_t player = slots.FirstLocalSlotWithCharacter();
        if (player >= 0)
        {
            ControllerInput& input = slots.GetInput(static_cast<uint32_t>(player));
            // Steering comes before the button, so a press in the same step confirms the
            // destination just moved to.
            MoveSelection(input.GetMoveVector(true));
            // Confirm is called only on a press, and the cue flag is set only when it accepted the
            // destination.
            if (input.WasPressed(kConfirmButton) && Confirm())
            {
                m_confirmed = true;
            }
        }
    }
    // The clock is only a gate for input, so it stops growing once the delay is reached.
    if (m_timeInState < kConfirmDelay)
    {
        m_timeInState += FrontEnd::kStepTime;
    }
    // MoveSelection has no command buffer, so it leaves a flag for this step to turn into a sound.
    // A selection taken from the network sets no flag and plays no cue.
    if (m_moved)
    {
        buffer.PushSpawnOneOff2DCueMessage(HashNameNoCase(kMoveCue), 1.0f);
        m_moved = false;
    }
    if (m_confirmed)
    {
        buffer.PushSpawnOneOff2DCueMessage(HashNameNoCase(kConfirmCue), 1.0f);
        m_confirmed = false;
    }
    float targetX = kCursorUnplaced;
    float targetY = kCursorUnplaced;
    for (size_t i = 0; i < m_markers.size(); ++i)
    {
        Marker& marker = m_markers[i];
        // Availability is derived afresh in each update, so a new mask from either source needs no
        // further notice to reach the markers and padlocks.
        marker.available = IsAvailable(static_cast<int32_t>(i), m_availability);
        const bool selected = static_cast<int32_t>(i) == m_selection;
        UpdateMarker(marker, buffer, selected);
        UpdateLock(marker, buffer);
        if (selected)
        {
            targetX = marker.x;
            targetY = marker.y;
            if (m_title != nullptr)
            {
                m_title->SetText(GetFrontEnd()->GetString(kDestinations[i].title));
            }
        }
    }
    // Below -90 means not yet placed. The table's x runs from -3.2 to 9.43, so a real position
    // cannot be mistaken for it.
    if (m_cursorX < -90.0f)
    {
        m_cursorX = targetX;
        m_cursorY = targetY;
    }
    else
    {
        // Each step covers the fraction kStepTime * kCursorRate of the distance left, so the
        // cursor starts fast and settles slowly. The product has to stay below 1, or the cursor
        // would overshoot its target.
        m_cursorX += (targetX - m_cursorX) * FrontEnd::kStepTime * kCursorRate;
        m_cursorY += (targetY - m_cursorY) * FrontEnd::kStepTime * kCursorRate;
    }
    SendSelector(buffer, false);
    UpdateHint();
    // The cursor may go beyond the camera's bounds: on the last destination, at (9.43, 1.7), the
    // camera stays at (7.5, 1.4).
    m_view->SetCameraTarget(Vector3(std::clamp(m_cursorX, kCameraMinX, kCameraMaxX),
                                    std::clamp(m_cursorY, kCameraMinY, kCameraMaxY), 0.0f),
                            kCameraRate);
    if (m_newGamePlus != nullptr)
    {
        m_newGamePlus->SetVisible(m_owner->GetTier() > 1);
    }
    m_owner->GetPlayerSlots().ShowLevel();
}

void OverworldMapState::UpdateMarker(Marker& marker, PooledRenderBuffer& buffer, bool selected)
{
    const ObjectId scene = m_view->GetSceneId();
    if (!marker.available)
    {
        if (marker.puppet.IsValid())
        {
            buffer.PushRemovePuppetMessage(scene, marker.puppet);
            marker.puppet = ObjectId();
            // A puppet spawned again starts idle: it must be told its look
            // again.
            marker.animation = 0;
        }
        return;
    }
    if (!marker.puppet.IsValid())
    {
        marker.puppet = buffer.PushSpawnPuppetMessage(
            scene, MarkerFile(), MatrixTranslation(marker.x, marker.y, kMarkerDepth),
            kOverworldMapStateWhite, kNoAdd, 1.0f, kPuppetFlags);
        // A new marker gets its animation in the next update, through the comparison below.
        return;
    }
    const uint32_t wanted = selected ? kAnimSelected : kAnimNotSelected;
    // The command is sent only on a change, so a move of the selection costs one for the marker
    // left and one for the marker reached.
    if (wanted != marker.animation)
    {
        buffer.PushSetPuppetAnimationMessage(scene, marker.puppet, wanted, 0, 0.0f, 0);
        marker.animation = wanted;
    }
}

void OverworldMapState::UpdateLock(Marker& marker, PooledRenderBuffer& buffer)
{
    const ObjectId scene = m_view->GetSceneId();
    // A marker puppet needs availability and a padlock needs its absence, so the two replace each
    // other at the same spot. A destination that is neither available nor known shows nothing.
    const bool locked = marker.known && !marker.available;
    if (locked && !marker.lock.IsValid())
    {
        marker.lock = buffer.PushSpawnPuppetMessage(
            scene, LockFile(), MatrixTranslation(marker.x, marker.y, kMarkerDepth),
            kOverworldMapStateWhite, kNoAdd, 1.0f, kPuppetFlags);
    }
    else if (!locked && marker.lock.IsValid())
    {
        buffer.PushRemovePuppetMessage(scene, marker.lock);
        marker.lock = ObjectId();
    }
}

int32_t OverworldMapState::GetNextLocked() const
{
    for (size_t i = 0; i < m_markers.size(); ++i)
    {
        // This tests the current mask instead of the marker's stored flag, so the answer does not
        // depend on Update having run. With only bits 0 and 1 set and all files present, the
        // result is index 2.
        if (m_markers[i].known && !IsAvailable(static_cast<int32_t>(i), m_availability))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void OverworldMapState::UpdateHint()
{
    // Until the host's availability is known nothing is locked or open.
    const int32_t next = m_availability != 0 ? GetNextLocked() : -1;
    // The label is touched only when the named destination changes, which spares formatting the
    // text in each update.
    if (m_hint == nullptr || next == m_hintShown)
    {
        return;
    }
    m_hintShown = next;
    m_hint->SetVisible(next >= 0);
    if (next >= 0)
    {
        const std::string name =
            GetFrontEnd()->GetString(kDestinations[static_cast<size_t>(next)].title);
        m_hint->SetText(FormatTextInsert(GetFrontEnd()->GetString(kTextOpensNext), name.c_str()));
    }
}

void OverworldMapState::MoveSelection(const Vector2& stick)
{
    if (!InTable(m_selection))
    {
        return;
    }
    // Letting go clears both the timer and the held flag, so quick separate pushes each move at
    // once without waiting for the repeat delay.
    if (Length2(stick) <= kStickRelease)
    {
        m_stickTimer = 0.0f;
        m_stickHeld = false;
        return;
    }
    if (m_stickTimer > 0.0f)
    {
        return;
    }
    const float length = Length2(stick);
    const int32_t next = PickNeighbour(Vector2{stick.x / length, stick.y / length});
    // With nothing in that direction the timer is left at 0, so a held stick is tried again in the
    // next update and moves as soon as it is turned towards a neighbour.
    if (next == m_selection)
    {
        return;
    }
    m_selection = next;
    m_moved = true;
    // The first move of a push waits 0.3 seconds for the second, and later ones follow every 0.1
    // seconds: a held stick moves at about 0, 0.3, 0.4 and 0.5 seconds.
    if (m_stickHeld)
    {
        m_stickTimer = kRepeatSeconds;
    }
    else
    {
        m_stickTimer = kFirstRepeatSeconds;
        m_stickHeld = true;
    }
}

int32_t OverworldMapState::PickNeighbour(const Vector2& direction) const
{
    return PickNeighbour(m_selection, m_availability, direction);
}

int32_t OverworldMapState::PickNeighbour(int32_t selection, uint64_t availability,
                                         const Vector2& direction)
{
    if (!InTable(selection))
    {
        return selection;
    }
    // Only the nearest available destination on either side is a candidate:
    // the map is laid out in order, so a farther one lies behind it.
    int32_t best = selection;
    float bestScore = 0.0f;
    // From index 4 with everything available and the stick along +x, index 3 scores about -0.93
    // and is dropped, then index 5 scores about 0.41 and is chosen.
    const int32_t previous = NearestAvailable(selection, -1, availability);
    if (previous >= 0)
    {
        const float score = Score(selection, previous, direction);
        if (score > kDirectionThreshold)
        {
            best = previous;
            bestScore = score;
        }
    }
    if (selection >= kDestinationCount - 1)
    {
        return best;
    }
    const int32_t next = NearestAvailable(selection, 1, availability);
    if (next >= 0)
    {
        const float score = Score(selection, next, direction);
        // The second comparison is strict, so on equal scores the earlier destination stays
        // chosen.
        if (score > kDirectionThreshold && score > bestScore)
        {
            best = next;
        }
    }
    return best;
}

bool OverworldMapState::Confirm()
{
    // The selection can be unavailable, for instance index 0 as the fallback for an empty mask.
    if (!IsAvailable(m_selection, m_availability))
    {
        return false;
    }
    ITemplateLoader* loader = GetFrontEnd()->GetTemplateLoader();
    const GameTemplate* destination =
        loader != nullptr
            ? loader->GetTemplate(TemplateType::Destination,
                                  FileIdOf(kDestinations[static_cast<size_t>(m_selection)].file))
            : nullptr;
    // This check comes before the owner is touched, so a missing template leaves the voyage as it
    // was and the map open.
    if (destination == nullptr)
    {
        return false;
    }
    m_owner->SetNextDestination(destination);
    const DestinationFacts facts = GetDestinationFacts(m_owner->GetCurrentDestination());
    // An announceText of -1 means there is nothing to announce, and the session goes straight into
    // the level.
    m_owner->ChangeSubState(facts.announceText == -1 ? SessionSubState::InGame
                                                     : SessionSubState::DestinationAnnounce);
    return true;
}

void OverworldMapState::OnNetEvent(const NetEvent& event)
{
    if (event.type != NetEventType::MessageReceived || !event.message ||
        event.message->GetType() != HostOverworldUpdate::kTypeId)
    {
        return;
    }
    NetworkSession* session = GetNetworkSession();
    // The host is the source of these values and takes none from messages.
    if (session == nullptr || session->IsHost())
    {
        return;
    }
    const auto* update = dynamic_cast<const HostOverworldUpdate*>(event.message.get());
    if (update == nullptr)
    {
        return;
    }
    // The map follows the host alone, and only to a destination it has.
    uint32_t heldBack = 0;
    if (event.clientId != 0)
    {
        // PassPeerLine decides only whether the refusal is logged; the message is dropped either
        // way.
        if (m_owner->PassPeerLine(OnlineState::PeerLine::Overworld, event.clientId, heldBack))
        {
            Log(kLogInfo, kLogNetwork,
                "Overworld update from client %d refused: not the host (%u such lines held back)",
                static_cast<int32_t>(event.clientId), heldBack);
        }
        return;
    }
    // The index is checked before it is stored because it later indexes the table. The mask needs
    // no such check, as bits that belong to no destination match nothing.
    if (!InTable(update->GetMapNodeIndex()))
    {
        if (m_owner->PassPeerLine(OnlineState::PeerLine::Overworld, event.clientId, heldBack))
        {
            Log(kLogInfo, kLogNetwork,
                "Overworld update with destination %d refused (%u such lines held back)",
                update->GetMapNodeIndex(), heldBack);
        }
        return;
    }
    CensusActedOn(event);
    // Both values are stored directly, not through TakeAvailability, which would replace the
    // host's selection with the highest available one. The next Update shows them.
    m_selection = update->GetMapNodeIndex();
    m_availability = update->GetProgressFlags();
}

void OverworldMapState::OnExit(PooledRenderBuffer& buffer)
{
    const ObjectId scene = m_view->GetSceneId();
    for (Marker& marker : m_markers)
    {
        // A marker may hold a puppet, a padlock or neither, so invalid ids are skipped.
        for (ObjectId puppet : {marker.puppet, marker.lock})
        {
            if (puppet.IsValid())
            {
                buffer.PushRemovePuppetMessage(scene, puppet);
            }
        }
    }
    m_markers.clear();
    buffer.PushRemovePuppetMessage(scene, m_selector);
    m_selector = ObjectId();
    if (m_ambientCue.IsValid())
    {
        buffer.PushRemove2DCueMessage(m_ambientCue);
        m_ambientCue = ObjectId();
    }
    m_view->Hide(buffer);
    GetFrontEnd()->HideScreen(m_screen);
}

/*
 * Runs a boss made of a body, a head and two hands. On the owner, Fight steps a state machine: an
 * intro, then attacks by one hand at a time and, once both hands are broken, a shout that leaves
 * the head open to hits for five seconds. HandleEvent cuts into that machine from outside by
 * setting HandBroken, PhaseChange or Death. Peers take the head position, link, animations and
 * hand states from the net state. Update serves both sides: hands first, then Fight or smoothing,
 * then the render messages built from the result.
 */
#include "game/enemies/YetiBossExtension.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/Color.h"
#include "game/characters/GameplayHelpers.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/NetInputs.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetQuantization.h"
#include "render/commands/RenderBuffer.h"

namespace
{
using boss::kStep;

constexpr int32_t kHeadId = 3;
constexpr int32_t kHeadGroup = 21;
const Vector3 kHeadHalf(1.2f, 0.5f, 1.5f);
// Hand offsets from the entity's position, mirrored in x. The constructor and OnSpawn both use
// them, so the hands begin a spawn where they were built.
const Vector3 kFirstHandOffset(4.0f, 0.0f, 7.0f);
const Vector3 kSecondHandOffset(-4.0f, 0.0f, 7.0f);
// Places of the head relative to the entity. With the entity at the origin the head enters at z 6
// (rest 3 plus raise 3), settles at z 3 and goes to y -2, z 2 for the shout.
const Vector3 kLowOffset(0.0f, -2.0f, 2.0f);
const Vector3 kRestOffset(0.0f, -0.25f, 3.0f);
const Vector3 kHeadRaise(0.0f, 0.0f, 3.0f);
constexpr float kYetiBossLaneSpacing = 2.0f;
constexpr float kTargetDepth = 10.0f;
constexpr float kTargetReach = 20.0f;
constexpr float kPause = 1.0f;
constexpr float kShoutDelay = 1.0f;
constexpr float kLowerTime = 0.25f;
constexpr float kOpenTime = 5.0f;
constexpr float kLiftTime = 0.75f;
constexpr float kRoarTime = 2.5f;
constexpr float kRoarLift = 0.2f;
constexpr float kBrokenPause = 1.5f;
constexpr float kLeanBlend = 0.5f;
constexpr float kLift = 2.0f;
constexpr float kSweepDistance = 9.0f;
constexpr float kShoutDrop = 4.0f;
constexpr float kMinionDrop = 4.0f;
constexpr float kLinkValue = -0.5f;
constexpr uint32_t kLinkMode = 7;
constexpr float kMaxBlend = 0.25f;
// Stands in for the camera skew when there are no global settings.
constexpr float kDefaultSkew = 0.3f;

// The fixed timings of the follow-up slams of a repeated series.
constexpr float kRepeatRaise = 0.25f;
constexpr float kRepeatGrip = 0.3f;
constexpr float kRepeatRecovery = 0.25f;
constexpr float kRepeatSweepTime = 0.5f;
constexpr float kRepeatLift = 1.0f;
constexpr float kHandDownTime = 0.1f;

constexpr uint32_t kHeadAttach = ConstHashName("HeadAttach");

using Timings = YetiBossExtensionTemplate::HandTimings;
// One row per phase, 0 to 2. Records from version 13 on replace all three rows; older ones fight
// with these.
constexpr Timings kDefaultTimings[3] = {
    {0.75f, 0.75f, 2, 0.25f, 0.75f, 0.75f, 2.0f, 0.5f, 0.5f, 0.5f, 0.4f},
    {0.5f, 0.5f, 3, 0.25f, 0.5f, 0.75f, 2.0f, 0.5f, 0.5f, 0.3f, 0.3f},
    {0.5f, 0.5f, 4, 0.25f, 0.5f, 0.5f, 1.5f, 0.5f, 0.3f, 0.5f, 0.25f}};

} // namespace

// ---- Template ----

YetiBossExtensionTemplate::YetiBossExtensionTemplate() : EntityExtensionTemplate(kType)
{
    std::copy(std::begin(kDefaultTimings), std::end(kDefaultTimings), timings.begin());
}

void YetiBossExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<YetiBossExtension>(&entity, this));
}

// Reads the fields in record order. A field that the version lacks keeps its default, and an
// unsupported version leaves everything at its default. Version 12, for example, brings the three
// patterns and the body puppet but no minion, and fights with kDefaultTimings.
void YetiBossExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    if (!handAttack.Read(reader))
    {
        reader.MarkFailed();
        return;
    }
    introWait = reader.ReadSingle();
    breakoutTime = reader.ReadSingle();
    triggerRange = reader.ReadSingle();
    firstHandPuppet = boss::ReadFileId(reader);
    secondHandPuppet = boss::ReadFileId(reader);
    health = reader.ReadSingle();
    // Multiplied by the players and the phase: held to the boss counts' range.
    handHits = std::clamp(reader.ReadInt32(), 0, boss::kMaxCount);
    headPuppet = boss::ReadFileId(reader);
    if (version <= 9)
    {
        // Read only to get past it, then dropped. Without this read, deathTime and everything
        // after it in an old record would come from the wrong bytes.
        AreaAttackDescription old;
        if (!old.Read(reader))
        {
            reader.MarkFailed();
            return;
        }
    }
    deathTime = reader.ReadSingle();
    if (version >= 8)
    {
        slamPattern = boss::ReadPattern(reader, loader);
    }
    if (version >= 9)
    {
        bodyPuppet = boss::ReadFileId(reader);
    }
    if (version >= 10)
    {
        shoutPattern = boss::ReadPattern(reader, loader);
    }
    if (version >= 11)
    {
        sweepPattern = boss::ReadPattern(reader, loader);
    }
    if (version >= 13)
    {
        const uint32_t minionId = boss::ReadFileId(reader);
        minion = minionId != 0 ? GetEntityTemplate(loader, minionId) : nullptr;
        // The record holds the rows phase by phase, each in exactly this field order; swapping two
        // reads would swap their meaning without any error.
        for (Timings& t : timings)
        {
            t.repeatRaise = reader.ReadSingle();
            t.repeatGrip = reader.ReadSingle();
            t.repeatCount = reader.ReadInt32();
            t.repeatRecovery = reader.ReadSingle();
            t.slamRaise = reader.ReadSingle();
            t.slamGrip = reader.ReadSingle();
            t.slamRecovery = reader.ReadSingle();
            t.sweepRaise = reader.ReadSingle();
            t.sweepGrip = reader.ReadSingle();
            t.sweepRecovery = reader.ReadSingle();
            t.sweepTime = reader.ReadSingle();
        }
    }
    if (version >= 14)
    {
        minionSpacing = reader.ReadSingle();
        // The count sizes the minion list.
        minionsPerPlayer = std::clamp(reader.ReadInt32(), 0, boss::kMaxCount);
    }
    if (version >= 15)
    {
        headEntryTime = reader.ReadSingle();
    }
}

ExtensionTemplateCreator GetYetiBossExtensionTemplateCreator()
{
    return &boss::CreateTemplate<YetiBossExtensionTemplate>;
}

// ---- Boss ----

YetiBossExtension::YetiBossExtension(Entity* entity, const YetiBossExtensionTemplate* yetiTemplate)
    : EntityExtension(kType, entity, yetiTemplate), m_template(yetiTemplate)
{
    // Needs only the template, the phase and the simulation, so it can run before the hands exist.
    RestoreHands();
    boss::SetUpHealth(*entity, yetiTemplate->health, boss::DamageFactors{});
    const Vector3 at = entity->GetPosition();
    m_low = at + kLowOffset;
    m_rest = at + kRestOffset;
    m_moveStart = m_rest;
    m_headPosition = m_rest + kHeadRaise;
    m_received = m_headPosition;
    boss::SetPosition(m_headTransform, m_headPosition);
    boss::SetPosition(m_bodyTransform, at);
    // The closing numbers 1 and 2 pair with the hit tags that HandleEvent sends to hands 0 and 1;
    // the head has 3, so the tags stay distinct.
    m_hands[0] = std::make_unique<YetiBossHand>(*this, *yetiTemplate, *entity, true,
                                                at + kFirstHandOffset, 1);
    m_hands[1] = std::make_unique<YetiBossHand>(*this, *yetiTemplate, *entity, false,
                                                at + kSecondHandOffset, 2);
    m_headHandle = boss::AddBody(*entity, m_headPosition, kHeadHalf, kHeadGroup, kHeadId);
}

YetiBossExtension::~YetiBossExtension() = default;

// Gives each hand players * (handHits + phase) hits: 2 players, handHits 3 and phase 1 make 8. The
// players are counted at the time of the call, or taken as one without a simulation, so every new
// round follows the current number. Clearing the fall marks lets QueueFallHits act again.
void YetiBossExtension::RestoreHands()
{
    Simulation* simulation = GetSimulation();
    const int32_t players = simulation != nullptr ? simulation->GetActivePlayerCount() : 1;
    const int32_t hits = players * (m_template->handHits + m_phase);
    m_hitsLeft = {hits, hits};
    m_fallCounted = {false, false};
}

void YetiBossExtension::OnDeactivate()
{
    boss::RemoveBody(*GetEntity(), m_headHandle);
    for (auto& hand : m_hands)
    {
        hand->RemoveBody();
    }
}

void YetiBossExtension::OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    Entity& entity = *GetEntity();
    const Vector3 at = entity.GetPosition();
    m_bodyTransform = boss::VisualTransformAt(entity, view, at);
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_template->bodyPuppet != 0)
    {
        m_bodyPuppet = buffer.PushSpawnPuppetMessage(scene, m_template->bodyPuppet, m_bodyTransform,
                                                     white, Color(), 0.7f, 6);
    }
    m_bodyAnimation.Request(kAnimBreakoutIdle, 0, 0.0f);
    m_bodyAnimation.Send(scene, buffer, m_bodyPuppet);
    // The head takes over the body's whole transform and then has just its position replaced;
    // Update later changes nothing but the position either.
    m_headTransform = m_bodyTransform;
    m_headPosition = m_rest + kHeadRaise;
    boss::SetPosition(m_headTransform, m_headPosition);
    if (m_template->headPuppet != 0)
    {
        m_headPuppet = buffer.PushSpawnPuppetMessage(scene, m_template->headPuppet, m_headTransform,
                                                     white, Color(), 0.7f, 6);
    }
    // The head stays hidden until HeadEnter requests its idle animation.
    m_headAnimation.Request(kAnimInvisible, 0, 0.0f);
    m_headAnimation.Send(scene, buffer, m_headPuppet);
    m_hands[0]->SetTransform(m_bodyTransform, at + kFirstHandOffset);
    m_hands[1]->SetTransform(m_bodyTransform, at + kSecondHandOffset);
}

void YetiBossExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    // The link is undone while both puppets still exist. Clearing m_attached lets Update link the
    // new puppets after another spawn.
    if (m_attached)
    {
        buffer.PushUnlinkPuppetsMessage(scene, m_bodyPuppet, m_headPuppet);
        m_attached = false;
    }
    for (auto& hand : m_hands)
    {
        hand->RemoveRenderObjects(scene, buffer);
    }
    boss::RemovePuppet(scene, buffer, m_headPuppet);
    boss::RemovePuppet(scene, buffer, m_bodyPuppet);
}

Vector3 YetiBossExtension::TargetPoint() const
{
    Entity& entity = *GetEntity();
    return boss::PlayerTarget(entity, entity.GetPosition(), kTargetDepth, kTargetReach,
                              kYetiBossLaneSpacing);
}

// Hand 0 fights until its hits are used up, then hand 1 takes over. With none left the result is
// -1, which makes ChooseAttackStep begin the shout.
int32_t YetiBossExtension::ActiveHand() const
{
    return m_hitsLeft[0] > 0 ? 0 : (m_hitsLeft[1] > 0 ? 1 : -1);
}

// Enters a state and leans the body to the side of the active hand, in the same order as
// ActiveHand, or idles when both are broken. While m_leanSide is set, Update places the clip by
// that hand's x, so the body follows the hand.
void YetiBossExtension::SetStateWithLean(int32_t state)
{
    m_state = state;
    const uint32_t lean =
        m_hitsLeft[0] > 0 ? kAnimLeanRight : (m_hitsLeft[1] > 0 ? kAnimLeanLeft : kAnimIdle);
    m_bodyAnimation.Request(lean, 2, kLeanBlend);
}

// Fills the free minion slots between two rounds; phase 0 has no minions. A slot holds an entity
// id or 0, and one whose entity still exists is left alone, so the living minions of this list do
// not outnumber its slots.
void YetiBossExtension::SpawnMinions()
{
    Simulation* simulation = GetSimulation();
    if (m_phase == 0 || simulation == nullptr)
    {
        return;
    }
    if (m_minions.empty())
    {
        // Sized on the first call that finds the list empty, and kept from then on: a player who
        // joins later adds no slots.
        const int32_t slots = std::clamp(
            m_template->minionsPerPlayer * simulation->GetActivePlayerCount(), 0, boss::kMaxCount);
        m_minions.assign(static_cast<size_t>(slots), 0);
    }
    const Vector3& at = GetEntity()->GetPosition();
    for (size_t i = 0; i < m_minions.size(); ++i)
    {
        if (m_minions[i] != 0 && simulation->GetEntity(m_minions[i]) != nullptr)
        {
            continue;
        }
        uint16_t id = 0;
        if (m_template->minion != nullptr)
        {
            // Even slots go to one side and odd ones to the other. Three slots with a spacing of 5
            // stand at +5, -5 and +5, so the first and third share a spot.
            const float side = i % 2 == 0 ? m_template->minionSpacing : -m_template->minionSpacing;
            if (!simulation->SpawnEntity(id, m_template->minion,
                                         Vector3(at.x + side, at.y - kMinionDrop, at.z)))
            {
                id = 0;
            }
        }
        // After a failed spawn this stores 0, and the slot is tried again on the next call.
        m_minions[i] = id;
    }
}

// Picks the next attack and hands it to the active hand. A hand that was hit since the last choice
// answers with a sweep if it is hand 0, or with a series of slams if it is hand 1; otherwise a
// single slam follows. With no hand left the shout starts instead.
void YetiBossExtension::ChooseAttackStep()
{
    Entity& entity = *GetEntity();
    const int32_t active = ActiveHand();
    const Timings& t = m_template->timings[static_cast<size_t>(std::clamp(m_phase, 0, 2))];
    YetiBossHand::Attack attack;
    // Filled with the values of a follow-up slam first; an opening attack then replaces what
    // differs. downTime is the same for every attack.
    attack.lift = kRepeatLift;
    attack.raiseTime = kRepeatRaise;
    attack.gripTime = kRepeatGrip;
    attack.downTime = kHandDownTime;
    attack.recoveryTime = kRepeatRecovery;
    attack.sweepTime = kRepeatSweepTime;
    attack.gripAnimation = kAnimMultiGrip;
    attack.downAnimation = kAnimMultiDown;
    attack.impactAnimation = kAnimMultiImpact;
    // A series is repeatCount slams in all. With 2, the opening slam sets the counter to 1, the
    // next choice finds 1 < 2 and raises it to 2, and the one after finds 2 < 2 false and picks
    // afresh.
    const bool repeating = m_lastKind == RepeatedSlam && m_repeatCounter < m_repeatCount;
    if (!repeating)
    {
        m_repeatCounter = 0;
        attack.lift = kLift;
        if (!m_handHit)
        {
            m_lastKind = Slam;
            attack.raiseTime = t.slamRaise;
            attack.gripTime = t.slamGrip;
            attack.recoveryTime = t.slamRecovery;
            attack.gripAnimation = ConstHashName("SlamGrip");
            attack.downAnimation = ConstHashName("SlamDown");
            attack.impactAnimation = ConstHashName("SlamImpact");
        }
        else
        {
            // Used up here, so several hits during one attack still bring a single answer.
            m_handHit = false;
            if (active == 0)
            {
                m_lastKind = SweepAttack;
                attack.raiseTime = t.sweepRaise;
                attack.gripTime = t.sweepGrip;
                attack.recoveryTime = t.sweepRecovery;
                attack.sweepTime = t.sweepTime;
                attack.gripAnimation = ConstHashName("SweepGrip");
                attack.downAnimation = ConstHashName("SweepDown");
                attack.impactAnimation = ConstHashName("SweepImpact");
            }
            else if (active == 1)
            {
                m_lastKind = RepeatedSlam;
                m_repeatCount = t.repeatCount;
                attack.raiseTime = t.repeatRaise;
                attack.gripTime = t.repeatGrip;
                attack.recoveryTime = t.repeatRecovery;
            }
            else
            {
                // Both hands are broken. The kind matters only for the code below, which fetches a
                // target before the shout may start.
                m_lastKind = Slam;
            }
        }
    }
    Vector3 target;
    if (m_lastKind == Slam)
    {
        target = TargetPoint();
    }
    else if (m_lastKind == RepeatedSlam)
    {
        if (m_repeatCounter < m_repeatCount)
        {
            target = TargetPoint();
            // The last slam of a series has the fixed recovery. Follow-ups have it already, so
            // this changes something only for a series of one, whose opening slam would otherwise
            // use the template's value.
            if (m_repeatCounter == m_repeatCount - 1)
            {
                attack.recoveryTime = kRepeatRecovery;
            }
            ++m_repeatCounter;
        }
        else
        {
            // Reached with a repeatCount of 0 or less. The target stays zero, the function returns
            // below, and the next step chooses a plain slam unless the hand has been hit again.
            m_repeatCounter = 0;
        }
    }
    else
    {
        // The sweep starts on the side where the player stands and gets a distance of the opposite
        // sign. With the boss at x 50, a skew of 0.3 and the player at y 10, it starts at 50 - 4 -
        // 3 = 43 with +9 on the left, or at 50 + 6 - 3 = 53 with -9 on the right.
        const Vector3 point = TargetPoint();
        const GlobalSettingsTemplate* settings = GetGlobalSettings();
        const float skew = settings != nullptr ? settings->cameraSkew : kDefaultSkew;
        const float x = entity.GetPosition().x;
        if (point.x < x)
        {
            target.x = x - 4.0f - skew * point.y;
            attack.sweepDistance = kSweepDistance;
        }
        else
        {
            target.x = x + 6.0f - skew * point.y;
            attack.sweepDistance = -kSweepDistance;
        }
        target.y = point.y;
    }
    // An all-zero point stands for no target. The state is still ChooseAttack, so the next step
    // tries again.
    if (target.x == 0.0f && target.y == 0.0f && target.z == 0.0f)
    {
        return;
    }
    m_leanSide = active + 1;
    // The attack prepared above is dropped here, as no hand can carry it out.
    if (active < 0)
    {
        m_timer = 0.0f;
        m_headAnimation.Request(ConstHashName("ShoutStart"), 1, 0.0f);
        m_state = ShoutStart;
        return;
    }
    attack.target = target;
    m_hands[static_cast<size_t>(active)]->StartAttack(attack);
    // Goes on to wait once the started hand stops being ready; as long as both report ready, the
    // state remains ChooseAttack.
    if (!(m_hands[0]->IsReady() && m_hands[1]->IsReady()))
    {
        SetStateWithLean(WaitForHand);
    }
}

// Turns a fall below kFallDepth into ordinary hit events on the hand's own body id, so that a
// break, its damage and a phase change take the same path through HandleEvent as any other hit. It
// queues as many hits as the hand has left, at most kMaxFallHits.
void YetiBossExtension::QueueFallHits(int32_t hand)
{
    Entity& entity = *GetEntity();
    YetiBossHand& fallen = *m_hands[static_cast<size_t>(hand)];
    if (fallen.GetPosition().z >= kFallDepth)
    {
        // Back above the depth, the hand may have its next fall counted.
        m_fallCounted[static_cast<size_t>(hand)] = false;
        return;
    }
    // Once per fall: the hits already queued break it in the next step.
    if (m_fallCounted[static_cast<size_t>(hand)])
    {
        return;
    }
    m_fallCounted[static_cast<size_t>(hand)] = true;
    const int32_t hits = std::min(m_hitsLeft[static_cast<size_t>(hand)], kMaxFallHits);
    for (int32_t i = 0; i < hits; ++i)
    {
        void* block = AllocEntityEvent(sizeof(EntityEventHit));
        if (block == nullptr)
        {
            break;
        }
        entity.QueueEvent(new (block) EntityEventHit(
            entity.GetId(), 0, m_template->handAttack.damage, fallen.GetBodyId()));
    }
}

void YetiBossExtension::Fight()
{
    Entity& entity = *GetEntity();
    Simulation* simulation = GetSimulation();
    // Set anew in each step, so the body's clip is placed by a hand only during ChooseAttack and
    // WaitForHand. The timer grows before the switch: a state entered with 0 sees one kStep on its
    // first run.
    m_leanSide = 0;
    m_timer += kStep;
    m_healthFraction = boss::HealthFraction(entity);
    switch (m_state)
    {
    case IntroSearch:
        switch (boss::FindIntroTrigger(entity, m_template->triggerRange, true))
        {
        case boss::IntroTrigger::Start:
            m_timer = 0.0f;
            m_state = IntroWait;
            break;
        // Skip goes straight to the head's entry, past the wait and the breakout.
        case boss::IntroTrigger::Skip:
            m_timer = 0.0f;
            m_state = HeadEnter;
            break;
        default:
            break;
        }
        break;
    case IntroWait:
        if (m_timer >= m_template->introWait)
        {
            m_timer = 0.0f;
            m_bodyAnimation.Request(kAnimBreakout, 1, 0.25f);
            m_state = Breakout;
        }
        break;
    case Breakout:
        if (m_timer >= m_template->breakoutTime)
        {
            m_timer = 0.0f;
            m_state = HeadEnter;
        }
        break;
    // Lasts one step and sets up the move that HeadEntering carries out. The hits are worked out
    // again because the number of players may have changed since the constructor ran.
    case HeadEnter:
        m_bodyAnimation.Request(kAnimHeadEnter, 1, 0.07f);
        RestoreHands();
        m_headAnimation.Request(kAnimIdle, 0, 0.2f);
        m_moveStart = m_rest + kHeadRaise;
        m_headTransform = m_bodyTransform;
        m_headPosition = m_moveStart;
        m_timer = 0.0f;
        m_state = HeadEntering;
        break;
    case HeadEntering:
        // Moves from the raised point down to rest. With a headEntryTime of 2, after one second
        // the head is halfway, 1.5 above its rest.
        m_headPosition = boss::Lerp(m_moveStart, m_rest, m_timer / m_template->headEntryTime);
        if (m_timer > m_template->headEntryTime)
        {
            // Health is reported from here until Death clears the flag.
            m_report = true;
            m_timer = 0.0f;
            // From now on this is the head's place on the body: Lower leaves from it, and Lift and
            // RoarLift return to it.
            m_moveStart = m_headPosition;
            m_linked = true;
            m_bodyAnimation.Request(kAnimIdle, 0, 0.25f);
            m_state = Pause;
        }
        break;
    case ChooseAttack:
        ChooseAttackStep();
        break;
    case WaitForHand:
    {
        const int32_t active = ActiveHand();
        if (active < 0)
        {
            break;
        }
        QueueFallHits(active);
        m_leanSide = active + 1;
        // The hand, not m_timer, decides how long an attack lasts.
        if (m_hands[static_cast<size_t>(active)]->IsReady())
        {
            SetStateWithLean(ChooseAttack);
        }
        break;
    }
    case Pause:
        // The first round, each later one and the time after a broken hand all pass through this
        // pause before an attack is chosen.
        if (m_timer > kPause)
        {
            m_timer = 0.0f;
            m_moveStart = m_headPosition;
            SetStateWithLean(ChooseAttack);
        }
        break;
    case ShoutStart:
        if (m_timer >= kShoutDelay)
        {
            m_hands[0]->GoIdle();
            m_hands[1]->GoIdle();
            // Released from the body before Lower, since the head now travels on its own.
            m_linked = false;
            m_headAnimation.Request(ConstHashName("Shout"), 1, 0.0f);
            m_timer = 0.0f;
            m_state = Lower;
        }
        break;
    case Lower:
        // The factor 4 is one over kLowerTime, so the head reaches m_low just as the time runs out
        // and is halfway at 0.125 s. The two must be changed together.
        m_headPosition = boss::Lerp(m_moveStart, m_low, m_timer * 4.0f);
        if (m_timer >= kLowerTime)
        {
            m_headAnimation.Request(ConstHashName("ShoutLoop"), 0, 0.0f);
            const Vector3& at = entity.GetPosition();
            boss::StartPattern(entity, m_template->shoutPattern,
                               Vector3(at.x, at.y - kShoutDrop, 0.0f), false,
                               boss::OwnerKind(entity));
            m_timer = 0.0f;
            m_state = HeadOpen;
        }
        break;
    case HeadOpen:
        if (m_timer >= kOpenTime)
        {
            m_headAnimation.Request(kAnimIdle, 0, 0.2f);
            m_timer = 0.0f;
            m_state = Lift;
        }
        break;
    case Lift:
        m_headPosition = boss::Lerp(m_low, m_moveStart, m_timer / kLiftTime);
        if (m_timer >= kLiftTime)
        {
            // Starts a new round: missing minions are replaced, an unfinished slam series is
            // forgotten and both hands are whole again, with hits for the present phase. RoarEnd
            // does the same.
            SpawnMinions();
            m_repeatCounter = 0;
            RestoreHands();
            m_linked = true;
            m_timer = 0.0f;
            SetStateWithLean(Pause);
        }
        break;
    // Runs after RoarLift, although it stands before it. A phase change goes through PhaseChange,
    // RoarLift for 0.2 s, RoarEnd for 2.5 s and then Pause.
    case RoarEnd:
        if (m_timer >= kRoarTime)
        {
            SpawnMinions();
            m_repeatCounter = 0;
            RestoreHands();
            m_headAnimation.Request(kAnimIdle, 0, 0.2f);
            m_timer = 0.0f;
            SetStateWithLean(Pause);
        }
        break;
    case RoarLift:
        m_headPosition = boss::Lerp(m_low, m_moveStart, m_timer / kRoarLift);
        if (m_timer >= kRoarLift)
        {
            m_linked = true;
            m_timer = 0.0f;
            m_state = RoarEnd;
        }
        break;
    case PhaseChange:
        m_headAnimation.Request(ConstHashName("Roar"), 1, 0.2f);
        m_state = RoarLift;
        break;
    case HandBroken:
        if (m_timer >= kBrokenPause)
        {
            m_timer = 0.0f;
            SetStateWithLean(Pause);
        }
        break;
    // Entered from HandleEvent and left after one step, so the death animations are requested
    // once; Dying then waits for deathTime before the entity is removed.
    case Death:
        m_report = false;
        m_linked = true;
        m_headAnimation.Request(kAnimDeath, 1, 0.1f);
        m_bodyAnimation.Request(kAnimDeath, 1, 0.25f);
        m_state = Dying;
        break;
    case Dying:
        m_report = false;
        if (m_timer >= m_template->deathTime && simulation != nullptr && entity.IsLocallyOwned())
        {
            simulation->RemoveEntity(entity.GetId());
        }
        break;
    default:
        break;
    }
    // Worked out after the switch, so HandleEvent and the net state both go by the state in which
    // this step ended.
    m_headOpen = m_state == HeadOpen;
}

void YetiBossExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    // The hands go first, so Fight sees their readiness and positions for this step. An attack
    // that Fight starts is first stepped by the next Update.
    m_hands[0]->Update(scene, buffer);
    m_hands[1]->Update(scene, buffer);
    if (entity.IsLocallyOwned())
    {
        Fight();
    }
    else
    {
        // Peers ease toward the last received position instead of jumping to it.
        m_headPosition = SmoothTowardPosition(m_received, m_headPosition, 20.0f);
    }
    boss::SetPosition(m_headTransform, m_headPosition);
    if (m_headHit)
    {
        m_headHit = false;
        boss::HitFlash(scene, buffer, m_headPuppet, kAnimHit);
    }
    boss::RecordBody(entity, m_headHandle, m_headPosition);
    if (m_headPuppet.IsValid())
    {
        Color tint;
        Color fade;
        boss::EntityColours(entity, tint, fade);
        buffer.PushUpdatePuppetMessage(scene, m_headPuppet, m_headTransform, tint, fade, 0.0f);
    }
    // m_linked is what the fight wants and is replicated, while m_attached is what this peer has
    // already told the renderer. A message goes out only when the two differ, so once per change.
    if (m_linked && !m_attached)
    {
        buffer.PushLinkPuppetsMessage(scene, m_bodyPuppet, m_headPuppet, kHeadAttach, kLinkValue,
                                      kLinkMode);
        m_attached = true;
    }
    else if (!m_linked && m_attached)
    {
        buffer.PushUnlinkPuppetsMessage(scene, m_bodyPuppet, m_headPuppet);
        m_attached = false;
    }
    m_headAnimation.Send(scene, buffer, m_headPuppet);
    m_bodyAnimation.Send(scene, buffer, m_bodyPuppet);
    const float x = entity.GetPosition().x;
    // Maps the hand's x to a time in the lean clip, 0.5 when it is level with the body. With the
    // body at 0, hand 0 at 4 gives (0 - 4 + 10) / 20 = 0.3, and hand 1 at -4 gives 1 - 14 / 20 =
    // 0.3, so the sides mirror each other. It is pushed after the animations, so a clip requested
    // in this step comes before its time.
    if (m_leanSide == 1 && m_bodyPuppet.IsValid())
    {
        buffer.PushSetPuppetTimeMessage(scene, m_bodyPuppet,
                                        (x - m_hands[0]->GetPosition().x + 10.0f) / 20.0f, 0);
    }
    else if (m_leanSide == 2 && m_bodyPuppet.IsValid())
    {
        buffer.PushSetPuppetTimeMessage(
            scene, m_bodyPuppet, 1.0f - (x - m_hands[1]->GetPosition().x + 10.0f) / 20.0f, 0);
    }
    if (entity.IsDead())
    {
        if (m_headPuppet.IsValid())
        {
            buffer.PushSetPuppetSkinMessage(scene, m_headPuppet, kSkinSelectorHeadDamage,
                                            kSkinDeath);
        }
    }
    else
    {
        const uint32_t skin = boss::PhaseSkin(m_phase);
        if (m_headPuppet.IsValid())
        {
            buffer.PushSetPuppetSkinMessage(scene, m_headPuppet, kSkinSelectorHeadDamage, skin);
        }
        m_hands[0]->SetSkin(skin);
        m_hands[1]->SetSkin(skin);
    }
    // Runs on peers too, because the flag and the fraction travel with the net state.
    if (m_report)
    {
        boss::ReportHealth(entity, m_healthFraction);
    }
}

// Handles a hit on one hand, ignored unless the hand is busy. Every peer flashes the hand and
// notes the hit, but the owner alone counts it down, so broke can become true only there.
void YetiBossExtension::HitHand(int32_t hand, const EntityEvent& event, bool& broke)
{
    (void)event;
    YetiBossHand& hit = *m_hands[static_cast<size_t>(hand)];
    if (!hit.IsBusy())
    {
        return;
    }
    m_handHit = true;
    hit.FlashHit();
    if (!GetEntity()->IsLocallyOwned())
    {
        return;
    }
    int32_t& left = m_hitsLeft[static_cast<size_t>(hand)];
    --left;
    if (left <= 0)
    {
        hit.Break();
        ++m_handBreaks;
        m_state = HandBroken;
        broke = true;
        if (hand == 1)
        {
            // Hand 1 is the one that slams in series. Moving the counter to the end keeps the next
            // choice from going on with the broken hand's series.
            m_repeatCounter = m_repeatCount;
        }
    }
}

void YetiBossExtension::HandleEvent(const EntityEvent& event)
{
    if (event.GetKind() != EntityEventKind::Hit)
    {
        return;
    }
    Entity& entity = *GetEntity();
    const auto& hit = static_cast<const EntityEventHit&>(event);
    bool broke = false;
    if (hit.hitTag == 1)
    {
        HitHand(0, event, broke);
    }
    else if (hit.hitTag == 2)
    {
        HitHand(1, event, broke);
    }
    // The head takes damage only while open. The hit that breaks a hand also passes on to the
    // boss's health, while any lesser hit on a hand stops here.
    const bool head = hit.hitTag == kHeadId && m_headOpen;
    if (!head && !broke)
    {
        return;
    }
    m_headHit = true;
    boss::TakeHit(entity, hit, m_headTransform);
    if (entity.IsLocallyOwned())
    {
        const bool changed =
            boss::UpdatePhase(m_phase, boss::PhaseByThirds(boss::HealthFraction(entity, 1.0f)));
        // Death is tested first, since the hit that kills may also cross into a new phase.
        if (entity.IsDead())
        {
            m_state = Death;
            m_timer = 0.0f;
        }
        else if (changed)
        {
            m_state = PhaseChange;
            m_timer = 0.0f;
        }
    }
}

// ParseNetState reads these values in the same order and widths. A value added here has to be
// added there, in TakeNetState and in AddNetInputs as well. The clamp keeps the lean side within
// its two bits.
void YetiBossExtension::WriteNetState(BitStreamWriter& writer)
{
    boss::WriteHealthState(writer, m_phase, m_report, m_healthFraction);
    writer.WriteBool(m_headOpen);
    writer.WriteUInt(static_cast<uint32_t>(std::clamp(m_leanSide, 0, 2)), 2);
    writer.WriteBool(m_linked);
    WriteWorldPosition(writer, m_headPosition);
    m_headAnimation.Write(writer, kMaxBlend);
    m_bodyAnimation.Write(writer, kMaxBlend);
    m_hands[0]->WriteNetState(writer);
    m_hands[1]->WriteNetState(writer);
    writer.WriteUInt(m_handBreaks, 8);
}

// Adds the same values that WriteNetState sends, hands included.
void YetiBossExtension::AddNetInputs(NetInputs& inputs)
{
    boss::AddHealthInputs(inputs, m_phase, m_report, m_healthFraction);
    inputs.Add(m_headOpen);
    inputs.Add(m_leanSide);
    inputs.Add(m_linked);
    inputs.Add(m_headPosition);
    m_headAnimation.AddNetInputs(inputs);
    m_bodyAnimation.AddNetInputs(inputs);
    m_hands[0]->AddNetInputs(inputs);
    m_hands[1]->AddNetInputs(inputs);
    inputs.Add(m_handBreaks);
}

void YetiBossExtension::ParseNetState(BitStreamReader& reader)
{
    // Into copies of the yeti's own values, taken on only once the whole
    // state has read.
    ParsedNet& parsed = m_parsed;
    parsed.health = boss::HealthStateReader(reader, m_phase, m_report, m_healthFraction);
    parsed.headOpen = reader.ReadBool();
    parsed.leanSide = static_cast<int32_t>(reader.ReadUInt32(2));
    parsed.linked = reader.ReadBool();
    parsed.received = ReadWorldPosition(reader);
    parsed.headAnimation = m_headAnimation;
    bool first = m_firstRead;
    parsed.headAnimation.Read(reader, kMaxBlend, 4, first);
    parsed.bodyAnimation = m_bodyAnimation;
    // Set again so that both animations read with the same m_firstRead, whatever the first Read
    // did to its argument.
    first = m_firstRead;
    parsed.bodyAnimation.Read(reader, kMaxBlend, 4, first);
    parsed.hands[0] = YetiBossHand::ReadNetState(reader);
    parsed.hands[1] = YetiBossHand::ReadNetState(reader);
    parsed.breaks = static_cast<uint8_t>(reader.ReadUInt32(8));
}

void YetiBossExtension::TakeNetState()
{
    const ParsedNet& parsed = m_parsed;
    parsed.health.Apply(m_phase, m_report, m_healthFraction);
    m_headOpen = parsed.headOpen;
    m_leanSide = parsed.leanSide;
    m_linked = parsed.linked;
    // Goes to m_received and not to the shown position, which Update moves toward it.
    m_received = parsed.received;
    m_headAnimation = parsed.headAnimation;
    m_bodyAnimation = parsed.bodyAnimation;
    // Cleared here and not while parsing, so a state that was read but not taken leaves the next
    // one still counting as the first.
    m_firstRead = false;
    m_hands[0]->ApplyNetState(parsed.hands[0]);
    m_hands[1]->ApplyNetState(parsed.hands[1]);
    // Tested for inequality, so a count that wraps from 255 to 0 still shows as a break; several
    // breaks between two states give a single flash.
    if (parsed.breaks != m_handBreaks)
    {
        // Peers flash the head when a hand breaks.
        m_handBreaks = parsed.breaks;
        m_headHit = true;
    }
}

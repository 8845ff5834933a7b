/*
 * Reads a fighter's tree of combo nodes from its template and decides which node the fighter
 * starts next. Loading recurses between ReadNodeList and ReadComboNode, and a failed reader
 * unwinds the whole recursion. At run time TryStartComboOrContextAction is the entry: it offers
 * the press to a context target first, then gathers the player's situation, asks FindNextCombo for
 * a node and stores that node on the extension. The search begins at the stored node while the
 * Combo state runs and at the roots otherwise. The tree is shared between entities, so only the
 * pointer to the current node and the aimed-at id belong to one fighter.
 */
#include "game/characters/ComboExtension.h"

#include <algorithm>
#include <iterator>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/Log.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/ComboState.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/LocomotionStates.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/ControllerInput.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityState.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/SimulationContext.h"
#include "game/objects/Stats.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"

namespace
{
// What the smallest node record takes: its version byte (a refused version
// reads nothing more).
constexpr int64_t kMinNodeBytes = 1;

// A plausibility test made before any record is read. With 40 bytes left a count of 40 passes and
// 41 is refused. The product is taken in 64 bits, so a huge count from the file cannot overflow
// it.
bool CountFitsNodes(BinaryReader& reader, int32_t count)
{
    return int64_t{count} * kMinNodeBytes <= reader.BytesLeft();
}

// Reads `count` node records into `list`, dropping the ones that read as
// none. False when a subtree was refused.
bool ReadNodeList(BinaryReader& reader, ITemplateLoader& loader, int32_t count, int32_t depth,
                  std::vector<std::unique_ptr<ComboNode>>& list)
{
    // Zero or a negative count reads as an empty list and leaves the reader usable; this is how a
    // leaf node ends the recursion.
    if (count <= 0)
    {
        return true;
    }
    if (!CountFitsNodes(reader, count))
    {
        Log(kLogAlways, kLogGame, "Combo tree refused: %d nodes do not fit in the %lld bytes left",
            count, static_cast<long long>(reader.BytesLeft()));
        // Marking the reader is what stops the callers: every level of the recursion tests
        // Failed() and gives up its own node.
        reader.MarkFailed();
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<ComboNode> node = ReadComboNode(reader, loader, depth);
        // Has to come before the null test. A null node alone means a refused version, which is
        // skipped, while a failed reader means the stream can no longer be followed.
        if (reader.Failed())
        {
            return false;
        }
        if (node)
        {
            list.push_back(std::move(node));
        }
    }
    return true;
}

std::unique_ptr<EntityExtensionTemplate> CreateComboTemplate()
{
    return std::make_unique<ComboExtensionTemplate>();
}
} // namespace

// The reads below follow the record's layout, which carries no field tags, so their order cannot
// be changed without changing the files.
std::unique_ptr<ComboNode> ReadComboNode(BinaryReader& reader, ITemplateLoader& loader,
                                         int32_t depth)
{
    const int32_t version = reader.ReadByte();
    if (version < ComboNode::kMinVersion || version > ComboNode::kMaxVersion)
    {
        return nullptr;
    }
    // A root has depth 1, so depth 32 still loads and 33 is refused. The test sits after the
    // version byte, so a record of a refused version is merely dropped at any depth.
    if (depth > kMaxComboTreeDepth)
    {
        Log(kLogAlways, kLogGame, "Combo tree refused: nested deeper than %d nodes",
            kMaxComboTreeDepth);
        reader.MarkFailed();
        return nullptr;
    }
    auto node = std::make_unique<ComboNode>();
    node->inputKind = reader.ReadByte();
    node->directionKind = reader.ReadByte();
    node->stateKind = reader.ReadInt32();
    node->settings = ReadComboStateSettings(reader, loader);
    if (node->settings != nullptr &&
        static_cast<int32_t>(node->settings->GetType()) != node->stateKind)
    {
        // The move reads the settings as its own kind; a file that pairs
        // them otherwise gets a node that never starts.
        Log(kLogAlways, kLogGame, "Combo node: settings of kind %d for a move of kind %d dropped",
            static_cast<int32_t>(node->settings->GetType()), node->stateKind);
        // The node stays in the list with its children, but IsStartable turns it down in both the
        // player's and the random choice.
        node->settings.reset();
    }
    // The children are stored in the middle of the record, so the whole subtree is read before the
    // conditions and costs of this node.
    const int32_t childCount = reader.ReadInt32();
    if (reader.Failed() || !ReadNodeList(reader, loader, childCount, depth + 1, node->children))
    {
        return nullptr;
    }
    node->minUpgradeLevel = reader.ReadInt32();
    node->allowedWhileRunning = reader.ReadBoolean();
    node->staminaCost = reader.ReadInt32();
    node->needsKnockedDownTarget = reader.ReadBoolean();
    node->needsGround = reader.ReadBoolean();
    node->minCharacterLevel = reader.ReadInt32();
    node->allowedWhileChangingLane = reader.ReadBoolean();
    node->superConsumableCost = reader.ReadInt32();
    node->chainsWithoutTarget = reader.ReadBoolean();
    // Version 13 ends before this flag, 14 adds it and 15 adds the next one too. An older record
    // keeps the member's default, false.
    if (version >= 14)
    {
        node->needsMissingHealth = reader.ReadBoolean();
    }
    if (version >= 15)
    {
        node->holdInput = reader.ReadBoolean();
    }
    // The reads since the children are not tested one by one; this single test drops a node whose
    // record was cut off.
    if (reader.Failed())
    {
        return nullptr;
    }
    return node;
}

ComboExtensionTemplate::ComboExtensionTemplate() : EntityExtensionTemplate(ExtensionType::Combo) {}

// The extension keeps a pointer to this template and later to nodes inside it, so the template
// must outlive the entities made from it.
void ComboExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<ComboExtension>(&entity, this));
}

void ComboExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    machine.AddState(std::make_unique<Combo>(&entity));
}

void ComboExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    // Cleared before the version test, so loading again never mixes two trees, and a version above
    // the maximum leaves an empty tree without failing the reader.
    m_roots.clear();
    if (reader.ReadByte() > kMaxVersion)
    {
        return;
    }
    const int32_t count = reader.ReadInt32();
    if (reader.Failed())
    {
        return;
    }
    if (!ReadNodeList(reader, loader, count, 1, m_roots))
    {
        // A refused subtree leaves no half-read tree behind.
        m_roots.clear();
    }
}

// ---- Input tests ----

namespace
{
constexpr int32_t kFirstInputKind = 1;
constexpr int32_t kLastInputKind = 12;
// The ControllerInput button of each input kind, 1 to 12.
constexpr int32_t kInputButtons[] = {3, 4, 5, 6, 7, 13, 8, 14, 25, 26, 23, 24};
// The input kinds whose button counts while merely down.
constexpr int32_t kHeldKindTrigger = 8;
constexpr int32_t kHoldableKind = 6;
// The last kind whose button the block's button test covers.
constexpr int32_t kLastButtonKind = 8;

// The random choice's key: the first of these that holds names the kind.
struct KeyTest
{
    int32_t button;
    // True accepts the button for as long as it is down, false only on its new press.
    bool held;
    int32_t kind;
};
// The order is the priority, as the search stops at the first hit. With buttons 3 and 5 newly
// pressed together the key is kind 3. Button 13 counts while held, so holding it hides new presses
// of every button listed after it.
constexpr KeyTest kKeyTests[] = {
    {5, false, 3}, {3, false, 1}, {6, false, 4},  {4, false, 2},   {13, true, 6},   {7, false, 5},
    {14, true, 8}, {8, false, 7}, {25, false, 9}, {26, false, 10}, {23, false, 11}, {24, false, 12},
};

// Left or right on the left stick or the d-pad; up on either.
constexpr int32_t kSideButtons[] = {21, 22, 18, 16};
constexpr int32_t kUpButtons[] = {19, 15};

// Also the button of input kind 1, which is why a press has to be offered to the context target
// before the tree is searched.
constexpr int32_t kContextButton = 3;
constexpr float kLateJumpAirTime = 0.2f;
constexpr int32_t kKnockDownState = 13;
constexpr int32_t kMoveState = 3;
constexpr int32_t kUpgradeTrack = 1;
constexpr float kReachHalfExtent = 1.0f;

// The table starts at kind 1, so the index is the kind less one: kind 6 reads entry 5, button 13.
// The range test guards the table against kinds that come straight from the file.
int32_t ButtonOfKind(int32_t inputKind)
{
    if (inputKind < kFirstInputKind || inputKind > kLastInputKind)
    {
        return -1;
    }
    return kInputButtons[inputKind - kFirstInputKind];
}

} // namespace

int32_t ButtonOfComboInput(ComboInputKind kind)
{
    return ButtonOfKind(static_cast<int32_t>(kind));
}

int32_t ComboContextButton()
{
    return kContextButton;
}

namespace
{

bool IsStartable(const ComboNode& node)
{
    // A node whose settings were refused has nothing for its move to run on.
    return node.settings != nullptr;
}
} // namespace

bool ComboInputMatches(const ControllerInput& input, int32_t inputKind, bool hold)
{
    const int32_t button = ButtonOfKind(inputKind);
    if (button < 0)
    {
        return false;
    }
    // Kind 8 passes on every call while its button is down, so such a node can start again without
    // a new press. Kind 6 does so only when the node asks for it.
    if (inputKind == kHeldKindTrigger || (inputKind == kHoldableKind && hold))
    {
        return input.IsDown(button);
    }
    return input.IsPressedEdge(button);
}

bool ComboDirectionMatches(const ControllerInput& input, int32_t directionKind)
{
    switch (directionKind)
    {
    case 0:
        return true;
    case 1:
        return std::any_of(std::begin(kSideButtons), std::end(kSideButtons),
                           [&](int32_t b) { return input.IsDown(b); });
    case 2:
        return std::any_of(std::begin(kSideButtons), std::end(kSideButtons),
                           [&](int32_t b) { return input.IsRecentlyPressed(b); });
    case 3:
        return std::any_of(std::begin(kUpButtons), std::end(kUpButtons),
                           [&](int32_t b) { return input.IsDown(b); });
    // A node with an unknown direction can load but is never picked for a player. The random
    // choice does not test directions at all.
    default:
        return false;
    }
}

bool IsInputKindDown(const ControllerInput& input, int32_t inputKind)
{
    const int32_t button = ButtonOfKind(inputKind);
    return button >= 0 && input.IsDown(button);
}

bool IsComboButtonDown(const Entity& entity)
{
    const auto* combo =
        static_cast<const ComboExtension*>(entity.GetExtension(ExtensionType::Combo));
    const ComboNode* node = combo != nullptr ? combo->GetCurrentNode() : nullptr;
    // Also covers an entity that has no combo extension or has not started a node yet, since both
    // leave the node null.
    if (node == nullptr || node->inputKind < kFirstInputKind || node->inputKind > kLastButtonKind)
    {
        return false;
    }
    return IsInputKindDown(entity.GetInput(), node->inputKind);
}

// ---- ComboExtension ----

ComboExtension::ComboExtension(Entity* entity, const ComboExtensionTemplate* comboTemplate)
    : EntityExtension(ExtensionType::Combo, entity, comboTemplate), m_comboTemplate(comboTemplate)
{
}

const ComboNode* ComboExtension::FindNextCombo(const ComboSituation& situation)
{
    // The extension's work: the entity manager has no update of it to count.
    CensusExtensionAtWork(GetType());
    Entity* entity = GetEntity();
    // The stored node is not cleared when a combo ends, so it counts as a starting point only
    // while the Combo state is active. Otherwise the search begins at the roots.
    const ComboNode* start = entity->IsInState(Combo::kId) ? m_currentNode : nullptr;
    if (entity->GetTemplate()->GetKind() != EntityKind::Player)
    {
        return ChooseAtRandom(start);
    }
    const ComboNode* node = MatchInput(start, situation);
    if (node == nullptr)
    {
        return nullptr;
    }
    // Tested after the match, so an unaffordable node hides no cheaper one
    // behind it.
    if (node->staminaCost > 0 && situation.stamina < node->staminaCost)
    {
        const auto* visuals =
            dynamic_cast<const VisualsExtension*>(entity->GetExtension(ExtensionType::Visuals));
        // The event is a hint for the player, so it is left out for one with no stamina at all and
        // where there is no transform to place it at. The node is refused either way.
        if (situation.maxStamina > 0 && visuals != nullptr)
        {
            entity->GetEventPlayer().FireEvent(kNoStaminaEvent, visuals->GetTransform(), Vector3(),
                                               1.0f, 0);
        }
        return nullptr;
    }
    // Stamina was only compared, not spent: a cost of 30 passes with 30 and fails with 29.
    return node;
}

// The first candidate that passes every test wins, so order in the file matters. A node open to
// any direction, placed before a sibling on the same input that wants left or right, hides that
// sibling whenever its own conditions hold.
const ComboNode* ComboExtension::MatchInput(const ComboNode* start, const ComboSituation& s) const
{
    const std::vector<std::unique_ptr<ComboNode>>* candidates = &m_comboTemplate->GetRoots();
    if (start != nullptr)
    {
        // A combo does not continue into empty air unless the node says so.
        if (!start->chainsWithoutTarget && !s.somethingInReach)
        {
            return nullptr;
        }
        // After a node without children the roots stay the candidates, so the player can begin a
        // fresh combo out of the last move. If there are children and none matches, the roots are
        // not tried.
        if (!start->children.empty())
        {
            candidates = &start->children;
        }
    }
    const ControllerInput& input = GetEntity()->GetInput();
    for (const std::unique_ptr<ComboNode>& candidate : *candidates)
    {
        const ComboNode& n = *candidate;
        if (IsStartable(n) && s.superConsumables >= n.superConsumableCost &&
            s.upgradeLevel >= n.minUpgradeLevel && s.characterLevel >= n.minCharacterLevel &&
            ComboInputMatches(input, n.inputKind, n.holdInput) &&
            ComboDirectionMatches(input, n.directionKind) &&
            (n.allowedWhileRunning || !s.running) &&
            (!n.needsKnockedDownTarget || s.knockedDownTargetInReach) &&
            (!n.needsGround || s.grounded) && (n.allowedWhileChangingLane || !s.changingLane) &&
            (!n.needsMissingHealth || s.missingHealth))
        {
            return &n;
        }
    }
    return nullptr;
}

// Looks only at the pressed input and at whether the node can start. Costs, levels, direction,
// ground and reach are left out, which is why other entities need no gathered situation.
const ComboNode* ComboExtension::ChooseAtRandom(const ComboNode* start) const
{
    const ControllerInput& input = GetEntity()->GetInput();
    int32_t key = 0;
    for (const KeyTest& test : kKeyTests)
    {
        if (test.held ? input.IsDown(test.button) : input.IsPressedEdge(test.button))
        {
            key = test.kind;
            break;
        }
    }
    // Kept between calls to reuse its storage. It holds pointers from the last search, so it must
    // be cleared before use, and it makes this method unfit for more than one thread.
    static std::vector<const ComboNode*> candidates;
    const auto collect = [&](const std::vector<std::unique_ptr<ComboNode>>& list)
    {
        candidates.clear();
        for (const std::unique_ptr<ComboNode>& node : list)
        {
            if (node->inputKind == key && IsStartable(*node))
            {
                candidates.push_back(node.get());
            }
        }
    };
    candidates.clear();
    if (start != nullptr)
    {
        collect(start->children);
    }
    // Unlike the player's search, this falls back to the roots also when the current node has
    // children but none of them fits the pressed input.
    if (candidates.empty())
    {
        collect(m_comboTemplate->GetRoots());
    }
    SimulationContext* context = GetSimulationContext();
    // Must precede the draw: a count of 0 would divide by zero. An empty choice also takes no
    // number from the shared generator, so the sequence advances only for a real pick.
    if (candidates.empty() || context == nullptr)
    {
        return nullptr;
    }
    const int32_t count = static_cast<int32_t>(candidates.size());
    // With three candidates a draw of 7 gives 7 % 3 = 1, the second one in file order.
    return candidates[static_cast<size_t>(context->rng.Next() % count)];
}

// ---- The combo start query ----

namespace
{
// Hands a new press of the action button to the context target the entity
// stands at; true when it did.
bool HandToContextTarget(Entity& entity)
{
    if (!entity.GetInput().IsPressedEdge(kContextButton))
    {
        return false;
    }
    const auto* action = FindHooks<ContextActionHooks>(&entity, ExtensionType::ContextAction);
    Simulation* simulation = entity.GetSimulation();
    if (action == nullptr || simulation == nullptr || action->GetTargetId() == 0)
    {
        return false;
    }
    Entity* target = simulation->GetEntity(action->GetTargetId());
    auto* targetHooks = FindHooks<ContextTargetHooks>(target, ExtensionType::ContextTarget);
    if (targetHooks == nullptr)
    {
        return false;
    }
    targetHooks->Activate(entity);
    return true;
}

// Fills what can be found and leaves the rest at its defaults. Without a listener the levels and
// consumables stay 0, so nodes that ask for more are refused.
void GatherPlayerSituation(Entity& entity, ComboSituation& s)
{
    Simulation* simulation = entity.GetSimulation();
    SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
    const uint16_t id = entity.GetId();
    if (listener != nullptr)
    {
        s.upgradeLevel = listener->GetUpgradeLevel(id, kUpgradeTrack);
        s.characterLevel = listener->GetPlayerLevel(id);
        s.superConsumables = listener->GetConsumableCount(id, GetSuperConsumable());
    }
    const auto* move = dynamic_cast<const Move*>(entity.FindState(kMoveState));
    s.running = move != nullptr && entity.IsInState(kMoveState) && move->IsSprinting();
    // The fraction is cut off, so a pool of 29.9 counts as 29 and does not pay for a cost of 30.
    s.stamina = static_cast<int32_t>(entity.GetPools().Get(PoolId::Stamina, 0.0f));
    s.maxStamina = static_cast<int32_t>(entity.GetStats().Get(StatId::MaxStamina, 0.0f));
    s.missingHealth = entity.GetStats().Get(StatId::MaxHealth, 0.0f) -
                          entity.GetPools().Get(PoolId::Health, 0.0f) >
                      0.0f;

    const auto* physics =
        static_cast<const PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
    if (physics == nullptr || simulation == nullptr)
    {
        // The fields below stay false, so nodes that need the ground or a knocked-down target are
        // refused.
        return;
    }
    // For the late press below, an air time of 0.15 counts as grounded and 0.2 does not. It
    // applies only where the lane has no floor at this x, so it does not cover the air above a
    // floor.
    const Vector3& at = entity.GetPosition();
    // A press just after running off a ledge still counts as on the ground.
    s.grounded =
        physics->IsOnGround() ||
        (entity.GetInput().IsPressedEdge(kContextButton) &&
         physics->GetAirTime() < kLateJumpAirTime &&
         simulation->GetLanes().FloorHeight(entity.GetLane(), at.x) <= LaneFloor::kNoFloorHeight);
    s.changingLane = physics->IsChangingLane();

    const float height = physics->GetPhysicsTemplate().bodyHeight;
    const auto* visuals = FindHooks<VisualsHooks>(&entity, ExtensionType::Visuals);
    const bool left = visuals != nullptr && visuals->IsFacingLeft();
    // The box begins at the entity and reaches ahead. At x 10, facing right, the centre is 11 and
    // the box spans 10 to 12, from the feet up to the body height.
    const Vector3 centre(at.x + (left ? -kReachHalfExtent : kReachHalfExtent), at.y,
                         at.z + 0.5f * height);
    const Vector3 half(kReachHalfExtent, kReachHalfExtent, 0.5f * height);
    static std::vector<CollisionHit> hits;
    simulation->GetCollisionHistory().QueryBox(
        centre, half, GetAttackHitMask(entity.GetTemplate()->GetKind()), hits, 0);
    const int32_t lane = entity.GetLane();
    bool foeInLane = false;
    for (const CollisionHit& hit : hits)
    {
        const Entity* other = hit.entity;
        if (other == nullptr || other == &entity)
        {
            continue;
        }
        if (other->GetTemplate()->GetKind() != EntityKind::Object)
        {
            // Set before the test for death, so a dead body still lets a combo continue, though it
            // is never aimed at.
            s.somethingInReach = true;
            const bool inLane = other->GetLane() == lane;
            // Takes the first living foe and replaces it at most once, by the first in the
            // player's lane. Hits 7 (other lane), 9 and 12 (both own lane) give 9.
            if (!other->IsDead() && (s.foeInReach == 0 || (inLane && !foeInLane)))
            {
                s.foeInReach = other->GetId();
                foeInLane = inLane;
            }
        }
        if (!s.knockedDownTargetInReach && !other->IsDead() && other->IsInState(kKnockDownState) &&
            other->GetLane() == lane)
        {
            s.knockedDownTargetInReach = true;
        }
    }
}
} // namespace

// Returns true only when a node was found. A press handed to a context target gives false, so
// callers do not take it for a started move.
bool TryStartComboOrContextAction(Entity& entity, bool chainOnly)
{
    auto* combo = static_cast<ComboExtension*>(entity.GetExtension(ExtensionType::Combo));
    // A remote copy only shows what its owner does.
    if (combo == nullptr || !entity.IsLocallyOwned())
    {
        return false;
    }
    // The order matters: the press goes to the target even while the entity carries something, and
    // carrying then blocks any combo.
    if (HandToContextTarget(entity) || IsCarrying(entity))
    {
        return false;
    }
    ComboSituation situation;
    if (entity.GetTemplate()->GetKind() == EntityKind::Player)
    {
        GatherPlayerSituation(entity, situation);
    }
    const ComboNode* node = combo->FindNextCombo(situation);
    if (node == nullptr)
    {
        return false;
    }
    // Stored before the state is requested, because the moves read their settings from the current
    // node when they are entered. With chainOnly it changes at once too, while the old move is
    // still running.
    combo->SetCurrentNode(node);
    // Nothing else aims a player's combo: it aims at the foe in reach, and
    // with none keeps the aim it had.
    if (situation.foeInReach != 0)
    {
        combo->SetComboTarget(situation.foeInReach);
    }
    if (!chainOnly)
    {
        entity.RequestState(Combo::kId, EntityState::kDefaultParam);
    }
    return true;
}

ExtensionTemplateCreator GetComboExtensionTemplateCreator()
{
    return &CreateComboTemplate;
}

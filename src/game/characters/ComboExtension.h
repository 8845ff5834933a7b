#pragma once
// The combo tree of a fighter and the extension that walks it (extension
// type 12).
//
// Every fighting entity's template carries a tree of combo nodes: which
// input starts a node, under which conditions, at what cost, which combo
// move runs it with which settings, and which nodes may follow. Players pick
// the next node by matching their input and situation against the tree in
// file order; every other entity (AI presses the same buttons) picks at
// random among the nodes of the pressed input, from the simulation's shared
// generator, so every run with the same seed picks the same way. A found
// node runs in the Combo state (4).
//
// The tree is read once with the entity template and shared by every entity
// built from it; each entity's extension only points into it. Main thread
// only.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/characters/ComboStateSettings.h"
#include "game/objects/EntityExtension.h"

class ControllerInput;

// Which input starts a node (the `inputKind` of a node). 1-8 are the face
// buttons, shoulders and triggers, 9-12 the right stick as buttons; any
// other value never matches.
enum class ComboInputKind : int32_t
{
    None = 0,
    A = 1,
    B = 2,
    X = 3,
    Y = 4,
    LeftShoulder = 5,
    LeftTrigger = 6,
    RightShoulder = 7,
    RightTrigger = 8,
    RightStickLeft = 9,
    RightStickRight = 10,
    RightStickUp = 11,
    RightStickDown = 12,
};

struct ComboNode
{
    static constexpr int32_t kMinVersion = 13;
    static constexpr int32_t kMaxVersion = 15;

    int32_t inputKind = 1;
    // 0 any, 1 left or right held, 2 left or right just pressed, 3 up held;
    // any other value never matches.
    int32_t directionKind = 0;
    // The ComboStateKind that runs the node; a value naming no move ends the
    // combo at once.
    int32_t stateKind = 0;
    // Of the kind named by stateKind; null when its record was refused or
    // named another kind (such a node is never started).
    std::unique_ptr<ComboStateSettings> settings;
    std::vector<std::unique_ptr<ComboNode>> children;
    int32_t minUpgradeLevel = 0;
    int32_t minCharacterLevel = 0;
    int32_t superConsumableCost = 0;
    int32_t staminaCost = 0;
    bool allowedWhileRunning = true;
    bool chainsWithoutTarget = false;
    bool needsKnockedDownTarget = false;
    bool needsGround = true;
    bool allowedWhileChangingLane = false;
    bool needsMissingHealth = false;
    // Input kind 6 only: the button need only be down.
    bool holdInput = false;
};

// The node's settings as the move of that settings class reads them; null
// when the node has none of that kind.
template <class Settings> const Settings* GetNodeSettings(const ComboNode* node)
{
    if (node == nullptr || node->settings == nullptr ||
        node->settings->GetType() != Settings::kKind)
    {
        return nullptr;
    }
    return static_cast<const Settings*>(node->settings.get());
}

// A tree nested deeper than this is refused whole: recursion on file data
// stays bounded.
constexpr int32_t kMaxComboTreeDepth = 32;

// One node record and its subtree. Null for a version outside 13..15 (only
// that byte is read). A child count that cannot fit in the bytes left, or a
// subtree deeper than kMaxComboTreeDepth (depth 1 is a root), is logged and
// fails the reader; the node is then null and nothing of it is kept.
std::unique_ptr<ComboNode> ReadComboNode(BinaryReader& reader, ITemplateLoader& loader,
                                         int32_t depth);

class ComboExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kMaxVersion = 1;

    ComboExtensionTemplate();

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Adds the Combo state (4).
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    // Version byte (at most 1), int32 node count, the root nodes. A count
    // that cannot fit in the bytes left, or any refused subtree, leaves the
    // tree empty and the reader failed.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    const std::vector<std::unique_ptr<ComboNode>>& GetRoots() const { return m_roots; }

private:
    std::vector<std::unique_ptr<ComboNode>> m_roots;
};

// What a player's situation allows; every other entity passes all zeros.
struct ComboSituation
{
    int32_t upgradeLevel = 0;
    int32_t characterLevel = 0;
    bool running = false;
    int32_t stamina = 0;
    int32_t maxStamina = 0;
    int32_t superConsumables = 0;
    bool knockedDownTargetInReach = false;
    bool grounded = false;
    bool somethingInReach = false;
    bool changingLane = false;
    bool missingHealth = false;
    // The living foe in reach a player's combo aims at (one in the
    // player's own lane first); 0 for none.
    uint16_t foeInReach = 0;
};

class ComboExtension : public EntityExtension
{
public:
    // The entity event fired when a player lacks the stamina for a node.
    static constexpr int32_t kNoStaminaEvent = 13;

    ComboExtension(Entity* entity, const ComboExtensionTemplate* comboTemplate);

    // The node the situation and the entity's input choose, or null. Does
    // not change currentNode.
    const ComboNode* FindNextCombo(const ComboSituation& situation);

    const ComboExtensionTemplate* GetComboTemplate() const { return m_comboTemplate; }
    // The node started last (points into the shared tree); null at first.
    const ComboNode* GetCurrentNode() const { return m_currentNode; }
    void SetCurrentNode(const ComboNode* node) { m_currentNode = node; }
    // The entity the combo is aimed at; 0 for none.
    uint16_t GetComboTarget() const { return m_comboTarget; }
    void SetComboTarget(uint16_t id) { m_comboTarget = id; }

private:
    const ComboNode* MatchInput(const ComboNode* start, const ComboSituation& situation) const;
    const ComboNode* ChooseAtRandom(const ComboNode* start) const;

    const ComboExtensionTemplate* m_comboTemplate;
    const ComboNode* m_currentNode = nullptr;
    uint16_t m_comboTarget = 0;
};

// The controller button (ControllerButton) that starts nodes of an input
// kind; -1 for None and any kind outside 1-12.
int32_t ButtonOfComboInput(ComboInputKind kind);
// The button that hands a press to the context target a character stands
// at (a chest, a door, a mount) before any combo node is looked for.
int32_t ComboContextButton();

// The button test of an input kind: newly pressed for kinds 1-5, 7 and
// 9-12, down for 8 and for 6 with `hold`; false for any other kind.
bool ComboInputMatches(const ControllerInput& input, int32_t inputKind, bool hold);
// The direction test of a node; false for an unknown kind.
bool ComboDirectionMatches(const ControllerInput& input, int32_t directionKind);
// Whether the button of an input kind (1-12) is down; false for any other.
bool IsInputKindDown(const ControllerInput& input, int32_t inputKind);
// The entity's current combo node has an input kind of 1-8 whose button is
// down. Kinds 9-12 answer false.
bool IsComboButtonDown(const Entity& entity);
// The combo start query of the idle, move, attack, column and jump states:
// hands a new press of button 3 to the context target the entity stands at,
// else finds the next node. A found node becomes the current node and,
// unless `chainOnly`, the Combo state is requested. True when a node was
// found. Only a locally owned entity starts anything.
bool TryStartComboOrContextAction(Entity& entity, bool chainOnly);

ExtensionTemplateCreator GetComboExtensionTemplateCreator();

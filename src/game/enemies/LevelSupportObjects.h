#pragma once
// Small extensions that tie a level together:
// - The moving chunk activator (type 105): a lever a player uses once to
//   start the moving behaviour of its chunk, which reads the activated flag.
//   Record: one version byte, read and ignored. Replicates one bit.
// - The notification area (type 104): shows a text in a player's
//   notification panel the first time that player comes near, optionally
//   only to players with an unspent upgrade point. Record: version byte (2
//   only), float x range, float lane range, int32 style, float duration,
//   int32 text string id, int32 condition.
// - The persistent object marker (type 113): no extension; an entity whose
//   template carries it travels into the next level (the simulation records
//   it at the level's end, the session re-creates it). Record: one version
//   byte, read and ignored.
// - The attack pattern runner (type 110): plays an attack pattern at its
//   entity from activation and, when the timeline has run its length, plays
//   it again (repeat) or removes the entity. Record: version byte (2 or 3),
//   the pattern path (kind 10), the timeline name (kept as its hash), from
//   version 3 bool repeat.
// Main thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "game/levels/LevelHooks.h"
#include "game/objects/EntityExtension.h"

class AttackPatternTemplate;
class ContextTargetExtension;

class MovingChunkActivatorExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = kMovingChunkActivatorType;

    MovingChunkActivatorExtensionTemplate() : EntityExtensionTemplate(kType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
};

class MovingChunkActivatorExtension : public EntityExtension, public MovingChunkActivatorHooks
{
public:
    static constexpr int32_t kType = MovingChunkActivatorExtensionTemplate::kType;

    MovingChunkActivatorExtension(Entity* entity,
                                  const MovingChunkActivatorExtensionTemplate* activatorTemplate);

    void OnActivate() override;
    // Once used, the context target is switched off on every peer.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool ListensToEvents() const override { return true; }
    // A use on the owner sets the flag; other peers learn it by replication.
    void HandleEvent(const EntityEvent& event) override;
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // MovingChunkActivatorHooks.
    bool IsActivated() const override { return m_activated; }

private:
    ContextTargetExtension* m_contextTarget = nullptr;
    bool m_activated = false;
    bool m_parsedActivated = false;
};

class NotificationAreaExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 104;
    // Version 3 adds what answers a lesson.
    static constexpr int32_t kVersion = 2;
    static constexpr int32_t kLessonVersion = 3;

    enum Condition : int32_t
    {
        EveryPlayer = 0,
        WithUpgradePoint = 1,
    };
    // The styles: a notice for a while, one the player confirms, and a
    // lesson that stays until the player has done what it asks (`answer`).
    enum Style : int32_t
    {
        Timed = 0,
        Confirmed = 1,
        Lesson = 2,
    };

    NotificationAreaExtensionTemplate() : EntityExtensionTemplate(kType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float xRange = 1.25f;
    float laneRange = 1.0f;
    int32_t style = 1;
    float duration = 5.0f;
    int32_t text = 0;
    // Any value but the two above notifies nobody.
    int32_t condition = EveryPlayer;
    // A lesson's answer: NoticeAnswer bits (the move stick, the buttons).
    uint32_t answer = 0;
};

class NotificationAreaExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = NotificationAreaExtensionTemplate::kType;

    NotificationAreaExtension(Entity* entity,
                              const NotificationAreaExtensionTemplate* areaTemplate);

    // Each player near the area gets one chance at the text, ever.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    const std::set<uint16_t>& GetNotifiedPlayers() const { return m_notified; }

private:
    const NotificationAreaExtensionTemplate* m_template;
    std::set<uint16_t> m_notified;
};

class PersistentObjectExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 113;

    PersistentObjectExtensionTemplate() : EntityExtensionTemplate(kType) {}
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
};

class AttackPatternExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 110;
    static constexpr int32_t kMinVersion = 2;
    static constexpr int32_t kMaxVersion = 3;

    AttackPatternExtensionTemplate() : EntityExtensionTemplate(kType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // Null when none is named or it does not resolve.
    const AttackPatternTemplate* pattern = nullptr;
    uint32_t timeline = 0;
    bool repeat = false;
};

class AttackPatternExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = AttackPatternExtensionTemplate::kType;

    AttackPatternExtension(Entity* entity, const AttackPatternExtensionTemplate* runnerTemplate);

    // Starts the pattern on the owner.
    void OnActivate() override;
    // On the owner: counts the timeline down; at its end starts it again
    // (repeat) or removes the entity. A repeating runner whose timeline is
    // missing has no length to wait for: it keeps its one start and is not
    // restarted.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    float GetRemainingTime() const { return m_remaining; }
    int32_t GetStartCount() const { return m_starts; }

private:
    void Start();

    const AttackPatternExtensionTemplate* m_template;
    float m_remaining = 0.0f;
    int32_t m_starts = 0;
    bool m_hasTimeline = false;
};

ExtensionTemplateCreator GetMovingChunkActivatorExtensionTemplateCreator();
ExtensionTemplateCreator GetNotificationAreaExtensionTemplateCreator();
ExtensionTemplateCreator GetPersistentObjectExtensionTemplateCreator();
ExtensionTemplateCreator GetAttackPatternExtensionTemplateCreator();

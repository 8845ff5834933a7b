#pragma once
// The sleepy AI (extension type 218) of rideable creatures: the creature
// starts asleep (SleepState, 20), falls asleep again after standing idle
// and unridden for a while, and once it has been ridden as often as its
// mount allows it runs away (Flee, 22). Owner only.
//
// Record after the extension-template header: version byte (3 only;
// another keeps the defaults), float idle time before it sleeps. Main
// thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/objects/EntityExtension.h"

class MountableObjectExtension;

class SleepyAIExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 218;
    static constexpr int32_t kVersion = 3;

    SleepyAIExtensionTemplate() : EntityExtensionTemplate(kType) {}

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // SleepState and Flee; asleep first.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float sleepDelay = 2.0f;
};

class SleepyAIExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = SleepyAIExtensionTemplate::kType;
    static constexpr float kSleepBlend = 0.2f;

    SleepyAIExtension(Entity* entity, const SleepyAIExtensionTemplate* sleepyTemplate);

    void OnActivate() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    float GetIdleTime() const { return m_idleTime; }

private:
    const SleepyAIExtensionTemplate* m_template;
    MountableObjectExtension* m_mount = nullptr;
    float m_idleTime = 0.0f;
};

ExtensionTemplateCreator GetSleepyAIExtensionTemplateCreator();

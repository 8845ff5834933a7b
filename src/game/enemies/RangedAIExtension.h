#pragma once
// The ranged AI (extension type 215): walks into the camera view, fires a
// number of shots by pressing its attack button (the shot is whatever move
// its combo tree binds to it), then walks back out toward the side it came
// from and removes its entity once out of view or stuck.
//
// Record after the extension-template header: version byte (3 only; any
// other version keeps the defaults), float fire interval, int32 shot count.
// It does not take part in the target assignment. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "game/enemies/AIExtensionBase.h"

class RangedAIExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 215;
    static constexpr int32_t kVersion = 3;

    RangedAIExtensionTemplate() : EntityExtensionTemplate(kType) {}

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float fireInterval = 1.0f;
    int32_t shotCount = 1;
};

class RangedAIExtension : public AIExtensionBase
{
public:
    static constexpr int32_t kType = RangedAIExtensionTemplate::kType;
    // Leaving stops once the entity has not moved for this long.
    static constexpr float kStuckTime = 1.5f;
    // How far into the view an entering AI aims beyond the view's edge.
    static constexpr float kEntryDepth = 0.25f;

    RangedAIExtension(Entity* entity, const RangedAIExtensionTemplate* rangedTemplate);

    // The base activation, then the fire timer, the home position and a
    // fresh count.
    void OnActivate() override;
    int32_t GetTargetWeight() const override { return 1; }
    // Only AIMoveToPosition besides the base's idle.
    void CreateAIStates() override;
    void Think() override;

    bool IsLeaving() const { return m_leaving; }
    int32_t GetShotsFired() const { return m_shotsFired; }
    bool IsShotInProgress() const { return m_shotInProgress; }
    float GetStuckTime() const { return m_stuckTime; }
    const Vector3& GetMoveVector() const { return m_moveVector; }
    const Vector3& GetHomePosition() const { return m_home; }

private:
    void Leave();
    void EnterAndFire();

    const RangedAIExtensionTemplate* m_template;
    Vector3 m_moveVector;
    float m_fireTimer = 0.0f;
    int32_t m_shotsFired = 0;
    Vector3 m_home;
    bool m_leaving = false;
    bool m_shotInProgress = false;
    float m_stuckTime = 0.0f;
    float m_lastX = 0.0f;
};

ExtensionTemplateCreator GetRangedAIExtensionTemplateCreator();

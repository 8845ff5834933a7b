#pragma once
// A player's second chance (extension type 7). When a player dies while the
// party still has a revive consumable and another player alive, it goes down
// instead of dying for good: a timer puppet counts the revive window down
// over the body, and a living player in the same lane who holds the revive
// button fills a progress bar. A full bar brings the player back with part of
// its health and a short blinking invulnerability; an empty window lets it
// die for good, and the Death state then fades and removes the body.
//
// The state rules run on the owning peer; the revive state, the window clock
// and the bar travel in the net state so that every peer shows them. The same
// extension carries, for a player who is reviving, the mask of the downed
// players it reaches. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/GameplayHooks.h"
#include "render/ObjectId.h"

class VisualsExtension;

class ReviveExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kVersion = 7;

    ReviveExtensionTemplate();
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Version byte 7 and the fields; the health fractions are clamped to
    // [0, 1] and the invulnerability to [0, 5].
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
    // The longest a downed player lies before it is revived or dead for
    // good: the moments before the window opens, the window (whose clock
    // runs at half speed while someone revives it) and the moments after.
    float LongestDowned() const;

    float reviveWindow = 15.0f;
    float reviveHealthLow = 0.25f;
    float reviveHealthHigh = 1.0f;
    float markerOffset = 0.0f;
    float reviveInvulnerability = 1.5f;
};

struct ReviveState
{
    enum : int32_t
    {
        Alive = 0,
        Downed = 1,
        Window = 2,
        Revived = 3,
        WindowOver = 4,
        DeadForGood = 5,
    };
};

class ReviveExtension : public EntityExtension, public ReviveHooks
{
public:
    static constexpr float kDownedTime = 1.25f;
    static constexpr float kRevivedTime = 0.8f;
    static constexpr float kWindowOverTime = 2.0f;
    // The window clock travels quantised over [0, kMaxSentElapsed].
    static constexpr float kMaxSentElapsed = 10.0f;
    static constexpr int32_t kStateBits = 3;
    static constexpr int32_t kElapsedBits = 12;
    static constexpr int32_t kProgressBits = 8;
    static constexpr int32_t kMaskBits = 3;
    // A reviver holding the button shows at least this much of the bar.
    static constexpr float kMinShownProgress = 0.05f;
    static constexpr float kProgressSmoothing = 5.0f;

    ReviveExtension(Entity* entity, const ReviveExtensionTemplate* reviveTemplate);

    void OnActivate() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // The window left while inside it, else -1.
    float GetDeathClock() const;
    // ReviveHooks. The player slot of that entity is 0 to 2 and its bit is
    // in the mask.
    bool IsRevivingSlot(uint16_t entityId) const override;
    int32_t GetReviveState() const override { return m_reviveState; }
    float GetStateTime() const { return m_stateTime; }
    float GetElapsed() const { return m_elapsed; }
    float GetProgress() const { return m_progress; }
    float GetDisplayedProgress() const { return m_displayedProgress; }
    float GetReceivedProgress() const { return m_receivedProgress; }
    uint8_t GetRevivingMask() const { return m_revivingMask; }
    ObjectId GetTimerPuppet() const { return m_timerPuppet; }
    ObjectId GetButtonPuppet() const { return m_buttonPuppet; }
    const ReviveExtensionTemplate& GetReviveTemplate() const { return *m_template; }

    static uint32_t GetTimerPuppetId();
    static uint32_t GetButtonPuppetId();

private:
    void UpdateOwned(ObjectId scene, RenderBuffer& buffer, const GameCamera* view,
                     bool& showButton);
    void SetReviveState(int32_t state);
    // Spawns the timer puppet when it is not there yet.
    void SpawnTimerPuppet(ObjectId scene, RenderBuffer& buffer, const Matrix& transform);
    void UpdateTimerPuppet(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    void UpdateButtonPuppet(ObjectId scene, RenderBuffer& buffer, bool showButton);
    void RemoveTimerPuppet(ObjectId scene, RenderBuffer& buffer);
    void RemoveButtonPuppet(ObjectId scene, RenderBuffer& buffer);
    // The entity position moved by the marker offset toward the facing.
    Vector3 MarkerPosition() const;

    const ReviveExtensionTemplate* m_template;
    VisualsExtension* m_visuals = nullptr;
    int32_t m_reviveState = ReviveState::Alive;
    float m_stateTime = 0.0f;
    float m_elapsed = 0.0f;
    float m_progress = 0.0f;
    float m_displayedProgress = 0.0f;
    float m_receivedProgress = 0.0f;
    ObjectId m_timerPuppet;
    ObjectId m_buttonPuppet;
    uint32_t m_timerAnimation = 0;
    uint32_t m_buttonAnimation = 0;
    uint8_t m_revivingMask = 0;
    bool m_showButton = false;
    // What the last parse read of a peer's state (the elapsed time and the
    // progress only in the window).
    struct ParsedNet
    {
        int32_t state = ReviveState::Alive;
        float elapsed = 0.0f;
        float progress = 0.0f;
        uint8_t revivingMask = 0;
    };
    ParsedNet m_parsed;
};

ExtensionTemplateCreator GetReviveExtensionTemplateCreator();

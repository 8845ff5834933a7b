#pragma once
// The phases of a level inside the in-game state: 1 main (playing), 2 death
// (every player is down) and 3 fade-out (the destination is over). Each
// shows its own screen and answers what the state may do in it: open the
// in-game menu, pass the players' input on, let a player drop in. The host
// chooses the phase; clients read its id from session blob 1.
//
// | id | class            | screen        | menu | input | drop-in | blob part         |
// | 1  | InGameMainState  | "GameMain"    | yes  | yes   | yes     | go-ahead (1 bit)  |
// | 2  | InGameDeath      | "GameDeath"   | no   | no    | no      | -                 |
// | 3  | InGameFadeOut    | "GameFadeOut" | no   | yes   | no      | -                 |
//
// Main thread only.
#include <cstdint>
#include <string>

#include "render/ObjectId.h"
#include "session/states/StateManagerNet.h"

class BitStreamReader;
class BitStreamWriter;
class InGameState;
class Label;
class Simulation;
class StaticArt;
class UIElement;

struct InGameSubStateId
{
    enum : int32_t
    {
        None = 0,
        Main = 1,
        Death = 2,
        FadeOut = 3,
    };
};

class InGameSubState : public StateNet
{
public:
    // `owner` owns the manager that owns this and outlives it.
    explicit InGameSubState(InGameState& owner) : m_owner(owner) {}

    bool IsBusy() const override { return false; }
    virtual void OnCharacterConfirmed(int32_t /*slot*/) {}
    virtual void OnPlayerRemoved(int32_t /*slot*/) {}
    virtual bool AllowsInGameMenu() const = 0;
    virtual bool AcceptsPlayerInput() const = 0;
    virtual bool AllowsDropIn() const = 0;
    virtual void AppendDebugText(std::string& /*text*/) {}
    // Must read exactly what the writer writes.
    virtual void WriteSessionBlob(BitStreamWriter& /*writer*/) {}
    virtual void ReadSessionBlob(BitStreamReader& /*reader*/) {}

protected:
    InGameState& m_owner;
};

class InGameMainState : public InGameSubState
{
public:
    static constexpr float kGoAheadSeconds = 2.5f;
    static constexpr float kBossBarWidth = 520.0f;
    // The change indicator waits this long before it follows the bar down,
    // then shrinks at this many units a second.
    static constexpr float kBossDrainDelay = 0.7f;
    static constexpr float kBossDrainRate = 100.0f;

    // The name each boss shows over its bar, by the type id of the boss
    // extension its entity template carries: the crab, the little king, the
    // sentinel and the yeti.
    struct BossName
    {
        int32_t extensionType;
        int32_t nameText;
    };
    static constexpr BossName kBossNames[] = {
        {219, 9410},
        {220, 9411},
        {221, 9412},
        {216, 9413},
    };
    // The string id of the name of the first living boss of the simulation
    // that has one, -1 when none has (or without a simulation).
    static int32_t FindBossNameText(const Simulation* simulation);

    explicit InGameMainState(InGameState& owner);
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    bool AllowsInGameMenu() const override { return true; }
    bool AcceptsPlayerInput() const override { return true; }
    bool AllowsDropIn() const override { return true; }
    void WriteSessionBlob(BitStreamWriter& writer) override;
    void ReadSessionBlob(BitStreamReader& reader) override;

    // Every living boss adds itself once a step.
    void AddBossHealth(float health, float maxHealth);
    void ShowGoAhead() { m_goAheadTime = kGoAheadSeconds; }

    float GetGoAheadTime() const { return m_goAheadTime; }
    // The bar's and the change indicator's widths as last drawn.
    float GetBossBarWidth() const { return m_bossBar; }
    float GetBossChangeWidth() const { return m_bossChange; }
    bool IsBossPanelShown() const { return m_bossShown; }

private:
    void DrawBossBar(float target);

    int32_t m_screen;
    UIElement* m_goAhead = nullptr;
    UIElement* m_bossPanel = nullptr;
    StaticArt* m_bossBarArt = nullptr;
    StaticArt* m_bossChangeArt = nullptr;
    Label* m_bossName = nullptr;
    int32_t m_bossNameText = -1;
    float m_goAheadTime = 0.0f;
    bool m_goAheadShown = false;
    float m_bossHealth = 0.0f;
    float m_bossMaxHealth = 0.0f;
    float m_bossBar = 0.0f;
    float m_bossChange = 0.0f;
    float m_bossWait = 0.0f;
    bool m_bossShown = false;
};

class InGameDeath : public InGameSubState
{
public:
    // The confirm button ends the voyage after this long; the host ends it
    // by itself after the second.
    static constexpr float kPressASeconds = 4.0f;
    static constexpr float kGiveUpSeconds = 10.0f;

    explicit InGameDeath(InGameState& owner);
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    bool AllowsInGameMenu() const override { return false; }
    bool AcceptsPlayerInput() const override { return false; }
    bool AllowsDropIn() const override { return false; }

    float GetTimeDead() const { return m_timeDead; }
    bool IsPressAShown() const;

private:
    int32_t m_screen;
    Label* m_pressA = nullptr;
    float m_timeDead = 0.0f;
    ObjectId m_duckCue;
};

class InGameFadeOut : public InGameSubState
{
public:
    explicit InGameFadeOut(InGameState& owner);
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    bool AllowsInGameMenu() const override { return false; }
    bool AcceptsPlayerInput() const override { return true; }
    bool AllowsDropIn() const override { return false; }

private:
    int32_t m_screen;
};

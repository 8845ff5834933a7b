#pragma once
// What the in-game state tests share: a machine of the real front end and
// session whose template loader reads the sample archive plus the fixture
// objects a test builds with the format writers, overlays that record what
// reaches them, and the way into a level from the character screen.
// Header-only; the game's registrations are made once per process.
#include <algorithm>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "SessionTestKit.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "formats/CreatureWriters.h"
#include "formats/EntityFileWriter.h"
#include "formats/EquipmentWriter.h"
#include "formats/InteractionWriters.h"
#include "formats/ObjectWriters.h"
#include "game/characters/CarryStates.h"
#include "game/characters/CharacterRegistration.h"
#include "game/characters/CharacterState.h"
#include "game/enemies/EnemyRegistration.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/LevelRegistration.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/ResourcePools.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LightingSetup.h"
#include "game/simulation/Simulation.h"
#include "net/GameMessages.h"
#include "platform/online/Hub.h"
#include "platform/online/User.h"
#include "session/ingame/InGameOverlayHooks.h"
#include "session/ingame/InGameState.h"
#include "session/ingame/InGameSubStates.h"
#include "session/panes/InGameHealthBarPane.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "tools/data/SampleTemplates.h"
#include "ui/elements/UIElement.h"

namespace ingametest
{

using sessiontest::Machine;

inline uint32_t IdOf(const char* path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path);
}

inline constexpr const char* kTutorial = tools::sample::kTutorialDestination;
inline constexpr const char* kShore = tools::sample::kShoreDestination;
inline constexpr const char* kHome = tools::sample::kHomeDestination;

// The game's registrations, once per process (they are process-wide).
inline void RegisterGame()
{
    static const bool once = []
    {
        RegisterSimulationTemplateKinds();
        RegisterCharacterExtensions();
        RegisterEnemyExtensions();
        RegisterLevelCode();
        RegisterProceduralTemplateKind();
        return true;
    }();
    (void)once;
}

// The sample archive's loader, which also counts as loaded the fixture
// templates a test adds.
class FixtureLoader : public GameTemplateLoader
{
public:
    FixtureLoader() : GameTemplateLoader(GetFileSystem()) {}
    GameTemplate* GetTemplate(int32_t type, uint32_t filenameId) override
    {
        // A template that waits to be read is read now.
        auto waiting = m_waiting.find({type, filenameId});
        if (waiting != m_waiting.end())
        {
            m_extra[waiting->first] = std::move(waiting->second);
            m_waiting.erase(waiting);
        }
        auto found = m_extra.find({type, filenameId});
        return found != m_extra.end() ? found->second.get()
                                      : GameTemplateLoader::GetTemplate(type, filenameId);
    }
    void GetAll(int32_t type, std::vector<GameTemplate*>& list) override
    {
        GameTemplateLoader::GetAll(type, list);
        for (auto& [key, entry] : m_extra)
        {
            if (key.first == type)
            {
                list.push_back(entry.get());
            }
        }
    }
    // An entity template read from the writer's bytes under the path's id;
    // `waiting`: as a file of the archive that nothing has read yet, read
    // (and then counted as loaded) by the first GetTemplate.
    const EntityTemplate* AddEntity(const char* path, const formats::EntityRecord& record,
                                    bool waiting = false)
    {
        const formats::Bytes bytes = formats::BuildEntityFile(record);
        auto entity = std::make_unique<EntityTemplate>();
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        entity->SetFilenameId(IdOf(path));
        entity->Load(reader, *this);
        EXPECT_FALSE(reader.Failed()) << path;
        const EntityTemplate* raw = entity.get();
        (waiting ? m_waiting : m_extra)[{TemplateType::Entity, IdOf(path)}] = std::move(entity);
        return raw;
    }
    // An item read from the writer's bytes under the path's id.
    const EquipmentTemplate* AddEquipment(const char* path,
                                          const formats::EquipmentRecord& record = {})
    {
        const formats::Bytes bytes = formats::BuildEquipmentFile(record);
        auto item = std::make_unique<EquipmentTemplate>();
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        item->SetFilenameId(IdOf(path));
        item->Load(reader, *this);
        EXPECT_FALSE(reader.Failed()) << path;
        const EquipmentTemplate* raw = item.get();
        m_extra[{TemplateType::Equipment, IdOf(path)}] = std::move(item);
        return raw;
    }
    // A template built in memory, under its own type and filename id.
    template <class T> T* Add(std::unique_ptr<T> made)
    {
        T* raw = made.get();
        m_extra[{made->GetType(), made->GetFilenameId()}] = std::move(made);
        return raw;
    }
    bool IsLoaded(int32_t type, uint32_t id) const
    {
        return FindTemplate(type, id) != nullptr || m_extra.count({type, id}) != 0;
    }

private:
    std::map<std::pair<int32_t, uint32_t>, std::unique_ptr<GameTemplate>> m_extra;
    std::map<std::pair<int32_t, uint32_t>, std::unique_ptr<GameTemplate>> m_waiting;
};

// Overlays that record what reaches them.
class RecordingOverlays : public InGameOverlayHooks
{
public:
    using InGameOverlayHooks::InGameOverlayHooks;
    void QueueTreasure(const EntityTemplate* treasure) override { treasures.push_back(treasure); }
    void ShowBossIntro(uint32_t puppet, int32_t name, float duration) override
    {
        intros.push_back({puppet, name, duration});
    }
    struct Intro
    {
        uint32_t puppet;
        int32_t name;
        float duration;
        bool operator==(const Intro&) const = default;
    };
    std::vector<const EntityTemplate*> treasures;
    std::vector<Intro> intros;
};

inline formats::EntityRecord ObjectRecord(std::vector<formats::ExtensionRecord> extensions)
{
    formats::EntityRecord record;
    record.kind = 0;
    record.extensions = std::move(extensions);
    return record;
}

inline const formats::ExtensionRecord kPersistent{ExtensionType::PersistentObject, {0}};

inline InputEvent Press(int32_t button, int32_t device)
{
    return InputEvent(InputEventType::ButtonPressed, device, button);
}

inline InputEvent Release(int32_t button, int32_t device)
{
    return InputEvent(InputEventType::ButtonReleased, device, button);
}

// One machine and the way into a level.
struct Player
{
    explicit Player(OnlineState::SessionFactory factory = {})
    {
        auto templates = std::make_unique<FixtureLoader>();
        loader = templates.get();
        machine = std::make_unique<Machine>(std::move(factory), std::move(templates));
    }
    InGameState& State() const
    {
        return *dynamic_cast<InGameState*>(
            machine->online->GetSubStates().GetState(SessionSubState::InGame));
    }
    Simulation& Sim() const { return *State().GetSimulation(); }
    Entity* PlayerEntity(uint32_t slot) const
    {
        const uint16_t id = machine->slots().GetEntityId(slot);
        return id != 0 && State().GetSimulation() ? Sim().GetEntity(id) : nullptr;
    }
    // Joins with the device, takes the first character and confirms it.
    void ChooseCharacter(int32_t device)
    {
        machine->Steps(2);
        machine->Step({Press(ControllerButton::FaceDown, device)});
        machine->Step({Release(ControllerButton::FaceDown, device)});
        machine->Steps(2);
    }
    std::unique_ptr<Machine> machine;
    FixtureLoader* loader = nullptr;
};

// One machine over the sample data. The test clock is the first member, so
// that it is fixed before the machine exists and put back only after the
// machine is gone: nothing of the machine ever reads the real clock.
class OneMachineTest : public ::testing::Test
{
protected:
    OneMachineTest()
    {
        SetSessionLevelHooks(nullptr);
        shared = std::make_unique<sessiontest::SharedWorld>();
        RegisterGame();
        p = std::make_unique<Player>();
        m = p->machine.get();
    }
    ~OneMachineTest() override
    {
        p.reset();
        shared.reset();
    }

    // From the main menu into the level the session starts at: a local
    // session for the keyboard, its player's first fighter and confirm.
    // Fails the test when the character select or the level does not come.
    void EnterLevelOnTheKeyboard()
    {
        m->OpenLocalSession(kKeyboardInputId);
        for (int i = 0;
             i < 10 && m->online->GetCurrentSubStateId() != SessionSubState::CharacterSelect; ++i)
        {
            m->Step();
        }
        p->ChooseCharacter(kKeyboardInputId);
        ASSERT_TRUE(m->slots().HasCharacter(0));
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        for (int i = 0; i < 5 && m->online->GetCurrentSubStateId() != SessionSubState::InGame; ++i)
        {
            m->Step();
        }
        ASSERT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::InGame);
    }

    fjtest::TestClock clock;
    std::unique_ptr<sessiontest::SharedWorld> shared;
    std::unique_ptr<Player> p;
    Machine* m = nullptr;
};

} // namespace ingametest

#include "game/characters/VisualsExtension.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "core/NameHash.h"
#include "formats/EventContainerWriter.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/VisualTransform.h"
#include "game/objects/EventMixers.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/LaneFloor.h"
#include "support/CharacterTestKit.h"
#include "support/GameTestKit.h"
#include "support/RecordCacheCheck.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

// The scene handed over where a test calls OnSpawn, Update or OnDespawn itself instead of stepping
// the simulation.
const ObjectId kVisualsScene(1);
constexpr const char* kVisualsHero = "DATA:Entities\\Hero.entity";
constexpr const char* kWounded = "DATA:Entities\\Wounded.entity";
constexpr const char* kWisp = "DATA:Entities\\Wisp.entity";
constexpr const char* kFallen = "DATA:Entities\\Fallen.entity";
constexpr const char* kBroken = "DATA:Entities\\Broken.entity";
constexpr const char* kKeeper = "DATA:Entities\\Keeper.entity";
constexpr const char* kRoller = "DATA:Entities\\Roller.entity";
constexpr const char* kHeroPuppet = "DATA:Puppets\\Hero.puppet";
constexpr const char* kShadow = "DATA:Sprites\\Shadow.sprite";

// What the stand-in ragdoll was told, in order.
struct RagdollJournal
{
    // Holds the calls whose order is checked. The owner, transform, filter, colours, draw value
    // and skins are stored in the fields below and leave no entry here.
    std::vector<std::string> calls;
    RagdollStart start;
    Matrix transform;
    uint16_t category = 0;
    uint16_t mask = 0;
    float drawValue = 0.0f;
    const void* owner = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> skins;
    Color color0;
    Color color1;
    // The next definition makes no ragdoll.
    bool refuse = false;
    // Counted before a refusal is decided, so it also shows attempts that produced no ragdoll.
    int32_t attempts = 0;
};

RagdollJournal& Journal()
{
    static RagdollJournal journal;
    return journal;
}

class JournalRagdoll : public Ragdoll
{
public:
    // The destructor leaves an entry too, so a test can see that the ragdoll was taken out of the
    // scene before it was destroyed.
    ~JournalRagdoll() override { Journal().calls.push_back("Delete"); }
    void SetOwner(const void* owner) override { Journal().owner = owner; }
    void PlayAnimation(uint32_t animation) override
    {
        // Any animation other than idle is entered as "Play", which makes the comparison of the
        // call list fail if the ragdoll starts with a different one.
        Journal().calls.push_back(animation == kAnimIdle ? "PlayIdle" : "Play");
    }
    void UpdateBodies(ObjectId, RenderBuffer&) override { Journal().calls.push_back("Bodies"); }
    void CollectRenderNodes(ObjectId, RenderBuffer&, uint32_t selector, uint32_t skin) override
    {
        // The selector and skin pairs are gathered here and kept out of the call list, so the
        // number of skins does not affect the order checked there.
        Journal().skins.emplace_back(selector, skin);
    }
    void SetCollisionFilter(uint16_t category, uint16_t mask) override
    {
        Journal().category = category;
        Journal().mask = mask;
    }
    void SetColor0(const Color& color) override { Journal().color0 = color; }
    void SetColor1(const Color& color) override { Journal().color1 = color; }
    void Update(ObjectId, RenderBuffer&) override { Journal().calls.push_back("Update"); }
    void RemoveFromScene(ObjectId, RenderBuffer&) override { Journal().calls.push_back("Remove"); }
    void SetTransform(const Matrix& transform) override { Journal().transform = transform; }
    void SetDrawValue(float value) override { Journal().drawValue = value; }
};

class JournalRagdollDefinition : public EmptyRagdollDefinition
{
public:
    std::unique_ptr<Ragdoll> CreatePhysicsPuppet(const RagdollStart& start) const override
    {
        ++Journal().attempts;
        // A refusal returns before the start values and "Create" are recorded, so the journal then
        // shows an attempt and nothing more.
        if (Journal().refuse)
        {
            return nullptr;
        }
        Journal().start = start;
        Journal().calls.push_back("Create");
        return std::make_unique<JournalRagdoll>();
    }
};

std::unique_ptr<RagdollDefinition> MakeJournalRagdoll()
{
    return std::make_unique<JournalRagdollDefinition>();
}

// A character controller stand-in: its template alone keeps a dead entity's
// shadow.
class ControllerTemplate : public EntityExtensionTemplate
{
public:
    ControllerTemplate() : EntityExtensionTemplate(ExtensionType::CharacterController) {}
    // Reads the single zero byte that SetUp gives the keeper's extension 3.
    void Load(BinaryReader& reader, ITemplateLoader&) override { reader.ReadByte(); }
};

std::unique_ptr<EntityExtensionTemplate> CreateControllerTemplate()
{
    return std::make_unique<ControllerTemplate>();
}

// The base record for most tests, which change single fields of a copy. The grey 0x80 in the tint
// gives a lower bound of 128 / 255, about 0.502, for the random tint. The helmet has one candidate
// skin, so tests can expect "Horned" without knowing what the entity's id would choose.
VisualsTemplateRecord HeroVisuals()
{
    VisualsTemplateRecord visuals;
    visuals.puppet = kHeroPuppet;
    visuals.shadowSprite = kShadow;
    visuals.drawValue = 0.5f;
    // Tint grey to white: the random tint lies between.
    visuals.tintA = 0xFF808080u;
    RandomSkinSelectionRecord helmet;
    helmet.selector = "Helmet";
    helmet.skins = {"Horned"};
    visuals.randomSkins.push_back(helmet);
    return visuals;
}

// Works on its own copy of the record and puts the visuals in front of the extensions already
// there, so a body or health record follows them.
EntityRecord WithVisuals(EntityRecord record, const VisualsTemplateRecord& visuals)
{
    record.extensions.insert(record.extensions.begin(), {1, BuildVisualsTemplate(visuals)});
    return record;
}

Bytes Body(float halfWidth = 0.4f)
{
    PhysicsBodyRecord body;
    body.halfWidth = halfWidth;
    body.collisionGroup = 5;
    return BuildPhysicsBody(body);
}

// The commands of one name in the buffer that address the object.
std::vector<RecordedCommand> CommandsTo(const RecordingRenderBuffer& buffer, ObjectId id,
                                        const std::string& name)
{
    std::vector<RecordedCommand> out;
    for (const RecordedCommand& c : buffer.Named(name))
    {
        // Compares only the id a command is addressed to. A link command carries the holder's
        // puppet there and the held one in its other field, so it is not found by asking for the
        // held puppet.
        if (c.id.GetValue() == id.GetValue())
        {
            out.push_back(c);
        }
    }
    return out;
}

class VisualsExtensionTest : public ::testing::Test, protected KitSimulation
{
protected:
    void SetUp() override
    {
        // The journal is static and still holds the previous test's calls, so it starts afresh
        // here.
        Journal() = RagdollJournal();
        m_previousMaker = GetRagdollDefinitionMaker();
        SetRagdollDefinitionMaker(&MakeJournalRagdoll);
        // Random tints and skins follow from the entity id. Starting the ids at 1 gives each test
        // the same choices however many tests ran before it.
        SetSharedEntityIdCounterForTesting(1);
        PhysicsBodyRecord body;
        body.collisionGroup = 1;
        kit.Add("Entities/Hero.entity",
                BuildEntityFile(WithVisuals(
                    BodyRecord(EntityKind::Player, ReplicationMode::HostOwned, body, 100.0f, true),
                    HeroVisuals())));
        VisualsTemplateRecord wounded = HeroVisuals();
        // Without the helmet, the spawned puppet's skins come from its health alone, and the
        // health skin test can count the skin commands a change of health causes.
        wounded.randomSkins.clear();
        // The thresholds are listed in ascending order, and the index a test reads back is the
        // position in this list: 0 for "Broken", 1 for "Cracked" and 2 for "Whole".
        for (const auto& [fraction, skin] : std::vector<std::pair<float, const char*>>{
                 {0.25f, "Broken"}, {0.5f, "Cracked"}, {1.0f, "Whole"}})
        {
            wounded.healthSkins.push_back({1, "Body", skin, fraction});
        }
        kit.Add("Entities/Wounded.entity",
                BuildEntityFile(WithVisuals(
                    BodyRecord(EntityKind::Enemy, ReplicationMode::HostOwned, body, 100.0f, false),
                    wounded)));
        // No body: its position is only what the test sets.
        EntityRecord wisp;
        wisp.kind = EntityKind::Object;
        wisp.extensions.push_back({1, BuildVisualsTemplate(HeroVisuals())});
        kit.Add("Entities/Wisp.entity", BuildEntityFile(wisp));
        // Dies into a ragdoll that replaces the puppet (Fallen) or joins it
        // (Broken); neither has a body.
        for (const auto& [name, mode] :
             std::vector<std::pair<const char*, uint8_t>>{{"Fallen", 1}, {"Broken", 2}})
        {
            VisualsTemplateRecord visuals = HeroVisuals();
            visuals.ragdollMode = mode;
            EntityRecord record;
            record.kind = EntityKind::Enemy;
            record.extensions.push_back({1, BuildVisualsTemplate(visuals)});
            // The health record lets the entity be killed, and death is what starts the ragdoll.
            record.extensions.push_back({6, KitHealthBody(10.0f)});
            kit.Add(std::string("Entities/") + name + ".entity", BuildEntityFile(record));
        }
        EntityRecord keeper = WithVisuals(
            BodyRecord(EntityKind::Player, ReplicationMode::HostOwned, body, 100.0f, true),
            HeroVisuals());
        // Extension 3 is the controller template registered by this fixture. Apart from it the
        // keeper is built from the same records as the hero, so it is the player that still has
        // its shadow after death.
        keeper.extensions.push_back({3, {0}});
        kit.Add("Entities/Keeper.entity", BuildEntityFile(keeper));
        // A body that keeps the angle it is given.
        PhysicsBodyRecord rolling = body;
        rolling.rotationMode = 1;
        rolling.rollRadius = 0.5f;
        kit.Add(
            "Entities/Roller.entity",
            BuildEntityFile(WithVisuals(
                BodyRecord(EntityKind::Enemy, ReplicationMode::HostOwned, rolling, 100.0f, false),
                HeroVisuals())));
        kit.Load();
        aspect = 1.0f;
        Open(kit);
    }
    void TearDown() override
    {
        // The simulation closes first, so its entities are gone before the previous ragdoll maker
        // is put back for other tests.
        Close();
        SetRagdollDefinitionMaker(m_previousMaker);
    }

    RagdollDefinitionMaker m_previousMaker = nullptr;

    // Spawned and stepped once, so that its puppet is out.
    Entity* Spawn(const char* path, const Vector3& at)
    {
        Entity* entity = KitSimulation::Spawn(path, at);
        EXPECT_NE(entity, nullptr);
        // The spawn itself and the first update both fall into this step. A test that wants to see
        // the spawn commands must clear the buffer before calling Spawn, and other tests clear it
        // afterwards.
        Step(1);
        return entity;
    }
    static VisualsExtension* VisualsOf(const Entity* entity)
    {
        // Gives null if the entity has no visuals or they are of another class, so the first test
        // checks the result before using it.
        return dynamic_cast<VisualsExtension*>(entity->GetExtension(ExtensionType::Visuals));
    }
    // The commands of one name that address the object.
    std::vector<RecordedCommand> To(ObjectId id, const std::string& name) const
    {
        return CommandsTo(buffer, id, name);
    }
    // Names of the commands addressing the puppet, in order.
    std::vector<std::string> PuppetCommands(ObjectId puppet) const
    {
        std::vector<std::string> out;
        for (const RecordedCommand& c : buffer.Commands())
        {
            // Keeps commands with "Puppet" in their name that are addressed to this id. The
            // shadow's sprite commands drop out. Link commands appear in the holder's list and not
            // in that of the puppet being hung, which matters when an expected list is written.
            if (c.id.GetValue() == puppet.GetValue() && c.name.find("Puppet") != std::string::npos)
            {
                out.push_back(c.name);
            }
        }
        return out;
    }

    SimulationKit kit;
    ScopedExtensionTemplate m_visuals{ExtensionType::Visuals, GetVisualsExtensionTemplateCreator()};
    ScopedExtensionTemplate m_controller{ExtensionType::CharacterController,
                                         &CreateControllerTemplate};
};

TEST_F(VisualsExtensionTest, SpawnSendsThePuppetItsAnimationSkinsAndShadow)
{
    // Cleared before the spawn so that the spawn commands counted below belong to this hero.
    buffer.Clear();
    Entity* hero = Spawn(kVisualsHero, Vector3(20.0f, 2.0f, 0.0f));
    VisualsExtension* visuals = VisualsOf(hero);
    ASSERT_NE(visuals, nullptr);
    const std::vector<RecordedCommand> spawns = buffer.Named("SpawnPuppetMessage");
    ASSERT_EQ(spawns.size(), 1u);
    const RecordedCommand& spawn = spawns[0];
    EXPECT_EQ(spawn.id.GetValue(), visuals->GetPuppetId().GetValue());
    EXPECT_EQ(spawn.resource, FileIdOfPath(kHeroPuppet));
    EXPECT_EQ(spawn.ints[0], 6u);
    EXPECT_FLOAT_EQ(spawn.values[0], 0.5f);
    // Event colour (white) times the entity's random tint.
    const Color tint = visuals->GetRandomTint();
    // The event colour is white, so multiplying by it leaves the tint as it is and the command
    // must carry the tint unchanged.
    EXPECT_FLOAT_EQ(spawn.color.r, tint.r);
    EXPECT_GE(tint.r, 128.0f / 255.0f - 1e-6f);
    EXPECT_LE(tint.r, 1.0f);
    EXPECT_FLOAT_EQ(tint.a, 1.0f);

    // The spawn must come first, because the commands after it address the puppet it creates. The
    // last two come from the update that runs in the same step as the spawn.
    const std::vector<std::string> expected = {
        "SpawnPuppetMessage", "SetPuppetAnimationMessage", "SetPuppetSkinMessage",
        // The first update of the same step.
        "UpdatePuppetMessage", "SetPuppetAnimationSpeedMultiplierMessage"};
    EXPECT_EQ(PuppetCommands(visuals->GetPuppetId()), expected);
    const RecordedCommand animation = To(visuals->GetPuppetId(), "SetPuppetAnimationMessage").at(0);
    EXPECT_EQ(animation.resource, kAnimIdle);
    // The first number is the play mode and the second the layer, so the idle animation runs in
    // mode 0 on the base layer.
    EXPECT_EQ(animation.ints[0], 0u);
    EXPECT_EQ(animation.ints[1], 0u);
    const RecordedCommand skin = To(visuals->GetPuppetId(), "SetPuppetSkinMessage").at(0);
    // A skin command carries the selector's hash as its resource and the chosen skin's hash as its
    // first number.
    EXPECT_EQ(skin.resource, HashName("Helmet"));
    EXPECT_EQ(skin.ints[0], HashName("Horned"));

    const std::vector<RecordedCommand> shadows = buffer.Named("SpawnSprite3DMessage");
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0].resource, FileIdOfPath(kShadow));
    EXPECT_EQ(shadows[0].id.GetValue(), visuals->GetShadowId().GetValue());
}

TEST_F(VisualsExtensionTest, RequestsGoOutOnceInTheNextUpdate)
{
    Entity* hero = Spawn(kVisualsHero, Vector3(20.0f, 2.0f, 0.0f));
    VisualsExtension* visuals = VisualsOf(hero);
    const ObjectId puppet = visuals->GetPuppetId();
    const uint32_t run = HashName("Run");

    buffer.Clear();
    // Both requests are only stored here, and the buffer stays empty until Step runs the update.
    // The base animation then goes out before the overlay.
    visuals->PlayAnimation(run, 0, 0.2f);
    visuals->PlayOverlayAnimation(HashName("Blink"));
    Step(1);
    // The step that starts an animation sends no speed command. The speed follows from the next
    // step on, as the two steps checked further down show.
    EXPECT_EQ(PuppetCommands(puppet),
              (std::vector<std::string>{"UpdatePuppetMessage", "SetPuppetAnimationMessage",
                                        "SetPuppetAnimationMessage"}));
    const std::vector<RecordedCommand> animations = To(puppet, "SetPuppetAnimationMessage");
    EXPECT_EQ(animations[0].resource, run);
    EXPECT_FLOAT_EQ(animations[0].values[0], 0.2f);
    EXPECT_EQ(animations[0].ints[1], 0u);
    // The overlay plays once on layer 1.
    EXPECT_EQ(animations[1].resource, HashName("Blink"));
    EXPECT_EQ(animations[1].ints[0], 3u);
    EXPECT_EQ(animations[1].ints[1], 1u);

    // From then on every step sends the speed, and the placement while it
    // changes (the up axis is still settling on the floor's).
    buffer.Clear();
    Step(2);
    EXPECT_EQ(PuppetCommands(puppet),
              (std::vector<std::string>{
                  "UpdatePuppetMessage", "SetPuppetAnimationSpeedMultiplierMessage",
                  "UpdatePuppetMessage", "SetPuppetAnimationSpeedMultiplierMessage"}));

    // A time stops the animation, sets the time, then restores the speed.
    buffer.Clear();
    // The order of the calls does not decide the order of the commands: the speed is requested
    // first here, yet it is sent last, after the time and the target time.
    visuals->SetAnimationSpeed(0.5f);
    visuals->SetAnimationTime(1.25f);
    visuals->SetAnimationTargetTime(2.0f);
    Step(1);
    EXPECT_EQ(
        PuppetCommands(puppet),
        (std::vector<std::string>{"UpdatePuppetMessage", "SetPuppetAnimationSpeedMultiplierMessage",
                                  "SetPuppetTimeMessage", "SetPuppetTargetTimeMessage",
                                  "SetPuppetAnimationSpeedMultiplierMessage"}));
    const std::vector<RecordedCommand> speeds =
        To(puppet, "SetPuppetAnimationSpeedMultiplierMessage");
    // The first speed command is the stop, sent so that the time is set on a standing animation.
    // The second brings back the requested 0.5.
    EXPECT_FLOAT_EQ(speeds[0].values[0], 0.0f);
    EXPECT_FLOAT_EQ(speeds[1].values[0], 0.5f);
    EXPECT_FLOAT_EQ(To(puppet, "SetPuppetTimeMessage")[0].values[0], 1.25f);
    EXPECT_FLOAT_EQ(To(puppet, "SetPuppetTargetTimeMessage")[0].values[0], 2.0f);

    // Playing the same animation again restarts it; the count moves on.
    const int32_t count = visuals->GetAnimationCount();
    buffer.Clear();
    visuals->PlayAnimation(run, 0, 0.2f);
    Step(1);
    EXPECT_EQ(To(puppet, "SetPuppetAnimationMessage").size(), 1u);
    // The count has two bits, so after 3 comes (3 + 1) & 3 = 0. It has to change even when the
    // same animation is played again, because that is how a copy on another peer notices the
    // restart.
    EXPECT_EQ(visuals->GetAnimationCount(), (count + 1) & 3);
    // A new animation resets the speed to 1 and sends it with the next step.
    EXPECT_FLOAT_EQ(visuals->GetAnimationSpeed(), 1.0f);
}

// A skin command costs one message, so it may go out only when the skin differs from what the
// puppet already wears. The test covers skins chosen by health first and then skins set by
// request.
TEST_F(VisualsExtensionTest, SkinsAreSentOnlyWhenTheyChange)
{
    Entity* wounded = Spawn(kWounded, Vector3(20.0f, 2.0f, 0.0f));
    VisualsExtension* visuals = VisualsOf(wounded);
    const ObjectId puppet = visuals->GetPuppetId();
    // At full health the third threshold (1.0) applies.
    EXPECT_EQ(visuals->GetHealthSkinIndex(), 2);
    EXPECT_EQ(visuals->GetCurrentSkins().at(HashName("Body")), HashName("Whole"));

    struct Case
    {
        float health;
        int32_t index;
        const char* skin;
        size_t sent;
    };
    // The skin belongs to the first threshold that is not below the health fraction. 40 of 100 is
    // 0.4, which passes 0.25 and stops at 0.5, so index 1 applies. 45 stays in the same band and
    // sends nothing. 10 falls to index 0 and 100 returns to index 2. Each case starts from the
    // skin the previous one left, so the order of the cases matters.
    const Case cases[] = {
        {40.0f, 1, "Cracked", 1},
        {45.0f, 1, "Cracked", 0},
        {10.0f, 0, "Broken", 1},
        {100.0f, 2, "Whole", 1},
    };
    for (const Case& c : cases)
    {
        wounded->GetPools().Set(PoolId::Health, c.health);
        buffer.Clear();
        Step(1);
        EXPECT_EQ(visuals->GetHealthSkinIndex(), c.index) << c.health;
        const std::vector<RecordedCommand> sent = To(puppet, "SetPuppetSkinMessage");
        // Asserted rather than expected, so that the first command below is read only when it
        // exists.
        ASSERT_EQ(sent.size(), c.sent) << c.health;
        if (c.sent != 0)
        {
            EXPECT_EQ(sent[0].resource, HashName("Body"));
            EXPECT_EQ(sent[0].ints[0], HashName(c.skin));
        }
    }

    // Pending skins go out in ascending selector order, each once.
    buffer.Clear();
    visuals->SetSkin(HashName("Shield"), HashName("Round"));
    visuals->SetSkin(HashName("Axe"), HashName("Rusty"));
    // The same pair set twice before a step still gives one command, which is why two commands are
    // expected for three calls.
    visuals->SetSkin(HashName("Axe"), HashName("Rusty"));
    Step(1);
    std::vector<RecordedCommand> sent = To(puppet, "SetPuppetSkinMessage");
    ASSERT_EQ(sent.size(), 2u);
    // The order is that of the selectors' hashes, not of their names, so the test compares the two
    // values and does not say which selector comes first.
    EXPECT_LT(sent[0].resource, sent[1].resource);
    buffer.Clear();
    // The axe already wears this skin, so the request leaves nothing to send.
    visuals->SetSkin(HashName("Axe"), HashName("Rusty"));
    Step(1);
    EXPECT_TRUE(To(puppet, "SetPuppetSkinMessage").empty());
}

// Peers do not send each other these choices, so the same id must give the same scale, skins and
// tint wherever the entity is built. The test builds two entities per id and compares them, then
// looks at the spread over 2000 ids.
TEST_F(VisualsExtensionTest, RandomChoicesDependOnlyOnTheEntityIdAndDestination)
{
    VisualsTemplateRecord record = HeroVisuals();
    record.scale = 2.0f;
    // The variation is the full width of the range in percent: 20 means 10 percent to either side,
    // so a scale of 2 lies between 1.8 and 2.2.
    record.scaleVariation = 20.0f;
    record.tintA = 0xFF000000u;
    record.randomSkins[0].chance = 0.25f;
    record.randomSkins[0].skins = {"A", "B", "C"};
    EntityRecord entityRecord;
    entityRecord.extensions.push_back({1, BuildVisualsTemplate(record)});
    const std::unique_ptr<EntityTemplate> entityTemplate =
        LoadEntityTemplate(BuildEntityFile(entityRecord));
    ASSERT_NE(entityTemplate->GetExtensionTemplate(ExtensionType::Visuals), nullptr);

    int32_t withSkin = 0;
    std::set<uint32_t> skinsSeen;
    float low = 10.0f;
    float high = 0.0f;
    constexpr int32_t kEntities = 2000;
    for (int32_t id = 1; id <= kEntities; ++id)
    {
        // The entities are constructed directly and are neither spawned nor stepped. The choices
        // must therefore be complete once the constructor returns.
        Entity a(&simulation->GetContext(), entityTemplate.get(), Vector3(), uint16_t(id), 0, 0);
        Entity b(&simulation->GetContext(), entityTemplate.get(), Vector3(), uint16_t(id), 0, 0);
        const VisualsExtension* va = VisualsOf(&a);
        const VisualsExtension* vb = VisualsOf(&b);
        ASSERT_EQ(va->GetVisualScale(), vb->GetVisualScale());
        ASSERT_EQ(va->GetCurrentSkins(), vb->GetCurrentSkins());
        ASSERT_EQ(va->GetRandomTint().r, vb->GetRandomTint().r);
        low = std::min(low, va->GetVisualScale());
        high = std::max(high, va->GetVisualScale());
        const auto skin = va->GetCurrentSkins().find(HashName("Helmet"));
        if (skin != va->GetCurrentSkins().end())
        {
            ++withSkin;
            skinsSeen.insert(skin->second);
        }
        EXPECT_FLOAT_EQ(va->GetRandomTint().a, 1.0f);
    }
    EXPECT_GE(low, 1.8f);
    EXPECT_LE(high, 2.2f);
    // The range is 0.4 wide, so 0.02 is a twentieth of it. With 2000 ids some must come that close
    // to each end, which shows that the whole range is used and not just its middle.
    EXPECT_LT(low, 1.82f);
    EXPECT_GT(high, 2.18f);
    // A chance of 0.25 means about 500 entities with a helmet, and the tolerance allows 80 more or
    // fewer. The ids are fixed, so the count is the same in each run.
    EXPECT_NEAR(withSkin / float(kEntities), 0.25f, 0.04f);
    EXPECT_EQ(skinsSeen.size(), 3u);
}

TEST_F(VisualsExtensionTest, FacingLeftMirrorsOnlyWhenTheTemplateSaysSo)
{
    VisualsTemplateRecord record = HeroVisuals();
    for (bool mirrorWithFacing : {true, false})
    {
        record.mirrorWithFacing = mirrorWithFacing;
        EntityRecord entityRecord;
        entityRecord.extensions.push_back({1, BuildVisualsTemplate(record)});
        const std::unique_ptr<EntityTemplate> entityTemplate =
            LoadEntityTemplate(BuildEntityFile(entityRecord));
        // This entity is unknown to the simulation, so the test has to call OnSpawn, Update and
        // OnDespawn itself and in that order.
        Entity entity(&simulation->GetContext(), entityTemplate.get(), Vector3(5.0f, 2.0f, 0.0f), 9,
                      0, 0);
        VisualsExtension* visuals = VisualsOf(&entity);
        visuals->OnSpawn(kVisualsScene, buffer, simulation->GetCamera());
        // Element 0 is the x part of the side axis. It is positive while the visual faces right,
        // and mirroring shows as a change of its sign.
        const float right = visuals->GetTransform().m[0];
        visuals->SetFacingLeft(true);
        visuals->Update(kVisualsScene, buffer, simulation->GetCamera());
        EXPECT_GT(right, 0.0f);
        EXPECT_EQ(visuals->GetTransform().m[0] < 0.0f, mirrorWithFacing);
        visuals->OnDespawn(kVisualsScene, buffer);
    }
}

// Long enough for the up axis of an entity at rest to settle on the floor's.
constexpr int32_t kSettleSteps = 240;

// Compares the whole matrix, so a wrong axis length, a wrong turn and a wrong position are all
// found. The text names the change under test, as one loop goes through many of them.
void ExpectSamePlacement(const Matrix& sent, const Matrix& expected, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(sent.m[i], expected.m[i], 1e-4f) << what << ", element " << i;
    }
}

// An unchanged placement is not sent again, so each input of the placement or the colours has to
// be noticed when it changes. The test makes one change at a time and expects exactly one command
// with the right content, followed by silence. An input added to the placement needs an entry in
// the table of changes.
TEST_F(VisualsExtensionTest, AStillPuppetIsPlacedAgainWhenAndOnlyWhenItsPlacementOrColoursChange)
{
    Entity* wisp = Spawn(kWisp, Vector3(20.0f, 2.0f, 0.0f));
    Entity* roller = Spawn(kRoller, Vector3(24.0f, 2.0f, 0.0f));
    Entity* holder = Spawn(kVisualsHero, Vector3(28.0f, 2.0f, 0.0f));
    // While the up axis is still easing toward the floor's normal, a placement goes out every
    // step. Waiting for it to settle leaves the changes below as the only reason to send.
    Step(kSettleSteps);
    // The placement a fresh build gives from what the entity is now.
    const auto placement = [this](const Entity& entity, const Vector3& up)
    {
        const VisualsExtension& visuals = *VisualsOf(&entity);
        const PhysicsExtension* body = BodyOf(&entity);
        Matrix out;
        // Roll and pivot come in only with a body: the wisp uses 0 for both, and the roller uses
        // its body's angle and a pivot of 0.5.
        return ComputeVisualTransform(
            out, &simulation->GetCamera()->GetRecord(), entity.GetPosition(), up,
            visuals.GetVisualScale(), visuals.GetFacingLeft(), kit.Settings()->cameraPitch,
            body != nullptr ? body->GetAngle() : 0.0f, body != nullptr ? 0.5f : 0.0f);
    };
    const auto tintOf = [](Entity& entity)
    {
        const VisualsExtension& visuals = *VisualsOf(&entity);
        const Color& random = visuals.GetRandomTint();
        const Color& events = entity.GetEventPlayer().GetMixers().GetColorFade().GetColor();
        // Red, green and blue are the event colour times the random tint. The alpha comes from the
        // visuals' own value and the event's alpha is left out.
        return Color(events.r * random.r, events.g * random.g, events.b * random.b,
                     visuals.GetAlpha() * random.a);
    };
    const Vector3 up(0.0f, 0.0f, 1.0f);
    buffer.Clear();
    Step(2);
    for (const Entity* still : {wisp, roller, holder})
    {
        const ObjectId puppet = VisualsOf(still)->GetPuppetId();
        EXPECT_TRUE(To(puppet, "UpdatePuppetMessage").empty());
        // The speed still goes every step: a speed sent while the puppet's
        // resource loads is lost on the render side.
        EXPECT_EQ(To(puppet, "SetPuppetAnimationSpeedMultiplierMessage").size(), 2u);
    }

    ColorSettings red;
    // Both ends of the curve are the same red, so the colour holds still while the event loops. A
    // curve that moved would cause a new command in each step and break the count of one.
    red.color = ColorCurve{Color(1.0f, 0.0f, 0.0f, 1.0f), Color(1.0f, 0.0f, 0.0f, 1.0f)};
    ColorFadeMixer& mixers = wisp->GetEventPlayer().GetMixers().GetColorFade();
    // These keep the ids of the looping mixer entries, so that a later change in the table can
    // remove what an earlier one added.
    ObjectId colourEntry;
    ObjectId fadeEntry;
    // The same template at twice the scale, under the wisp's id: the same
    // random tint, so that only the scale differs.
    VisualsTemplateRecord large = HeroVisuals();
    large.scale = 2.0f;
    EntityRecord largeRecord;
    largeRecord.extensions.push_back({1, BuildVisualsTemplate(large)});
    const std::unique_ptr<EntityTemplate> largeTemplate =
        LoadEntityTemplate(BuildEntityFile(largeRecord));
    Entity twin(&simulation->GetContext(), largeTemplate.get(), Vector3(), wisp->GetId(), 0, 0);
    // The kit gives the settings out as const, but the view angle must change while the entities
    // live. A later entry of the table puts the old value back.
    GlobalSettingsTemplate& settings = const_cast<GlobalSettingsTemplate&>(*kit.Settings());
    const float pitch = settings.cameraPitch;
    struct Change
    {
        const char* what;
        Entity* entity;
        std::function<void()> make;
    };
    // The entries run in this order on the same entities and build on one another: the end of a
    // tint needs its beginning, and copying from the twin also takes over its alpha. The expected
    // values are therefore worked out from the current state after each change and not written
    // down here.
    const std::vector<Change> changes = {
        {"moved along", wisp,
         [&] { wisp->SetPosition(wisp->GetPosition() + Vector3(0.5f, 0.0f, 0.0f)); }},
        {"moved up", wisp,
         [&] { wisp->SetPosition(wisp->GetPosition() + Vector3(0.0f, 0.0f, 0.25f)); }},
        {"turned left", wisp, [&] { VisualsOf(wisp)->SetFacingLeft(true); }},
        {"half faded", wisp, [&] { VisualsOf(wisp)->SetAlpha(0.5f); }},
        {"scaled", wisp, [&] { VisualsOf(&twin)->CopyStateTo(*VisualsOf(wisp)); }},
        {"tinted by an event", wisp,
         [&] { colourEntry = mixers.GetColorMixer().AddLooping(&red, 1.0f); }},
        {"tint ended", wisp, [&] { mixers.GetColorMixer().Remove(colourEntry); }},
        {"faded by an event", wisp,
         [&] { fadeEntry = mixers.GetFadeMixer().AddLooping(&red, 1.0f); }},
        {"fade ended", wisp, [&] { mixers.GetFadeMixer().Remove(fadeEntry); }},
        {"camera pitched", wisp, [&] { settings.cameraPitch = pitch * 0.5f; }},
        {"camera pitched back", wisp, [&] { settings.cameraPitch = pitch; }},
        {"rolled", roller, [&] { BodyOf(roller)->SetAngle(0.5f); }},
    };
    for (const Change& change : changes)
    {
        const ObjectId puppet = VisualsOf(change.entity)->GetPuppetId();
        buffer.Clear();
        change.make();
        // An event's colour reaches the visuals a step later: the entity's
        // mixers run after its extensions.
        Step(2);
        const std::vector<RecordedCommand> sent = To(puppet, "UpdatePuppetMessage");
        // Two steps and one command: the step that notices the change sends it, and the other one
        // must stay silent.
        ASSERT_EQ(sent.size(), 1u) << change.what;
        ExpectSamePlacement(sent[0].transform, placement(*change.entity, up), change.what);
        const Color tint = tintOf(*change.entity);
        EXPECT_FLOAT_EQ(sent[0].color.r, tint.r) << change.what;
        EXPECT_FLOAT_EQ(sent[0].color.g, tint.g) << change.what;
        EXPECT_FLOAT_EQ(sent[0].color.a, tint.a) << change.what;
        const Color fade = change.entity->GetEventPlayer().GetMixers().GetColorFade().GetFade();
        // The fade travels as the second colour, apart from the tint, so a fade alone must also be
        // enough to send the puppet again.
        EXPECT_EQ(sent[0].color2, fade) << change.what;
        // Once sent, the same placement is not sent again.
        buffer.Clear();
        Step(2);
        EXPECT_TRUE(To(puppet, "UpdatePuppetMessage").empty()) << change.what;
    }

    // Hung on another puppet, the render side places it on the holder's bone
    // every frame: it is sent every step while linked, and once more when let
    // go, since the render side left it where the bone was.
    VisualsExtension* wispVisuals = VisualsOf(wisp);
    const ObjectId wispPuppet = wispVisuals->GetPuppetId();
    buffer.Clear();
    wispVisuals->SetLink(holder->GetId(), HashName("GrabRootBone"), -0.1f);
    Step(3);
    EXPECT_EQ(To(wispPuppet, "UpdatePuppetMessage").size(), 3u);
    buffer.Clear();
    // A target of 0 means no link. One more placement has to follow, although the entity itself
    // has not moved.
    wispVisuals->SetLink(0, 0, 0.0f);
    Step(3);
    EXPECT_EQ(buffer.Count("UnlinkPuppetsMessage"), 1);
    EXPECT_EQ(To(wispPuppet, "UpdatePuppetMessage").size(), 1u);
}

// The entity does not move of its own accord here; its floor changes under it. The new normal must
// still reach the puppet, step by step until the up axis has settled again, and then the commands
// must stop.
TEST_F(VisualsExtensionTest, APuppetAtRestFollowsItsFloorWhenTheFloorTilts)
{
    Entity* hero = Spawn(kVisualsHero, Vector3(20.0f, 2.0f, 0.0f));
    const ObjectId puppet = VisualsOf(hero)->GetPuppetId();
    Step(kSettleSteps);
    LaneFloor& lanes = simulation->GetLanes();
    const int32_t handle = lanes.FindSegment(hero->GetLane(), hero->GetPosition().x);
    const FloorSegment* segment = lanes.GetSegment(handle);
    ASSERT_NE(segment, nullptr);
    // The level's own geometry keeps its segments' shapes: the flat floor
    // gives way to a slope through the same point.
    const FloorSegment flat = *segment;
    // The segment was copied by value above, because the pointer refers to the one being removed
    // here. The new segment starts 1 lower and ends 1 higher, so it keeps its middle height and
    // rises by 2 over its length.
    lanes.RemoveSegment(handle);
    lanes.AddSegment(hero->GetLane(), flat.xOffset, flat.xStart, flat.StartHeight() - 1.0f,
                     flat.xEnd, flat.EndHeight() + 1.0f, flat.queryValue, flat.bounceFactor,
                     flat.flags, flat.owner);
    buffer.Clear();
    Step(kSettleSteps);
    const std::vector<RecordedCommand> sent = To(puppet, "UpdatePuppetMessage");
    // The up axis eases toward the floor's over many steps, each one sent.
    ASSERT_GT(sent.size(), 10u);
    const Vector3 normal = BodyOf(hero)->GetFloorNormal();
    // Makes sure the hero really stands on the slope. On a level floor the comparison below would
    // pass without showing anything.
    ASSERT_GT(std::fabs(normal.x), 0.001f);
    Matrix expected;
    ComputeVisualTransform(expected, &simulation->GetCamera()->GetRecord(), hero->GetPosition(),
                           normal, VisualsOf(hero)->GetVisualScale(),
                           VisualsOf(hero)->GetFacingLeft(), kit.Settings()->cameraPitch,
                           BodyOf(hero)->GetAngle(), 0.5f);
    // Only the last command is compared, because those before it show the up axis on its way.
    ExpectSamePlacement(sent.back().transform, expected, "on the tilted floor");
    buffer.Clear();
    Step(2);
    EXPECT_TRUE(To(puppet, "UpdatePuppetMessage").empty());
}

// Seen from straight above, the puppet is a billboard whose matrix depends on the camera. An
// unchanged entity is then no reason to skip the placement, so it has to go out in every update.
TEST_F(VisualsExtensionTest, ACameraLookingStraightDownPlacesThePuppetEveryStep)
{
    Entity* wisp = Spawn(kWisp, Vector3(20.0f, 2.0f, 0.0f));
    VisualsExtension* visuals = VisualsOf(wisp);
    Step(kSettleSteps);
    GameCamera above;
    // The pitch is the eye's angle from straight above the target.
    above.SetPitch(0.01f);
    above.SetDesiredTarget(Vector3(20.0f, 2.0f, 0.0f));
    above.Activate(kVisualsScene, buffer);
    // Confirms that the camera counts as looking from above before anything is concluded from it.
    ASSERT_TRUE(SeesVisualsFromAbove(&above.GetRecord()));
    for (float x : {20.0f, 23.0f})
    {
        // The entity stays; only the camera moves.
        above.SetDesiredTarget(Vector3(x, 2.0f, 0.0f));
        // Takes the camera to its new target at once, so the single update below already sees it
        // there.
        above.Snap();
        above.Update(kVisualsScene, buffer);
        buffer.Clear();
        // Called directly because a simulation step would use the simulation's own camera. At x 20
        // the camera has not moved and the placement still goes out; at 23 it must fit the moved
        // camera.
        visuals->Update(kVisualsScene, buffer, &above);
        const std::vector<RecordedCommand> sent = To(visuals->GetPuppetId(), "UpdatePuppetMessage");
        ASSERT_EQ(sent.size(), 1u) << x;
        Matrix expected;
        ComputeVisualTransform(expected, &above.GetRecord(), wisp->GetPosition(),
                               Vector3(0.0f, 0.0f, 1.0f), visuals->GetVisualScale(), false,
                               kit.Settings()->cameraPitch, 0.0f, 0.0f);
        ExpectSamePlacement(sent[0].transform, expected, "camera at x " + std::to_string(x));
    }
}

TEST_F(VisualsExtensionTest, ShadowFadesWithHeightAndGoesWithADeadEnemy)
{
    Entity* wisp = Spawn(kWisp, Vector3(20.0f, 2.0f, 0.0f));
    VisualsExtension* visuals = VisualsOf(wisp);
    struct Case
    {
        float z;
        float alpha;
        float width;
    };
    // The values fit a width of 1 - z / 5 and an alpha of 1.5 times that width, capped at 1. At z
    // 4 this gives 0.2 and 0.3; at z 1 the width is 0.8 and the alpha of 1.2 is cut to 1; at z 5
    // both are 0.
    for (const Case& c : {Case{5.0f, 0.0f, 0.0f}, Case{1.0f, 1.0f, 0.8f}, Case{4.0f, 0.3f, 0.2f},
                          Case{0.0f, 1.0f, 1.0f}})
    {
        wisp->SetPosition(Vector3(20.0f, 2.0f, c.z));
        const VisualsExtension::ShadowPlacement placement = visuals->ComputeShadowPlacement();
        EXPECT_NEAR(placement.colour.a, c.alpha, 1e-5f) << c.z;
        EXPECT_NEAR(placement.width, c.width, 1e-5f) << c.z;
        // The depth is twice the width divided by the sprite's aspect, so a full width of 1 gives
        // about 0.255.
        EXPECT_NEAR(placement.depth, c.width * 2.0f / 7.848485f, 1e-5f) << c.z;
        // The shadow lies 0.01 above the floor at height 0, however high the entity is, and it
        // stays level.
        EXPECT_NEAR(placement.transform.m[14], 0.01f, 1e-5f);
        EXPECT_FLOAT_EQ(placement.transform.m[10], 1.0f);
    }

    // A dead player keeps the shadow for its revive; a dead enemy loses it.
    Entity* wounded = Spawn(kWounded, Vector3(22.0f, 2.0f, 0.0f));
    Entity* keeper = Spawn(kKeeper, Vector3(24.0f, 4.0f, 0.0f));
    // The id is kept now, because the enemy's visuals forget it when the shadow is removed, and
    // the removal command is looked up by it.
    const ObjectId enemyShadow = VisualsOf(wounded)->GetShadowId();
    ASSERT_TRUE(enemyShadow.IsValid());
    ASSERT_TRUE(VisualsOf(keeper)->GetShadowId().IsValid());
    wounded->GetPools().Set(PoolId::Health, 0.0f);
    keeper->GetPools().Set(PoolId::Health, 0.0f);
    buffer.Clear();
    Step(2);
    EXPECT_FALSE(VisualsOf(wounded)->IsShadowVisible());
    EXPECT_FALSE(VisualsOf(wounded)->GetShadowId().IsValid());
    EXPECT_EQ(To(enemyShadow, "RemoveSprite3DMessage").size(), 1u);
    EXPECT_TRUE(VisualsOf(keeper)->GetShadowId().IsValid());
    // The keeper's shadow is updated in both steps after its death, so it is still maintained and
    // not merely left standing.
    EXPECT_EQ(To(VisualsOf(keeper)->GetShadowId(), "UpdateSprite3DMessage").size(), 2u);
}

// Follows one link from request to release, then tries targets that cannot be linked, and finally
// despawns while linked. In the commands the holder is the addressed puppet and the held one the
// other, both for linking and for unlinking.
TEST_F(VisualsExtensionTest, LinkHangsThePuppetOnTheHoldersBoneAndUnlinksInTheSameOrder)
{
    Entity* holder = Spawn(kVisualsHero, Vector3(20.0f, 2.0f, 0.0f));
    Entity* held = Spawn(kWisp, Vector3(21.0f, 2.0f, 0.0f));
    VisualsExtension* heldVisuals = VisualsOf(held);
    const ObjectId holderPuppet = VisualsOf(holder)->GetPuppetId();
    const ObjectId heldPuppet = heldVisuals->GetPuppetId();

    buffer.Clear();
    heldVisuals->SetLink(holder->GetId(), HashName("GrabRootBone"), -0.1f);
    Step(2);
    const std::vector<RecordedCommand> links = buffer.Named("LinkPuppetsMessage");
    // One command for two steps: a link that stays the same is not sent again.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].id.GetValue(), holderPuppet.GetValue());
    EXPECT_EQ(links[0].other.GetValue(), heldPuppet.GetValue());
    EXPECT_EQ(links[0].resource, HashName("GrabRootBone"));
    EXPECT_FLOAT_EQ(links[0].values[0], -0.1f);
    EXPECT_EQ(links[0].ints[0], 3u);

    buffer.Clear();
    heldVisuals->SetLink(0, 0, 0.0f);
    Step(1);
    const std::vector<RecordedCommand> unlinks = buffer.Named("UnlinkPuppetsMessage");
    ASSERT_EQ(unlinks.size(), 1u);
    EXPECT_EQ(unlinks[0].id.GetValue(), holderPuppet.GetValue());
    EXPECT_EQ(unlinks[0].other.GetValue(), heldPuppet.GetValue());

    // A target that does not exist, or the entity itself, links nothing.
    buffer.Clear();
    // Ids are handed out from 1 in this test, so none of its few entities has this one. The
    // request must be ignored without a command.
    heldVisuals->SetLink(0x3FF0, HashName("GrabRootBone"), -0.1f);
    Step(1);
    heldVisuals->SetLink(held->GetId(), HashName("GrabRootBone"), -0.1f);
    Step(1);
    // No unlink is expected either, since neither request ever produced a link that would have to
    // be undone.
    EXPECT_EQ(buffer.Count("LinkPuppetsMessage"), 0);
    EXPECT_EQ(buffer.Count("UnlinkPuppetsMessage"), 0);

    // Despawning while linked unlinks before the puppet goes.
    heldVisuals->SetLink(holder->GetId(), HashName("MountRootBone"), 2.0f);
    Step(1);
    // The requested offset of 2.0 arrives as 1.0, because the offset is limited to that size.
    EXPECT_FLOAT_EQ(buffer.Named("LinkPuppetsMessage").back().values[0], 1.0f);
    buffer.Clear();
    // Called directly to see the exact order. The link is undone while both puppets still exist,
    // then the puppet goes and the shadow last.
    heldVisuals->OnDespawn(kVisualsScene, buffer);
    EXPECT_EQ(buffer.Names(),
              (std::vector<std::string>{"UnlinkPuppetsMessage", "RemovePuppetMessage",
                                        "RemoveSprite3DMessage"}));
    EXPECT_FALSE(heldVisuals->GetPuppetId().IsValid());
    EXPECT_FALSE(heldVisuals->GetShadowId().IsValid());
}

// A splash needs a fall into a liquid plane and then a return above -1.0 before the next one. This
// keeps an entity that bobs in the liquid from splashing over and over.
TEST_F(VisualsExtensionTest, FallingIntoLavaSplashesOnceUntilOutOfIt)
{
    LastKitDestination()->floorPlaneKind = 2;
    Entity* wisp = Spawn(kWisp, Vector3(20.0f, 2.0f, 0.0f));
    const uint32_t lava = FileIdOfPath("DATA:Puppets\\Players\\SLIMESPLASH.PUPPET");
    EXPECT_EQ(VisualsExtension::GetSplashPuppet(2, 0.0f), lava);
    buffer.Clear();
    // The wisp dips to -1.6 and then moves between -1.2 and -1.4. It stays below -1.0 the whole
    // time, so it does not count as having left the lava and the total remains one.
    for (float z : {-1.2f, -1.6f, -1.2f, -1.4f, -1.2f, -1.4f})
    {
        wisp->SetPosition(Vector3(20.0f, 2.0f, z));
        Step(1);
    }
    std::vector<RecordedCommand> splashes = buffer.Named("SpawnOneOffPuppetMessage");
    ASSERT_EQ(splashes.size(), 1u);
    EXPECT_EQ(splashes[0].resource, lava);
    EXPECT_EQ(splashes[0].ints[0], 1u);
    EXPECT_FLOAT_EQ(splashes[0].values[0], 1.0f);
    EXPECT_FLOAT_EQ(splashes[0].color.a, 1.0f);
    EXPECT_FLOAT_EQ(splashes[0].color2.a, 0.0f);
    // Out above -1.0, then in again: a second splash.
    for (float z : {-0.5f, -1.6f})
    {
        wisp->SetPosition(Vector3(20.0f, 2.0f, z));
        Step(1);
    }
    EXPECT_EQ(buffer.Count("SpawnOneOffPuppetMessage"), 2);
    // No liquid plane, no splash.
    LastKitDestination()->floorPlaneKind = 0;
    // The same rise and fall as before, now with plane kind 0. The total stays at 2, so the plane
    // decides and not the height alone.
    for (float z : {-0.5f, -1.6f})
    {
        wisp->SetPosition(Vector3(20.0f, 2.0f, z));
        Step(1);
    }
    EXPECT_EQ(buffer.Count("SpawnOneOffPuppetMessage"), 2);
}

// For kind 1 the size picks the puppet: 0.3 is still small, 0.31 already medium, 1.0 still medium
// and 1.5 large. Kind 2 gives one puppet even at size 5. Other kinds give 0, which stands for no
// splash.
TEST_F(VisualsExtensionTest, SplashPuppetFollowsTheLiquidAndTheBodySize)
{
    const struct
    {
        int32_t kind;
        float size;
        const char* path;
    } cases[] = {
        {1, 1.5f, "DATA:Puppets/Players/WaterSplashLarge.puppet"},
        {1, 1.0f, "DATA:Puppets/Players/WaterSplashMedium.puppet"},
        {1, 0.31f, "DATA:Puppets/Players/WaterSplashMedium.puppet"},
        {1, 0.3f, "DATA:Puppets/Players/WaterSplashSmall.puppet"},
        {2, 5.0f, "DATA:Puppets\\Players\\SLIMESPLASH.PUPPET"},
        {0, 1.0f, nullptr},
        {3, 1.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(VisualsExtension::GetSplashPuppet(c.kind, c.size),
                  c.path != nullptr ? FileIdOfPath(c.path) : 0u)
            << c.kind << " " << c.size;
    }
}

// Runs the same death for both ragdoll modes. The step after the kill must create the ragdoll with
// the entity's movement, scale and skins, and later steps may only update it. The modes differ in
// whether the puppet is removed at that moment.
TEST_F(VisualsExtensionTest, DeathHandsTheVisualsToARagdollOnce)
{
    for (const char* path : {kFallen, kBroken})
    {
        // The second round would otherwise find the first ragdoll's calls in the journal.
        Journal() = RagdollJournal();
        Entity* entity = Spawn(path, Vector3(20.0f, 6.0f, 0.0f));
        VisualsExtension* visuals = VisualsOf(entity);
        const ObjectId puppet = visuals->GetPuppetId();
        // Moving 40 along x and 30 up per second: faster than a ragdoll may
        // start, so it starts at 30 in the same direction.
        entity->SetPosition(Vector3(20.0f + 40.0f / 60.0f, 6.0f, 0.5f));
        // This step lets the jump in position be seen as movement. The entity has no body that
        // could supply a velocity at its death.
        Step(1);
        entity->Kill();
        buffer.Clear();
        Step(1);
        ASSERT_NE(visuals->GetRagdoll(), nullptr) << path;
        const RagdollStart& start = Journal().start;
        // In one step of 1/60 second the entity moves at (40, 30), a speed of 50. Cut to 30 this
        // becomes (24, 18), and the template's velocity scale of 0.7 leaves (16.8, 12.6).
        EXPECT_NEAR(start.startVelocity.x, 16.8f, 1e-3f);
        EXPECT_NEAR(start.startVelocity.y, 12.6f, 1e-3f);
        EXPECT_FLOAT_EQ(start.startPoint.x, 20.0f + 40.0f / 60.0f);
        // The ragdoll lives in a plane, and its y is the entity's height z, here 0.5. The entity's
        // own y is the depth and goes into the transform instead.
        EXPECT_FLOAT_EQ(start.startPoint.y, 0.5f);
        EXPECT_FLOAT_EQ(start.scale, visuals->GetVisualScale());
        EXPECT_EQ(start.groupMask, -1);
        EXPECT_EQ(start.context, &simulation->GetContext());
        // Lane 3: category bit 11, and the ground bit in the mask.
        EXPECT_EQ(Journal().category, 1u << 11);
        // The ragdoll collides with its own lane and the ground, so the mask is 2048 + 1 = 2049.
        EXPECT_EQ(Journal().mask, (1u << 11) | 1u);
        EXPECT_EQ(Journal().owner, visuals);
        EXPECT_FLOAT_EQ(Journal().drawValue, 0.5f);
        // Placed at the entity's depth only.
        EXPECT_FLOAT_EQ(Journal().transform.m[13], 6.0f);
        EXPECT_FLOAT_EQ(Journal().transform.m[12], 0.0f);
        EXPECT_EQ(Journal().skins, (std::vector<std::pair<uint32_t, uint32_t>>{
                                       {HashName("Helmet"), HashName("Horned")}}));
        // The whole hand-over happens in a single step, and the new ragdoll already gets its first
        // update in it.
        EXPECT_EQ(Journal().calls,
                  (std::vector<std::string>{"Create", "PlayIdle", "Bodies", "Update"}));
        EXPECT_FALSE(visuals->IsShadowVisible());
        // Mode 1 replaces the puppet; other modes keep it.
        const bool replaces = std::string(path) == kFallen;
        EXPECT_EQ(To(puppet, "RemovePuppetMessage").size(), replaces ? 1u : 0u);
        EXPECT_EQ(visuals->GetPuppetId().IsValid(), !replaces);

        // Created once, updated every step, removed with the entity.
        Step(2);
        EXPECT_EQ(std::count(Journal().calls.begin(), Journal().calls.end(), "Create"), 1);
        // One update in the step that created it and one in each of the two steps since.
        EXPECT_EQ(std::count(Journal().calls.begin(), Journal().calls.end(), "Update"), 3);
        // The ragdoll must leave the scene before it is destroyed, so "Remove" has to stand
        // directly before "Delete".
        visuals->OnDespawn(kVisualsScene, buffer);
        EXPECT_EQ(visuals->GetRagdoll(), nullptr);
        EXPECT_EQ(Journal().calls.back(), "Delete");
        EXPECT_EQ(Journal().calls[Journal().calls.size() - 2], "Remove");
    }
}

TEST_F(VisualsExtensionTest, BodyVelocityStartsTheRagdollAndTheBodyLeavesTheWorld)
{
    VisualsTemplateRecord record = HeroVisuals();
    record.ragdollMode = 1;
    // Two different factors, so that swapped axes would show: a velocity of 2 along x becomes 1,
    // and 1 upward stays 1.
    record.ragdollVelocityScaleX = 0.5f;
    record.ragdollVelocityScaleZ = 1.0f;
    EntityRecord entityRecord;
    entityRecord.kind = EntityKind::Enemy;
    entityRecord.extensions.push_back({1, BuildVisualsTemplate(record)});
    entityRecord.extensions.push_back({2, Body()});
    entityRecord.extensions.push_back({6, KitHealthBody(10.0f)});
    const std::unique_ptr<EntityTemplate> entityTemplate =
        LoadEntityTemplate(BuildEntityFile(entityRecord));
    uint16_t id = 0;
    Entity* entity = nullptr;
    ASSERT_TRUE(
        simulation->SpawnEntityGet(id, entityTemplate.get(), Vector3(20.0f, 2.0f, 3.0f), entity));
    Step(1);
    PhysicsExtension* body = BodyOf(entity);
    // Without gravity the body keeps the upward velocity it is given, so the expected values are
    // not spoiled by the step before the ragdoll starts.
    body->SetGravityFactor(0.0f);
    body->SetVelocity(Vector3(2.0f, 0.0f, 1.0f));
    entity->Kill();
    Step(1);
    ASSERT_NE(VisualsOf(entity)->GetRagdoll(), nullptr);
    EXPECT_NEAR(Journal().start.startVelocity.x, 1.0f, 0.05f);
    EXPECT_NEAR(Journal().start.startVelocity.y, 1.0f, 0.05f);
    // The body has been taken out of the physics world, so it no longer moves or collides beside
    // the ragdoll.
    EXPECT_EQ(body->GetHistoryBody(), 0);
    // The template belongs to this test and is destroyed when it returns, before TearDown closes
    // the simulation. The entity must therefore be removed and stepped away first.
    simulation->RemoveEntity(id);
    Step(1);
}

TEST_F(VisualsExtensionTest, DefinitionThatMakesNoRagdollKeepsThePuppet)
{
    Journal().refuse = true;
    Entity* entity = Spawn(kFallen, Vector3(20.0f, 2.0f, 0.0f));
    VisualsExtension* visuals = VisualsOf(entity);
    entity->Kill();
    buffer.Clear();
    Step(3);
    EXPECT_EQ(visuals->GetRagdoll(), nullptr);
    // Three steps pass after the death, but creation is tried once. A refusal is final and does
    // not lead to a new attempt in each step.
    EXPECT_EQ(Journal().attempts, 1);
    EXPECT_TRUE(visuals->GetPuppetId().IsValid());
    EXPECT_EQ(buffer.Count("RemovePuppetMessage"), 0);
    EXPECT_EQ(To(visuals->GetPuppetId(), "UpdatePuppetMessage").size(), 3u);
}

// Writes one entity's state into a buffer and reads it into another entity's visuals, then looks
// at the commands the receiver produces. The steps cover a first animation, a repeated identical
// state, a restart and the end of a link.
TEST_F(VisualsExtensionTest, NetStateRestartsAnimationsAndCarriesTimeAndLink)
{
    Entity* owner = Spawn(kVisualsHero, Vector3(20.0f, 2.0f, 0.0f));
    Entity* copy = Spawn(kWisp, Vector3(22.0f, 2.0f, 0.0f));
    VisualsExtension* sent = VisualsOf(owner);
    VisualsExtension* shown = VisualsOf(copy);
    // The copy belongs to another peer: only what it receives moves it.
    copy->SetOwner(2, 5);
    ASSERT_FALSE(copy->IsLocallyOwned());

    // Sends the sender's current state once. The check at the end makes sure the reader did not
    // run past what the writer put there.
    auto transfer = [&]
    {
        std::vector<uint8_t> bytes(256);
        MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamWriter writer(out);
        sent->WriteNetState(writer);
        writer.Flush();
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamReader reader(in);
        shown->ReadNetState(reader);
        EXPECT_FALSE(reader.Failed());
    };

    const uint32_t swing = HashName("Swing");
    sent->PlayAnimation(swing, VisualsExtension::kHoldTimeMode, 0.3f);
    sent->SetAnimationTime(7.5f);
    sent->SetAnimationSpeed(-2.0f);
    sent->SetFacingLeft(true);
    sent->SetLink(owner->GetId(), HashName("GrabRootBone"), -0.1f);
    transfer();
    EXPECT_EQ(shown->GetAnimation(), swing);
    EXPECT_EQ(shown->GetAnimationMode(), 2);
    EXPECT_TRUE(shown->GetFacingLeft());
    // The first animation received after a spawn is not blended.
    EXPECT_FLOAT_EQ(shown->GetBlendTime(), 0.0f);
    // The speed is rounded to the fineness of its field, so it may be off by about 0.00015. The
    // animation hash, the mode and the link target have to arrive exactly.
    EXPECT_NEAR(shown->GetAnimationSpeed(), -2.0f, 10.0f / 65535.0f);
    EXPECT_EQ(shown->GetLinkTarget(), owner->GetId());

    buffer.Clear();
    Step(1);
    const ObjectId puppet = shown->GetPuppetId();
    const std::vector<RecordedCommand> links = buffer.Named("LinkPuppetsMessage");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].id.GetValue(), sent->GetPuppetId().GetValue());
    EXPECT_EQ(links[0].other.GetValue(), puppet.GetValue());
    EXPECT_NEAR(links[0].values[0], -0.1f, 2.0f / 255.0f);
    // The time needs the stop before it and the speed after it, just as for a local request. The
    // link command is not in this list because it is addressed to the holder's puppet.
    EXPECT_EQ(PuppetCommands(puppet),
              (std::vector<std::string>{"UpdatePuppetMessage", "SetPuppetAnimationMessage",
                                        "SetPuppetAnimationSpeedMultiplierMessage",
                                        "SetPuppetTimeMessage",
                                        "SetPuppetAnimationSpeedMultiplierMessage"}));
    EXPECT_NEAR(To(puppet, "SetPuppetTimeMessage")[0].values[0], 7.5f, 20.0f / 65535.0f);

    // Same animation, same state: no restart, but the owner's time still
    // drives the puppet.
    buffer.Clear();
    // The play count is unchanged, so the copy does not start the animation again, but the held
    // time is still passed on to its puppet.
    transfer();
    Step(1);
    EXPECT_TRUE(To(puppet, "SetPuppetAnimationMessage").empty());
    EXPECT_EQ(To(puppet, "SetPuppetTimeMessage").size(), 1u);

    // Replaying the same animation restarts it on the copy, now blended.
    sent->PlayAnimation(swing, 0, 0.3f);
    sent->SetLink(0, 0, 0.0f);
    buffer.Clear();
    transfer();
    Step(1);
    const std::vector<RecordedCommand> restarted = To(puppet, "SetPuppetAnimationMessage");
    ASSERT_EQ(restarted.size(), 1u);
    // The blend is stored much more coarsely than the speed or the time, so a difference of up to
    // 0.033 is accepted.
    EXPECT_NEAR(restarted[0].values[0], 0.3f, 0.5f / 15.0f);
    EXPECT_EQ(buffer.Count("UnlinkPuppetsMessage"), 1);
    // Mode 0 lets the animation run freely, so no time arrives that could drive the puppet.
    EXPECT_TRUE(To(puppet, "SetPuppetTimeMessage").empty());

    // Four plays wrap the 2-bit count back: still a restart, since the
    // count is compared after every play that reaches the copy.
    sent->PlayAnimation(swing, 0, 0.0f);
    transfer();
    EXPECT_EQ(shown->GetAnimationCount(), sent->GetAnimationCount());
}

// The record the writer keeps for the fighter follows every field of the
// visuals' state, bit by bit as a peer's state sets them, and as the owner's
// own requests set them; a time the record does not carry in the mode that
// plays keeps it.
TEST_F(VisualsExtensionTest, TheKeptRecordFollowsEveryFieldOfTheState)
{
    Entity* owner = Spawn(kVisualsHero, Vector3(20.0f, 2.0f, 0.0f));
    VisualsExtension* visuals = VisualsOf(owner);
    const uint32_t swing = HashName("Swing");
    // Holding its time, linked and frozen with an escape count: every field
    // there is. Frozen as a peer's state has it: the state as written, its
    // last bit (frozen) set and the count behind it, taken into the visuals.
    visuals->PlayAnimation(swing, VisualsExtension::kHoldTimeMode, 0.05f);
    visuals->SetLink(owner->GetId(), HashName("GrabRootBone"), 0.5f);
    int32_t bits = 0;
    // Gives the state as bytes and stores the number of valid bits, since the last byte need not
    // be full.
    const std::vector<uint8_t> state = StateBitsOf(*visuals, bits);
    MemoryStream frozen(64);
    {
        MemoryStream in(state.data(), static_cast<int32_t>(state.size()));
        BitStreamReader reader(in);
        BitStreamWriter writer(frozen);
        // Copies all bits but the last one. That last bit says whether the entity is frozen, so a
        // 1 is written in its place, followed by the four-bit escape count of 5. The result is
        // four bits longer than the original.
        for (int32_t i = 0; i + 1 < bits; ++i)
        {
            writer.WriteBool(reader.ReadBool());
        }
        writer.WriteBool(true);
        writer.WriteUInt(5, 4);
    }
    MemoryStream in(frozen.GetBuffer(), frozen.GetLength());
    BitStreamReader reader(in);
    visuals->ReadNetState(reader);
    ASSERT_TRUE(visuals->IsFrozen());
    // The sweep must have found at least one bit to change, or it would have shown nothing.
    EXPECT_GT(SweepStateBits(*owner, *visuals), 0);
    // Playing freely with no blend, a mode that sends no time either (1) is
    // the only change a flip of the mode makes.
    visuals->PlayAnimation(swing, 0, 0.0f);
    EXPECT_GT(SweepStateBits(*owner, *visuals), 0);
    // Each entry is one way for an owner to change the state, and the kept record has to follow
    // every one of them. The entries build on the previous state: the second plays the same
    // animation in the same way, so that only the count differs.
    ExpectRecordFollows(
        *owner,
        {
            {"the animation", [&] { visuals->PlayAnimation(HashName("Idle"), 0, 0.05f); }},
            {"the count", [&] { visuals->PlayAnimation(HashName("Idle"), 0, 0.05f); }},
            {"the mode", [&] { visuals->PlayAnimation(HashName("Idle"), 1, 0.05f); }},
            {"the blend", [&] { visuals->PlayAnimation(HashName("Idle"), 1, 0.3f); }},
            {"the speed", [&] { visuals->SetAnimationSpeed(2.0f); }},
            {"the facing", [&] { visuals->SetFacingLeft(!visuals->GetFacingLeft()); }},
            {"the shadow", [&] { visuals->SetShadowVisible(!visuals->IsShadowVisible()); }},
            {"the link", [&] { visuals->SetLink(owner->GetId(), HashName("Hand"), 0.5f); }},
            {"the link's bone", [&] { visuals->SetLink(owner->GetId(), HashName("Foot"), 0.5f); }},
            {"the link's offset",
             [&] { visuals->SetLink(owner->GetId(), HashName("Foot"), -0.5f); }},
            {"the unlink", [&] { visuals->SetLink(0, 0, 0.0f); }},
            {"the time held",
             [&]
             {
                 visuals->PlayAnimation(swing, VisualsExtension::kHoldTimeMode, 0.05f);
                 // Brings the kept record up to date after the new animation. The time set next is
                 // then the only change, and it alone has to cause a new record.
                 RecordsOf(*owner);
                 visuals->SetAnimationTime(3.0f);
             }},
            {"the target time",
             [&]
             {
                 visuals->PlayAnimation(swing, VisualsExtension::kTargetTimeMode, 0.05f);
                 RecordsOf(*owner);
                 visuals->SetAnimationTargetTime(2.0f);
             }},
        });
    // Playing freely, the time the puppet plays at is not sent.
    visuals->PlayAnimation(swing, 0, 0.05f);
    RecordsOf(*owner);
    visuals->SetAnimationTime(1.0f);
    visuals->SetAnimationTargetTime(1.0f);
    const EntityRecords free = RecordsOf(*owner);
    // The record was reused although two times were set, and it still equals one written from
    // scratch, because mode 0 leaves both times out.
    EXPECT_TRUE(free.reused);
    EXPECT_EQ(free.cached, free.fresh);
}

// Three machines (0 the host) hand each other their entity blocks every
// step. The fighters choose a cloak at random and change their body skin
// with their health.
class VisualsReplicationTest : public ::testing::Test
{
protected:
    static constexpr const char* kShown = "DATA:Entities\\Shown.entity";
    static constexpr int32_t kMachines = 3;

    VisualsReplicationTest()
    {
        VisualsTemplateRecord visuals = HeroVisuals();
        RandomSkinSelectionRecord cloak;
        cloak.selector = "Cloak";
        // Five choices make it unlikely that copies agree by accident, so equal cloaks show that
        // the machines choose from the same seed.
        cloak.skins = {"Red", "Green", "Blue", "Grey", "Gold"};
        visuals.randomSkins.push_back(cloak);
        visuals.healthSkins.push_back({1, "Body", "Cracked", 0.5f});
        visuals.healthSkins.push_back({1, "Body", "Whole", 1.0f});
        EntityRecord record = FighterRecord(EntityKind::Player, ReplicationMode::Shared,
                                            FighterBody(EntityKind::Player), 100.0f);
        // The visuals must be the first extension of a fighter record; only its data is replaced,
        // and the body and health behind it stay.
        record.extensions.front().body = BuildVisualsTemplate(visuals);
        kit.Add("Entities/Shown.entity", BuildEntityFile(record));
        kit.Load();
        for (int32_t m = 0; m < kMachines; ++m)
        {
            // All machines read the same loaded kit, and the index is the machine's number, with 0
            // as the host.
            machines[m].Open(kit.kit, m);
        }
    }
    static VisualsExtension& Of(Entity& entity)
    {
        // Dereferences at once, so it may be used only for entities that exist and have visuals.
        return *dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    }

    CharacterKit kit;
    CharacterSimulation machines[kMachines];
    // They agree on every entity they share, step by step (MachineAgreement.h).
    AgreeingMachines agreeing{machines, kMachines};
};

// One fighter belongs to the host and one to a client, so the state has to travel in both
// directions, and also from a client to the other client. Each fighter is hung on the other one's
// puppet to check that the holder is found on every machine.
TEST_F(VisualsReplicationTest, EveryPeersCopyShowsWhatItsOwnerPlays)
{
    Entity* hostFighter = machines[0].SpawnFighter(kShown, Vector3(20.0f, 0.0f, 0.0f));
    Entity* clientFighter = machines[1].SpawnFighter(kShown, Vector3(22.0f, 2.0f, 0.0f));
    ASSERT_NE(hostFighter, nullptr);
    ASSERT_NE(clientFighter, nullptr);
    const uint16_t hostId = hostFighter->GetId();
    const uint16_t clientId = clientFighter->GetId();
    // Gives both fighters time to appear on all three machines before they are looked up by id.
    StepMachines(machines, kMachines, 30);

    const uint32_t swing = HashName("Swing");
    const uint32_t bone = HashName("GrabRootBone");
    struct Case
    {
        const char* name;
        int32_t owner;
        uint16_t id;
        // The fighter whose puppet it hangs on.
        uint16_t holder;
    };
    const Case cases[] = {
        {"the host's fighter", 0, hostId, clientId},
        {"client 1's fighter", 1, clientId, hostId},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Entity& entity = *machines[c.owner]->GetEntity(c.id);
        VisualsExtension& sent = Of(entity);
        // Wounded below half: the body skin changes with the health.
        entity.GetPools().Set(PoolId::Health, 30.0f);
        sent.PlayAnimation(swing, VisualsExtension::kHoldTimeMode, 0.3f);
        sent.SetAnimationTime(7.5f);
        sent.SetFacingLeft(true);
        sent.SetLink(c.holder, bone, -0.1f);
        for (CharacterSimulation& machine : machines)
        {
            machine.buffer.Clear();
        }
        // Two steps give the owner's state time to be sent, received and turned into commands on
        // the other machines.
        StepMachines(machines, kMachines, 2);
        ASSERT_EQ(sent.GetAnimation(), swing);
        EXPECT_EQ(sent.GetCurrentSkins().at(HashName("Body")), HashName("Cracked"));
        for (int32_t m = 0; m < kMachines; ++m)
        {
            // The owner showed its state from its own requests, so only the two copies are
            // examined here.
            if (m == c.owner)
            {
                continue;
            }
            SCOPED_TRACE(m);
            Entity* copy = machines[m]->GetEntity(c.id);
            ASSERT_NE(copy, nullptr);
            EXPECT_FALSE(copy->IsLocallyOwned());
            VisualsExtension& shown = Of(*copy);
            EXPECT_EQ(shown.GetAnimation(), swing);
            EXPECT_EQ(shown.GetAnimationMode(), VisualsExtension::kHoldTimeMode);
            EXPECT_TRUE(shown.GetFacingLeft());
            EXPECT_EQ(shown.GetLinkTarget(), c.holder);
            // Cloak from the shared seed, body from the replicated health.
            EXPECT_EQ(shown.GetCurrentSkins(), sent.GetCurrentSkins());

            const RecordingRenderBuffer& buffer = machines[m].buffer;
            const ObjectId puppet = shown.GetPuppetId();
            ASSERT_TRUE(puppet.IsValid());
            const auto animations = CommandsTo(buffer, puppet, "SetPuppetAnimationMessage");
            // The same state may arrive in more than one step, but its play count is the same, so
            // the animation starts once.
            ASSERT_EQ(animations.size(), 1u);
            EXPECT_EQ(animations[0].resource, swing);
            EXPECT_EQ(animations[0].ints[0], 2u);
            const auto times = CommandsTo(buffer, puppet, "SetPuppetTimeMessage");
            ASSERT_FALSE(times.empty());
            EXPECT_NEAR(times.back().values[0], 7.5f, 20.0f / 65535.0f);
            const auto skins = CommandsTo(buffer, puppet, "SetPuppetSkinMessage");
            // Only the body skin is sent. The cloak and the helmet were settled at the spawn and
            // have not changed since.
            ASSERT_EQ(skins.size(), 1u);
            EXPECT_EQ(skins[0].resource, HashName("Body"));
            EXPECT_EQ(skins[0].ints[0], HashName("Cracked"));
            const auto links = buffer.Named("LinkPuppetsMessage");
            ASSERT_EQ(links.size(), 1u);
            // Puppet ids belong to one machine, so the holder's puppet is looked up on the machine
            // whose commands are examined.
            EXPECT_EQ(links[0].id, Of(*machines[m]->GetEntity(c.holder)).GetPuppetId());
            EXPECT_EQ(links[0].other, puppet);
            EXPECT_EQ(links[0].resource, bone);
            EXPECT_NEAR(links[0].values[0], -0.1f, 2.0f / 255.0f);
        }
        // The link ends everywhere with the owner's.
        sent.SetLink(0, 0, 0.0f);
        for (CharacterSimulation& machine : machines)
        {
            machine.buffer.Clear();
        }
        StepMachines(machines, kMachines, 2);
        for (int32_t m = 0; m < kMachines; ++m)
        {
            SCOPED_TRACE(m);
            // This loop includes the owner's machine, as the link has to end there just as on the
            // copies.
            EXPECT_EQ(machines[m].buffer.Count("UnlinkPuppetsMessage"), 1);
            EXPECT_EQ(Of(*machines[m]->GetEntity(c.id)).GetLinkTarget(), 0);
        }
    }
}

// The Frozen state stand-in: the struggle count is the test's.
class TestFrozen : public EntityState, public FrozenStateHooks
{
public:
    using EntityState::EntityState;
    int32_t GetId() const override { return VisualsExtension::kFrozenStateId; }
    int32_t GetEscapeCount() const override { return escapes; }
    // Set by the test in place of real struggling; the visuals read it through GetEscapeCount.
    int32_t escapes = 0;
};

// Follows a frozen entity through its effects: a loop for as long as it is frozen, a burst for
// each new struggle, and a break at the thaw. A copy owned by another peer then has to show the
// same from the state it receives.
TEST_F(VisualsExtensionTest, FrozenEffectsLoopBurstPerStruggleAndBreakOnce)
{
    ScopedCoreStates coreStates;
    const char* loop = "event:/frozen/loop";
    const char* struggle = "event:/frozen/struggle";
    const char* shatter = "event:/frozen/break";
    EntityRecord record;
    record.kind = EntityKind::Enemy;
    record.extensions.push_back({1, BuildVisualsTemplate(HeroVisuals())});
    record.extensions.push_back({6, KitHealthBody(10.0f)});
    // Events 55, 56 and 57 carry the loop, the struggle and the break. Each plays a different
    // sound, so the sounds tell which event was started.
    record.events = EventContainerWriter()
                        .Event(55, {SoundAction(0, loop, true)})
                        .Event(56, {SoundAction(0, struggle, true)})
                        .Event(57, {SoundAction(0, shatter, true)})
                        .Build();
    const std::unique_ptr<EntityTemplate> entityTemplate =
        LoadEntityTemplate(BuildEntityFile(record));
    uint16_t id = 0;
    Entity* entity = nullptr;
    ASSERT_TRUE(
        simulation->SpawnEntityGet(id, entityTemplate.get(), Vector3(20.0f, 2.0f, 0.0f), entity));
    Step(1);
    auto frozenState = std::make_unique<TestFrozen>(entity);
    // The state machine takes over the state in the next line; this pointer remains so that the
    // test can change the struggle count.
    TestFrozen* frozen = frozenState.get();
    entity->GetStateMachine().AddState(std::move(frozenState));
    VisualsExtension* visuals = VisualsOf(entity);

    // Counts the started sounds with this path since the last Clear. The buffer is cleared once
    // below, so the counts keep growing and later include both the entity and its copy.
    auto cues = [&](const char* path)
    {
        int32_t count = 0;
        for (const RecordedCommand& c : buffer.Commands())
        {
            count += c.name.find("Spawn") == 0 && c.name.find("Cue") != std::string::npos &&
                     c.resource == HashNameNoCase(path);
        }
        return count;
    };

    buffer.Clear();
    entity->RequestState(VisualsExtension::kFrozenStateId, 0.0f);
    Step(4);
    EXPECT_TRUE(visuals->IsFrozen());
    // Four steps in the frozen state start the loop once, and no struggle has been shown yet.
    EXPECT_EQ(cues(loop), 1);
    EXPECT_EQ(cues(struggle), 0);
    EXPECT_TRUE(entity->GetEventPlayer().IsEventRunning(55, 0));

    // One burst per struggle, not per step.
    frozen->escapes = 1;
    Step(3);
    frozen->escapes = 2;
    Step(3);
    // Two new counts give two bursts, although six steps have passed.
    EXPECT_EQ(cues(struggle), 2);
    // Only the low four bits count: 18 shows as 2, no new burst.
    frozen->escapes = 18;
    Step(2);
    EXPECT_EQ(cues(struggle), 2);

    // Another peer's copy shows what the owner sends: frozen with no
    // struggle to show, then thawed. Its loop ends with the thaw all the same.
    uint16_t copyId = 0;
    Entity* copy = nullptr;
    ASSERT_TRUE(
        simulation->SpawnEntityGet(copyId, entityTemplate.get(), Vector3(24.0f, 2.0f, 0.0f), copy));
    copy->SetOwner(2, 5);
    ASSERT_FALSE(copy->IsLocallyOwned());
    VisualsExtension* copyVisuals = VisualsOf(copy);
    auto transfer = [&]
    {
        std::vector<uint8_t> bytes(256);
        MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamWriter writer(out);
        visuals->WriteNetState(writer);
        writer.Flush();
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamReader reader(in);
        copyVisuals->ReadNetState(reader);
        EXPECT_FALSE(reader.Failed());
    };
    // 16 has its low four bits at zero, so the copy receives a frozen state with a count of 0 and
    // has no burst to show.
    frozen->escapes = 16;
    Step(1);
    transfer();
    Step(2);
    EXPECT_TRUE(copyVisuals->IsFrozen());
    EXPECT_TRUE(copy->GetEventPlayer().IsEventRunning(55, 0));
    // One loop was started by the entity and one by its copy.
    EXPECT_EQ(cues(loop), 2);

    entity->RequestState(EntityStateId::kIdle, 0.0f);
    Step(3);
    EXPECT_FALSE(visuals->IsFrozen());
    EXPECT_EQ(cues(shatter), 1);
    // The loop would run on without end, so the thaw has to stop it explicitly while the break
    // sound plays.
    EXPECT_FALSE(entity->GetEventPlayer().IsEventRunning(55, 0));
    EXPECT_EQ(cues(loop), 2);
    transfer();
    Step(2);
    EXPECT_FALSE(copyVisuals->IsFrozen());
    EXPECT_FALSE(copy->GetEventPlayer().IsEventRunning(55, 0));
    // The copy plays its own break sound on the thaw it received, which makes two in all.
    EXPECT_EQ(cues(shatter), 2);
    // A copy is not this peer's to remove; it goes as a peer's removal would.
    simulation->GetEntityManager().RemoveEntityNow(copyId);
    // Both entities use a template that lives only as long as this test, so they have to be gone
    // before it returns.
    simulation->RemoveEntity(id);
    Step(1);
}

// When one entity replaces another, its look is carried over: alpha, scale, tint and skins. A skin
// is taken over only if the replacement's own template offers it for that selector.
TEST_F(VisualsExtensionTest, CopyStateCarriesColoursScaleAndTheSkinsTheReplacementHas)
{
    VisualsTemplateRecord record = HeroVisuals();
    record.randomSkins[0].skins = {"Horned", "Winged"};
    RandomSkinSelectionRecord cloak;
    cloak.selector = "Cloak";
    cloak.skins = {"Red"};
    record.randomSkins.push_back(cloak);
    EntityRecord entityRecord;
    entityRecord.extensions.push_back({1, BuildVisualsTemplate(record)});
    const std::unique_ptr<EntityTemplate> entityTemplate =
        LoadEntityTemplate(BuildEntityFile(entityRecord));
    // The ids differ, so the two entities make their own random choices. An equal tint afterwards
    // must come from the copying.
    Entity hero(&simulation->GetContext(), kit.Template(kVisualsHero), Vector3(), 3, 0, 0);
    Entity other(&simulation->GetContext(), entityTemplate.get(), Vector3(), 4, 0, 0);
    VisualsExtension* from = VisualsOf(&hero);
    VisualsExtension* to = VisualsOf(&other);
    from->SetAlpha(0.25f);
    // The hero's template knows neither "Winged" nor a cloak, yet both can be set on it. The check
    // against the available skins happens when the state is copied.
    from->SetSkin(HashName("Helmet"), HashName("Winged"));
    from->SetSkin(HashName("Cloak"), HashName("Blue"));
    from->CopyStateTo(*to);
    EXPECT_FLOAT_EQ(to->GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(to->GetVisualScale(), from->GetVisualScale());
    EXPECT_FLOAT_EQ(to->GetRandomTint().r, from->GetRandomTint().r);
    EXPECT_EQ(to->GetCurrentSkins().at(HashName("Helmet")), HashName("Winged"));
    // Blue is not among the replacement's cloaks: its own choice stays.
    EXPECT_EQ(to->GetCurrentSkins().at(HashName("Cloak")), HashName("Red"));
}

TEST_F(VisualsExtensionTest, TemplatePreloadsItsPuppet)
{
    const auto* visualsTemplate = dynamic_cast<const VisualsExtensionTemplate*>(
        kit.Template(kVisualsHero)->GetExtensionTemplate(ExtensionType::Visuals));
    ASSERT_NE(visualsTemplate, nullptr);
    RecordingRenderBuffer preloads;
    visualsTemplate->CollectPreloads(ObjectId(77), preloads, nullptr);
    // A single command is expected, so the puppet is preloaded and the shadow sprite is not among
    // what this call asks for.
    ASSERT_EQ(preloads.Commands().size(), 1u);
    EXPECT_EQ(preloads.Commands()[0].resource, FileIdOfPath(kHeroPuppet));
    EXPECT_EQ(preloads.Commands()[0].ints[0], 6u);
}

// Template records, read directly.
struct TemplateRead
{
    explicit TemplateRead(const std::vector<uint8_t>& data) : bytes(data)
    {
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        NullTemplateLoader loader;
        visuals.Load(reader, loader);
        // The position after loading tells how many bytes were used, which lets the tests find a
        // read that stops too early or goes too far.
        position = stream.GetPosition();
        failed = reader.Failed();
    }
    std::vector<uint8_t> bytes;
    VisualsExtensionTemplate visuals;
    int32_t position = 0;
    bool failed = false;
};

// Gives the fields values that differ from their defaults where a version may leave them out, so a
// field that was skipped can be told from one that was read. Reading must end exactly at the last
// byte for each version.
TEST(VisualsTemplateTest, EveryVersionReadsItsFieldsAndNoMore)
{
    for (uint8_t version = 11; version <= 15; ++version)
    {
        VisualsTemplateRecord record;
        record.version = version;
        record.scale = 1.5f;
        // The colour is packed as alpha, red, green and blue from the high byte down. This value
        // is opaque blue, and the one below is red with an alpha of 128 / 255.
        record.tintA = 0xFF0000FFu;
        record.tintB = 0x80FF0000u;
        record.scaleVariation = 10.0f;
        record.randomSkins.push_back({1, 0.5f, "Hat", {"Tall"}});
        record.randomSkins.push_back({2});
        record.shadowWidth = 2.0f;
        record.shadowAspect = 4.0f;
        record.shadowFadeHeight = 3.0f;
        record.drawValue = 0.25f;
        record.ragdollMode = 2;
        record.alignToFloor = false;
        record.healthSkins.push_back({1, "Body", "Broken", 1.5f});
        record.ragdollVelocityScaleX = 0.1f;
        record.ragdollVelocityScaleZ = 0.2f;
        record.depthOffset = -0.3f;
        record.mirrorWithFacing = false;
        TemplateRead read(BuildVisualsTemplate(record));
        const VisualsExtensionTemplate& v = read.visuals;
        EXPECT_EQ(read.position, static_cast<int32_t>(read.bytes.size())) << int(version);
        EXPECT_FALSE(read.failed);
        EXPECT_EQ(v.puppet, FileIdOfPath(record.puppet.c_str()));
        EXPECT_FLOAT_EQ(v.scale, 1.5f);
        EXPECT_FLOAT_EQ(v.tintA.b, 1.0f);
        EXPECT_FLOAT_EQ(v.tintA.r, 0.0f);
        EXPECT_NEAR(v.tintB.a, 128.0f / 255.0f, 1e-6f);
        EXPECT_FLOAT_EQ(v.tintB.r, 1.0f);
        ASSERT_EQ(v.randomSkins.size(), 2u);
        EXPECT_FLOAT_EQ(v.randomSkins[0].chance, 0.5f);
        // The second entry sets just its first field. It must still take its place in the list,
        // with no skins to choose from.
        EXPECT_TRUE(v.randomSkins[1].skins.empty());
        EXPECT_EQ(v.shadowSprite, FileIdOfPath(record.shadowSprite.c_str()));
        EXPECT_FLOAT_EQ(v.shadowAspect, 4.0f);
        EXPECT_FLOAT_EQ(v.drawValue, 0.25f);
        // Version 11 stores the mode as a bool.
        EXPECT_EQ(v.ragdollMode, version == 11 ? 1 : 2);
        EXPECT_FALSE(v.alignToFloor);
        ASSERT_EQ(v.healthSkins.size(), 1u);
        // The record asks for a fraction of 1.5, which is cut to 1, since health cannot exceed the
        // full amount.
        EXPECT_FLOAT_EQ(v.healthSkins[0].healthFraction, 1.0f);
        // The velocity scales appear in version 13, the depth offset in 14 and the mirror flag in
        // 15. A version 13 record therefore reads 0.1 here but keeps an offset of 0 and goes on
        // mirroring.
        EXPECT_FLOAT_EQ(v.ragdollVelocityScaleX, version >= 13 ? 0.1f : 0.7f);
        EXPECT_FLOAT_EQ(v.depthOffset, version >= 14 ? -0.3f : 0.0f);
        EXPECT_EQ(v.mirrorWithFacing, version < 15);
    }
}

TEST(VisualsTemplateTest, UnknownVersionsKeepEveryDefault)
{
    // The versions just below and just above the known range, and the largest a byte can hold.
    for (uint8_t version : {10, 16, 255})
    {
        std::vector<uint8_t> bytes = BuildVisualsTemplate(VisualsTemplateRecord());
        bytes[0] = version;
        TemplateRead read(bytes);
        // Reading stops after the version byte, because the layout of what follows is unknown.
        EXPECT_EQ(read.position, 1);
        EXPECT_EQ(read.visuals.puppet, 0u);
        EXPECT_FLOAT_EQ(read.visuals.shadowAspect, 7.848485f);
        EXPECT_TRUE(read.visuals.mirrorWithFacing);
    }
}

TEST(VisualsTemplateTest, SizesThatCannotBeDrawnFailTheRead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float scale;
        float scaleVariation;
        float depthOffset;
        bool fails;
    };
    // Besides NaN and infinity, finite values are refused when they are too large: 1.7e31 as
    // scale, 7e31 as variation and -1e20 as depth offset. A negative scale of -2 and a variation
    // of 50 are still accepted.
    const Case cases[] = {
        {1.0f, 10.0f, 0.0f, false},  {-2.0f, 50.0f, 3.0f, false},  {nan, 10.0f, 0.0f, true},
        {inf, 10.0f, 0.0f, true},    {1.7e31f, 10.0f, 0.0f, true}, {1.0f, nan, 0.0f, true},
        {1.0f, -inf, 0.0f, true},    {1.0f, 7e31f, 0.0f, true},    {1.0f, 10.0f, nan, true},
        {1.0f, 10.0f, -1e20f, true},
    };
    for (const Case& c : cases)
    {
        VisualsTemplateRecord record;
        record.scale = c.scale;
        record.scaleVariation = c.scaleVariation;
        record.depthOffset = c.depthOffset;
        TemplateRead read(BuildVisualsTemplate(record));
        EXPECT_EQ(read.failed, c.fails)
            << c.scale << " " << c.scaleVariation << " " << c.depthOffset;
    }
}

TEST(VisualsTemplateTest, CountsBeyondTheDataAndUnreadableRagdollsFailTheRead)
{
    VisualsTemplateRecord skins;
    // The record claims more than a thousand million entries that its data does not contain. The
    // count has to be checked before it is trusted for a loop or an allocation.
    skins.randomSkinCount = 1 << 30;
    VisualsTemplateRecord health;
    health.healthSkinCount = -1;
    VisualsTemplateRecord ragdoll;
    // One element the stand-in cannot step over.
    ragdoll.physics = {0, 1, 0, 0, 0, 0, 0, 0, 0};
    for (const VisualsTemplateRecord& record : {skins, health, ragdoll})
    {
        TemplateRead read(BuildVisualsTemplate(record));
        EXPECT_TRUE(read.failed);
        // A failed read leaves no half-filled lists behind, so nothing can use entries from a
        // broken record.
        EXPECT_TRUE(read.visuals.randomSkins.empty());
        EXPECT_TRUE(read.visuals.healthSkins.empty());
    }
    // A ragdoll record of an unknown version is only its byte.
    VisualsTemplateRecord later;
    later.physics = {7};
    later.depthOffset = 0.5f;
    TemplateRead read(BuildVisualsTemplate(later));
    EXPECT_FALSE(read.failed);
    // The offset must come through unchanged beside such a ragdoll record, so the unknown version
    // does not spoil the other fields.
    EXPECT_FLOAT_EQ(read.visuals.depthOffset, 0.5f);
}

} // namespace

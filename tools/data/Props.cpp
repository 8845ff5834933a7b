// Entities that are neither warriors nor enemies of the voyage.
//
// The player start: a marker a level's first section places where the
// warriors come in.
//
// The training dummy: a straw figure on a post, a target painted on its
// chest, that stands on its lane and takes blows, for the tutorial to
// practise on (and the tests to hit). It has an enemy's health and reactions
// but no mind and no attacks, and it is light enough to be knocked down.
//
// The tutorial's prompts: places along the meadow that each tell every
// warrior who comes by, once, how to walk and jump, strike, and block and
// drink, with that player's own buttons, and stay until the warrior has
// tried it.
#include <algorithm>

#include "formats/ObjectWriters.h"
#include "tools/data/TemplateMakers.h"

namespace tools::sample
{
namespace
{

formats::EntityRecord TrainingDummy()
{
    formats::VisualsTemplateRecord visuals;
    visuals.version = 15;
    // A practice target in straw, nothing like a foe: no arms, nothing held.
    visuals.puppet = kTrainingDummyPuppet;
    visuals.shadowSprite = "DATA:Textures\\Sprites\\Shadow.png";
    visuals.shadowWidth = 1.0f;
    visuals.ragdollMode = 0;
    visuals.physics = formats::EmptyRagdollRecord();

    formats::PhysicsBodyRecord body;
    body.version = 21;
    body.halfWidth = 0.35f;
    body.bodyHeight = 1.6f;
    body.halfDepth = 0.3f;
    body.bounce = 0.1f;
    body.collisionGroup = kGroupEnemy;
    body.runSpeed = 0.0f;
    body.keepInsideCameraView = false;
    body.keepInsideCameraLimits = false;

    formats::HealthRecord health;
    health.version = 25;
    health.baseHealth = 4.0f;
    // Every blow makes it reel.
    health.baseStamina = 0.1f;
    health.knockDownLayTime = 0.6f;
    health.invulnerableWhileDown = true;
    health.showHealthBar = true;
    health.weightClass = 1;
    health.deathTime = 0.6f;
    health.areaAttack = Sweep(0.5f, 0.01f, Blow{kDamageBlunt, 0.0f, 0.0f});

    formats::EventContainerWriter events(6);
    events.Event(Event::Hurt,
                 {Sound3D("event:/players/shared/pl_shared_hurt"), Flash(1.0f, 0.9f, 0.6f, 0.15f)});

    formats::EntityRecord record;
    record.version = 7;
    record.extensions = {
        {Ext::Visuals, formats::BuildVisualsTemplate(visuals)},
        {Ext::Physics, formats::BuildPhysicsBody(body)},
        {Ext::CharacterController, VersionByte()},
        {Ext::Health, formats::BuildHealthRecord(health)},
    };
    record.events = events.Build();
    record.kind = kKindEnemy;
    record.threatClass = 1;
    record.threatWeight = 1;
    record.relevanceMargin = 2.0f;
    record.replicationMode = kReplicatedFixedOwner;
    record.replicationPriority = 50;
    return record;
}

// Where a player's warrior comes in when the level does not start on the
// longboat: a marker every machine places for itself and nothing more.
formats::EntityRecord PlayerStart()
{
    return LocalObject({{Ext::Startpoint, VersionByte(0)}});
}

// What answers a tutorial prompt, as the level data stores it: bit 0 the
// move stick pushed, bit b the controller's button b pressed (the bottom face
// button is 3, the left and top ones 5 and 6, the left trigger 13).
constexpr uint32_t kAnswerWalk = 1u << 0;
constexpr uint32_t kAnswerJump = 1u << 3;
constexpr uint32_t kAnswerStrike = 1u << 5;
constexpr uint32_t kAnswerStrikeHard = 1u << 6;
constexpr uint32_t kAnswerBlock = 1u << 13;
constexpr uint32_t kTutorialAnswers[kTutorialPrompts] = {
    kAnswerWalk | kAnswerJump, kAnswerStrike | kAnswerStrikeHard, kAnswerBlock};

// A prompt of the tutorial: a place that, once, shows each warrior who comes
// within a few steps of it its text in that player's panel, where the
// buttons it names are drawn as that player's controller or keys show them.
// It stays until the player has done what it asks (style 2, a lesson): a
// newcomer who stands and reads keeps it, and it goes once tried; the next
// prompt along takes its place.
formats::EntityRecord TutorialPrompt(int32_t prompt)
{
    formats::NotificationAreaRecord area;
    area.version = 3;
    // The first covers wherever the crew comes in; the others meet a warrior
    // a few steps before what they teach.
    area.xRange = prompt == 0 ? 4.0f : 2.5f;
    area.laneRange = 4.0f;
    area.style = 2;
    area.duration = 6.0f;
    area.text = kTutorialPromptTexts[prompt];
    area.condition = 0;
    area.answer = kTutorialAnswers[prompt];
    return LocalObject({{kNotificationArea, formats::BuildNotificationAreaRecord(area)}});
}

} // namespace

const char* PlayerStartPath()
{
    return "DATA:Entities\\LevelFlow\\PlayerStart.entity";
}

const char* TrainingDummyPath()
{
    return "DATA:Entities\\Props\\TrainingDummy.entity";
}

const char* TutorialPromptPath(int32_t prompt)
{
    static const char* const paths[kTutorialPrompts] = {
        "DATA:Entities\\LevelFlow\\TutorialWalk.entity",
        "DATA:Entities\\LevelFlow\\TutorialStrike.entity",
        "DATA:Entities\\LevelFlow\\TutorialBlock.entity"};
    return paths[std::clamp(prompt, 0, kTutorialPrompts - 1)];
}

std::vector<EntityEntry> PropEntities()
{
    std::vector<EntityEntry> out = {{TrainingDummyPath(), TrainingDummy()},
                                    {PlayerStartPath(), PlayerStart()}};
    for (int32_t prompt = 0; prompt < kTutorialPrompts; ++prompt)
    {
        out.push_back({TutorialPromptPath(prompt), TutorialPrompt(prompt)});
    }
    for (EntityEntry& entry : BossTriggers())
    {
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace tools::sample

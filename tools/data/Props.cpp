// Entities that are neither warriors nor enemies of the voyage.
//
// The player start: a marker a level's first section places where the
// warriors come in.
//
// The training dummy: a straw figure that stands on its lane and takes
// blows, for the tutorial to practise on (and the tests to hit). It has an
// enemy's health and reactions but no mind and no attacks, and it is light
// enough to be knocked down.
//
// The tutorial's prompts: places along the meadow that each tell every
// warrior who comes by, once, how to walk and jump, strike, and block and
// drink, with that player's own buttons.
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
    // A grunt's figure in straw colours.
    visuals.puppet = "DATA:Puppets\\Enemies\\Grunt.puppet";
    visuals.tintA = 0xFFE8D098;
    visuals.tintB = 0xFFD8B878;
    visuals.scaleVariation = 5.0f;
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

// A prompt of the tutorial: a place that, once, shows each warrior who comes
// within a few steps of it its text in that player's panel, where the
// buttons it names are drawn as that player's controller or keys show them.
// It shows for a while and goes (style 0): the warrior plays on meanwhile,
// trying what it says, rather than stopping until it is answered.
formats::EntityRecord TutorialPrompt(int32_t text)
{
    formats::NotificationAreaRecord area;
    area.version = 2;
    area.xRange = 2.5f;
    area.laneRange = 4.0f;
    area.style = 0;
    area.duration = 6.0f;
    area.text = text;
    area.condition = 0;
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
        out.push_back({TutorialPromptPath(prompt), TutorialPrompt(kTutorialPromptTexts[prompt])});
    }
    for (EntityEntry& entry : BossTriggers())
    {
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace tools::sample

// What a player sees of the sample levels besides the fights: home's wall
// of zones in sight while a player shops, every destination's first view
// and every join of two chunks, framed as the boss fights are
// (SampleBossFramingTest): nothing of the world's end, no void and no end of
// the water along the view's bottom.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/characters/VisualTransform.h"
#include "game/levels/ChunkTemplate.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/simulation/LaneFloor.h"
#include "sample/SampleFraming.h"
#include "sample/SampleLevel.h"
#include "sample/SampleWorld.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/VoyageData.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

using SampleViewsTest = SampleDataTest;

// How much the game stretches a puppet's height for the camera's pitch.
float PuppetStretch()
{
    const GlobalSettingsTemplate* settings = SampleData::Loader().GetGlobalSettings();
    const float pitch = settings != nullptr ? settings->cameraPitch : 1.0f;
    return 1.0f / std::max(std::sin(pitch), kMinViewAngleSine);
}

// At home a player shops at the smith's stall with the crew beside him: on a
// wide and a square screen, whichever player's corner the store's pane
// opens in, the five shields of the wall of zones stay in sight below it.
TEST_F(SampleViewsTest, AStoresPaneLeavesTheZoneWallsShieldsInSight)
{
    for (const float aspect : {16.0f / 9.0f, 4.0f / 3.0f})
    {
        SCOPED_TRACE("aspect " + std::to_string(aspect));
        Level level(sample::kHomeDestination, aspect);
        ASSERT_NE(level.Built(), nullptr);
        level.SpawnWarriors({"DATA:Entities\\Players\\Rundak01_Axe.Entity",
                             "DATA:Entities\\Players\\Rundak01_Hammer.Entity",
                             "DATA:Entities\\Players\\Rundak01_Shield.Entity"});
        ASSERT_FALSE(HasFatalFailure());
        // The smith's counter, and the crew a step or two behind the buyer
        // (once the things about the start have come).
        for (int32_t step = 0; step < kSampleLevelsStepsPerSecond; ++step)
        {
            level.Step();
        }
        const Entity* wall = nullptr;
        std::vector<Entity*> found;
        level.simulation->FindEntitiesInRange(-1000.0f, 1000.0f, found);
        float smith = 0.0f;
        for (Entity* entity : found)
        {
            if (entity->GetTemplate() == SampleData::EntityTemplateOf(sample::DifficultyWallPath()))
            {
                wall = entity;
            }
            if (entity->GetTemplate() == SampleData::EntityTemplateOf(sample::SmithPath()))
            {
                smith = entity->GetPosition().x;
            }
        }
        ASSERT_NE(wall, nullptr) << "no wall of zones at home";
        for (int32_t step = 0; step < 5 * kSampleLevelsStepsPerSecond; ++step)
        {
            level.scripts[0].WalkTo(smith);
            level.scripts[1].WalkTo(smith - 1.5f);
            level.scripts[2].WalkTo(smith - 2.5f);
            level.Step();
        }
        const float stretch = PuppetStretch();
        const Vector3& at = wall->GetPosition();
        for (int32_t slot = 0; slot < 3; ++slot)
        {
            const ScreenBox pane = PaneInPlayerPanel("PanelStore", slot, aspect);
            for (int32_t shield = 0; shield < sample::kZoneShields; ++shield)
            {
                const float x =
                    at.x + sample::kZoneShieldFirstX + sample::kZoneShieldSpacing * shield;
                const float z = at.z + sample::kZoneShieldHeight * stretch;
                const float half = 0.5f * sample::kZoneShieldSize;
                const ScreenBox box =
                    ProjectBox(*level.simulation, Vector3(x - half, at.y, z - half * stretch),
                               Vector3(x + half, at.y, z + half * stretch));
                EXPECT_FALSE(box.Overlaps(pane))
                    << "shield " << shield + 1 << " " << box.Describe() << " under player "
                    << slot + 1 << "'s store " << pane.Describe();
            }
        }
    }
}

} // namespace

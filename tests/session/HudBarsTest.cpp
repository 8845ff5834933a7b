// The bars of the HUD as a player sees them: a warrior in the sample data's
// tutorial is hurt and falls, a boss loses health, and after each step the
// bar elements of the sample screens (their mask modes and sizes) with the
// masks the panes gave them are drawn by the renderer's own texture element
// on the recording backend. What counts is the width of the quad that comes
// out: it shrinks as the health does and is gone when a warrior has fallen.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InGameLevelKit.h"
#include "UITestSupport.h"
#include "app/loc/StringPool.h"
#include "core/ConsoleFileSystem.h"
#include "render/QuadBatch.h"
#include "render/ui/RenderUITexture.h"
#include "ui/elements/StaticArt.h"
#include "ui/widgets/Label.h"

namespace
{

using namespace ingametest;

// The renderer's side: one texture element drawn once into a fresh batch.
class BarRenderer
{
public:
    // Where on screen the renderer draws the art as it stands, left to
    // right; an empty span (0, 0) when it draws nothing.
    struct Span
    {
        float left = 0.0f;
        float right = 0.0f;
    };
    Span Drawn(const StaticArt& art)
    {
        const char* path = GetFileSystem()->GetFilenameById(art.GetTexture());
        EXPECT_NE(path, nullptr) << "the bar's texture is not in the archive";
        if (path == nullptr)
        {
            return {-1.0f, -2.0f};
        }
        m_world.resources.Ready(ResourceType::Texture, path);
        // Art without a mask is drawn as a mask that keeps it whole, so that
        // its quad lands in the batch's lists like a bar's.
        const bool masked = art.GetMaskMode() != 0;
        RenderUITexture texture(art.GetTexture(), art.GetWorldMatrix(), art.GetLayoutWidth(),
                                art.GetLayoutHeight(), Color(1.0f, 1.0f, 1.0f, 1.0f),
                                art.GetOrientation(), 0, false, 1, 1, 1.0f,
                                masked ? art.GetMaskMode() : 4,
                                masked ? art.GetMask() : art.GetLayoutWidth());
        m_world.thread->UpdateUIElements(0.0f, 0.0f);
        m_world.thread->PrepareFrame(m_world.events);
        QuadBatch& batch = *m_world.thread->GetQuadBatch();
        batch.Clear();
        batch.ClearDistort();
        RenderUIDrawContext context = m_world.thread->MakeDrawContext();
        texture.Draw(*m_world.modules, context);
        float low = 1e9f;
        float high = -1e9f;
        for (QuadBatchVertexList* list : {&batch.GetOpaqueList(), &batch.GetTransparentList()})
        {
            for (const QuadBatchVertex& vertex : list->GetVertices())
            {
                low = std::min(low, vertex.position.x);
                high = std::max(high, vertex.position.x);
            }
        }
        return high > low ? Span{low, high} : Span{};
    }
    // The width on screen of what the renderer draws for the art as it
    // stands (0 when it draws nothing).
    float DrawnWidth(const StaticArt& art)
    {
        const Span span = Drawn(art);
        return span.right - span.left;
    }

private:
    uitest::UIWorld m_world;
};

class HudBarsTest : public OneMachineTest
{
protected:
    // Main menu, a local session for the keyboard, the first fighter, and
    // the voyage started at the tutorial.
    void EnterLevel()
    {
        EnterLevelOnTheKeyboard();
        if (HasFatalFailure())
        {
            return;
        }
        // The strip of panels slides down onto the screen as the level
        // fades in.
        m->Steps(90);
    }
    StaticArt* HudArt(const char* name)
    {
        UIElement* root = m->slots().GetSlot(0)->GetPanel().GetPane(PaneId::HealthBar)->GetRoot();
        auto* art = root != nullptr ? dynamic_cast<StaticArt*>(root->FindChild(name)) : nullptr;
        EXPECT_NE(art, nullptr) << name;
        return art;
    }
    static InputEvent Press(int32_t button, int32_t device)
    {
        return InputEvent(InputEventType::ButtonPressed, device, button);
    }
    static InputEvent Release(int32_t button, int32_t device)
    {
        return InputEvent(InputEventType::ButtonReleased, device, button);
    }

    BarRenderer renderer;
};

TEST_F(HudBarsTest, AWarriorsHealthAndStaminaBarsShortenAsTheyDropAndAFallenOnesIsEmpty)
{
    EnterLevel();
    Entity* warrior = p->PlayerEntity(0);
    ASSERT_NE(warrior, nullptr);
    StaticArt* health = HudArt("StaticArtHealthBar");
    StaticArt* change = HudArt("StaticArtHealthChange");
    StaticArt* stamina = HudArt("StaticArtStamBar");
    ASSERT_TRUE(health != nullptr && change != nullptr && stamina != nullptr);

    const float maximum = warrior->GetPools().Get(PoolId::Health, 0.0f);
    ASSERT_GT(maximum, 0.0f);
    const float full = renderer.DrawnWidth(*health);
    EXPECT_GT(full, 100.0f) << "a warrior at full health shows a full bar";
    EXPECT_FLOAT_EQ(renderer.DrawnWidth(*change), full);
    const float fullStamina = renderer.DrawnWidth(*stamina);
    EXPECT_GT(fullStamina, 0.0f);

    // Each hit shortens the bar by its share of the health; the lighter
    // segment behind it keeps the old width a moment.
    float last = full;
    for (float share : {0.75f, 0.5f, 0.25f})
    {
        SCOPED_TRACE(share);
        warrior->GetPools().Set(PoolId::Health, maximum * share);
        m->Steps(2);
        const float now = renderer.DrawnWidth(*health);
        EXPECT_LT(now, last);
        EXPECT_NEAR(now, full * share, 1.0f);
        EXPECT_GT(renderer.DrawnWidth(*change), now);
        last = now;
    }
    // Stamina spent shortens its bar too.
    warrior->GetPools().Set(PoolId::Stamina, 1.0f);
    m->Steps(2);
    EXPECT_LT(renderer.DrawnWidth(*stamina), fullStamina);

    // A fallen warrior's bar is empty, and stays so while the crew's fall
    // is shown.
    warrior->GetPools().Set(PoolId::Health, 0.0f);
    m->Steps(2);
    EXPECT_EQ(renderer.DrawnWidth(*health), 0.0f);
    m->Steps(120);
    EXPECT_EQ(renderer.DrawnWidth(*health), 0.0f);
}

// Full stamina fills the stamina bar: its points run from the stop after
// the stamina icon to the cap at the frame's end, with no empty trough at
// either end, and a bar whose maximum grows keeps them meeting the cap.
TEST_F(HudBarsTest, FullStaminaFillsTheStaminaBarFromTheStopToTheCap)
{
    EnterLevel();
    Entity* warrior = p->PlayerEntity(0);
    ASSERT_NE(warrior, nullptr);
    StaticArt* points = HudArt("StaticArtStamBar");
    StaticArt* partial = HudArt("StaticArtStamChange");
    StaticArt* frame = HudArt("StaticArtStaminabarBackground");
    StaticArt* stop = HudArt("StaticArtStaminabarStop");
    StaticArt* cap = HudArt("StaticArtStaminabarCap");
    StaticArt* icon = HudArt("StaticArtStaminaIcon");
    ASSERT_TRUE(points != nullptr && partial != nullptr && frame != nullptr && stop != nullptr &&
                cap != nullptr && icon != nullptr);
    const auto fillsBetweenStopAndCap = [&]
    {
        const BarRenderer::Span drawn = renderer.Drawn(*points);
        EXPECT_NEAR(drawn.left, renderer.Drawn(*stop).right, 1.0f) << "a trough before the points";
        EXPECT_NEAR(drawn.right, renderer.Drawn(*cap).left, 1.0f) << "a trough after the points";
        EXPECT_NEAR(renderer.Drawn(*partial).right, drawn.right, 1.0f);
        EXPECT_NEAR(renderer.Drawn(*frame).right, drawn.right, 1.0f);
        // The icon sits before the stop, on the frame's first part.
        EXPECT_LE(renderer.Drawn(*icon).right, renderer.Drawn(*stop).left);
        EXPECT_GE(renderer.Drawn(*icon).left, renderer.Drawn(*frame).left);
    };
    {
        SCOPED_TRACE("the warrior's own stamina");
        fillsBetweenStopAndCap();
    }
    // More stamina (an upgrade, a belt): the frame and the cap move out with
    // the maximum, and the bar is full again.
    const float before = warrior->GetStats().Get(StatId::MaxStamina, 0.0f);
    ASSERT_TRUE(warrior->GetStats().AddModifier(StatId::MaxStamina, 0, 2.0f));
    warrior->GetPools().Set(PoolId::Stamina, before + 2.0f);
    m->Steps(2);
    ASSERT_FLOAT_EQ(warrior->GetPools().Get(PoolId::Stamina, 0.0f), before + 2.0f);
    SCOPED_TRACE("two points of stamina more");
    fillsBetweenStopAndCap();
}

TEST_F(HudBarsTest, ABossBarShortensAsTheBossIsHurtAndEmptiesAsItFalls)
{
    EnterLevel();
    auto* main =
        dynamic_cast<InGameMainState*>(p->State().GetSubStates().GetState(InGameSubStateId::Main));
    ASSERT_NE(main, nullptr);
    const int32_t screen = m->frontEnd->GetScreenIndex("GameMain");
    auto* bar =
        dynamic_cast<StaticArt*>(m->frontEnd->FindScreenElement(screen, "StaticArtBossHealthBar"));
    ASSERT_NE(bar, nullptr);
    PooledRenderBuffer buffer;
    auto report = [&](float health)
    {
        main->AddBossHealth(health, 40.0f);
        main->Update({}, buffer);
    };
    report(40.0f);
    const float full = renderer.DrawnWidth(*bar);
    EXPECT_GT(full, 400.0f) << "a boss at full health shows a full bar";
    float last = full;
    for (float health : {30.0f, 10.0f, 1.0f})
    {
        SCOPED_TRACE(health);
        report(health);
        const float now = renderer.DrawnWidth(*bar);
        EXPECT_LT(now, last);
        EXPECT_NEAR(now, full * health / 40.0f, 1.0f);
        last = now;
    }
    report(0.0f);
    EXPECT_EQ(renderer.DrawnWidth(*bar), 0.0f);
}

// Each boss of the data, fighting in the level, is named over its bar; a
// bar whose health comes from no named boss shows no name.
TEST_F(HudBarsTest, TheBossBarNamesTheBossItMeasures)
{
    EnterLevel();
    auto* main =
        dynamic_cast<InGameMainState*>(p->State().GetSubStates().GetState(InGameSubStateId::Main));
    ASSERT_NE(main, nullptr);
    auto* name = dynamic_cast<Label*>(
        m->frontEnd->FindScreenElement(m->frontEnd->GetScreenIndex("GameMain"), "LabelBossName"));
    ASSERT_NE(name, nullptr);
    p->loader->LoadAll();
    std::vector<GameTemplate*> entities;
    p->loader->GetAll(TemplateType::Entity, entities);
    PooledRenderBuffer buffer;
    auto report = [&]
    {
        main->AddBossHealth(10.0f, 40.0f);
        main->Update({}, buffer);
    };
    const Vector3 away = p->PlayerEntity(0)->GetPosition() + Vector3(30.0f, 0.0f, 0.0f);
    for (const InGameMainState::BossName& boss : InGameMainState::kBossNames)
    {
        SCOPED_TRACE(boss.extensionType);
        const EntityTemplate* fighter = nullptr;
        for (GameTemplate* entity : entities)
        {
            const auto* read = dynamic_cast<const EntityTemplate*>(entity);
            if (read != nullptr && read->GetExtensionTemplate(boss.extensionType) != nullptr)
            {
                fighter = read;
                break;
            }
        }
        ASSERT_NE(fighter, nullptr) << "no boss of this kind in the data";
        uint16_t id = 0;
        ASSERT_TRUE(p->Sim().SpawnEntity(id, fighter, away));
        m->Step();
        report();
        EXPECT_TRUE(name->IsVisible());
        EXPECT_EQ(name->GetText(), m->frontEnd->GetString(boss.nameText));
        EXPECT_NE(name->GetText(), StringPool::kMissingString);
        p->Sim().RemoveEntity(id);
        m->Step();
        report();
        EXPECT_FALSE(name->IsVisible());
    }
}

} // namespace

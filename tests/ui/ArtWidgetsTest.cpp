// The widgets that mirror one render object: static art, puppets, scenes,
// nine-slice panels, the post-effect marker, loading icons, sprites and
// visual effects. What each sends when spawned, synced, changed, hidden and
// shown again.
#include <memory>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "ui/elements/Panel.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/StaticArt.h"
#include "ui/widgets/ForcePostEffects.h"
#include "ui/widgets/LoadingIcon.h"
#include "ui/widgets/RenderablePanel.h"
#include "ui/widgets/Scene.h"
#include "ui/widgets/Sprite.h"
#include "ui/widgets/VisualEffect.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIType;

TEST(StaticArtCommands, TheTextureEveryStepAndTheMaskOnlyWhenItChanged)
{
    UIKit kit;
    UIElementDesc desc =
        formats::MakeUIElement(UIType::StaticArt, 1, "StaticArtBar", 0, 0, 200, 20);
    // The numbers behind the file name come back in the same order as fields 6 to 13 of the spawn
    // message, from the 2 to the mask of 50.
    desc.art = {"DATA:Ui/Bar.texture", 2, 1, true, 4, 2, 0.5f, 3, 50.0f};
    std::unique_ptr<StaticArt> art = kit.Load<StaticArt>(desc);

    SentCommands spawn = kit.Frame(*art);
    // Sequence gives the commands of one frame in the order sent, with the names shortened by
    // their "Message" ending.
    EXPECT_EQ(spawn.Sequence(), "SpawnTexture UpdateFullTexture UpdatePriority");
    const auto s = spawn.Only<SpawnTextureMessage>();
    EXPECT_EQ(std::get<1>(s), FilenameIdOf("DATA:Ui/Bar.texture"));
    EXPECT_EQ(std::get<6>(s), 2);
    EXPECT_EQ(std::get<7>(s), 1);
    EXPECT_TRUE(std::get<8>(s));
    EXPECT_EQ(std::get<9>(s), 4);
    EXPECT_EQ(std::get<10>(s), 2);
    EXPECT_FLOAT_EQ(std::get<11>(s), 0.5f);
    EXPECT_EQ(std::get<12>(s), 3);
    EXPECT_FLOAT_EQ(std::get<13>(s), 50.0f);

    // The mask already is 50 from the description, so setting it again sends nothing. The change
    // to 20 goes out in one frame and is not repeated in the next.
    art->SetMask(50.0f);
    EXPECT_EQ(kit.Frame(*art).Sequence(), "UpdateFullTexture UpdatePriority");
    art->SetMask(20.0f);
    SentCommands masked = kit.Frame(*art);
    EXPECT_EQ(masked.Sequence(), "UpdateFullTexture UpdateTextureMask UpdatePriority");
    EXPECT_FLOAT_EQ(std::get<1>(masked.Only<UpdateTextureMaskMessage>()), 20.0f);
    EXPECT_EQ(kit.Frame(*art).Sequence(), "UpdateFullTexture UpdatePriority");
    // A new texture needs no new object: it travels with the full update that is sent every frame.
    art->SetTexture(FilenameIdOf("DATA:Ui/Other.texture"));
    EXPECT_EQ(std::get<1>(kit.Frame(*art).Only<UpdateFullTextureMessage>()),
              FilenameIdOf("DATA:Ui/Other.texture"));

    art->CollectPreloads(ObjectId(5u), kit.Fresh());
    const auto preload = kit.Sent().Only<PreloadResourceMessage>();
    // Field 2 is 1 for a texture, where the sprite test below expects 5.
    EXPECT_EQ(std::get<2>(preload), 1u);
    EXPECT_EQ(kit.Despawn(*art).Sequence(), "RemoveTexture");

    // The copy is taken after the changes and the despawn, so it has to carry the new texture and
    // mask along with the columns from the description.
    std::unique_ptr<UIElement> copy = art->Clone();
    StaticArt& c = dynamic_cast<StaticArt&>(*copy);
    EXPECT_EQ(c.GetTexture(), FilenameIdOf("DATA:Ui/Other.texture"));
    EXPECT_EQ(c.GetColumns(), 4);
    EXPECT_FLOAT_EQ(c.GetMask(), 20.0f);
}

TEST(PuppetCommands, ChangesGoOutInTheirOrderAndANewPuppetRebuildsEverything)
{
    UIKit kit;
    UIElementDesc desc = formats::MakeUIElement(UIType::Puppet, 1, "PuppetHero", 0, 0, 300, 300);
    desc.puppet = {"DATA:Ui/Hero.puppet", "Idle", 1, 0.25f, 0u, 5.0f, 6.0f, 1.5f};
    std::unique_ptr<Puppet> puppet = kit.Load<Puppet>(desc);
    // Set in descending order, so that the ascending order expected below cannot come from the
    // order of the calls.
    puppet->SetSkin(7u, 70u);
    puppet->SetSkin(3u, 30u);

    SentCommands spawn = kit.Frame(*puppet);
    // A fresh puppet object knows nothing, so the widget sends its whole state right behind the
    // spawn: the animation and its time, the skins, then the placement. The later frames send just
    // the full update and the priority while nothing changes.
    EXPECT_EQ(spawn.Sequence(),
              "SpawnUIPuppet SetUIPuppetAnimation SetUIPuppetAnimationTargetTime SetUIPuppetSkin "
              "SetUIPuppetSkin SetUIPuppetPositioning UpdateFullUIPuppet UpdatePriority");
    const auto skins = spawn.All<SetUIPuppetSkinMessage>();
    EXPECT_EQ(std::get<1>(skins[0]), 3u); // ascending selectors
    EXPECT_EQ(std::get<1>(skins[1]), 7u);
    const auto animation = spawn.Only<SetUIPuppetAnimationMessage>();
    EXPECT_EQ(std::get<1>(animation), HashName("Idle"));
    EXPECT_EQ(std::get<2>(animation), 1u);
    EXPECT_FLOAT_EQ(std::get<3>(animation), 0.25f);
    const auto placement = spawn.Only<SetUIPuppetPositioningMessage>();
    EXPECT_FLOAT_EQ(std::get<1>(placement), 5.0f);
    EXPECT_FLOAT_EQ(std::get<3>(placement), 1.5f);
    EXPECT_EQ(kit.Frame(*puppet).Sequence(), "UpdateFullUIPuppet UpdatePriority");

    // The animation first, then the time.
    puppet->SetAnimation(HashName("Wave"), 3, 0.0f);
    puppet->SetAnimationTime(0.5f);
    EXPECT_EQ(kit.Frame(*puppet).Sequence(),
              "SetUIPuppetAnimation SetUIPuppetAnimationTime UpdateFullUIPuppet UpdatePriority");
    // The same skin value and the same puppet file count as no change, so neither may send a
    // command or rebuild the object.
    puppet->SetSkin(3u, 30u);
    puppet->SetPuppet(FilenameIdOf("DATA:Ui/Hero.puppet"));
    EXPECT_EQ(kit.Frame(*puppet).Sequence(), "UpdateFullUIPuppet UpdatePriority");

    // Another file means another object: the old one is removed first, then everything is sent
    // again from what the widget remembers. That includes Wave, set after the first spawn, and
    // both skins.
    puppet->SetPuppet(FilenameIdOf("DATA:Ui/Villain.puppet"));
    SentCommands rebuilt = kit.Frame(*puppet);
    EXPECT_EQ(rebuilt.Sequence(),
              "RemoveUIPuppet SpawnUIPuppet SetUIPuppetAnimation SetUIPuppetAnimationTargetTime "
              "SetUIPuppetSkin SetUIPuppetSkin SetUIPuppetPositioning UpdateFullUIPuppet "
              "UpdatePriority");
    EXPECT_EQ(std::get<1>(rebuilt.Only<SpawnUIPuppetMessage>()),
              FilenameIdOf("DATA:Ui/Villain.puppet"));
    EXPECT_EQ(std::get<1>(rebuilt.Only<SetUIPuppetAnimationMessage>()), HashName("Wave"));
    EXPECT_EQ(kit.Despawn(*puppet).Sequence(), "RemoveUIPuppet");

    std::unique_ptr<UIElement> copy = puppet->Clone();
    Puppet& c = dynamic_cast<Puppet&>(*copy);
    EXPECT_EQ(c.GetPuppet(), FilenameIdOf("DATA:Ui/Villain.puppet"));
    EXPECT_EQ(c.GetAnimation(), HashName("Wave"));
    // The puppet file and the animation are copied, but the skins are not, so a copy has to be
    // given its own.
    EXPECT_TRUE(c.GetSkins().empty());
    // Count takes the full message name, with the ending that Sequence leaves out.
    EXPECT_EQ(kit.Frame(c).Count("SetUIPuppetPositioningMessage"), 1);
    kit.Despawn(c);
}

TEST(SceneCommands, SceneFlagsAndASpeedSentOncePerChange)
{
    UIKit kit;
    UIElementDesc desc = formats::MakeUIElement(UIType::Scene, 1, "Scene3D", 0, 0, 800, 450);
    desc.scene.flags = 5;
    std::unique_ptr<Scene> scene = kit.Load<Scene>(desc);
    SentCommands spawn = kit.Frame(*scene);
    EXPECT_EQ(spawn.Sequence(), "Spawn3DScene Update3DScene UpdatePriority");
    EXPECT_EQ(std::get<4>(spawn.Only<Spawn3DSceneMessage>()), 5u);
    // The widget's render id is the object id from the spawn message, and it becomes invalid again
    // with the despawn.
    EXPECT_EQ(scene->GetRenderId(), std::get<0>(spawn.Only<Spawn3DSceneMessage>()));

    scene->SetUpdateSpeed(2.0f);
    // Two equal calls before a frame still give one command.
    scene->SetUpdateSpeed(2.0f);
    SentCommands faster = kit.Frame(*scene);
    // The speed goes out behind the update and the priority, unlike the mask of static art, which
    // goes between them.
    EXPECT_EQ(faster.Sequence(), "Update3DScene UpdatePriority SetSceneUpdateSpeedMultiplier");
    EXPECT_FLOAT_EQ(std::get<1>(faster.Only<SetSceneUpdateSpeedMultiplierMessage>()), 2.0f);
    // The value is compared with the one already sent, so repeating it in a later frame stays
    // silent as well.
    scene->SetUpdateSpeed(2.0f);
    EXPECT_EQ(kit.Frame(*scene).Sequence(), "Update3DScene UpdatePriority");
    EXPECT_EQ(kit.Despawn(*scene).Sequence(), "Remove3DScene");
    EXPECT_FALSE(scene->GetRenderId().IsValid());
}

TEST(RenderablePanelCommands, WithoutATextureNothingIsSentAndSiblingsStillDraw)
{
    UIKit kit;
    // This panel has no texture. It comes first among the children, so stopping at it would keep
    // its sibling from being drawn.
    UIElementDesc bare = formats::MakeUIElement(UIType::RenderablePanel, 2, "RenderablePanelBare");
    UIElementDesc framed = formats::MakeUIElement(UIType::RenderablePanel, 3, "RenderablePanelBG");
    // The four floats arrive as fields 6 to 9 of the spawn message and the three integers as
    // fields 10 to 12.
    framed.renderablePanel = {"DATA:Ui/Frame.texture", 0.2f, 0.3f, 12.0f, 14.0f, 1, 2, 5};
    std::unique_ptr<Panel> panel =
        kit.Load<Panel>(formats::MakeUIPanel(1, "Panel", {bare, framed}));
    SentCommands spawn = kit.Frame(*panel);
    // A single spawn for two children: neither the bare one nor the parent panel sends anything,
    // not even a priority.
    EXPECT_EQ(spawn.Sequence(), "SpawnRenderablePanel UpdateRenderablePanel UpdatePriority");
    const auto s = spawn.Only<SpawnRenderablePanelMessage>();
    EXPECT_EQ(std::get<5>(s), FilenameIdOf("DATA:Ui/Frame.texture"));
    EXPECT_FLOAT_EQ(std::get<6>(s), 0.2f);
    EXPECT_FLOAT_EQ(std::get<9>(s), 14.0f);
    EXPECT_EQ(std::get<10>(s), 1);
    EXPECT_EQ(std::get<12>(s), 5);
    // The bare panel never had an object, so there is one removal and not two.
    EXPECT_EQ(kit.Despawn(*panel).Sequence(), "RemoveRenderablePanel");
}

TEST(MarkerCommands, PostEffectMarkerAndLoadingIcon)
{
    UIKit kit;
    std::unique_ptr<ForcePostEffects> marker =
        kit.Load<ForcePostEffects>(formats::MakeUIElement(UIType::ForcePostEffects, 1, "Post"));
    EXPECT_EQ(kit.Frame(*marker).Sequence(), "SpawnForcePostEffects UpdatePriority");
    // The marker has no update command of its own, so once it is spawned only the priority is left
    // to send.
    EXPECT_EQ(kit.Frame(*marker).Sequence(), "UpdatePriority");
    EXPECT_EQ(kit.Despawn(*marker).Sequence(), "RemoveForcePostEffects");

    UIElementDesc desc = formats::MakeUIElement(UIType::LoadingIcon, 2, "LoadingIcon1");
    desc.style = 3;
    std::unique_ptr<LoadingIcon> icon = kit.Load<LoadingIcon>(desc);
    SentCommands spawn = kit.Frame(*icon);
    EXPECT_EQ(spawn.Sequence(), "SpawnLoadingIcon UpdateLoadingIcon UpdatePriority");
    // The style from the description arrives as field 5.
    EXPECT_EQ(std::get<5>(spawn.Only<SpawnLoadingIconMessage>()), 3);
    EXPECT_EQ(kit.Despawn(*icon).Sequence(), "RemoveLoadingIcon");
}

TEST(SpriteCommands, ThePlacementGoesWithTheSpawnAndAgainAtTheFirstSync)
{
    UIKit kit;
    UIElementDesc desc = formats::MakeUIElement(UIType::Sprite, 1, "SpriteSpark");
    desc.sprite = {"DATA:Ui/Spark.sprite", "Loop", 0u, 3.0f, 4.0f, 0.5f};
    std::unique_ptr<Sprite> sprite = kit.Load<Sprite>(desc);
    SentCommands spawn = kit.Frame(*sprite);
    // The placement appears twice in the first frame, and both messages have to carry the same
    // values, which the loop below checks.
    EXPECT_EQ(spawn.Sequence(),
              "SpawnUISprite SetUISpritePositioning SetUISpritePositioning UpdateFullUISprite "
              "SetUISpriteAnimation UpdatePriority");
    EXPECT_EQ(std::get<6>(spawn.Only<SpawnUISpriteMessage>()), HashName("Loop"));
    for (const auto& p : spawn.All<SetUISpritePositioningMessage>())
    {
        EXPECT_FLOAT_EQ(std::get<1>(p), 3.0f);
        EXPECT_FLOAT_EQ(std::get<2>(p), 4.0f);
        EXPECT_FLOAT_EQ(std::get<3>(p), 0.5f);
    }
    // Unlike a puppet's, a sprite's animation is sent every frame. The placement is sent only
    // after a change.
    EXPECT_EQ(kit.Frame(*sprite).Sequence(),
              "UpdateFullUISprite SetUISpriteAnimation UpdatePriority");
    // Changing the scale alone sends the placement once, not twice as in the first frame.
    sprite->SetPositionScale(2.0f);
    EXPECT_EQ(kit.Frame(*sprite).Count("SetUISpritePositioningMessage"), 1);
    sprite->CollectPreloads(ObjectId(1u), kit.Fresh());
    EXPECT_EQ(std::get<2>(kit.Sent().Only<PreloadResourceMessage>()), 5u);
    EXPECT_EQ(kit.Despawn(*sprite).Sequence(), "RemoveUISprite");
}

TEST(VisualEffectCommands, AnEffectExistsOnlyWhileItsAlphaIsAboveZero)
{
    UIKit kit;
    UIElementDesc desc = formats::MakeUIElement(UIType::VisualEffect, 1, "VisualEffectGlow");
    desc.effect = "DATA:Ui/Glow.effect";
    desc.sets[0].presets = {"FadeInFast"};
    std::unique_ptr<VisualEffect> effect = kit.Load<VisualEffect>(desc);

    // Its show starts from alpha 0: no object until the first sync that can
    // be seen.
    effect->PlayAnimation(UIAnimationSet::Show, false);
    // With a time step of 0 the fade cannot advance, so the alpha is still 0 and nothing is sent,
    // not even a priority.
    EXPECT_TRUE(kit.Frame(*effect, 0.0f).Empty());
    SentCommands first = kit.Frame(*effect);
    // The frame that spawns the object sends no full update. That starts with the frame after it.
    EXPECT_EQ(first.Sequence(), "SpawnUIVisualEffect UpdatePriority");
    EXPECT_EQ(std::get<1>(first.Only<SpawnUIVisualEffectMessage>()),
              FilenameIdOf("DATA:Ui/Glow.effect"));
    EXPECT_EQ(kit.Frame(*effect).Sequence(), "UpdateFullUIVisualEffect UpdatePriority");

    // Faded out by its hide it loses the object, and gets a new one (the
    // effect starting over) when the alpha rises again.
    effect->SetAnimations(UIAnimationSet::Hide, {kit.library.Find("FadeInFast")});
    effect->PlayAnimation(UIAnimationSet::Hide, false);
    SentCommands removed;
    // The number of frames the fade takes is not fixed here, so the loop runs until the removal
    // shows up. The limit of 20 ends it if none comes, and the check below then fails.
    for (int i = 0; i < 20; ++i)
    {
        removed = kit.Frame(*effect);
        if (removed.Count("RemoveUIVisualEffectMessage") > 0)
        {
            break;
        }
    }
    // The frame that removes the object sends nothing else, so no update or priority can follow
    // for an object that is gone.
    EXPECT_EQ(removed.Sequence(), "RemoveUIVisualEffect");
    EXPECT_TRUE(kit.Frame(*effect).Empty());
    // Reversing the hide lets the alpha rise from 0 again, and one frame is enough to bring the
    // effect back.
    effect->ReverseAnimation();
    SentCommands again = kit.Frame(*effect);
    EXPECT_EQ(again.Sequence(), "SpawnUIVisualEffect UpdatePriority");
    // The new object has to have a new id and must not take over the old one.
    EXPECT_NE(std::get<0>(again.Only<SpawnUIVisualEffectMessage>()),
              std::get<0>(first.Only<SpawnUIVisualEffectMessage>()));

    // A turn about z makes m[1] non-zero, with a size of about 0.48 for 0.5 radians, so it can be
    // told from a matrix without rotation, where it is 0.
    Matrix turned = MatrixRotationZ(0.5f);
    effect->SetEffectMatrix(turned);
    EXPECT_EQ(std::get<5>(kit.Frame(*effect).Only<UpdateFullUIVisualEffectMessage>()).m[1],
              turned.m[1]);
    EXPECT_EQ(kit.Despawn(*effect).Sequence(), "RemoveUIVisualEffect");
    // A second despawn finds no object and has to stay silent.
    EXPECT_TRUE(kit.Despawn(*effect).Empty());
    std::unique_ptr<UIElement> copy = effect->Clone();
    // The matrix is not copied: a copy starts with m[1] at 0, as if it had never been turned.
    EXPECT_EQ(dynamic_cast<VisualEffect&>(*copy).GetEffectMatrix().m[1], 0.0f);
}

} // namespace

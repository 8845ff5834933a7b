#include "game/objects/HashedNames.h"

#include <gtest/gtest.h>

#include "core/Hash.h"

namespace
{

TEST(HashedNamesTest, ConstantsAreTheRuntimeHashesOfTheirLiterals)
{
    EXPECT_EQ(kAnimIdle, HashName("Idle"));
    EXPECT_NE(kAnimIdle, HashName("idle")); // animations are case-sensitive
    EXPECT_EQ(kAnimAttackGrapple, HashName("Attack_Grapple"));
    EXPECT_EQ(kAnimSheen, HashName("sheen"));
    EXPECT_EQ(kAnimDeath, kSkinDeath); // one literal under two kinds
    EXPECT_EQ(kSkinSelectorCarry, HashName("carry"));
    EXPECT_EQ(kBoneGrabRootBone, HashName("GrabRootBone"));
    EXPECT_EQ(kSoundParamBosshealth, HashName("bosshealth"));
    // Sound events ignore case, as the sound manager keys them.
    EXPECT_EQ(kSoundEventUiMainSelect, HashLowerCase("EVENT:/UI/UI_MAIN_SELECT"));
    EXPECT_EQ(kSoundEventMusCREDITS, HashLowerCase("event:/music/mus_credits"));
    // Characters above 127 hash as signed bytes, like the runtime hash.
    EXPECT_EQ(ConstHashName("\xC3\xA9t\xC3\xA9"), HashName("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(ConstHashNameNoCase("\xC3\x89T\xC3\x89"), HashLowerCase("\xC3\x89T\xC3\x89"));
}

} // namespace

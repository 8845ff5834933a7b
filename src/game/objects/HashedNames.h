/*
 * Folds text literals into 32-bit integers during compilation, so that naming an animation, a skin
 * or a sound takes no string work while the game runs. One function hashes the bytes as they are
 * and serves the animation, selector, skin, bone and sound parameter constants; the other
 * lower-cases A-Z first and serves the sound event paths. A constant equals a name hashed
 * elsewhere only when the same rule was applied to the same text, so the choice of function
 * matters as much as the spelling. The remaining constants are plain data: boss positions laid out
 * by lane depth, and a default row of button labels.
 */
#pragma once
// The names that code (rather than data) refers to, hashed once: puppet
// animations, skins and skin selectors, bones and sound parameters by the
// case-sensitive name hash, sound event paths by the case-insensitive one
// (the sound manager's key). States, extensions, bosses and front-end panes
// compare and send these plain integers; a name is its kind prefix and the
// literal in CamelCase, so "Death" is both kAnimDeath and kSkinDeath.
//
// Also the other tables built before the game starts. The constants are
// computed at compile time, so no start-up order applies to them.
#include <cstdint>

// HashName of a literal, at compile time: h = h * 31 + c, c a signed byte.
constexpr uint32_t ConstHashName(const char* text)
{
    // Starting from 0 gives the empty string the hash 0 and makes the first character's own code
    // the first value of h. For "In", h goes from 0 to 73 ('I') and then to 73 * 31 + 110 = 2373.
    uint32_t h = 0;
    // The text must be non-null and end in a zero byte: the loop reads the first byte at once and
    // has no length to stop at. The constants below pass string literals, which meet both
    // conditions.
    for (; *text != '\0'; ++text)
    {
        // The casts settle how a byte from 0x80 up counts. Signed char makes it negative even
        // where plain char is unsigned, int32_t widens it with its sign, and uint32_t lets it
        // wrap, so byte 0xE9 is -23 and takes 23 off the sum. The arithmetic has to stay unsigned:
        // a name of seven letters already passes 2^32, which wraps cleanly here, while signed
        // overflow is undefined and would be refused in a constant expression.
        h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
    }
    // Equal hashes do not prove equal names: "Aa" (65 * 31 + 97) and "BB" (66 * 31 + 66) both give
    // 2112. A name added below therefore needs a value that no other name it can be compared with
    // already has.
    return h;
}

// The same over the literal with A-Z lower-cased (HashLowerCase).
constexpr uint32_t ConstHashNameNoCase(const char* text)
{
    // The start and the multiplier match ConstHashName, so a text without any A-Z gets the same
    // value from both functions: "on" is 111 * 31 + 110 = 3551 either way.
    uint32_t h = 0;
    for (; *text != '\0'; ++text)
    {
        // Works on a copy, since the literal is const and the folding must affect only the hash.
        char c = *text;
        // A plain ASCII range test, so digits, '_', ':', '/' and bytes from 0x80 up pass through
        // unchanged. std::tolower would not do here: it follows the current locale and cannot be
        // called in a constant expression.
        if (c >= 'A' && c <= 'Z')
        {
            // Moves the letter by the fixed distance between the two alphabets: 'M' is 77 - 65 +
            // 97 = 109, which is 'm'. The sum is computed as an int, hence the cast back to char.
            c = static_cast<char>(c - 'A' + 'a');
        }
        // Takes the folded c and not *text, which is what makes case drop out: "In" gives 105 * 31
        // + 110 = 3365, the same as "in", where ConstHashName gives 2373 for "In". The casts treat
        // high bytes as they do there, and must stay the same in both.
        h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    return h;
}

// Animation names.
inline constexpr uint32_t kAnimAction01 = ConstHashName("Action01");
inline constexpr uint32_t kAnimAction02 = ConstHashName("Action02");
inline constexpr uint32_t kAnimActivate = ConstHashName("Activate");
inline constexpr uint32_t kAnimAfterCredits = ConstHashName("AfterCredits");
inline constexpr uint32_t kAnimAttack01 = ConstHashName("Attack01");
inline constexpr uint32_t kAnimAttack = ConstHashName("Attack");
inline constexpr uint32_t kAnimAttackMelee = ConstHashName("AttackMelee");
inline constexpr uint32_t kAnimAttackShield = ConstHashName("AttackShield");
inline constexpr uint32_t kAnimAttackWave = ConstHashName("AttackWave");
// The underscore is part of the hashed text although the constant's name leaves it out. When
// matching a constant to an animation in the data, go by the literal and not by the constant's
// name.
inline constexpr uint32_t kAnimAttackGrapple = ConstHashName("Attack_Grapple");
inline constexpr uint32_t kAnimAttackGrappleSlam = ConstHashName("Attack_GrappleSlam");
inline constexpr uint32_t kAnimAttract = ConstHashName("Attract");
inline constexpr uint32_t kAnimAward = ConstHashName("Award");
inline constexpr uint32_t kAnimBoatIdle = ConstHashName("BoatIdle");
inline constexpr uint32_t kAnimBreakout = ConstHashName("Breakout");
inline constexpr uint32_t kAnimBreakoutIdle = ConstHashName("BreakoutIdle");
inline constexpr uint32_t kAnimCarry = ConstHashName("Carry");
inline constexpr uint32_t kAnimChangeLane = ConstHashName("ChangeLane");
inline constexpr uint32_t kAnimCharge = ConstHashName("Charge");
inline constexpr uint32_t kAnimCheerBlend = ConstHashName("CheerBlend");
inline constexpr uint32_t kAnimCompleted = ConstHashName("Completed");
inline constexpr uint32_t kAnimDeath = ConstHashName("Death");
inline constexpr uint32_t kAnimDifficulty2 = ConstHashName("Difficulty2");
inline constexpr uint32_t kAnimDown = ConstHashName("Down");
inline constexpr uint32_t kAnimDrinkPotionEmpty = ConstHashName("DrinkPotion_Empty");
inline constexpr uint32_t kAnimEmpty = ConstHashName("Empty");
inline constexpr uint32_t kAnimFail = ConstHashName("Fail");
inline constexpr uint32_t kAnimFallDown = ConstHashName("FallDown");
inline constexpr uint32_t kAnimFallUp = ConstHashName("FallUp");
inline constexpr uint32_t kAnimFlee = ConstHashName("Flee");
inline constexpr uint32_t kAnimFly = ConstHashName("Fly");
inline constexpr uint32_t kAnimFlyLeft = ConstHashName("FlyLeft");
inline constexpr uint32_t kAnimFlyRight = ConstHashName("FlyRight");
inline constexpr uint32_t kAnimGrab = ConstHashName("Grab");
inline constexpr uint32_t kAnimGrapple = ConstHashName("Grapple");
inline constexpr uint32_t kAnimGrip = ConstHashName("Grip");
inline constexpr uint32_t kAnimHeadEnter = ConstHashName("HeadEnter");
inline constexpr uint32_t kAnimHit01 = ConstHashName("Hit01");
inline constexpr uint32_t kAnimHit02 = ConstHashName("Hit02");
// "Hit" hashes to 72563 and "Hit01" carries on from there to 69734580. A shared beginning leaves
// nothing that a comparison of integers can use, so code that wants to accept several hit
// animations has to compare with each constant.
inline constexpr uint32_t kAnimHit = ConstHashName("Hit");
inline constexpr uint32_t kAnimHitBlock = ConstHashName("HitBlock");
inline constexpr uint32_t kAnimHitCannon = ConstHashName("HitCannon");
inline constexpr uint32_t kAnimHitPhase = ConstHashName("HitPhase");
inline constexpr uint32_t kAnimHitShield = ConstHashName("HitShield");
inline constexpr uint32_t kAnimHitState01 = ConstHashName("HitState01");
inline constexpr uint32_t kAnimHurt = ConstHashName("Hurt");
inline constexpr uint32_t kAnimIdle = ConstHashName("Idle");
inline constexpr uint32_t kAnimIdleSad = ConstHashName("IdleSad");
// The small 'a' after the underscore counts, because this hash keeps case; "Idle_Active" would be
// a different number.
inline constexpr uint32_t kAnimIdleActive = ConstHashName("Idle_active");
inline constexpr uint32_t kAnimImpact = ConstHashName("Impact");
inline constexpr uint32_t kAnimIn = ConstHashName("In");
inline constexpr uint32_t kAnimIntro = ConstHashName("Intro");
inline constexpr uint32_t kAnimIntroWait = ConstHashName("IntroWait");
inline constexpr uint32_t kAnimInvisible = ConstHashName("Invisible");
inline constexpr uint32_t kAnimKnockDown = ConstHashName("KnockDown");
inline constexpr uint32_t kAnimKnockDownGetUp = ConstHashName("KnockDownGetUp");
inline constexpr uint32_t kAnimKnockDownLay = ConstHashName("KnockDownLay");
inline constexpr uint32_t kAnimLand = ConstHashName("Land");
inline constexpr uint32_t kAnimLandTable = ConstHashName("LandTable");
inline constexpr uint32_t kAnimLaneAttack = ConstHashName("LaneAttack");
inline constexpr uint32_t kAnimLeanLeft = ConstHashName("LeanLeft");
inline constexpr uint32_t kAnimLeanRight = ConstHashName("LeanRight");
inline constexpr uint32_t kAnimLocked = ConstHashName("Locked");
inline constexpr uint32_t kAnimLoose = ConstHashName("Loose");
inline constexpr uint32_t kAnimMeleePrep = ConstHashName("MeleePrep");
inline constexpr uint32_t kAnimMount = ConstHashName("Mount");
inline constexpr uint32_t kAnimMove = ConstHashName("Move");
inline constexpr uint32_t kAnimMultiDown = ConstHashName("MultiDown");
inline constexpr uint32_t kAnimMultiGrip = ConstHashName("MultiGrip");
inline constexpr uint32_t kAnimMultiImpact = ConstHashName("MultiImpact");
inline constexpr uint32_t kAnimNoTreasure = ConstHashName("NoTreasure");
inline constexpr uint32_t kAnimNotSelected = ConstHashName("NotSelected");
inline constexpr uint32_t kAnimOpen = ConstHashName("Open");
inline constexpr uint32_t kAnimOut = ConstHashName("Out");
inline constexpr uint32_t kAnimPickedUp = ConstHashName("PickedUp");
inline constexpr uint32_t kAnimProgress = ConstHashName("Progress");
inline constexpr uint32_t kAnimRagdoll = ConstHashName("Ragdoll");
inline constexpr uint32_t kAnimRagdollLay = ConstHashName("RagdollLay");
inline constexpr uint32_t kAnimRageAttack = ConstHashName("RageAttack");
inline constexpr uint32_t kAnimRagePlant = ConstHashName("RagePlant");
inline constexpr uint32_t kAnimRageRaise = ConstHashName("RageRaise");
inline constexpr uint32_t kAnimReactiveActivate = ConstHashName("ReactiveActivate");
inline constexpr uint32_t kAnimReactiveDeactivate = ConstHashName("ReactiveDeactivate");
inline constexpr uint32_t kAnimReactiveIdle = ConstHashName("ReactiveIdle");
inline constexpr uint32_t kAnimReady = ConstHashName("Ready");
inline constexpr uint32_t kAnimRest = ConstHashName("Rest");
inline constexpr uint32_t kAnimRevivingPlayer = ConstHashName("RevivingPlayer");
inline constexpr uint32_t kAnimRoar = ConstHashName("Roar");
inline constexpr uint32_t kAnimRun = ConstHashName("Run");
inline constexpr uint32_t kAnimSelected = ConstHashName("Selected");
// Lower-case in the literal, unlike the names around it. Writing "Sheen" would lower the value by
// 32 * 31^4 = 29552672, and the constant would no longer equal the hash of "sheen".
inline constexpr uint32_t kAnimSheen = ConstHashName("sheen");
inline constexpr uint32_t kAnimShoot = ConstHashName("Shoot");
inline constexpr uint32_t kAnimShout = ConstHashName("Shout");
inline constexpr uint32_t kAnimShoutLoop = ConstHashName("ShoutLoop");
inline constexpr uint32_t kAnimShoutStart = ConstHashName("ShoutStart");
inline constexpr uint32_t kAnimSlamDown = ConstHashName("SlamDown");
inline constexpr uint32_t kAnimSlamGrip = ConstHashName("SlamGrip");
inline constexpr uint32_t kAnimSlamImpact = ConstHashName("SlamImpact");
inline constexpr uint32_t kAnimSleep = ConstHashName("Sleep");
inline constexpr uint32_t kAnimSlide = ConstHashName("Slide");
inline constexpr uint32_t kAnimSprint = ConstHashName("Sprint");
inline constexpr uint32_t kAnimStagger = ConstHashName("Stagger");
inline constexpr uint32_t kAnimStartled = ConstHashName("Startled");
inline constexpr uint32_t kAnimStepPlant = ConstHashName("StepPlant");
inline constexpr uint32_t kAnimStepRaise = ConstHashName("StepRaise");
inline constexpr uint32_t kAnimStoreBuy = ConstHashName("Store_Buy");
inline constexpr uint32_t kAnimStoreCannotBuy = ConstHashName("Store_Cannot_Buy");
inline constexpr uint32_t kAnimStoreGoodbye = ConstHashName("Store_Goodbye");
inline constexpr uint32_t kAnimStoreWelcome = ConstHashName("Store_Welcome");
inline constexpr uint32_t kAnimStunned = ConstHashName("Stunned");
inline constexpr uint32_t kAnimSuccess = ConstHashName("Success");
inline constexpr uint32_t kAnimSweepDown = ConstHashName("SweepDown");
inline constexpr uint32_t kAnimSweepGrip = ConstHashName("SweepGrip");
inline constexpr uint32_t kAnimSweepImpact = ConstHashName("SweepImpact");
inline constexpr uint32_t kAnimTeleport = ConstHashName("Teleport");
inline constexpr uint32_t kAnimThrow = ConstHashName("Throw");
inline constexpr uint32_t kAnimUIExplode = ConstHashName("UIExplode");
inline constexpr uint32_t kAnimUIIdle = ConstHashName("UIIdle");
inline constexpr uint32_t kAnimUIPickup = ConstHashName("UIPickup");
inline constexpr uint32_t kAnimUncompleted = ConstHashName("Uncompleted");
inline constexpr uint32_t kAnimUndiscovered = ConstHashName("Undiscovered");
inline constexpr uint32_t kAnimUnlock = ConstHashName("Unlock");
inline constexpr uint32_t kAnimUse = ConstHashName("Use");
inline constexpr uint32_t kAnimWalk = ConstHashName("Walk");
inline constexpr uint32_t kAnimWarcryBlend = ConstHashName("WarcryBlend");
inline constexpr uint32_t kAnimWavePrep = ConstHashName("WavePrep");

// Skin-selector names.
inline constexpr uint32_t kSkinSelectorCarry = ConstHashName("carry");
inline constexpr uint32_t kSkinSelectorHead = ConstHashName("head");
// From here on the selector literals begin with a capital, while "carry" and "head" above do not.
// "carry" is therefore not the same value as the animation name "Carry".
inline constexpr uint32_t kSkinSelectorDamage = ConstHashName("Damage");
inline constexpr uint32_t kSkinSelectorDamageStates = ConstHashName("DamageStates");
inline constexpr uint32_t kSkinSelectorHeadDamage = ConstHashName("HeadDamage");
inline constexpr uint32_t kSkinSelectorToggle = ConstHashName("Toggle");
inline constexpr uint32_t kSkinSelectorZone1 = ConstHashName("Zone1");
// The last character is added after the final multiplication, so names that differ only in a
// closing digit get consecutive hashes: "Zone1" is 86532581, "Zone2" 86532582 and "Zone5"
// 86532585. The same holds for Phase1 to Phase4 below.
inline constexpr uint32_t kSkinSelectorZone2 = ConstHashName("Zone2");
inline constexpr uint32_t kSkinSelectorZone3 = ConstHashName("Zone3");
inline constexpr uint32_t kSkinSelectorZone4 = ConstHashName("Zone4");
inline constexpr uint32_t kSkinSelectorZone5 = ConstHashName("Zone5");

// Skin names.
inline constexpr uint32_t kSkinBerserk = ConstHashName("berserk");
inline constexpr uint32_t kSkinNormal = ConstHashName("normal");
inline constexpr uint32_t kSkinOff = ConstHashName("off");
// An ordinary name hash and not a flag: "on" is 3551 and "off" is 109935, so neither may be tested
// as true or false, nor swapped for 1 and 0.
inline constexpr uint32_t kSkinOn = ConstHashName("on");
inline constexpr uint32_t kSkinDeath = ConstHashName("Death");
inline constexpr uint32_t kSkinLocked = ConstHashName("Locked");
inline constexpr uint32_t kSkinPhase1 = ConstHashName("Phase1");
inline constexpr uint32_t kSkinPhase2 = ConstHashName("Phase2");
inline constexpr uint32_t kSkinPhase3 = ConstHashName("Phase3");
inline constexpr uint32_t kSkinPhase4 = ConstHashName("Phase4");
inline constexpr uint32_t kSkinUnlocked = ConstHashName("Unlocked");

// Bone names.
inline constexpr uint32_t kBoneGrabRootBone = ConstHashName("GrabRootBone");
inline constexpr uint32_t kBoneMountRootBone = ConstHashName("MountRootBone");
inline constexpr uint32_t kBoneHeadAttach = ConstHashName("HeadAttach");

// Sound parameter names.
inline constexpr uint32_t kSoundParamBosshealth = ConstHashName("bosshealth");
inline constexpr uint32_t kSoundParamIntensity = ConstHashName("intensity");
// Differs from kAnimProgress, whose literal starts with a capital 'P'.
inline constexpr uint32_t kSoundParamProgress = ConstHashName("progress");
inline constexpr uint32_t kSoundParamResult = ConstHashName("result");
inline constexpr uint32_t kSoundParamSpeed = ConstHashName("speed");

// Sound event paths, named after their last component.
inline constexpr uint32_t kSoundEventDestinationArrive =
    ConstHashNameNoCase("event:/music/Destination_Arrive");
// The whole path is hashed, with "event:/" and the folders, although the constant is named after
// the last part alone. Moving an event to another folder changes its key even if the constant
// keeps its name.
inline constexpr uint32_t kSoundEventGodGenGoldAdd =
    ConstHashNameNoCase("event:/gods/god_gen_gold_add");
inline constexpr uint32_t kSoundEventMusRow = ConstHashNameNoCase("event:/music/mus_row");
inline constexpr uint32_t kSoundEventVoyageOver = ConstHashNameNoCase("event:/music/voyage_over");
inline constexpr uint32_t kSoundEventEnSharedSplash =
    ConstHashNameNoCase("event:/enemies/shared/en_shared_splash");
inline constexpr uint32_t kSoundEventMusSplashScreenFirsHit =
    ConstHashNameNoCase("event:/music/mus_SplashScreen_firsHit");
inline constexpr uint32_t kSoundEventMusSplashScreenMain =
    ConstHashNameNoCase("event:/music/mus_SplashScreen_Main");
inline constexpr uint32_t kSoundEventUiCharacterselectFlip =
    ConstHashNameNoCase("event:/ui/player/ui_characterselect_flip");
inline constexpr uint32_t kSoundEventUiEndgameItemsplode =
    ConstHashNameNoCase("event:/ui/results/ui_endgame_itemsplode");
inline constexpr uint32_t kSoundEventUiExpcounterLp =
    ConstHashNameNoCase("event:/ui/results/ui_expcounter_lp");
inline constexpr uint32_t kSoundEventUiMainBack = ConstHashNameNoCase("event:/ui/ui_main_back");
inline constexpr uint32_t kSoundEventUiMainInvalid =
    ConstHashNameNoCase("event:/ui/ui_main_invalid");
inline constexpr uint32_t kSoundEventUiMainRoll = ConstHashNameNoCase("event:/ui/ui_main_roll");
inline constexpr uint32_t kSoundEventUiMainSelect = ConstHashNameNoCase("event:/ui/ui_main_select");
inline constexpr uint32_t kSoundEventUiScoreCountEnd =
    ConstHashNameNoCase("event:/ui/results/ui_score_count_end");
inline constexpr uint32_t kSoundEventUiScoreItemFinish =
    ConstHashNameNoCase("event:/ui/results/ui_score_item_finish");
inline constexpr uint32_t kSoundEventUiScorecounterLp =
    ConstHashNameNoCase("event:/ui/results/ui_scorecounter_lp");
inline constexpr uint32_t kSoundEventUiShopEquip =
    ConstHashNameNoCase("event:/ui/shop/ui_shop_equip");
inline constexpr uint32_t kSoundEventUiShopInvalid =
    ConstHashNameNoCase("event:/ui/shop/ui_shop_invalid");
inline constexpr uint32_t kSoundEventUiShopPurchaseM =
    ConstHashNameNoCase("event:/ui/shop/ui_shop_purchase_m");
inline constexpr uint32_t kSoundEventUiShopTabRoll =
    ConstHashNameNoCase("event:/ui/shop/ui_shop_tab_roll");
inline constexpr uint32_t kSoundEventUiUpgradesPipAssign =
    ConstHashNameNoCase("event:/ui/upgrades/ui_upgrades_pip_assign");
inline constexpr uint32_t kSoundEventUiUpgradesPipRemove =
    ConstHashNameNoCase("event:/ui/upgrades/ui_upgrades_pip_remove");
inline constexpr uint32_t kSoundEventBgMapBase =
    ConstHashNameNoCase("event:/background/bg_map_base");
inline constexpr uint32_t kSoundEventEnSentinelHitCannon =
    ConstHashNameNoCase("event:/enemies/boss_sentinel/en_sentinel_hit_cannon");
inline constexpr uint32_t kSoundEventItmNewgearPickupLoop =
    ConstHashNameNoCase("event:/items/itm_newgear_pickup_loop");
// The capitals are folded before hashing, so "event:/music/mus_credits" would give this same key.
// ConstHashName on this literal gives another number, which is why event paths must not go through
// it.
inline constexpr uint32_t kSoundEventMusCREDITS = ConstHashNameNoCase("event:/music/mus_CREDITS");
inline constexpr uint32_t kSoundEventMusBardMandostrum =
    ConstHashNameNoCase("event:/music/mus_bard_mandostrum");
inline constexpr uint32_t kSoundEventPlSharedSfxLevelupM =
    ConstHashNameNoCase("event:/players/shared/pl_shared_sfx_levelup_m");
inline constexpr uint32_t kSoundEventPlSharedSfxLevelupSt =
    ConstHashNameNoCase("event:/players/shared/pl_shared_sfx_levelup_st");
inline constexpr uint32_t kSoundEventUiCounterCoins =
    ConstHashNameNoCase("event:/ui/voyageover/ui_counter_coins");
// Continues the text of kSoundEventUiCounterCoins, but the four extra characters multiply that
// hash by 31 four more times, so the two keys are separate events to anything that compares them.
inline constexpr uint32_t kSoundEventUiCounterCoinsEnd =
    ConstHashNameNoCase("event:/ui/voyageover/ui_counter_coins_end");
inline constexpr uint32_t kSoundEventUiCounterKills =
    ConstHashNameNoCase("event:/ui/voyageover/ui_counter_kills");
inline constexpr uint32_t kSoundEventUiCounterKillsEnd =
    ConstHashNameNoCase("event:/ui/voyageover/ui_counter_kills_end");
inline constexpr uint32_t kSoundEventUiMapSelect = ConstHashNameNoCase("event:/ui/ui_map_select");
inline constexpr uint32_t kSoundEventUiVoyageoverPressA =
    ConstHashNameNoCase("event:/ui/voyageover/ui_voyageover_press_a");
inline constexpr uint32_t kSoundEventUiVoyageoverReturn1 =
    ConstHashNameNoCase("event:/ui/voyageover/ui_voyageover_return_1");
inline constexpr uint32_t kSoundEventUiVoyageoverReturn2 =
    ConstHashNameNoCase("event:/ui/voyageover/ui_voyageover_return_2");
inline constexpr uint32_t kSoundEventValkDuck =
    ConstHashNameNoCase("event:/enemies/misc/valk_duck");

// One boss fights across fixed points of its arena: (x, depth of lane L, 3.0)
// for two x per lane from lane 3 down to lane 0, and four points on the floor
// (x -10 and 10 in lanes 2 and 1). A lane's depth is lane * 2.0.
struct ArenaPoint
{
    float x;
    float y;
    // 3.0 for each of the arena points and 0.0 for each of the floor points.
    float z;
};
// Pairs run from lane 3 down, negative x first, so lane L sits at indices (3 - L) * 2 and the one
// after: lane 1 is at 4 and 5, with x -5.5 and 6.5 at depth 1 * 2.0 = 2.0. The two sides are not
// mirror images: the negative x moves in by 0.5 per lane, while the positive one is 7.0 in lane 3
// and 6.5 in the others, so one cannot be computed by negating the other.
inline constexpr ArenaPoint kBossArenaPoints[8] = {
    {-6.5f, 6.0f, 3.0f}, {7.0f, 6.0f, 3.0f}, {-6.0f, 4.0f, 3.0f}, {6.5f, 4.0f, 3.0f},
    {-5.5f, 2.0f, 3.0f}, {6.5f, 2.0f, 3.0f}, {-5.0f, 0.0f, 3.0f}, {6.5f, 0.0f, 3.0f},
};
// Ordered like the arena points, the farther lane first and negative x before positive: indices 0
// and 1 are lane 2 (2 * 2.0 = 4.0), 2 and 3 are lane 1.
inline constexpr ArenaPoint kBossFloorPoints[4] = {
    {-10.0f, 4.0f, 0.0f},
    {10.0f, 4.0f, 0.0f},
    {-10.0f, 2.0f, 0.0f},
    {10.0f, 2.0f, 0.0f},
};
// Another boss moves between the depths of lane 3 and lane 0.
inline constexpr float kBossBackLaneDepth = 6.0f;
// Lane 0 gives 0 * 2.0 = 0.0, as lane 3 gives 3 * 2.0 = 6.0 above. These depths are written out as
// literals, here and in both point tables, so a different lane spacing would have to be carried
// into each of them by hand.
inline constexpr float kBossFrontLaneDepth = 0.0f;

// The help-button labels of a UI element that defines none of its own: 21
// slots, each -1 (no label).
inline constexpr int32_t kHelpButtonLabelCount = 21;
// The -1 entries have to be spelled out in full, because elements without an initialiser become 0
// and not -1. Raising the count to 22 without adding an entry would compile and leave the last
// slot at 0, which is not the "no label" mark; lowering it below the number of entries does not
// compile.
inline constexpr int32_t kDefaultHelpButtonLabels[kHelpButtonLabelCount] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};

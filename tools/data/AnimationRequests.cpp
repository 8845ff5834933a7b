// Who asks which puppets for which animations.
//
// The game code plays animations by name: a state plays "Run", a boss
// "AttackWave". The sample data test collects those names from the code
// itself (every animation name a class or function of the game code plays)
// and checks each puppet of the roles listed here for all of them. Code that
// plays animations and is missing from this table fails that test, so a new
// state or boss cannot ask for an animation no puppet has.
//
// Names that data gives rather than code (the combo moves a template names,
// the character screens' poses, the front end's puppet elements) are listed
// after, with where they come from.
#include "tools/data/SampleData.h"

namespace tools::sample
{
namespace
{

constexpr uint64_t kFigures = kRoleFighter | kRoleEnemy;
constexpr uint64_t kEntities = kFigures | kRoleBreakable | kRoleBat | kRoleTurret | kRoleGoat |
                               kRoleMount | kRoleTrainingDummy;
// What knocks a figure down and stands it up again knocks the dummy over.
constexpr uint64_t kKnockedDown = kFigures | kRoleTrainingDummy;

} // namespace

std::vector<AnimationRequester> AnimationRequesters()
{
    return {
        // Every entity's visuals start idle.
        {"VisualsExtension", kEntities, ""},
        {"Idle", kEntities, ""},
        // Health: the hit reactions, and the bar over an enemy.
        {"HealthExtension", kEntities, ""},
        {"HealthExtension::SpawnHealthBar", kRoleHealthBar, ""},
        // A chunk's indicator over its lever or door only idles.
        {"Chunk::UpdateIndicator", kRoleIcon, ""},
        {"Hit", kEntities, ""},
        {"Death", kEntities, ""},
        {"Stunned", kEntities, ""},
        {"Frozen", kEntities, ""},
        {"KnockDown", kKnockedDown, ""},
        {"KnockDownGetUp", kKnockedDown, ""},
        {"RagdollState", kFigures, ""},
        // Moving about.
        {"Move", kFigures, ""},
        {"Fall", kFigures, ""},
        {"Land", kFigures, ""},
        {"ChangeLane", kFigures, ""},
        {"HitBlock", kFigures, ""},
        // The combo moves and their settings' default animation.
        {"Attack", kFigures, ""},
        {"AreaAttack", kFigures, ""},
        {"Block", kFigures, ""},
        {"Jump", kFigures, ""},
        {"Slam", kFigures, ""},
        {"AttackSettings", kFigures, ""},
        {"AreaAttackSettings", kFigures, ""},
        {"AttackPatternSettings", kFigures, ""},
        {"BlockSettings", kFigures, ""},
        {"ColumnSettings", kFigures, ""},
        {"DrinkFlaskSettings", kFigures, ""},
        {"SlamSettings", kFigures, ""},
        {"TauntSettings", kFigures, ""},
        // What only a player's fighter does.
        {"Ready", kRoleFighter, ""},
        {"RevivingPlayer", kRoleFighter, ""},
        {"Grab", kRoleFighter, ""},
        {"Grapple", kRoleFighter, ""},
        {"GrappleAttack", kRoleFighter, ""},
        {"GrappleSlam", kRoleFighter, ""},
        {"Mount", kRoleFighter, ""},
        {"PlayableCharacterExtension", kRoleFighter, ""},
        // A fighter carries a grabbed enemy.
        {"Held", kRoleGrabbable, ""},
        // The revive marks over a downed fighter.
        {"ReviveExtension::UpdateTimerPuppet", kRoleReviveTimer, ""},
        {"ReviveExtension::UpdateOwned", kRoleReviveTimer, ""},
        {"ReviveExtension::UpdateButtonPuppet", kRoleReviveButton, ""},
        // The enemies and the boss.
        {"LootGoblinTeleport", kRoleLootGoblin, ""},
        {"CrabBossExtension", kRoleCrabBoss, ""},
        {"CrabBossLimb", kRoleCrabLimb, ""},
        {"StartPattern", kRoleCrabBoss, ""},
        {"LittleKingBossExtension", kRoleLittleKing, ""},
        // The objects of the levels: what lies about, the chest, the key
        // door, the signal fire, the stores' new-items badge and the
        // treasures shown on the rack.
        {"PickedUp", kRolePickup, ""},
        {"BoatTreasureDisplayExtension::OnSpawn", kRoleTreasure, ""},
        {"ReactivePropActivate::OnSpawn", kRoleReactiveProp, ""},
        {"ReactivePropActiveIdle::OnSpawn", kRoleReactiveProp, ""},
        {"ReactivePropDeactivate::OnSpawn", kRoleReactiveProp, ""},
        {"ReactivePropExtensionTemplate", kRoleReactiveProp, ""},
        {"StoreExtension::Update", kRoleIcon, ""},
        {"SwitchDestinationActivate::OnSpawn", kRoleDoor, ""},
        {"SwitchDestinationLocked::OnSpawn", kRoleDoor, ""},
        {"SwitchDestinationUnlocking::OnSpawn", kRoleDoor, ""},
        {"SwitchDestinationWait::OnSpawn", kRoleDoor, ""},
        {"TreasureChestFall::OnSpawn", kRoleChest, ""},
        {"TreasureChestLand::OnSpawn", kRoleChest, ""},
        {"TreasureChestOpen::OnSpawn", kRoleChest, ""},
        {"TreasureChestWait::OnSpawn", kRoleChest, ""},
        // The message box holds its time-out indicator on its first pose.
        {"GeneralDialog::Open", kRoleCountdown, ""},
        // The session: the character screen's fighters, the countdowns of the
        // invite prompt and of a lost controller, the title logo and the
        // voyage start's scene.
        {"CharacterScreenSelectPane::Confirm", kRoleFighter, ""},
        {"CharacterScreenSelectPane::RefreshCharacter", kRoleFighter, ""},
        {"CharacterScreenSelectPane::SetConfirmed", kRoleFighter, ""},
        {"CharacterScreenSelectPane::Update", kRoleFighter, ""},
        {"ControllerDisconnectedPanel::Show", kRoleCountdown, ""},
        {"InvitePressAScreen::Show", kRoleCountdown, ""},
        // The HUD's flask: full or empty.
        {"InGameHealthBarPane::DrawCounters", kRoleFlask, ""},
        {"MainMenuState::OnEnter", kRoleLogo, ""},
        {"MainMenuState::PlayLogoSheen", kRoleLogo, ""},
        {"VoyageStartState::OnEnter", kRoleScene, ""},
        // The level's overlays, the announce, the credits and the voyage's
        // end.
        {"InGameOverlay::Cheer", kRoleFighter, ""},
        {"AwardTreasureOverlay::Open", kRoleTreasure, ""},
        {"DestinationAnnounceState::DressPuppet", kRoleFighter, ""},
        {"CreditsState", kRoleCredits, ""},
        {"VoyageEndState::OnEnter", kRoleTreasureTable, ""},
        {"VoyageEndState::NextTreasure", kRoleTreasureTable, ""},
        {"VoyageEndState::LandTreasure", kRoleTreasure, ""},
        // The overworld map: the map's scene and its destination markers.
        {"OverworldMapState::OnEnter", kRoleScene, ""},
        {"OverworldMapState::UpdateMarker", kRoleMapMarker, ""},
        // Code whose puppets the sample data does not hold.
        {"BatFly", kRoleBat, ""},
        {"BatAttack", kRoleBat, ""},
        {"Teleport", kRoleLootGoblin, ""},
        {"SleepState", kRoleMount, ""},
        {"Flee", kRoleMount, ""},
        {"AttackPatternNodePuppet", 0, "an attack pattern names its puppets in its own file"},
        {"Chunk::UpdateIndicator", 0, "no chunk of the sample data shows an indicator"},
        {"GodActivate::OnSpawn", kRoleGod, ""},
        {"GodActive::OnSpawn", kRoleGod, ""},
        {"GodProgress::OnSpawn", kRoleGod, ""},
        {"TreasureOMaticExtension::HandleEvent", kRoleTreasureOMatic, ""},
        {"TrophyWallExtension::Refresh", kRoleDifficultyWall, ""},
        {"GoatAIExtension::HandleEvent", kRoleGoat, ""},
        {"GoatAIExtension::Startle", kRoleGoat, ""},
        {"GoatAIExtension::Update", kRoleGoat, ""},
        {"TurretAIExtension::OnSpawn", kRoleTurret, ""},
        {"TurretAIExtension::Update", kRoleTurret, ""},
        {"SentinelBossExtension", kRoleSentinel, ""},
        {"YetiBossExtension", kRoleYeti, ""},
        {"YetiBossHand", kRoleYeti, ""},
    };
}

std::vector<DataAnimations> DataNamedAnimations()
{
    return {
        {kRoleFighter,
         "",
         {"Attack01", "Attack02", "Attack03", "Attack04", "Action01", "Action02", "Block",
          "Attack_Air", "Attack_ChargeStart", "Attack_Charge", "Taunt", "DrinkPotion",
          "DrinkPotion_Empty", "Aim", "Throw", "Stomp"},
         "the fighters' combo trees"},
        {kRoleFighter, "", {"Idle", "Selected", "Run"}, "the character screens"},
        {kRoleFighter, "", {"CheerBlend"}, "the award overlays make every fighter cheer"},
        {0,
         "DATA:Puppets\\Players\\Fighter_Shield.puppet",
         {"Action01", "Attack01", "Attack04", "Block", "Run"},
         "the character screens' idle poses"},
        {0,
         "DATA:Puppets\\Players\\Fighter_Axe.puppet",
         {"Attack04", "Attack01", "MadGrinder", "Block", "Run"},
         "the character screens' idle poses"},
        {0,
         "DATA:Puppets\\Players\\Fighter_Hammer.puppet",
         {"Attack_JumpX", "Attack03", "Attack01", "Block", "Run"},
         "the character screens' idle poses"},
        {0,
         "DATA:Puppets\\Players\\Fighter_Bow.puppet",
         {"Action01", "Attack02", "Bow_Aim", "Block", "Run"},
         "the character screens' idle poses"},
        {kRoleEnemy, "", {"Attack01", "Action01", "Taunt"}, "the enemies' combo trees"},
        {0,
         "DATA:Puppets\\Enemies\\Brute.puppet",
         {"Attack02", "Attack03"},
         "the brute's combo tree"},
        {0, "DATA:Puppets\\Enemies\\Archer.puppet", {"Attack02"}, "the archer's combo tree"},
        {kRoleLootGoblin, "", {"Teleport"}, "the loot goblin's teleport state"},
        {kRoleCrabBoss,
         "",
         {"Intro", "Idle", "MeleePrep", "AttackMelee", "WavePrep", "AttackWave", "Death", "Hit"},
         "the crab boss's fight"},
        {kRoleCrabLimb,
         "",
         {"Invisible", "Intro", "Idle", "Attack", "Out", "In", "Hit"},
         "the crab boss's limbs"},
        {kRoleLogo, "", {"Idle", "Intro", "sheen"}, "the main menu's logo"},
        {kRoleCountdown, "", {"Idle"}, "the dialogs' time-outs and the skip buttons"},
        {kRoleScene, "", {"Idle"}, "the puppet scene view"},
        {kRoleCredits, "", {"Idle", "AfterCredits"}, "the credits"},
        {kRoleTreasureTable, "", {"Idle", "NoTreasure"}, "the voyage's end"},
        {kRoleMapMarker, "", {"Idle", "Selected", "NotSelected"}, "the overworld map"},
        {kRoleFlask, "", {"Idle", "Empty"}, "the HUD's flask"},
        {kRoleTreasure, "", {"Idle", "LandTable"}, "the award overlay and the voyage's end"},
        {kRoleIcon, "", {"Idle"}, "every puppet starts idle"},
        {kRoleHealthBar | kRoleReviveTimer | kRoleReviveButton | kRoleBreakable,
         "",
         {"Idle"},
         "every puppet starts idle"},
    };
}

} // namespace tools::sample

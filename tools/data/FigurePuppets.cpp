// The figures: the four fighters and the enemies built on the same rig,
// one skeleton in many looks, moving by FigureAnimations.cpp.
#include "tools/data/PartMakers.h"

namespace tools::sample
{
namespace
{

// The moves every fighter's combo tree and the character screens name.
std::vector<MoveEntry> FighterMoves(std::vector<MoveEntry> own)
{
    // The shared six go after the fighter's own entries, so the shield fighter's five become
    // eleven and the axe fighter's six become twelve. Nothing here looks for repeats: a name given
    // in both lists would stand in the result twice, so a fighter's own list leaves these six
    // names out.
    own.insert(own.end(), {{"Action02", "Super"},
                           {"Aim", "Aim"},
                           {"Stomp", "Pound"},
                           {"Attack_Air", "AirStrike"},
                           {"Attack_ChargeStart", "ChargeUp"},
                           {"Attack_Charge", "ChargeRelease"}});
    // `own` came in by value, so the append touched no list of the caller's, and returning it
    // moves the strings instead of copying them.
    return own;
}

// Fighters pass their lists through FighterMoves; enemies write theirs out in full, so an enemy
// has just the moves in its row and gains nothing when the shared six change.
std::vector<FigureEntry> MakeFigures()
{
    using F = FigureStyle;
    // Roles are bits joined with |, so one figure can hold several: the goblin's row carries
    // three, while the brute keeps this one alone and so is not grabbable.
    const uint32_t enemy = kRoleEnemy;
    // The values are matched by position, not by name. Scale and girth are neighbouring floats,
    // and fighter and sack neighbouring bools, so swapping either pair still compiles and quietly
    // changes the figure. Paths are keys used elsewhere too: the shaman in Fjord.cpp names
    // LootGoblin.puppet literally, so a path renamed here has to be renamed there.
    return {
        // path, roles, style, scale, girth, textures, tint, fighter, sack, moves
        {"DATA:Puppets\\Players\\Fighter_Shield.puppet", kRoleFighter, F::Sword, 1.0f, 1.0f,
         "DATA:Textures\\Puppets\\Shield\\", 0xFFFFFFFF, true, false,
         FighterMoves({{"Attack01", "Slash"},
                       {"Attack02", "Backhand"},
                       {"Attack03", "Chop"},
                       {"Attack04", "Thrust"},
                       {"Action01", "Bash"}})},
        {"DATA:Puppets\\Players\\Fighter_Axe.puppet", kRoleFighter, F::Axe, 1.0f, 1.05f,
         "DATA:Textures\\Puppets\\Axe\\", 0xFFFFFFFF, true, false,
         FighterMoves({{"Attack01", "Slash"},
                       {"Attack02", "Backhand"},
                       {"Attack03", "Chop"},
                       {"Attack04", "Pound"},
                       {"Action01", "Spin"},
                       {"MadGrinder", "Spin"}})},
        {"DATA:Puppets\\Players\\Fighter_Hammer.puppet", kRoleFighter, F::Hammer, 1.02f, 1.12f,
         "DATA:Textures\\Puppets\\Hammer\\", 0xFFFFFFFF, true, false,
         FighterMoves({{"Attack01", "Uppercut"},
                       {"Attack02", "Slash"},
                       {"Attack03", "Pound"},
                       {"Attack04", "Chop"},
                       {"Action01", "Pound"},
                       {"Attack_JumpX", "LeapSlam"}})},
        {"DATA:Puppets\\Players\\Fighter_Bow.puppet", kRoleFighter, F::Bow, 0.98f, 0.92f,
         "DATA:Textures\\Puppets\\Bow\\", 0xFFFFFFFF, true, false,
         FighterMoves({{"Attack01", "Shoot"},
                       {"Attack02", "Shoot"},
                       {"Attack03", "Kick"},
                       {"Attack04", "Volley"},
                       {"Action01", "Volley"},
                       {"Bow_Aim", "Aim"}})},
        // Two foot soldiers, an archer and the loot goblin.
        {"DATA:Puppets\\Enemies\\Grunt.puppet",
         enemy | kRoleGrabbable,
         F::Club,
         1.0f,
         1.05f,
         "DATA:Textures\\Puppets\\Grunt\\",
         0xFFFFFFFF,
         false,
         false,
         {{"Attack01", "Chop"}, {"Attack02", "Slash"}, {"Action01", "Slash"}}},
        {"DATA:Puppets\\Enemies\\Brute.puppet",
         enemy,
         F::Cleaver,
         1.25f,
         1.3f,
         "DATA:Textures\\Puppets\\Brute\\",
         0xFFFFFFFF,
         false,
         false,
         {{"Attack01", "Chop"},
          {"Attack02", "Pound"},
          {"Attack03", "Backhand"},
          {"Action01", "Pound"}}},
        {"DATA:Puppets\\Enemies\\Archer.puppet",
         enemy | kRoleGrabbable,
         F::Bow,
         0.95f,
         0.9f,
         "DATA:Textures\\Puppets\\Archer\\",
         0xFFFFFFFF,
         false,
         false,
         {{"Attack01", "Shoot"}, {"Attack02", "Kick"}, {"Action01", "Shoot"}}},
        {"DATA:Puppets\\Enemies\\LootGoblin.puppet",
         enemy | kRoleGrabbable | kRoleLootGoblin,
         F::Dagger,
         0.72f,
         1.1f,
         "DATA:Textures\\Puppets\\Goblin\\",
         0xFFFFFFFF,
         false,
         true,
         // Attack02: the goblin shaman of the fjord fights with the grunt's moves.
         {{"Attack01", "Stab"},
          {"Attack02", "Stab"},
          {"Action01", "Stab"},
          {"Teleport", "TeleportOut"}}},
    };
}

} // namespace

// The one function here visible outside the file, since the helpers sit in an unnamed namespace.
// Each call builds the table afresh, and the caller owns the result and may alter it freely.
std::vector<FigureEntry> Figures()
{
    return MakeFigures();
}

} // namespace tools::sample

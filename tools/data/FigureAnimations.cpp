// How the figures move: a library of poses, and motions that ease from pose
// to pose. Every fighter and humanoid enemy shares them (Puppets.cpp gives
// each figure its own attacks by naming motions here).
//
// A pose is a set of joint angles away from standing straight with the arms
// hanging (see FigurePose in SampleData.h): positive is forward for the
// body, the torso, arms and legs; a positive head nods down, a positive
// knee bends back. Body moves are in fighter heights; a figure of another
// size scales them.
//
// Attacks keep one timing, which the combo settings rely on when they drive
// an attack by animation time: wound up at 0.2 s, the blow lands at 0.3 s,
// back to standing at 0.6 s (kAttackWindupEnd and its kin).
//
// To add a motion: add its poses (or reuse some) and a line below; give it
// to a figure in Puppets.cpp, or mark it common to give it to all.
#include <iterator>

#include "tools/data/PartMakers.h"

namespace tools::sample
{
namespace
{

// clang-format off
const FigurePose kPoses[] = {
    // name           bodyX  bodyY  turn  lean  head  fArm fElb  bArm bElb  fLeg fKnee bLeg bKnee weapon
    {"Zero",           0,     0,     0,    0,    0,    0,   0,    0,   0,    0,   0,    0,   0,    0},
    {"Stand",          0,    -0.02,  0,    4,    0,    20,  60,  -12,  35,   10,  14,  -10,  12,    0},
    {"Breathe",        0,    -0.035, 0,    6,    2,    24,  64,  -9,   38,   10,  16,  -10,  14,   -3},
    {"Ready",          0,    -0.02,  0,    2,   -6,    30,  70,  -5,   40,    8,  10,   -8,  10,  -10},
    // Running: the front foot forward, passing, the back foot forward.
    {"RunA",           0,    -0.05,  0,   14,   -4,   -35,  80,   40,  45,   45,  25,  -35,  70,    0},
    {"RunPass1",       0,     0.01,  0,   14,   -4,     0,  70,    5,  45,    5,  60,    0,  15,    0},
    {"RunB",           0,    -0.05,  0,   14,   -4,    40,  50,  -35,  70,  -35,  70,   45,  25,    0},
    {"RunPass2",       0,     0.01,  0,   14,   -4,     5,  60,    0,  55,    0,  15,    5,  60,    0},
    {"SprintA",        0,    -0.06,  0,   28,  -12,   -55,  90,   55,  60,   60,  35,  -50,  80,    0},
    {"SprintPass1",    0,     0.02,  0,   28,  -12,     0,  80,   10,  50,   10,  80,    0,  20,    0},
    {"SprintB",        0,    -0.06,  0,   28,  -12,    55,  60,  -55,  90,  -50,  80,   60,  35,    0},
    {"SprintPass2",    0,     0.02,  0,   28,  -12,    10,  60,    0,  80,    0,  20,   10,  80,    0},
    // In the air and landing.
    {"Hop",            0,     0.06,  0,    8,    0,    40,  60,   10,  40,   30,  50,  -10,  30,    0},
    {"Rise",           0,     0.04,  0,    6,   -8,   100,  40,   80,  30,   60,  80,  -15,  60,    0},
    {"Drop",           0,     0,     0,    2,    5,    60,  20,   50,  15,   20,  20,  -20,  30,    0},
    {"Crouch",         0,    -0.16,  0,   22,    8,    35,  50,   -5,  40,   50,  90,  -10,  75,    0},
    // Guarding and being hit.
    {"Guard",         -0.02, -0.05,  0,   10,    4,    70, 100,   75,  15,   25,  30,  -25,  20,  -20},
    {"GuardPushed",   -0.08, -0.07,  0,   -6,   -6,    55,  95,   65,  20,   30,  35,  -20,  25,  -20},
    {"Recoil",        -0.05, -0.03,  0,  -18,  -14,    45,  40,   30,  30,   12,  18,  -14,  20,   10},
    {"Flung",         -0.15,  0.15, -45,  -10,  -10,    80,  20,   70,  20,   40,  30,   20,  40,    0},
    {"OnBack",        -0.3,  -0.64, -90,    0,  -10,    80,  10,   60,  30,   20,  20,    5,  40,   20},
    {"OnBackSpun",    -0.6,  -0.64, -450,   0,  -10,    80,  10,   60,  30,   20,  20,    5,  40,   20},
    {"Fallen",        -0.3,  -0.66, -90,    0,  -20,   100,   0,   90,   0,   10,  10,    0,  20,   30},
    {"Kneel",         -0.05, -0.3,   0,   35,   10,    40,  40,   20,  40,   70, 110,  -30, 100,    0},
    {"Dizzy1",         0,    -0.04,  0,   10,   14,    10,  20,   -5,  20,   10,  20,  -10,  20,    0},
    {"Dizzy2",         0,    -0.04,  0,   -4,  -10,    15,  25,  -10,  15,   12,  22,   -8,  18,    0},
    {"Tumble1",       -0.2,   0.3,  -120, -10,  -20,   150,  10,  120,  20,   60,  10,  -30,  40,    0},
    {"Tumble2",       -0.4,   0.2,  -240,   0,  -10,   100,  30,  160,  10,   20,  60,   40,  10,    0},
    // Grabbing, throwing, holding an enemy up, riding, reviving.
    {"Reach",          0.05, -0.06,  0,   28,   10,    85,  15,   75,  15,   30,  30,  -25,  20,    0},
    {"Windback",      -0.05, -0.02,  0,  -15,  -10,   160,  40,  150,  40,   15,  20,  -20,  10,    0},
    {"Hurl",           0.08, -0.05,  0,   30,   10,    60,   5,   50,  10,   40,  40,  -30,  15,    0},
    {"HoldUp",         0,    -0.04,  0,   -4,   -8,   150,  30,  140,  30,   12,  20,  -12,  18,    0},
    {"HoldUpBob",      0,    -0.07,  0,   -2,   -6,   145,  35,  135,  35,   14,  26,  -14,  24,    0},
    {"Knee",           0.04,  0.02,  0,   15,   10,   140,  40,  135,  40,   90, 100,  -10,  10,    0},
    {"SlamHigh",       0,     0.05,  0,  -20,  -15,   175,  20,  170,  20,   10,  10,  -10,  10,    0},
    {"SlamLow",        0.1,  -0.2,   0,   55,   20,    50,  10,   45,  10,   50,  90,  -20,  60,    0},
    {"Seated",         0,    -0.28,  0,    8,    0,    40,  60,   30,  50,   85,  95,   75,  95,    0},
    {"SeatedBob",      0,    -0.3,   0,   12,    4,    44,  64,   34,  54,   85,  95,   75,  95,    0},
    {"KneelReach",     0.05, -0.32,  0,   50,   20,    70,  10,   60,  20,   80, 120,  -20, 100,    0},
    {"KneelReach2",    0.05, -0.32,  0,   46,   16,    80,  10,   50,  20,   80, 120,  -20, 100,    0},
    // Held over a fighter's head: kicking.
    {"Carried1",       0,     0,     0,    0,    0,   160,  10,  150,  10,   40,  60,  -20,  30,    0},
    {"Carried2",       0,     0,     0,    0,    0,   150,  20,  160,  10,  -20,  30,   40,  60,    0},
    // Showing off.
    {"Triumph",        0,     0,     0,   -6,  -14,   160,  20,   30,  40,   10,  10,  -10,  10,   20},
    {"Triumph2",       0,     0.02,  0,   -8,  -18,   165,  15,   40,  40,   12,  10,  -12,  10,   25},
    {"Beckon1",        0,    -0.02,  0,   -8,  -10,    90,  20,   -5,  35,   10,  12,  -10,  12,    0},
    {"Beckon2",        0,    -0.02,  0,   -8,  -10,    90, 100,   -5,  35,   10,  12,  -10,  12,    0},
    {"Drink1",         0,    -0.02,  0,   -6,  -25,    20,  60,  150, 130,   10,  14,  -10,  12,    0},
    {"Drink2",         0,    -0.02,  0,  -10,  -35,    20,  60,  155, 135,   10,  14,  -10,  12,    0},
    {"Shake1",         0,    -0.02,  0,    0,   10,    20,  60,  110,  80,   10,  14,  -10,  12,    0},
    {"Shake2",         0,    -0.02,  0,    0,  -10,    20,  60,  120,  70,   10,  14,  -10,  12,    0},
    // Overlays: small moves added on top of whatever plays.
    {"Flinch",        -0.02,  0,     0,  -12,  -10,     0,   0,    0,   0,    0,   0,    0,   0,    0},
    {"Flinch2",       -0.03,  0,     0,   -8,    8,     0,   0,    0,   0,    0,   0,    0,   0,    0},
    {"Cheer",          0,     0,     0,   -4,  -12,    90, -20,   70,   0,    0,   0,    0,   0,    0},
    {"Warcry",         0,     0,     0,  -10,  -25,    70,   0,   40,   0,    0,   0,    0,   0,    0},
    // Blows, each wound up and then landed.
    {"SlashWind",      0,    -0.04,  0,   -8,   -6,   150,  60,  -10,  40,   15,  25,  -20,  15,  -20},
    {"SlashHit",       0.06, -0.06,  0,   22,    6,    40,  10,  -20,  40,   30,  35,  -25,  20,   10},
    {"BackWind",       0,    -0.04,  0,   16,    4,   -30,  90,   10,  40,   20,  30,  -20,  15,   30},
    {"BackHit",        0.05, -0.05,  0,   -5,   -4,   110,  10,  -20,  40,   25,  30,  -22,  18,  -10},
    {"ChopWind",      -0.02,  0,     0,  -15,  -12,   175,  40,   20,  50,   10,  15,  -15,  10,  -30},
    {"ChopHit",        0.08, -0.12,  0,   38,   18,    30,   5,  -10,  40,   45,  60,  -30,  30,   20},
    {"ChargeHold",    -0.02, -0.06,  0,  -18,  -14,   178,  45,   25,  55,   15,  30,  -18,  20,  -35},
    {"ThrustWind",    -0.06, -0.05,  0,   -5,    0,    30, 130,   10,  40,   10,  30,  -30,  25,  -80},
    {"ThrustHit",      0.14, -0.07,  0,   25,    6,    85,   0,  -30,  30,   45,  30,  -35,  10,  -95},
    {"BashWind",      -0.04, -0.04,  0,   -8,    0,    10,  50,   30,  80,   15,  25,  -20,  15,    0},
    {"BashHit",        0.16, -0.06,  0,   30,   10,     0,  60,   90,  10,   45,  35,  -35,  15,    0},
    {"SpinA",          0,    -0.06,  0,   12,    0,     0,   0,  -10,  30,   20,  30,  -20,  20,    0},
    {"SpinB",          0,    -0.06,  0,   12,    0,   120,   0,  -10,  30,   20,  30,  -20,  20,    0},
    {"SpinC",          0,    -0.06,  0,   12,    0,   240,   0,  -10,  30,   20,  30,  -20,  20,    0},
    {"SpinD",          0,    -0.06,  0,   12,    0,   360,   0,  -10,  30,   20,  30,  -20,  20,    0},
    {"UpperWind",     -0.02, -0.1,   0,   20,   10,   -40,  20,  -30,  30,   35,  60,  -20,  40,   60},
    {"UpperHit",       0.06,  0.02,  0,  -12,  -12,   150,  10,  120,  20,   20,  10,  -15,  10,    0},
    {"PoundWind",     -0.04,  0.04,  0,  -20,  -14,   180,  20,  170,  30,   15,  15,  -20,  10,  -10},
    {"PoundHit",       0.08, -0.2,   0,   50,   20,    35,   0,   30,  10,   50,  90,  -25,  50,   20},
    {"LeapWind",       0,    -0.15,  0,   20,    5,   160,  20,  150,  30,   50,  90,  -10,  80,    0},
    {"LeapTop",        0.15,  0.45,  0,  -10,  -10,   190,  20,  180,  20,   60,  90,   20,  90,  -10},
    {"LeapHit",        0.3,  -0.2,   0,   55,   20,    30,   0,   25,  10,   50,  90,  -25,  50,   20},
    {"AirWind",        0,     0.05,  0,  -10,  -10,   170,  30,  100,  30,   60,  80,  -10,  60,  -20},
    {"AirHit",         0,    -0.05,  0,   40,   15,    20,   0,   60,  20,   30,  40,  -20,  40,   20},
    // The bow: held out in the back hand, the front hand draws the string.
    {"DrawWind",       0,    -0.03,  0,    0,   -4,    80, 150,   90,   0,   15,  15,  -15,  15,    0},
    {"DrawHold",       0,    -0.04,  0,    2,   -2,    82, 152,   91,   0,   15,  16,  -15,  16,    0},
    {"Loose",          0,    -0.03,  0,   -4,   -4,    60,  90,   92,   0,   15,  15,  -15,  15,    0},
    {"AimHigh",        0,    -0.02,  0,  -18,  -25,   120, 150,  130,   0,   10,  12,  -12,  12,    0},
    {"KickWind",      -0.02,  0,     0,  -12,   -4,    30,  60,  -20,  30,   40,  80,  -10,  10,    0},
    {"KickHit",        0.06,  0,     0,  -20,   -6,    20,  60,  -30,  30,   95,   0,  -10,  10,    0},
};
// clang-format on

// Extra tracks the motions share.
TrackEntry Swish(float from, float to)
{
    return Track("SwingSound", Channel::Visible, Ease::Step, {K(0, 0), K(from, 1), K(to, 0)});
}
TrackEntry Shake(float from, float to)
{
    return Track("ImpactShake", Channel::Visible, Ease::Step, {K(0, 0), K(from, 1), K(to, 0)});
}
// A white flash over the whole figure, fading out.
TrackEntry FigureAnimationsFlash(float strength, float length)
{
    return Track("Body", Channel::AddColour, Ease::Linear,
                 {K(0, strength, strength, strength, 0), K(length, 0, 0, 0, 0)});
}

std::vector<FigureMotion> Motions()
{
    const Ease S = Ease::Smooth;
    const Ease L = Ease::Linear;
    return {
        // name, common, ease, loop start, poses {time, pose}, extra tracks
        // Standing and moving.
        {"Idle", true, S, 0, {{0, "Stand"}, {0.9f, "Breathe"}, {1.8f, "Stand"}}, {}},
        {"Ready", true, S, 0, {{0, "Ready"}, {1.0f, "Stand"}, {2.0f, "Ready"}}, {}},
        {"Run",
         true,
         S,
         0,
         {{0, "RunA"}, {0.15f, "RunPass1"}, {0.3f, "RunB"}, {0.45f, "RunPass2"}, {0.6f, "RunA"}},
         {Track("CapeTopImage", Channel::Skew, S, {K(0, 0.2f), K(0.3f, 0.3f), K(0.6f, 0.2f)})}},
        {"Sprint",
         true,
         S,
         0,
         {{0, "SprintA"},
          {0.12f, "SprintPass1"},
          {0.24f, "SprintB"},
          {0.36f, "SprintPass2"},
          {0.48f, "SprintA"}},
         {Track("CapeTopImage", Channel::Skew, S, {K(0, 0.4f), K(0.24f, 0.5f), K(0.48f, 0.4f)})}},
        // Played by the time the vertical speed gives (0 to 1).
        {"FallUp", true, S, 0, {{0, "Hop"}, {1.0f, "Rise"}}, {}},
        {"FallDown", true, S, 0, {{0, "Hop"}, {1.0f, "Drop"}}, {}},
        {"Land", true, S, 0, {{0, "Crouch"}, {0.12f, "Crouch"}, {0.35f, "Stand"}}, {}},
        {"ChangeLane", true, S, 0, {{0, "Stand"}, {0.12f, "Hop"}, {0.3f, "Stand"}}, {}},
        // Guarding, being hit, knocked down, stunned, flung, dying.
        {"Block", true, S, 0, {{0, "Stand"}, {0.1f, "Guard"}, {1.0f, "Guard"}}, {}},
        {"HitBlock",
         true,
         S,
         0,
         {{0, "GuardPushed"}, {0.2f, "Guard"}},
         {Track("Body", Channel::AddColour, L, {K(0, 0.3f, 0.3f, 0.5f, 0), K(0.15f, 0, 0, 0, 0)})}},
        {"HitState01",
         true,
         S,
         0,
         {{0, "Stand"}, {0.08f, "Recoil"}, {0.4f, "Stand"}},
         {FigureAnimationsFlash(0.6f, 0.12f)}},
        {"KnockDown", true, S, 0, {{0, "Recoil"}, {0.15f, "Flung"}, {0.4f, "OnBack"}}, {}},
        // Lying still: the cape lies with the body instead of hanging.
        {"KnockDownLay",
         true,
         S,
         0,
         {{0, "OnBack"}, {1.0f, "OnBack"}},
         {Track("Cape1", Channel::Flags, Ease::Step, {K(0, 0)}),
          Track("Cape2", Channel::Flags, Ease::Step, {K(0, 0)})}},
        {"KnockDownGetUp", true, S, 0, {{0, "OnBack"}, {0.15f, "Kneel"}, {0.25f, "Stand"}}, {}},
        {"Stunned",
         true,
         S,
         0,
         {{0, "Dizzy1"}, {0.5f, "Dizzy2"}, {1.0f, "Dizzy1"}},
         {Track("Body", Channel::Colour, S,
                {K(0, 1, 1, 1, 1), K(0.5f, 1, 1, 0.7f, 1), K(1.0f, 1, 1, 1, 1)})}},
        {"Ragdoll",
         true,
         L,
         0,
         {{0, "Recoil"}, {0.3f, "Tumble1"}, {0.6f, "Tumble2"}, {1.0f, "OnBackSpun"}},
         {}},
        {"RagdollLay", true, S, 0, {{0, "OnBack"}, {1.0f, "OnBack"}}, {}},
        {"Death",
         true,
         S,
         0,
         {{0, "Recoil"}, {0.25f, "Flung"}, {0.6f, "Fallen"}, {1.0f, "Fallen"}},
         {Track("Body", Channel::Colour, L, {K(0.4f, 1, 1, 1, 1), K(1.0f, 0.6f, 0.6f, 0.6f, 1)})}},
        // Grabbing, throwing, holding and striking a held enemy, riding.
        {"Grab", true, S, 0, {{0, "Stand"}, {0.15f, "Reach"}, {0.3f, "Stand"}}, {}},
        {"Throw",
         true,
         S,
         0,
         {{0, "Windback"}, {0.15f, "Hurl"}, {0.4f, "Stand"}},
         {Swish(0.1f, 0.2f)}},
        {"Grapple", true, S, 0, {{0, "HoldUp"}, {0.5f, "HoldUpBob"}, {1.0f, "HoldUp"}}, {}},
        {"Attack_Grapple", true, S, 0, {{0, "HoldUp"}, {0.12f, "Knee"}, {0.35f, "HoldUp"}}, {}},
        {"Attack_GrappleSlam",
         true,
         S,
         0,
         {{0, "SlamHigh"}, {0.2f, "SlamLow"}, {0.5f, "Stand"}},
         {Shake(0.2f, 0.3f)}},
        {"Mount", true, S, 0, {{0, "Seated"}, {0.5f, "SeatedBob"}, {1.0f, "Seated"}}, {}},
        {"RevivingPlayer",
         true,
         S,
         0,
         {{0, "KneelReach"}, {0.5f, "KneelReach2"}, {1.0f, "KneelReach"}},
         {}},
        // Being carried by a fighter.
        {"Carry", true, S, 0, {{0, "Carried1"}, {0.3f, "Carried2"}, {0.6f, "Carried1"}}, {}},
        // Small moves played over the others.
        {"Hit01",
         true,
         S,
         0,
         {{0, "Zero"}, {0.06f, "Flinch"}, {0.25f, "Zero"}},
         {FigureAnimationsFlash(0.7f, 0.15f)}},
        {"Hit02",
         true,
         S,
         0,
         {{0, "Zero"}, {0.06f, "Flinch2"}, {0.25f, "Zero"}},
         {FigureAnimationsFlash(0.7f, 0.15f)}},
        {"CheerBlend",
         true,
         S,
         0,
         {{0, "Zero"}, {0.3f, "Cheer"}, {0.9f, "Cheer"}, {1.2f, "Zero"}},
         {}},
        {"WarcryBlend",
         true,
         S,
         0,
         {{0, "Zero"}, {0.25f, "Warcry"}, {1.0f, "Warcry"}, {1.3f, "Zero"}},
         {}},
        // Showing off, taunting, drinking.
        {"Selected",
         true,
         S,
         0.25f,
         {{0, "Stand"}, {0.25f, "Triumph"}, {0.9f, "Triumph2"}, {1.5f, "Triumph"}},
         {}},
        {"Taunt",
         true,
         S,
         0,
         {{0, "Stand"}, {0.2f, "Beckon1"}, {0.45f, "Beckon2"}, {0.7f, "Beckon1"}, {1.0f, "Stand"}},
         {}},
        {"DrinkPotion",
         true,
         S,
         0,
         {{0, "Stand"}, {0.15f, "Drink1"}, {0.35f, "Drink2"}, {0.5f, "Stand"}},
         {}},
        {"DrinkPotion_Empty",
         true,
         S,
         0,
         {{0, "Stand"}, {0.15f, "Shake1"}, {0.3f, "Shake2"}, {0.5f, "Stand"}},
         {}},

        // Attacks, given to figures by name in Puppets.cpp.
        {"Slash",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "SlashWind"}, {0.3f, "SlashHit"}, {0.6f, "Stand"}},
         {Swish(0.2f, 0.3f)}},
        {"Backhand",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "BackWind"}, {0.3f, "BackHit"}, {0.6f, "Stand"}},
         {Swish(0.2f, 0.3f)}},
        {"Chop",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "ChopWind"}, {0.3f, "ChopHit"}, {0.6f, "Stand"}},
         {Swish(0.2f, 0.3f)}},
        {"Thrust",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "ThrustWind"}, {0.3f, "ThrustHit"}, {0.6f, "Stand"}},
         {Swish(0.2f, 0.3f)}},
        {"Stab",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "ThrustWind"}, {0.3f, "ThrustHit"}, {0.6f, "Stand"}},
         {}},
        {"Bash",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "BashWind"}, {0.3f, "BashHit"}, {0.6f, "Stand"}},
         {Shake(0.3f, 0.35f)}},
        {"Uppercut",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "UpperWind"}, {0.3f, "UpperHit"}, {0.6f, "Stand"}},
         {Swish(0.2f, 0.3f)}},
        {"Pound",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "PoundWind"}, {0.3f, "PoundHit"}, {0.6f, "Stand"}},
         {Swish(0.2f, 0.3f), Shake(0.3f, 0.4f)}},
        {"Shoot",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "DrawWind"}, {0.3f, "Loose"}, {0.6f, "Stand"}},
         {Swish(0.28f, 0.35f)}},
        {"Volley",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "AimHigh"}, {0.3f, "AimHigh"}, {0.6f, "Stand"}},
         {Swish(0.28f, 0.35f)}},
        {"Kick",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "KickWind"}, {0.3f, "KickHit"}, {0.6f, "Stand"}},
         {Swish(0.2f, 0.3f)}},
        // A weapon whirled round and round, looping.
        {"Spin",
         false,
         L,
         0,
         {{0, "SpinA"}, {0.2f, "SpinB"}, {0.4f, "SpinC"}, {0.6f, "SpinD"}},
         {Track("SwingSound", Channel::Visible, Ease::Step, {K(0, 1), K(0.55f, 0)})}},
        {"Aim", false, S, 0, {{0, "DrawWind"}, {0.65f, "DrawHold"}, {1.3f, "DrawWind"}}, {}},
        {"LeapSlam",
         false,
         S,
         0,
         {{0, "Stand"},
          {0.15f, "LeapWind"},
          {0.45f, "LeapTop"},
          {0.6f, "LeapHit"},
          {0.9f, "Stand"}},
         {Shake(0.6f, 0.7f)}},
        {"AirStrike",
         false,
         S,
         0,
         {{0, "AirWind"}, {0.15f, "AirHit"}, {0.4f, "Stand"}},
         {Swish(0.05f, 0.15f)}},
        // A charged blow: wound up and held while the button is held, then
        // let go.
        {"ChargeUp",
         false,
         S,
         0.3f,
         {{0, "Stand"}, {0.3f, "ChopWind"}, {1.0f, "ChargeHold"}},
         {Track("Body", Channel::AddColour, S,
                {K(0.3f, 0, 0, 0, 0), K(1.0f, 0.35f, 0.25f, 0.05f, 0)})}},
        {"ChargeRelease",
         false,
         S,
         0,
         {{0, "ChargeHold"}, {0.1f, "ChopHit"}, {0.45f, "Stand"}},
         {Swish(0.02f, 0.1f), Shake(0.1f, 0.2f), FigureAnimationsFlash(0.5f, 0.2f)}},
        // The super move: a leap that lands with a golden flash.
        {"Super",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "LeapWind"}, {0.5f, "LeapTop"}, {0.7f, "LeapHit"}, {1.0f, "Stand"}},
         {Shake(0.7f, 0.85f),
          Track("Body", Channel::AddColour, S,
                {K(0, 0, 0, 0, 0), K(0.5f, 0.6f, 0.45f, 0.1f, 0), K(1.0f, 0, 0, 0, 0)})}},
        // Vanishing in a flash: squashed to nothing.
        {"TeleportOut",
         false,
         S,
         0,
         {{0, "Stand"}, {0.2f, "Crouch"}, {0.5f, "Hop"}},
         {Track("Body", Channel::Scale, S, {K(0, 1, 1), K(0.2f, 1.15f, 1.15f), K(0.5f, 0, 0)}),
          FigureAnimationsFlash(0.9f, 0.5f)}},
    };
}

} // namespace

std::vector<FigurePose> FigurePoses()
{
    return std::vector<FigurePose>(std::begin(kPoses), std::end(kPoses));
}

std::vector<FigureMotion> FigureMotions()
{
    return Motions();
}

} // namespace tools::sample

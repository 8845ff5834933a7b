// The puppets of the frozen fjord (Fjord.cpp): the yeti's body, head and
// hands and its card, the snow its blows throw up, the goats, the ram, the
// spear, the fish and the god's shrine; and the fjord's backdrop over the
// water plane. World puppets: a fighter is 1.6 high standing at 0.
#include <string>

#include "formats/SceneElementWriter.h"
#include "tools/data/PuppetMakers.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

using namespace puppets;

constexpr const char* kFur = "DATA:Textures\\Puppets\\Fur.png";
constexpr const char* kIce = "DATA:Textures\\Ground\\rock.png";
constexpr const char* kEye = "DATA:Textures\\Puppets\\Crab\\Eye.png";
constexpr const char* kFjordPuppetsCracks = "DATA:Textures\\Puppets\\Cracks.png";
constexpr const char* kFjordPuppetsPlanks = "DATA:Textures\\Ground\\planks.png";
// The dark rim round the yeti's fur.
constexpr uint32_t kYetiEdge = 0xFF2A3444;

TrackEntry FjordPuppetsFlash(const char* part)
{
    return Track(part, Channel::AddColour, L, {K(0, 0.15f, 0.18f, 0.25f, 0), K(0.25f, 0, 0, 0, 0)});
}

// Every name the yeti's code plays on its body, head and hands: all of
// them share one list, each a small move of `part`.
std::vector<AnimationEntry> YetiAnimations(const char* part)
{
    auto lift = [part](float dz, float seconds) {
        return Track(part, Channel::Move, S, {K(0, 0, 0), K(seconds, 0, dz)});
    };
    auto turn = [part](float degrees, float seconds) {
        return Track(part, Channel::Turn, S, {K(0, 0), K(seconds, degrees)});
    };
    return {
        {"Invisible", 0, {Track(part, Channel::Visible, H, {K(0, 0)})}},
        {"BreakoutIdle", 0, {Track(part, Channel::Colour, H, {K(0, 0.6f, 0.7f, 0.8f, 1)})}},
        {"Breakout",
         0,
         {Track(part, Channel::Move, S, {K(0, 0, -1.0f), K(1.5f, 0, 0)}), FjordPuppetsFlash(part)}},
        {"HeadEnter", 0, {Track(part, Channel::Move, S, {K(0, 0, 1.5f), K(2.0f, 0, 0)})}},
        {"HeadAttach", 0, {lift(0.1f, 0.3f)}},
        {"Idle",
         0,
         {Track(part, Channel::Move, S, {K(0, 0, 0), K(1.0f, 0, 0.08f), K(2.0f, 0, 0)})}},
        {"LeanLeft", 0, {turn(8, 0.5f)}},
        {"LeanRight", 0, {turn(-8, 0.5f)}},
        {"Roar",
         0,
         {turn(-12, 0.4f),
          Track(part, Channel::Scale, S, {K(0, 1, 1), K(0.4f, 1.1f, 1.1f), K(1.2f, 1, 1)})}},
        {"ShoutStart", 0, {lift(-0.5f, 0.6f)}},
        {"Shout", 0, {Track(part, Channel::Scale, S, {K(0, 1, 1), K(0.3f, 1.15f, 1.15f)})}},
        {"ShoutLoop",
         0,
         {Track(part, Channel::Scale, S,
                {K(0, 1.15f, 1.15f), K(0.5f, 1.1f, 1.1f), K(1.0f, 1.15f, 1.15f)})}},
        {"SlamDown", 0, {lift(1.2f, 0.5f)}},
        {"SlamGrip", 0, {turn(20, 0.3f)}},
        {"SlamImpact", 0, {Track(part, Channel::Move, S, {K(0, 0, 1.2f), K(0.1f, 0, 0)})}},
        {"SweepDown", 0, {lift(0.6f, 0.4f)}},
        {"SweepGrip", 0, {turn(-25, 0.3f)}},
        {"SweepImpact", 0, {Track(part, Channel::Turn, S, {K(0, -25), K(0.3f, 25)})}},
        {"MultiDown", 0, {lift(0.8f, 0.3f)}},
        {"MultiGrip", 0, {turn(10, 0.2f)}},
        {"MultiImpact", 0, {Track(part, Channel::Move, S, {K(0, 0, 0.8f), K(0.08f, 0, 0)})}},
        {"Down", 0, {lift(-0.2f, 0.3f)}},
        {"Grip", 0, {turn(15, 0.2f)}},
        {"Impact", 0, {Track(part, Channel::Move, S, {K(0, 0, 0.5f), K(0.1f, 0, 0)})}},
        {"Hit", 0, {FjordPuppetsFlash(part)}},
        {"Hit01", 0, {FjordPuppetsFlash(part), turn(6, 0.1f)}},
        {"Hit02", 0, {FjordPuppetsFlash(part), turn(-6, 0.1f)}},
        {"Hurt",
         0,
         {FjordPuppetsFlash(part), Track(part, Channel::Colour, H, {K(0, 1.0f, 0.7f, 0.7f, 1)})}},
        {"Death",
         0,
         {lift(-2.0f, 5.0f),
          Track(part, Channel::Colour, L, {K(0, 1, 1, 1, 1), K(5.0f, 0.5f, 0.5f, 0.6f, 0.3f)})}},
    };
}

// An oval `width` by `height` of `texture`, its width along `angle`
// degrees: a disc stretched along its own axes.
PartEntry Oval(std::string name, std::string parent, const char* texture, float x, float y,
               float width, float height, uint32_t tint, float angle = 0.0f)
{
    PartEntry part = Sized(ArcPart(std::move(name), std::move(parent), texture, x, y, 0, 1.0f, 24),
                           width * 0.5f, height * 0.5f);
    part.angle = angle;
    return Tinted(part, tint);
}

// A bar `length` long and `thickness` thick along `angle` degrees, centred
// at (x, y): a leg, a horn's stretch, a fang.
PartEntry Bar(std::string name, std::string parent, float x, float y, float angle, float length,
              float thickness, uint32_t tint)
{
    return Tinted(ImagePart(std::move(name), std::move(parent), kWhite, x, y, angle, thickness,
                            length / thickness),
                  tint);
}

// A figure built of furred ovals, each edged in a dark rim. Every rim is
// drawn before every fill, so that the rims show only round the figure's
// outline and not where its pieces overlap; what is drawn on top (a face,
// claws) comes last.
struct Shaggy
{
    std::vector<PartEntry> parts;
    std::vector<std::string> back, rims, fills, front;
    uint32_t rimColour = 0;
    float rim = 0.0f;

    void Fur(const std::string& name, const std::string& parent, float x, float y, float width,
             float height, uint32_t tint, float angle = 0.0f)
    {
        parts.push_back(Oval(name + "Edge", parent, kWhite, x, y, width + 2 * rim, height + 2 * rim,
                             rimColour, angle));
        rims.push_back(name + "Edge");
        parts.push_back(Oval(name, parent, kFur, x, y, width, height, tint, angle));
        fills.push_back(name);
    }
    // Drawn behind everything (back) or over every fill (front).
    void Behind(PartEntry part)
    {
        back.push_back(part.name);
        parts.push_back(std::move(part));
    }
    void OnTop(PartEntry part)
    {
        front.push_back(part.name);
        parts.push_back(std::move(part));
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> order = back;
        for (const auto* names : {&rims, &fills, &front})
        {
            order.insert(order.end(), names->begin(), names->end());
        }
        return order;
    }
};

PuppetEntry YetiPart(const char* path, std::vector<PartEntry> parts, std::vector<std::string> order,
                     const char* moving)
{
    PuppetEntry p;
    p.path = path;
    p.roles = kRoleYeti;
    p.parts = std::move(parts);
    p.drawOrder = std::move(order);
    p.animations = YetiAnimations(moving);
    return p;
}

// The yeti's fur, pale and shaded a little toward blue so that it stands
// out against the snowfields behind it; the back limbs a shade darker, so
// that the torso stands in front of them; its face, hands and feet bare
// blue hide.
constexpr uint32_t kYetiFur = 0xFFC4D2E6;
constexpr uint32_t kYetiShade = 0xFF98ACC8;
constexpr uint32_t kYetiPale = 0xFFE4ECF6;
constexpr uint32_t kYetiHide = 0xFF6F8FC0;

Shaggy YetiFigure(float rim)
{
    Shaggy figure;
    figure.rimColour = kYetiEdge;
    figure.rim = rim;
    return figure;
}

// Each piece's bone runs along its own axis (up for the body and head,
// sideways for the hands, as their moves expect); an upright bone under it
// carries the drawing, so that it is laid out with x across and y up.
//
// The body stands on the ice where the yeti stands, its feet at the
// puppet's origin and none of it under the floor, which would hide it: two
// short legs, a heavy torso with a pale chest and a shaggy hem, humped
// shoulders, and long arms. The head floats over the shoulders, about 6 m
// up, and the hands 4 m out to either side and 7 m up.
PuppetEntry YetiBody()
{
    Shaggy body = YetiFigure(0.1f);
    body.parts = {BonePart("Torso", "", 0, 0, 90, 3.0f),
                  BonePart("Figure", "Torso", 0, 0, -90, 1.0f)};
    body.Fur("LegLeft", "Figure", -0.95f, 0.96f, 1.25f, 1.7f, kYetiShade);
    body.Fur("LegRight", "Figure", 0.95f, 0.96f, 1.25f, 1.7f, kYetiShade);
    // Long arms hang from the shoulders, out and down beside the torso to
    // shaggy cuffs at its knees. The hands float free of them.
    for (const float side : {-1.0f, 1.0f})
    {
        const std::string name = side < 0 ? "Left" : "Right";
        body.Fur("UpperArm" + name, "Figure", 2.25f * side, 3.7f, 2.6f, 1.3f, kYetiShade,
                 90 + 22 * side);
        body.Fur("Forearm" + name, "Figure", 2.6f * side, 1.95f, 1.15f, 2.2f, kYetiShade);
        body.Fur("Cuff" + name, "Figure", 2.6f * side, 1.0f, 1.35f, 0.9f, kYetiFur);
    }
    body.Fur("Fur", "Figure", 0, 2.9f, 4.0f, 4.5f, kYetiFur);
    body.Fur("ShoulderLeft", "Figure", -1.45f, 4.6f, 2.0f, 1.6f, kYetiFur, 20);
    body.Fur("ShoulderRight", "Figure", 1.45f, 4.6f, 2.0f, 1.6f, kYetiFur, -20);
    body.Fur("FootLeft", "Figure", -1.15f, 0.38f, 1.6f, 0.56f, kYetiHide);
    body.Fur("FootRight", "Figure", 1.15f, 0.38f, 1.6f, 0.56f, kYetiHide);
    body.OnTop(Oval("Chest", "Figure", kFur, 0, 3.0f, 2.5f, 2.9f, kYetiPale));
    // The hem: tufts of fur hanging over the legs.
    for (int tuft = 0; tuft < 5; ++tuft)
    {
        body.OnTop(Tinted(ImagePart("Hem" + std::to_string(tuft), "Figure", kFur,
                                    0.68f * static_cast<float>(tuft - 2), 0.75f, 45, 0.6f),
                          kYetiFur));
    }
    // Ice still clinging to its fur from the breakout.
    body.OnTop(
        Tinted(ImagePart("Ice", "Figure", kFjordPuppetsCracks, 0.8f, 1.8f, 0, 1.3f), 0xC0A0C8FF));
    return YetiPart(kYetiBodyPuppet, body.parts, body.Order(), "Torso");
}

// A shaggy head with a tuft on top and fur down its cheeks round a bare
// blue face: amber eyes under a heavy brow, a dark nose, a mouth with two
// fangs.
PuppetEntry YetiHead()
{
    Shaggy head = YetiFigure(0.07f);
    head.parts = {BonePart("Skull", "", 0, 0, 90, 1.0f),
                  BonePart("Figure", "Skull", 0, 0, -90, 0.5f)};
    head.Fur("CheekLeft", "Figure", -0.7f, -0.35f, 0.62f, 1.0f, kYetiFur, -10);
    head.Fur("CheekRight", "Figure", 0.7f, -0.35f, 0.62f, 1.0f, kYetiFur, 10);
    head.Fur("Crest", "Figure", 0, 1.0f, 0.9f, 0.7f, kYetiFur);
    head.Fur("Face", "Figure", 0, 0.1f, 2.1f, 2.1f, kYetiFur);
    head.OnTop(Oval("Skin", "Figure", kWhite, 0, -0.22f, 1.4f, 1.2f, kYetiHide));
    head.OnTop(Tinted(ImagePart("EyeLeft", "Figure", kEye, -0.33f, 0.05f, 0, 0.3f), 0xFFFFD860));
    head.OnTop(Tinted(ImagePart("EyeRight", "Figure", kEye, 0.33f, 0.05f, 0, 0.3f), 0xFFFFD860));
    head.OnTop(Oval("Brow", "Figure", kFur, 0, 0.32f, 1.6f, 0.4f, kYetiFur));
    head.OnTop(Oval("Nose", "Figure", kWhite, 0, -0.25f, 0.36f, 0.22f, 0xFF26304A));
    head.OnTop(Oval("Mouth", "Figure", kWhite, 0, -0.58f, 0.8f, 0.3f, 0xFF301020));
    head.OnTop(Bar("FangLeft", "Figure", -0.2f, -0.5f, 45, 0.14f, 0.14f, 0xFFF4F8FF));
    head.OnTop(Bar("FangRight", "Figure", 0.2f, -0.5f, 45, 0.14f, 0.14f, 0xFFF4F8FF));
    return YetiPart(kYetiHeadPuppet, head.parts, head.Order(), "Skull");
}

// A big bare hand (`side` 1 the right, out at +x; -1 the left): a fist
// with four fingers tipped in ice-pale claws and a thumb on the body's
// side, on a furred wrist and a stretch of forearm reaching down and in
// toward the body.
PuppetEntry YetiHand(const char* path, float side)
{
    Shaggy hand = YetiFigure(0.07f);
    hand.parts = {BonePart("Palm", "", 0, 0, 90 * side, 0.8f),
                  BonePart("Figure", "Palm", 0, 0, -90 * side, 0.5f)};
    const float reach = side > 0 ? 233.13f : -53.13f;
    hand.Fur("Forearm", "Figure", -0.48f * side, -0.64f, 2.2f, 1.1f, kYetiShade, reach);
    hand.Fur("Cuff", "Figure", -0.45f * side, -0.6f, 1.0f, 0.8f, kYetiFur);
    hand.Fur("Thumb", "Figure", -0.9f * side, 0.05f, 0.4f, 0.7f, kYetiHide, 25 * side);
    for (int finger = 0; finger < 4; ++finger)
    {
        hand.Fur("Finger" + std::to_string(finger), "Figure",
                 0.38f * static_cast<float>(finger) - 0.57f, 0.55f, 0.4f, 0.7f, kYetiHide);
    }
    hand.Fur("Fist", "Figure", 0, 0, 1.7f, 1.45f, kYetiHide);
    // The first claw keeps the name the hand's claws have always had.
    for (int claw = 0; claw < 4; ++claw)
    {
        hand.OnTop(Bar(claw == 0 ? std::string("Claws") : "Claw" + std::to_string(claw), "Figure",
                       0.38f * static_cast<float>(claw) - 0.57f, 0.85f, 45, 0.16f, 0.16f,
                       0xFFE8F4FF));
    }
    return YetiPart(path, hand.parts, hand.Order(), "Palm");
}

PuppetEntry YetiIntro()
{
    PuppetEntry p;
    p.path = kYetiIntroPuppet;
    p.roles = kRoleIcon;
    p.parts = {
        ImagePart("Frame", "", "DATA:UI\\Textures\\Frames\\frame_gold.png", 0, 0, 0, 1.0f),
        Tinted(ArcPart("Face", "", kFur, 0, 0, 0, 0.3f, 20), 0xFFF0F4FF),
        Tinted(ImagePart("Eyes", "", kEye, 0, 0.05f, 0, 0.12f), 0xFF80C0FF),
    };
    p.drawOrder = {"Frame", "Face", "Eyes"};
    p.animations = {
        {"Idle",
         0,
         {Track("Face", Channel::Scale, S, {K(0, 1, 1), K(0.8f, 1.08f, 1.08f), K(1.6f, 1, 1)})}}};
    return p;
}

// Snow thrown up by a blow.
PuppetEntry SnowBurst()
{
    PuppetEntry p;
    p.path = kSnowBurstPuppet;
    p.roles = kRoleIcon;
    p.parts = {
        Blended(
            Tinted(ImagePart("Puff", "", "DATA:Textures\\Particles\\smoke.png", 0, 0.5f, 0, 1.5f),
                   0xE0F0F8FF),
            kAdditive),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Puff", Channel::Scale, S,
                {K(0, 0.3f, 0.3f), K(0.5f, 1.5f, 1.2f), K(1.0f, 0, 0)})}},
    };
    return p;
}

// A four-legged beast on the ice: a goat, or the bigger ram. A lean body (a
// deep chest and a rump on a tucked belly) on four thin dark legs with dark
// hooves; the head, long and narrow, juts forward and down from a raised
// neck, with an eye, an ear, a beard under its chin and horns sweeping up
// and back; a short tail stands up behind. The fur is edged in a darker
// rim, so that a pale beast keeps its outline against the snow.
PuppetEntry Beast(const char* path, uint32_t role, float size, uint32_t tint)
{
    const float s = size;
    PuppetEntry p;
    p.path = path;
    p.roles = role;
    Shaggy beast;
    beast.rimColour = 0xFF5E564C;
    beast.rim = s * 0.025f;
    beast.parts = {BonePart("Body", "", 0, s * 0.6f, 0, s * 0.8f),
                   BonePart("Neck", "Body", s * 0.36f, s * 0.12f, 40, s * 0.3f)};
    // Legs run down their bones; the far pair is darker, drawn behind.
    std::vector<std::string> nearLegs;
    const auto leg = [&](const char* name, float x, float y, uint32_t colour, bool near)
    {
        beast.parts.push_back(BonePart(name, "Body", x, y, -90, s * 0.4f));
        PartEntry image =
            Bar(std::string(name) + "Image", name, s * 0.21f, 0, 0, s * 0.44f, s * 0.055f, colour);
        PartEntry hoof = Oval(std::string(name) + "Hoof", name, kWhite, s * 0.43f, 0, s * 0.05f,
                              s * 0.08f, 0xFF201A16);
        if (near)
        {
            nearLegs.push_back(image.name);
            nearLegs.push_back(hoof.name);
            beast.parts.push_back(std::move(image));
            beast.parts.push_back(std::move(hoof));
        }
        else
        {
            beast.Behind(std::move(image));
            beast.Behind(std::move(hoof));
        }
    };
    leg("LegBackFar", -s * 0.22f, -s * 0.1f, 0xFF3E362E, false);
    leg("LegFrontFar", s * 0.2f, -s * 0.1f, 0xFF3E362E, false);
    leg("LegBack", -s * 0.32f, -s * 0.15f, 0xFF5A5048, true);
    leg("LegFront", s * 0.3f, -s * 0.15f, 0xFF5A5048, true);
    beast.Behind(Oval("Tail", "Body", kFur, -s * 0.45f, s * 0.13f, s * 0.12f, s * 0.06f, tint, 60));
    // Along the neck's bone, 40 degrees up from the body: the head is turned
    // 75 degrees down from it, so that it points forward and a little down.
    beast.Fur("NeckImage", "Neck", s * 0.13f, 0, s * 0.36f, s * 0.17f, tint);
    beast.Fur("Rump", "Body", -s * 0.28f, s * 0.02f, s * 0.34f, s * 0.32f, tint);
    beast.Fur("Chest", "Body", s * 0.26f, 0, s * 0.34f, s * 0.36f, tint);
    beast.Fur("Coat", "Body", 0, s * 0.01f, s * 0.78f, s * 0.28f, tint);
    beast.Fur("HeadImage", "Neck", s * 0.32f, -s * 0.03f, s * 0.3f, s * 0.13f, tint, -75);
    beast.OnTop(Oval("Ear", "Neck", kFur, s * 0.27f, s * 0.09f, s * 0.12f, s * 0.045f, tint, 140));
    beast.OnTop(Oval("Beard", "Neck", kWhite, s * 0.24f, -s * 0.17f, s * 0.15f, s * 0.06f,
                     0xFF8A8272, -130));
    beast.OnTop(Tinted(ImagePart("Eye", "Neck", kEye, s * 0.34f, 0, 0, s * 0.05f), 0xFF302820));
    beast.OnTop(Bar("Horns", "Neck", s * 0.344f, s * 0.217f, 70, s * 0.2f, s * 0.05f, 0xFF3C342C));
    beast.OnTop(
        Bar("HornTip", "Neck", s * 0.34f, s * 0.376f, 120, s * 0.15f, s * 0.035f, 0xFF3C342C));
    p.parts = beast.parts;
    p.drawOrder = beast.Order();
    // The near legs between the rims and the fills: the body covers their
    // tops.
    p.drawOrder.insert(p.drawOrder.begin() +
                           static_cast<std::ptrdiff_t>(beast.back.size() + beast.rims.size()),
                       nearLegs.begin(), nearLegs.end());
    auto trot = [](float beat)
    {
        return std::vector<TrackEntry>{
            Track("LegFront", Channel::Turn, S, {K(0, -20), K(beat, 20), K(beat * 2, -20)}),
            Track("LegFrontFar", Channel::Turn, S, {K(0, 20), K(beat, -20), K(beat * 2, 20)}),
            Track("LegBack", Channel::Turn, S, {K(0, 20), K(beat, -20), K(beat * 2, 20)}),
            Track("LegBackFar", Channel::Turn, S, {K(0, -20), K(beat, 20), K(beat * 2, -20)})};
    };
    const TrackEntry flash =
        Track("Body", Channel::AddColour, L, {K(0, 0.8f, 0.8f, 0.8f, 0), K(0.2f, 0, 0, 0, 0)});
    const TrackEntry graze =
        Track("Neck", Channel::Turn, S, {K(0, 0), K(1.0f, -50), K(2.5f, -50), K(3.0f, 0)});
    const TrackEntry doze =
        Track("Neck", Channel::Turn, S, {K(0, -30), K(1.5f, -40), K(3.0f, -30)});
    p.animations = {
        {"Idle", 0, {graze}},
        {"Run", 0, trot(0.15f)},
        {"Move", 0, trot(0.2f)},
        {"Charge", 0, trot(0.1f)},
        {"Startle",
         0,
         {Track("Body", Channel::Move, S,
                {K(0, 0, size * 0.6f), K(0.2f, 0, size * 0.9f), K(0.5f, 0, size * 0.6f)})}},
        {"Sleep", 0, {doze}},
        {"SleepState", 0, {doze}},
        {"WakeUp", 0, {Track("Neck", Channel::Turn, S, {K(0, -30), K(0.5f, 10)})}},
        {"Flee", 0, trot(0.1f)},
        {"Mounted", 0, trot(0.2f)},
        {"Startled",
         0,
         {Track("Body", Channel::Move, S,
                {K(0, 0, size * 0.6f), K(0.2f, 0, size * 0.9f), K(0.5f, 0, size * 0.6f)})}},
        {"Hit", 0, {flash}},
        {"Hit01", 0, {flash}},
        {"Hit02", 0, {flash}},
        {"HitBlock", 0, {flash}},
        {"HitState01", 0, {flash}},
        {"Stunned", 0, {flash}},
        {"Frozen", 0, {Track("Body", Channel::Colour, H, {K(0, 0.7f, 0.8f, 1.0f, 1)})}},
        {"Death",
         0,
         {Track("Body", Channel::Turn, S, {K(0, 0), K(0.5f, 90)}),
          Track("Body", Channel::Colour, L, {K(0.5f, 1, 1, 1, 1), K(1.0f, 1, 1, 1, 0)})}},
    };
    return p;
}

// Something a warrior carries: the spear, the fish.
PuppetEntry Carried(const char* path, const char* texture, float height, float angle, uint32_t tint)
{
    PuppetEntry p;
    p.path = path;
    p.roles = kRoleGrabbable | kRoleIcon;
    p.parts = {
        BonePart("Item", "", 0, height * 0.5f, 0, 0.1f),
        Tinted(ImagePart("ItemImage", "Item", texture, 0, 0, angle, height), tint),
    };
    p.animations = {
        {"Idle", 0, {Track("Item", Channel::Turn, S, {K(0, 0), K(1.0f, 3), K(2.0f, 0)})}},
        {"Held", 0, {Track("Item", Channel::Turn, H, {K(0, 0)})}},
        {"Carry", 0, {Track("Item", Channel::Turn, H, {K(0, 0)})}},
        {"HitState01", 0, {Track("Item", Channel::Turn, S, {K(0, 0), K(0.2f, 10), K(0.4f, 0)})}},
    };
    return p;
}

// The fish a warrior may lay before the god: a silver body tapering into a
// forked tail, with an eye and a fin, held as the spear is.
PuppetEntry FishFigure()
{
    PuppetEntry p = Carried(kFishPuppet, "DATA:Textures\\Ground\\pebble.png", 0.2f, 0, 0xFFB8D0E0);
    // The body is a long oval: the pebble drawn twice as wide as it is high.
    p.parts[1] = Tinted(
        ImagePart("FishBody", "Item", "DATA:Textures\\Ground\\pebble.png", 0, 0, 0, 0.2f, 2.4f),
        0xFFB8D0E0);
    p.parts.push_back(
        Tinted(ImagePart("Tail", "Item", "DATA:UI\\Textures\\arrow_right.png", -0.28f, 0, 0, 0.2f),
               0xFF8098B0));
    p.parts.push_back(Tinted(
        ImagePart("Fin", "Item", "DATA:UI\\Textures\\arrow_right.png", -0.02f, 0.08f, 90, 0.09f),
        0xFF8098B0));
    p.parts.push_back(Tinted(ImagePart("Eye", "Item", kEye, 0.16f, 0.02f, 0, 0.05f), 0xFF202830));
    p.drawOrder = {"Tail", "Fin", "FishBody", "Eye"};
    return p;
}

// The god's shrine: a standing stone with a rune that lights when the god
// answers.
PuppetEntry FjordPuppetsShrine()
{
    PuppetEntry p;
    p.path = kShrinePuppet;
    p.roles = kRoleGod;
    p.parts = {
        Tinted(ImagePart("Stone", "", "DATA:Textures\\Ground\\cliff.png", 0, 1.1f, 0, 2.2f, 0.45f),
               0xFF8090A0),
        Blended(Tinted(ImagePart("Rune", "", kSpark, 0, 1.5f, 0, 0.6f), 0xFF80C0FF), kAdditive),
        Shown(LightPart("RuneGlow", "", 0, 1.5f, 0xFF80C0FF, 0.3f, 0.05f)),
    };
    p.drawOrder = {"Stone", "Rune"};
    p.animations = {
        {"Idle", 0, {Track("Rune", Channel::Colour, H, {K(0, 1, 1, 1, 0.2f)})}},
        {"Progress",
         0,
         {Track("Rune", Channel::Colour, S,
                {K(0, 1, 1, 1, 0.2f), K(1.0f, 1, 1, 1, 0.5f), K(2.0f, 1, 1, 1, 0.2f)})}},
        {"Activate",
         0,
         {Track("Rune", Channel::Scale, S, {K(0, 1, 1), K(0.5f, 2.5f, 2.5f), K(1.5f, 1.2f, 1.2f)}),
          Track("RuneGlow", Channel::Light1, S, {K(0, 0.3f), K(0.5f, 4.0f), K(1.5f, 1.0f)})}},
        {"Idle_active",
         0,
         {Track("Rune", Channel::Scale, S,
                {K(0, 1.2f, 1.2f), K(1.0f, 1.4f, 1.4f), K(2.0f, 1.2f, 1.2f)})}},
    };
    return p;
}

} // namespace

std::vector<PuppetEntry> FjordPuppets()
{
    return {
        YetiBody(),
        YetiHead(),
        YetiHand(kYetiRightHandPuppet, 1.0f),
        YetiHand(kYetiLeftHandPuppet, -1.0f),
        YetiIntro(),
        SnowBurst(),
        Beast(kGoatPuppet, kRoleGoat, 1.0f, 0xFFE8E0D0),
        Beast(kRamPuppet, kRoleMount, 1.5f, 0xFFC8B8A0),
        Carried(kSpearPuppet, "DATA:Textures\\Puppets\\Weapons\\Sword.png", 1.4f, -90, 0xFFC0A080),
        FishFigure(),
        FjordPuppetsShrine()};
}

std::vector<BackgroundEntry> FjordBackgrounds()
{
    formats::BackgroundRecord b;
    b.version = 16;
    // Within the level camera's far plane (some 15 m past what it aims at),
    // as the other destinations' backdrops stand: the nearer a layer, the
    // more it moves with the camera. The sky stands nearer than elsewhere:
    // over the yeti's cave the camera stands further back.
    b.layers = {
        BackdropLayer("Sky", "DATA:Textures\\Backgrounds\\sky_frost.png", 16.0f, -10.0f, 40.0f,
                      3.0f, 0.95f, 0xFFFFFFFF),
        BackdropLayer("FarHills", "DATA:Textures\\Backgrounds\\hills_snow_far.png", 14.0f, -2.0f,
                      8.0f, 8.0f, 0.85f, 0xFFFFFFFF),
        BackdropLayer("NearHills", "DATA:Textures\\Backgrounds\\hills_snow_near.png", 11.0f, -1.5f,
                      5.0f, 10.0f, 0.7f, 0xFFFFFFFF),
        // The snowy hills' foot, down to the water.
        BackdropFoot(0xFF4E6688),
        // The dark water under the water plane's near edge.
        BackdropDepths(0xFF102030),
    };
    b.lightingSetup = "DATA:LightingSetups\\Fjord.lightingsetup";
    // Black water under the ice.
    b.floorPlaneKind = 1;
    b.waterHeight = -1.2f;
    b.waterFadeColor = 0xFF102030;
    b.waterTexture = "DATA:Textures\\Water\\water.png";
    b.foamTexture = "DATA:Textures\\Water\\foam.png";
    b.waveXAmplitude = 0.05f;
    b.waveZAmplitude = 0.1f;
    b.waveSpeed = 0.8f;
    b.waveLength = 6.0f;
    b.wavePhaseShift = 90.0f;
    b.waveFoamPhaseShift = 45.0f;
    b.waveFoamMixAmount = 0.3f;
    b.waveMovementFadeFactor = 0.75f;
    b.waterExtent = 14.0f;
    b.waterFadeStartDistance = 7.0f;
    b.lavaTexture = "DATA:Textures\\Water\\water.png";
    b.lavaNoiseTexture = "DATA:Textures\\Water\\foam.png";
    b.blurValueA = 0.4f;
    b.blurValueB = 0.6f;
    return {{kFjordBackground, b}};
}

} // namespace tools::sample

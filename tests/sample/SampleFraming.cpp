/*
 * Turns game positions and UI layouts into boxes on a screen 1080 units high, then reports in
 * words what lies outside the view, under the HUD or past the ground. World points go through the
 * simulation's projection into a ScreenBox, while HUD boxes come from screens loaded and laid out
 * for the same aspect, so the two can be compared directly. The ground checks work the other way,
 * casting rays from the view back into the world, where x runs along the level, y into its depth
 * and z up. The checks return an empty string when nothing is wrong, and otherwise text a test can
 * print. Loading problems are recorded as test failures and yield empty results.
 */
#include "sample/SampleFraming.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/enemies/YetiBossHand.h"
#include "game/levels/Background.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/FloorPlane.h"
#include "game/objects/Entity.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"
#include "sample/SampleWorld.h"
#include "session/players/PlayerPanel.h"
#include "tools/data/Models.h"
#include "ui/elements/Panel.h"
#include "ui/elements/UIAnimation.h"
#include "ui/elements/UIScreen.h"

namespace sampletest
{
namespace
{

// All boxes here are in these units, whatever the real resolution. The width follows from the
// aspect: 16:9 gives 1920, 4:3 gives 1440.
constexpr float kUIHeight = 1080.0f;
// Nothing may lie in the outer tenth of the screen, where a television's
// safe zone of 0.9 cuts (a zone of 1.0 shows more).
constexpr float kSafeZone = 0.9f;

// The warrior's box about its feet.
constexpr float kWarriorHalfWidth = 0.5f;
constexpr float kWarriorHeight = 2.2f;
// How far below the feet the warrior's box reaches, so a view that cuts right at the soles counts
// as cutting the warrior.
constexpr float kGroundShown = 0.3f;
// The crab's shell stands on its legs above where its body is; its limbs
// reach up from where they rest, the claw over the arm.
constexpr float kCrabShellHalfWidth = 2.3f;
constexpr float kCrabShellTop = 2.3f;
// The height is zero here because a limb's box starts at its rest point and grows only upwards, by
// kCrabLimbHeight.
const Vector3 kCrabLimbHalf(0.8f, 0.3f, 0.0f);
constexpr float kCrabLimbHeight = 2.3f;
// The yeti's head and fists around where their bodies are: what the crew
// strikes at, and above which the yeti has nothing.
const Vector3 kYetiHeadHalf(1.2f, 0.5f, 1.5f);
const Vector3 kYetiFistHalf(1.0f, 0.5f, 1.0f);
// The sentinel's drum around its middle; each foot's pillar from the floor
// (its part rests 1 m above it) up to its top.
const Vector3 kSentinelDrumHalf(1.5f, 0.5f, 1.5f);
// The pillar's base is found from the part's own height, so the box rises with a lifted foot: a
// part at z 1 gives 0 to 2.7, one at z 3 gives 2 to 4.7.
constexpr float kSentinelFootHalfWidth = 0.5f;
constexpr float kSentinelFootRest = 1.0f;
constexpr float kSentinelPillarTop = 2.7f;
// The little king from its cloak's hem to its crown, its wings either side.
const Vector3 kKingLow(-0.9f, -0.3f, -0.8f);
const Vector3 kKingHigh(0.9f, 0.3f, 1.2f);

// Compares hashes, so the name must be spelled just as HashName expects it.
bool IsNamed(const UIElement& element, const char* name)
{
    return element.GetNameHash() == HashName(name);
}

// Where the element lies on the screen: its layout place added up through
// its parents. A pane the game keeps waiting above the screen is where the
// game brings it, at its parent's top left.
void OriginOf(const UIElement& element, float& x, float& y)
{
    x = 0.0f;
    y = 0.0f;
    for (const UIElement* at = &element; at != nullptr; at = at->GetParent())
    {
        // A waiting pane loses both its offsets, x as well as y, but its parents' offsets still
        // count. With parents adding up to (100, 50), a pane at (300, -2000) is taken to lie at
        // (100, 50).
        const bool waiting = at->GetLayoutY() <= -1000.0f;
        x += waiting ? 0.0f : at->GetLayoutX();
        y += waiting ? 0.0f : at->GetLayoutY();
    }
}

// The box of what a panel's children draw, but for those named in `skip`,
// moved `dx` across.
ScreenBox DrawnBy(const UIElement& panel, float dx, const std::vector<const char*>& skip = {})
{
    ScreenBox box;
    // The cast is unchecked, so the element passed in must be a Panel. Only direct children are
    // measured: a nested panel counts by its own layout size, not by what lies inside it.
    for (const auto& child : static_cast<const Panel&>(panel).GetChildren())
    {
        const bool skipped = std::any_of(skip.begin(), skip.end(),
                                         [&](const char* name) { return IsNamed(*child, name); });
        // A child without width or height must be left out altogether, since adding even its
        // origin would stretch the box to a place where nothing is drawn.
        if (skipped || !child->IsVisible() || child->GetLayoutWidth() <= 0.0f ||
            child->GetLayoutHeight() <= 0.0f)
        {
            continue;
        }
        float x = 0.0f;
        float y = 0.0f;
        OriginOf(*child, x, y);
        box.Add(x + dx, y);
        box.Add(x + dx + child->GetLayoutWidth(), y + child->GetLayoutHeight());
    }
    return box;
}

// Builds the list of covered boxes that OutsideTheView takes. A screen that fails to load gives an
// empty list; a missing panel only leaves out its own entries. Either way the test has already
// been marked as failed.
std::vector<CoveredBox> LayOutTheHud(float aspect)
{
    StringPool strings;
    EXPECT_TRUE(strings.Load(SampleData::IdOf("DATA:Loc/English/localize.dat"), "DATA:Fonts/"));
    UIAnimationLibrary library;
    std::vector<CoveredBox> covered;
    std::unique_ptr<UIScreen> online = LoadSampleScreen("Online", library, strings);
    std::unique_ptr<UIScreen> main = LoadSampleScreen("GameMain", library, strings);
    if (!online || !main)
    {
        return covered;
    }
    float depth = 0.0f;
    // The screens must be updated with this aspect and safe zone before any place is read, because
    // OriginOf relies on the layout values as they stand afterwards.
    online->Update(0.0f, aspect, kSafeZone, depth);
    main->Update(0.0f, aspect, kSafeZone, depth);
    // Each player's panel is a copy of the template, placed along the strip
    // one spacing after another; in a level it shows the HUD's bars.
    const UIElement* bars = FindBelow(*online->GetRoot(), "PanelHealthStamCoins");
    EXPECT_NE(bars, nullptr) << "no HUD in the player panel";
    if (bars != nullptr)
    {
        // The template is measured once per slot and shifted, so the slots' boxes differ only in
        // x: by 0, 1 and 2 spacings.
        for (int32_t slot = 0; slot < 3; ++slot)
        {
            // The two labels are left out of the box, so something lying only under them is not
            // reported as covered.
            covered.push_back({"player " + std::to_string(slot + 1) + "'s panel",
                               DrawnBy(*bars, static_cast<float>(slot) * PlayerPanel::kPanelSpacing,
                                       {"ComboLabel", "LabelDebug"})});
        }
    }
    const UIElement* boss = FindBelow(*main->GetRoot(), "PanelBossHealth");
    EXPECT_NE(boss, nullptr) << "no boss bar";
    if (boss != nullptr)
    {
        covered.push_back({"the boss's bar", DrawnBy(*boss, 0.0f)});
    }
    return covered;
}

} // namespace

// Loads and lays out the screen afresh on each call, unlike HudInAFight, which keeps its results.
// The slot counts from 0 and moves the box one panel spacing per step. A screen or pane that is
// not found gives a default ScreenBox along with a test failure.
ScreenBox PaneInPlayerPanel(const char* pane, int32_t slot, float aspect)
{
    StringPool strings;
    EXPECT_TRUE(strings.Load(SampleData::IdOf("DATA:Loc/English/localize.dat"), "DATA:Fonts/"));
    UIAnimationLibrary library;
    std::unique_ptr<UIScreen> online = LoadSampleScreen("Online", library, strings);
    if (!online)
    {
        return ScreenBox();
    }
    float depth = 0.0f;
    online->Update(0.0f, aspect, kSafeZone, depth);
    const UIElement* found = FindBelow(*online->GetRoot(), pane);
    EXPECT_NE(found, nullptr) << "no " << pane << " in a player's panel";
    return found != nullptr ? DrawnBy(*found, static_cast<float>(slot) * PlayerPanel::kPanelSpacing)
                            : ScreenBox();
}

// Searches depth first, beginning with the element itself, so where a name occurs twice the first
// in child order wins. Only the two panel types are entered; other elements are compared by name
// but not searched. The pointer belongs to the tree and dies with its screen.
const UIElement* FindBelow(const UIElement& element, const char* name)
{
    if (IsNamed(element, name))
    {
        return &element;
    }
    if (element.GetType() == UIElementType::Panel ||
        element.GetType() == UIElementType::SafeZonePanel)
    {
        for (const auto& child : static_cast<const Panel&>(element).GetChildren())
        {
            if (const UIElement* found = FindBelow(*child, name))
            {
                return found;
            }
        }
    }
    return nullptr;
}

// Only ever widens the box. Screen y grows downwards, which is why the top takes the smaller value
// and the bottom the larger.
void ScreenBox::Add(float x, float y)
{
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
}

// Two opposite corners are enough to take in the whole of the other box.
void ScreenBox::Add(const ScreenBox& other)
{
    Add(other.left, other.top);
    Add(other.right, other.bottom);
}

// The comparisons are strict, so boxes that merely touch do not overlap: one ending at x 100 and
// one starting at x 100 are apart.
bool ScreenBox::Overlaps(const ScreenBox& other) const
{
    return std::min(right, other.right) > std::max(left, other.left) &&
           std::min(bottom, other.bottom) > std::max(top, other.top);
}

std::string ScreenBox::Describe() const
{
    const auto at = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
    return "(" + at(left) + ", " + at(top) + ") to (" + at(right) + ", " + at(bottom) + ")";
}

// Gives the upright screen rectangle around a box in the world. All eight corners are projected
// because, in perspective, any of them may end up outermost on the screen.
ScreenBox ProjectBox(const Simulation& simulation, const Vector3& low, const Vector3& high)
{
    ScreenBox box;
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i pick the corner: bit 0 chooses x, bit 1 y and bit 2 z. For i = 5 that is
        // the high x, the low y and the high z.
        const Vector3 corner((i & 1) != 0 ? high.x : low.x, (i & 2) != 0 ? high.y : low.y,
                             (i & 4) != 0 ? high.z : low.z);
        const Vector2 ui = simulation.ProjectToUI(corner);
        box.Add(ui.x, ui.y);
    }
    return box;
}

// The box has no depth: both of its corners lie at the feet's y, so the warrior is measured as a
// flat upright figure.
ScreenBox WarriorBox(const Simulation& simulation, const Vector3& feet)
{
    return ProjectBox(simulation, feet + Vector3(-kWarriorHalfWidth, 0.0f, -kGroundShown),
                      feet + Vector3(kWarriorHalfWidth, 0.0f, kWarriorHeight));
}

// Lists each side of the box that passes the safe zone and each HUD box it overlaps; an empty
// result means it is in full view. At 16:9 the margins are 96 across and 54 down, so a box must
// stay within x 96 to 1824 and y 54 to 1026. A left edge at 90 gives " left at 90".
std::string OutsideTheView(const ScreenBox& box, float aspect,
                           const std::vector<CoveredBox>& covered)
{
    const float width = kUIHeight * aspect;
    const float marginX = width * (1.0f - kSafeZone) * 0.5f;
    const float marginY = kUIHeight * (1.0f - kSafeZone) * 0.5f;
    std::string out;
    auto side = [&out](bool outside, const char* name, float value)
    {
        if (outside)
        {
            out += std::string(" ") + name + " at " + std::to_string(static_cast<int>(value));
        }
    };
    side(box.left < marginX, "left", box.left);
    side(box.right > width - marginX, "right", box.right);
    side(box.top < marginY, "top", box.top);
    side(box.bottom > kUIHeight - marginY, "bottom", box.bottom);
    for (const CoveredBox& hud : covered)
    {
        if (box.Overlaps(hud.box))
        {
            out += " " + box.Describe() + " under " + hud.what + " " + hud.box.Describe();
        }
    }
    return out;
}

// For things that may rightly be out of sight: a box wholly off the screen passes, while one
// partly on it must lie fully within the safe zone. A box from x -200 to -10 gives an empty
// string, but one from -10 to 200 is reported at its left. No HUD boxes are handed on.
std::string CutByTheView(const ScreenBox& box, float aspect)
{
    const float width = kUIHeight * aspect;
    const bool offTheScreen =
        box.right <= 0.0f || box.left >= width || box.bottom <= 0.0f || box.top >= kUIHeight;
    return offTheScreen ? std::string() : OutsideTheView(box, aspect);
}

// The reference stays good for the rest of the run, since adding entries to a std::map does not
// move those already there. A list left short by a failed load is kept as well, so later calls
// with that aspect get the same short list without a new failure.
const std::vector<CoveredBox>& HudInAFight(float aspect)
{
    // Laid out once per shape of screen.
    static std::map<int32_t, std::vector<CoveredBox>> laidOut;
    // The aspect is rounded to thousandths, so tiny float differences share an entry: 16:9 becomes
    // 1778 and 4:3 becomes 1333.
    const auto key = static_cast<int32_t>(std::lround(aspect * 1000.0f));
    auto found = laidOut.find(key);
    if (found == laidOut.end())
    {
        found = laidOut.emplace(key, LayOutTheHud(aspect)).first;
    }
    return found->second;
}

// Casts rays through the lowest part of the view and reports those that hit neither a floor nor
// the floor plane. Each pair in `floors` is a box's low and high corner; only its top (high z) and
// front (low y) are tested, as the faces turned to the camera.
std::string BottomPastTheFloor(const Simulation& simulation,
                               const std::vector<std::pair<Vector3, Vector3>>& floors)
{
    // Each step may come out null: no destination, no built background or no floor plane. The
    // check then goes on with the given floors alone.
    const auto* destination = dynamic_cast<const Destination*>(simulation.FindDestination());
    const Background* background =
        destination != nullptr ? destination->GetBuiltBackground() : nullptr;
    const auto* plane = background != nullptr
                            ? dynamic_cast<const FloorPlane*>(background->GetFloorPlane())
                            : nullptr;
    if (simulation.GetCamera() == nullptr)
    {
        return " no camera";
    }
    const Camera& camera = simulation.GetCamera()->GetRecord();
    // The floor plane's grid where it lies now: laid from where the camera
    // looks, its rows from its near edge back.
    bool water = plane != nullptr;
    Vector3 waterLow;
    Vector3 waterHigh;
    if (water)
    {
        const FloorPlane::Grid& grid = plane->GetGrid();
        const BackgroundTemplate& kind = *background->GetTemplate();
        // A floor plane that is not a WaterPlane is taken to lie at the lava height.
        const float height =
            dynamic_cast<const WaterPlane*>(plane) != nullptr ? kind.waterHeight : kind.lavaHeight;
        // The x goes through the plane's own stepping, so the rectangle starts where the grid is
        // laid for this camera target rather than at the target itself.
        waterLow = Vector3(plane->ModelX(plane->HorizontalStep(camera.GetTarget().x)),
                           FloorPlane::kNearEdge, height);
        // A grid of n columns spans n - 1 gaps: 5 columns at a spacing of 2 reach 8 units, not 10.
        // The rows are counted the same way.
        waterHigh = Vector3(waterLow.x + static_cast<float>(grid.columns - 1) * grid.spacing,
                            FloorPlane::kNearEdge +
                                static_cast<float>(plane->GetRowCount() - 1) * grid.spacing,
                            height);
    }
    const Matrix unproject = MatrixInverse(camera.GetViewProjection());
    const float width = kUIHeight * camera.GetViewportAspect();
    const auto at = [&unproject](float x, float y, float depth)
    {
        // The inverse projection yields homogeneous coordinates, so dividing by w is needed to get
        // a point in the world.
        const Vector4 p = TransformVector4(Vector4(x, y, depth, 1.0f), unproject);
        return Vector3(p.x / p.w, p.y / p.w, p.z / p.w);
    };
    const auto within = [](float v, float low, float high) { return v >= low && v <= high; };
    std::string out;
    int32_t faults = 0;
    // Along the bottom row of the view and a row a twentieth of the view
    // above it, from one side to the other.
    constexpr int32_t kSamples = 16;
    for (float v : {kUIHeight, kUIHeight * 0.95f})
    {
        for (int32_t i = 0; i <= kSamples; ++i)
        {
            const float u = width * static_cast<float>(i) / kSamples;
            // Maps the screen to the range -1 to 1 with y turned upwards. The bottom row, v 1080,
            // becomes -1, and the row above it, v 1026, becomes -0.9.
            const float ndcX = u / width * 2.0f - 1.0f;
            const float ndcY = 1.0f - v / kUIHeight * 2.0f;
            // Two depths at the same screen point give two points on one line of sight. The ray
            // starts at depth 0.1 and not at the camera, so a hit with negative t can still be in
            // front of the viewer; `ahead` therefore measures from the camera's position.
            const Vector3 from = at(ndcX, ndcY, 0.1f);
            const Vector3 ray = at(ndcX, ndcY, 0.9f) - from;
            const auto ahead = [&](float t)
            { return Dot3(from + ray * t - camera.GetPosition(), ray) > 0.0f; };
            // Each floor's top and front face, and the floor plane's surface.
            bool met = false;
            for (const auto& [floorLow, floorHigh] : floors)
            {
                // A ray running level never crosses a level surface, and the division needs a
                // slope. With from.z 5, ray.z -10 and a top at 0, t is 0.5.
                if (ray.z != 0.0f)
                {
                    const float t = (floorHigh.z - from.z) / ray.z;
                    const Vector3 p = from + ray * t;
                    met = met || (ahead(t) && within(p.x, floorLow.x, floorHigh.x) &&
                                  within(p.y, floorLow.y, floorHigh.y));
                }
                if (ray.y != 0.0f)
                {
                    const float t = (floorLow.y - from.y) / ray.y;
                    const Vector3 p = from + ray * t;
                    met = met || (ahead(t) && within(p.x, floorLow.x, floorHigh.x) &&
                                  within(p.z, floorLow.z, floorHigh.z));
                }
            }
            if (water && ray.z != 0.0f)
            {
                const float t = (waterLow.z - from.z) / ray.z;
                const Vector3 p = from + ray * t;
                met = met || (ahead(t) && within(p.x, waterLow.x, waterHigh.x) &&
                              within(p.y, waterLow.y, waterHigh.y));
            }
            // The count goes up only for a ray that met nothing, as && stops before it otherwise.
            // Every miss is counted but just the first three are written out, to keep the message
            // short.
            if (!met && ++faults <= 3)
            {
                out += " (" + std::to_string(static_cast<int>(u)) + ", " +
                       std::to_string(static_cast<int>(v)) + ")";
            }
        }
    }
    if (faults > 0)
    {
        // The whole right side is built before the assignment, so the places gathered in `out` end
        // up at the end of the sentence.
        out = " " + std::to_string(faults) + " looks along the view's bottom meet no floor" +
              (water ? " nor the floor plane (laid from x " +
                           std::to_string(static_cast<int>(waterLow.x)) + " to " +
                           std::to_string(static_cast<int>(waterHigh.x)) + ")"
                     : std::string()) +
              ", as at" + out;
    }
    return out;
}

// Finds ice shelves and sandbanks by the models the recorded commands spawn, and appends a box for
// each in the low and high form that BottomPastTheFloor takes as floors. Entries already in
// `banks` are kept, so a caller reusing the list must clear it.
void NoteGroundBanks(const fjtest::RecordingRenderBuffer& buffer,
                     std::vector<std::pair<Vector3, Vector3>>& banks)
{
    const std::pair<const char*, const tools::sample::GroundBank*> kinds[] = {
        {tools::sample::kIceShelfModel, &tools::sample::kFjordIceShelf},
        {tools::sample::kSandbankModel, &tools::sample::kShoreSandbank}};
    for (const fjtest::RecordedCommand& command : buffer.Commands())
    {
        for (const auto& [model, bank] : kinds)
        {
            if (command.name == "SpawnModelMessage" && command.resource == SampleData::IdOf(model))
            {
                // Elements 12 to 14 of the transform hold its translation, which is where the
                // model stands.
                const Vector3 at(command.transform.m[12], command.transform.m[13],
                                 command.transform.m[14]);
                // The bank's measures are relative to the model. Its top is level with the model's
                // own z, its front and foot come from the bank, and its back is set from the lane
                // spacing instead.
                banks.push_back(
                    {at + Vector3(bank->left, bank->front, bank->foot),
                     at + Vector3(bank->right, LaneFloor::kLaneSpacing * 4.0f + 1.0f, 0.0f)});
            }
        }
    }
}

// Reports lines of sight near the view's sides that strike where lanes would be, but beyond the
// ground's ends. `sides` is a set of bits: 1 checks the left, 2 the right and 3 both. Only the two
// outermost ends matter, so a gap between lane pieces is not reported.
std::string EndsOfTheGround(Simulation& simulation, int32_t sides)
{
    if (simulation.GetCamera() == nullptr)
    {
        return " no camera";
    }
    // Where the ground goes along the level: from the first lane piece's
    // start to the last one's end, over every lane.
    std::vector<FloorRange> ranges;
    // The range is meant to take in the level from end to end, not just the part near the camera.
    simulation.GetLanes().CollectRanges(ranges, -1e5f, 1e5f);
    if (ranges.empty())
    {
        return " no ground";
    }
    float first = ranges.front().start;
    float last = ranges.front().end;
    for (const FloorRange& range : ranges)
    {
        first = std::min(first, range.start);
        last = std::max(last, range.end);
    }
    const Camera& camera = simulation.GetCamera()->GetRecord();
    const Matrix unproject = MatrixInverse(camera.GetViewProjection());
    const auto at = [&unproject](float x, float y, float depth)
    {
        const Vector4 p = TransformVector4(Vector4(x, y, depth, 1.0f), unproject);
        return Vector3(p.x / p.w, p.y / p.w, p.z / p.w);
    };
    // Lane centres start at y 0, so the ground reaches half a spacing beyond the first and last.
    // With a spacing of 2 and 5 lanes it would run from -1 to 9.
    constexpr float kFront = -LaneFloor::kLaneSpacing * 0.5f;
    constexpr float kBack = LaneFloor::kLaneSpacing * (LaneFloor::kLaneCount - 0.5f);
    constexpr float kFaceDepth = 3.0f;
    // Keeps rounding in the unprojected points from counting as a miss when a ray lands right on
    // the ground's end.
    constexpr float kSlack = 0.05f;
    std::string out;
    int32_t faults = 0;
    // Two columns on each side: the very edge of the view and one slightly inside it.
    for (const float ndcX : {-1.0f, -0.94f, 0.94f, 1.0f})
    {
        if ((ndcX < 0.0f && (sides & 1) == 0) || (ndcX > 0.0f && (sides & 2) == 0))
        {
            continue;
        }
        constexpr int32_t kRows = 12;
        for (int32_t row = 0; row <= kRows; ++row)
        {
            // From the view's bottom (-1) up to its middle (0).
            const float ndcY = -1.0f + static_cast<float>(row) / kRows;
            const Vector3 from = at(ndcX, ndcY, 0.1f);
            const Vector3 ray = at(ndcX, ndcY, 0.9f) - from;
            const auto ahead = [&](float t)
            { return Dot3(from + ray * t - camera.GetPosition(), ray) > 0.0f; };
            bool past = false;
            Vector3 seen;
            // First the lanes' upper surface at z 0. A hit counts only within the lanes' depth,
            // since elsewhere no ground is expected.
            if (ray.z != 0.0f)
            {
                const float t = -from.z / ray.z;
                const Vector3 p = from + ray * t;
                if (ahead(t) && p.y >= kFront && p.y <= kBack &&
                    (p.x < first - kSlack || p.x > last + kSlack))
                {
                    past = true;
                    seen = p;
                }
            }
            // Then the ground's front face, down to kFaceDepth below the surface. It is skipped
            // once the top has shown a miss, so that each look counts once at most.
            if (!past && ray.y != 0.0f)
            {
                const float t = (kFront - from.y) / ray.y;
                const Vector3 p = from + ray * t;
                if (ahead(t) && p.z <= 0.0f && p.z >= -kFaceDepth &&
                    (p.x < first - kSlack || p.x > last + kSlack))
                {
                    past = true;
                    seen = p;
                }
            }
            if (past && ++faults <= 3)
            {
                out += " (x " + std::to_string(static_cast<int>(seen.x)) + ", depth " +
                       std::to_string(static_cast<int>(seen.y)) + ")";
            }
        }
    }
    if (faults > 0)
    {
        out = " " + std::to_string(faults) +
              " looks at the view's sides meet no ground where the " +
              "lanes would be (the ground runs from x " + std::to_string(static_cast<int>(first)) +
              " to " + std::to_string(static_cast<int>(last)) + "), as at" + out;
    }
    return out;
}

// Reads a screen through the game's file system, which must be set up beforehand. A missing or
// unreadable file adds a test failure and returns null, so callers need only check the pointer.
std::unique_ptr<UIScreen> LoadSampleScreen(const std::string& name, UIAnimationLibrary& library,
                                           const StringPool& strings)
{
    const std::string path = "DATA:UI\\Screens\\" + name + ".screen";
    FileData data;
    if (!GetFileSystem()->ReadFile(SampleData::IdOf(path), data))
    {
        ADD_FAILURE() << path << " is missing";
        return nullptr;
    }
    MemoryStream stream(data.data, static_cast<int32_t>(data.size));
    BinaryReader reader(stream);
    auto screen = std::make_unique<UIScreen>();
    // The order matters: the magic number is read first, which leaves the reader at the place
    // where Load begins. With the wrong number, Load is not called at all.
    const bool loaded = reader.ReadUInt32() == UIScreen::kMagic &&
                        screen->Load(reader, library, strings, path.c_str());
    // The buffer is ours to free only when it is marked as owned. It must outlive the reading
    // above, as the stream is built on it, and it is freed before the result is looked at so that
    // both outcomes release it.
    if (data.owned)
    {
        delete[] data.data;
    }
    if (!loaded)
    {
        ADD_FAILURE() << path << " does not load";
        return nullptr;
    }
    screen->SetName(name);
    return screen;
}

// Gives the boxes, as low and high corners, that should be in view for whichever boss this is. The
// extension types are tried in turn and the first found decides; an entity with none of them gives
// an empty list. Positions are read as they are now, so the boxes go stale once the simulation
// moves on.
std::vector<std::pair<Vector3, Vector3>> BossBoxes(Entity& boss)
{
    std::vector<std::pair<Vector3, Vector3>> boxes;
    if (auto* crab = dynamic_cast<CrabBossExtension*>(boss.GetExtension(CrabBossExtension::kType)))
    {
        const Vector3& body = crab->GetBodyPosition();
        // The shell's box starts at the entity's own height rather than the body's, so the space
        // under the shell where the legs stand is included.
        boxes.emplace_back(Vector3(body.x - kCrabShellHalfWidth, body.y, boss.GetPosition().z),
                           Vector3(body.x + kCrabShellHalfWidth, body.y, body.z + kCrabShellTop));
        for (int32_t limb = 0; limb < 4; ++limb)
        {
            const CrabBossLimb& part = crab->GetLimb(limb);
            // Limbs out of play get no box, so the view is not asked to show them.
            if (part.GetState() == CrabBossLimb::Hidden ||
                part.GetState() == CrabBossLimb::Retreated)
            {
                continue;
            }
            const Vector3& rest = part.GetRestPoint();
            // With the rest point at z 1, the limb's box runs from 1 to 3.3.
            boxes.emplace_back(rest - kCrabLimbHalf,
                               rest + kCrabLimbHalf + Vector3(0.0f, 0.0f, kCrabLimbHeight));
        }
    }
    else if (auto* yeti =
                 dynamic_cast<YetiBossExtension*>(boss.GetExtension(YetiBossExtension::kType)))
    {
        boxes.emplace_back(yeti->GetHeadPosition() - kYetiHeadHalf,
                           yeti->GetHeadPosition() + kYetiHeadHalf);
        for (int32_t hand = 0; hand < 2; ++hand)
        {
            const Vector3& fist = yeti->GetHand(hand).GetPosition();
            boxes.emplace_back(fist - kYetiFistHalf, fist + kYetiFistHalf);
        }
    }
    else if (auto* sentinel = dynamic_cast<SentinelBossExtension*>(
                 boss.GetExtension(SentinelBossExtension::kType)))
    {
        const Vector3 drum = sentinel->GetPosition(SentinelBossExtension::Body);
        boxes.emplace_back(drum - kSentinelDrumHalf, drum + kSentinelDrumHalf);
        for (int32_t foot : {SentinelBossExtension::FirstFoot, SentinelBossExtension::SecondFoot})
        {
            const Vector3 at = sentinel->GetPosition(foot);
            // Takes the part's height above its base off again, to get the pillar's lower end.
            const float floor = at.z - kSentinelFootRest;
            boxes.emplace_back(
                Vector3(at.x - kSentinelFootHalfWidth, at.y, floor),
                Vector3(at.x + kSentinelFootHalfWidth, at.y, floor + kSentinelPillarTop));
        }
    }
    else if (auto* king = dynamic_cast<LittleKingBossExtension*>(
                 boss.GetExtension(LittleKingBossExtension::kType)))
    {
        boxes.emplace_back(king->GetPosition() + kKingLow, king->GetPosition() + kKingHigh);
    }
    return boxes;
}

} // namespace sampletest

#pragma once
// What the sample data holds, as tables a newcomer can read and extend: one
// file per kind of content in this folder, each a plain list of entries.
//
//   Strings.cpp        the English texts by string id, and the languages
//   Fonts.cpp          the three fonts and the controller button glyphs
//   Textures.cpp       every generated texture: its path, look and encoding
//   GradingTables.cpp  the colour-grading tables
//   GlobalSettings.cpp the game-wide tuning record
//   Sounds.cpp         every sound event, the banks, buses and parameters
//   Puppets.cpp        the list of every puppet that is not a figure
//   FigurePuppets.cpp  the figures: the fighters and the enemies on their rig
//   UIPuppets.cpp      the puppets of the menus, the HUD, the map and the scenes
//   EnemyPuppets.cpp   the crab boss, the blocker, and what shows over figures
//   FigureAnimations.cpp the poses and motions the figures share
//   AnimationRequests.cpp which code and data ask which puppets for what
//   *Screens.cpp       the UI screens, a few related screens to a file
//   ScreenLookups.cpp  every element the front end and the session look up
//   SampleTemplates.h  the game's templates: warriors, enemies, props,
//                      patterns, line-ups, equipment, consumables, lanes,
//                      scenery and lighting (one file a kind)
//
// To add a texture, append a line to the table in Textures.cpp; to add a
// string, add its id and text to Strings.cpp. The data tool (fjdata) turns
// the tables into the archive and the banks; the order of a table does not
// change the files (every list is sorted before it is written).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/GlobalSettingsWriter.h"
#include "formats/UIScreenWriter.h"

namespace tools::sample
{

// ---- Strings.cpp -------------------------------------------------------

struct StringEntry
{
    int32_t id = 0;
    std::string text;
};

// Every English text, the key names (5000 + virtual-key code) among them.
std::vector<StringEntry> EnglishStrings();
// The folder under "Loc/" of each language the data holds, in
// language-index order: English alone, the one language the game supports
// (its language choice falls back to English for every other).
std::vector<std::string> LanguageFolders();

// ---- Fonts.cpp ----------------------------------------------------------

struct FontEntry
{
    // The string (2, 3 or 4) whose text names the font: "DATA:Fonts/<name>.font";
    // 0 for a font the program names itself.
    int32_t nameStringId = 2;
    const char* name = "";
    // A face file of fonts-dejavu-core.
    const char* faceFile = "";
    // Pixels per em the glyphs are rendered at; also the font's nominal size.
    uint32_t pixelSize = 32;
    // Pixels of distance on each side of an outline the field holds.
    uint32_t spread = 4;
    // Width and height of each page texture.
    uint16_t pageSize = 512;
};

std::vector<FontEntry> Fonts();
// The folder of the face files.
const char* FontFolder();

// The marks drawn inside a button glyph: a text, or one of the shapes of
// the second icon set.
enum class GlyphMark
{
    Text,
    Cross,
    Ring,
    Square,
    Triangle,
};

// The outline of a button glyph.
enum class GlyphBody
{
    Disc,    // face buttons and the sticks
    Wide,    // shoulders and triggers: a rounded bar
    Pill,    // Back and Start: a small rounded bar
    Key,     // a keyboard's key: a rounded square cap
    WideKey, // a longer key, for a name of a few letters
};

struct ButtonGlyphEntry
{
    uint32_t codePoint = 0;
    GlyphBody body = GlyphBody::Disc;
    GlyphMark mark = GlyphMark::Text;
    const char* text = ""; // for GlyphMark::Text
    // The texture of the same icon, for a screen or puppet that shows the
    // button alone; empty for the icons only texts show.
    const char* texture = "";
    uint32_t colour = 0xFFFFFFFF; // ARGB of the texture's body
};

// Both icon sets (0xFFF0-0xFFFB and 0xFFE0-0xFFEB) and the keyboard's keys
// (0xE000 plus a letter's or digit's code, 0xE00D Enter, 0xE01B Escape), in
// every font.
std::vector<ButtonGlyphEntry> ButtonGlyphEntries();

// ---- Textures.cpp -------------------------------------------------------

// What a texture looks like; the generators live in TextureGenerator.cpp.
enum class TexturePattern
{
    Solid,      // one colour all over
    Frame,      // a rounded border, open inside
    Panel,      // a rounded, bordered stone panel for nine-slicing
    Button,     // a raised rounded button face
    Bar,        // a horizontal bar with a highlight
    BarBack,    // the dark groove behind a bar
    Disc,       // a round icon with a rim
    Diamond,    // a diamond icon with a rim
    Shield,     // a shield-shaped icon
    ArrowLeft,  // a rounded triangle pointing left, with a rim
    ArrowRight, // the same pointing right
    Portrait,   // a framed head-and-shoulders silhouette
    // A class's own portrait: a bearded face over shoulders in the colour,
    // on the accent, with the class's weapon beside it.
    PortraitShield,
    PortraitAxe,
    PortraitHammer,
    PortraitBow,
    // A game pad seen from above in the colour, its sticks, pad, button
    // sockets and shoulders in the accent: the controls page's picture,
    // with the button icons laid over it by the screen.
    Gamepad,
    Glow,       // a soft round particle
    Ring,       // a bright ring edged in the accent inside and out, clear in the middle
    Spark,      // a four-pointed star particle
    Smoke,      // a noisy soft puff
    GlowBand,   // a soft band of light along the picture, clear at the top and bottom rows and
                // the same in every column: an arc wraps it into an even ring
    Sky,        // a vertical gradient with hills, opaque
    Ground,     // a tiling noisy ground, opaque
    Flagstones, // tiling slabs in staggered rows, joints in the accent, opaque
    Ice,        // a tiling glassy sheet crossed by thin cracks in the accent, opaque
    // Puppet parts (PartPainter.cpp), painted upright: the end a bone hangs
    // from is at the top of the picture.
    Head,         // a head facing right: skin, hair and beard in the accent
    HeadFierce,   // the same with war paint and glowing eyes
    Torso,        // a tunic, wide at the shoulders, with a belt in the accent
    Limb,         // an upper arm, forearm or thigh: cloth, a glove or band in the accent
    Shin,         // a lower leg and its foot, pointing right, the boot in the accent
    Sword,        // a blade pointing up, guard and grip in the accent
    Axe,          // a shaft in the accent with a bearded head at the top
    Hammer,       // a shaft in the accent with a block head at the top
    Bow,          // a bent stave with its string in the accent
    RoundShield,  // planks with a rim and boss in the accent
    Club,         // a knobbly stick, thicker at the top
    Dagger,       // a short blade
    Sack,         // a tied bag of loot
    Helmet,       // a dome with a nose guard, rim in the accent
    HornedHelmet, // the dome with two horns in the accent
    Cape,         // a cloth hanging from its top edge, with folds
    Shell,        // a wide spotted shell
    Claw,         // a pincer opening to the right
    Cracks,       // dark cracks on clear ground; the seed sets how many
    Boat,         // a longboat with a striped sail
    Island,       // a sandy island with a green middle
    Keyhole,      // a round plate with a keyhole
    Chest,        // a banded treasure chest
    Flask,        // a round bottle; the accent is what it holds
    Horn,         // a drinking horn, mouth up and tip curled, banded in the accent
    Belt,         // a leather strap with its buckle in the accent
    Padlock,      // a shut padlock: body in the colour, shackle in the accent
    Dummy,        // a training dummy: a straw figure on a post with a target painted
                  // in the accent on its chest
};

enum class TextureEncoding
{
    Raw, // 8-bit RGBA
    Bc1, // "DXT1": opaque, 4 bits a texel
    Bc3, // "DXT5": with alpha, 8 bits a texel
};

struct TextureEntry
{
    const char* path = ""; // "DATA:..."
    TexturePattern pattern = TexturePattern::Solid;
    uint16_t width = 64;
    uint16_t height = 64;
    uint32_t colour = 0xFFFFFFFF; // ARGB, the main colour
    uint32_t accent = 0xFF000000; // ARGB, rims, borders and highlights
    uint32_t seed = 1;            // for the noise of the pattern
    TextureEncoding encoding = TextureEncoding::Raw;
    bool mips = false;
};

std::vector<TextureEntry> Textures();

// ---- GradingTables.cpp --------------------------------------------------

struct GradingEntry
{
    const char* path = "";
    float saturation = 1.0f; // 0 grey, 1 unchanged
    float contrast = 1.0f;   // about mid-grey
    float brightness = 0.0f; // added
    float tint[3] = {1.0f, 1.0f, 1.0f};
};

std::vector<GradingEntry> GradingTables();
// The edge of every table (the renderer's 3D texture is this size).
constexpr int32_t kGradingTableSize = 16;

// ---- GlobalSettings.cpp -------------------------------------------------

formats::GlobalSettingsRecord GlobalSettings();
const char* GlobalSettingsPath();

// ---- Sounds.cpp ---------------------------------------------------------

// How a sound is made; the synthesiser lives in SoundSynth.cpp.
enum class SoundVoice
{
    Blip,    // a short tone with a quick decay
    Chime,   // two bell-like partials, falling
    Rise,    // a tone sliding up
    Fall,    // a tone sliding down
    Buzz,    // a low square tone: refusals
    Tick,    // a very short click
    Burst,   // a noise burst: hits, splashes
    Thud,    // a low falling thump
    Shimmer, // a fast arpeggio of high tones: rewards
    Drone,   // a quiet looping pad
    Wind,    // looping filtered noise
    Ticker,  // a looping train of ticks: counters
    Music,   // a looping arpeggio over a bass line
};

struct SoundEntry
{
    const char* path = "";
    const char* bank = "";
    SoundVoice voice = SoundVoice::Blip;
    // Base frequency in Hz (the root note for music).
    float pitch = 440.0f;
    // Length in seconds (one round of a loop).
    float seconds = 0.2f;
    bool loop = false;
    bool is3D = false;
    const char* bus = "";
    // Music events carry the in-game music parameters.
    bool music = false;
    // The cue of a moving chunk carries "speed", the chunk's share of its
    // top speed, which scales its volume as "strength" does.
    bool speed = false;
};

std::vector<SoundEntry> Sounds();
// The music of a boss fight, which the levels' play-music nodes name (a
// track is the event's path), and the wind that blows about the snowy
// stretches.
inline constexpr const char* kBossMusic = "event:/music/mus_boss";
inline constexpr const char* kSnowWindSound = "event:/background/bg_snow_wind";
// The creak of the fjord's raft, which a moving chunk sets by its speed.
inline constexpr const char* kRaftCreakSound = "event:/background/bg_raft_creak";
// The parameters every music event has, besides "strength".
std::vector<std::string> MusicParameters();
// Every bus the banks list, whether or not an event uses it.
std::vector<std::string> Buses();
// Samples per second of every sound.
constexpr int32_t kSampleRate = 22050;

// ---- Puppets.cpp, FigureAnimations.cpp, AnimationRequests.cpp ----------
//
// A puppet is a tree of parts (bones, images and the rest of the node kinds)
// with named animations keyed on the parts. Figures (the fighters and the
// humanoid enemies) share one rig, built in code from a FigureEntry, and one
// library of poses and motions; every other puppet lists its parts and
// animations directly. Units are the game's: a fighter stands about 1.6
// high with its feet at 0. Puppets shown inside UI elements fill the square
// from -0.5 to 0.5, which the element stretches over its rectangle.
//
// Angles in the tables are degrees; the builder turns them into radians.

// What a part becomes in the file.
enum class PartKind
{
    Bone,          // a joint other parts hang from; may swing (dynamic)
    Image,         // a textured quad
    Arc,           // a textured ring, swept by the part's value (1 = full)
    Text,          // a localised string in one of the language's fonts
    Sound,         // a sound event, playing while the part is visible
    CameraShake,   // shakes the camera while visible
    Light,         // a point light while visible
    Aberration,    // chromatic aberration while visible
    Vignette,      // a vignette override while visible
    Grading,       // a colour-grading override while visible
    SkinSelector,  // shows its children while its selector has its skin
    Folder,        // groups parts without a place of its own
    ContentFilter, // shows its children at the content levels of its mask
    Effect,        // a visual effect, spawned while the part is visible
};

struct PartEntry
{
    std::string name;
    std::string parent; // "" hangs the part on the root
    PartKind kind = PartKind::Folder;
    // Rest transform in the parent's frame: the parent's x axis runs along
    // the parent bone.
    float x = 0.0f, y = 0.0f, angle = 0.0f, sx = 1.0f, sy = 1.0f;
    uint32_t colour = 0xFFFFFFFF; // ARGB, multiplies what the part draws
    bool visible = true;
    bool dynamic = false; // bones: swings under gravity
    float value = 1.0f;   // arcs: the sweep; emitters: their strength
    // Bone: length, mass and damping.
    float length = 0.0f, mass = 1.0f, damping = 0.0f;
    // Image: height, aspect (width / height; 0 takes the texture's), depth,
    // flip (1 x, 2 y, 3 both) and blend mode. Arc: radii, segments, repeats.
    float height = 1.0f, aspect = 0.0f, depth = 0.0f;
    uint8_t flip = 0, blend = 0;
    float innerRadius = 0.5f, outerRadius = 1.0f;
    int32_t segments = 32, repeats = 1;
    // Texture, sound event, visual effect or colour-grading table.
    std::string resource;
    // Text: font slot (1-3), string id, size, box and alignments (0 left or
    // top, 1 centre, 2 right or bottom).
    int32_t fontSlot = 1, textId = 0;
    float textSize = 0.1f, boxWidth = 1.0f, boxHeight = 0.25f;
    int32_t alignH = 1, alignV = 1;
    // Emitters: once per showing, and the radius of shakes, aberrations and
    // vignettes; vignette softness and opacity; light kind and its two
    // parameters.
    bool oneOff = true;
    float radius = 15.0f, softness = 0.4f, opacity = 0.4f;
    int32_t lightKind = 0;
    float light1 = 2.0f, light2 = 0.01f;
    // Skin selectors: the selector and the skin that shows the children.
    std::string selector, skin;
    // Content filters.
    uint32_t contentMask = 1;
};

// What a track drives, and the values of its keys:
//   Visible {0 or 1}, Move {dx, dy}, Turn {degrees}, Scale {x, y},
//   Colour and AddColour {r, g, b, a} in 0..1, Value {v}, Flags {bits: 1
//   dynamic, 2 free head}, Light1 and Light2 {v}, Skew {x, y}.
// Move, Turn and Skew add to the rest values, Scale and Colour multiply
// them, AddColour adds to the part's added colour.
enum class Channel
{
    Visible,
    Move,
    Turn,
    Scale,
    Colour,
    AddColour,
    Value,
    Flags,
    Light1,
    Light2,
    Skew,
};

// How a key blends to the next: held, straight, or eased on a curve.
enum class Ease
{
    Step,
    Linear,
    Smooth,
};

struct KeyEntry
{
    float time = 0.0f;
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct TrackEntry
{
    std::string part;
    Channel channel = Channel::Turn;
    Ease ease = Ease::Smooth;
    std::vector<KeyEntry> keys;
};

struct AnimationEntry
{
    std::string name;
    // Where a looping play goes on after passing the end.
    float loopStart = 0.0f;
    std::vector<TrackEntry> tracks;
};

struct SkinSelectorEntry
{
    std::string selector;
    std::vector<std::string> skins;
    int32_t defaultIndex = 0;
};

// Who a puppet is for: the code and data that ask it for animations by
// these roles (AnimationRequests.cpp).
enum PuppetRole : uint64_t
{
    kRoleFighter = 1u << 0,         // a player's warrior
    kRoleEnemy = 1u << 1,           // a humanoid enemy
    kRoleGrabbable = 1u << 2,       // can be picked up and carried by a fighter
    kRoleLootGoblin = 1u << 3,      // the goblin that teleports away
    kRoleCrabBoss = 1u << 4,        // the crab boss's body
    kRoleCrabLimb = 1u << 5,        // one of its limbs
    kRoleBreakable = 1u << 6,       // a prop with health: the crab's blockers
    kRoleHealthBar = 1u << 7,       // the bar over an enemy, scrubbed by time
    kRoleReviveTimer = 1u << 8,     // the timer over a downed fighter
    kRoleReviveButton = 1u << 9,    // the button prompt beside it
    kRoleLogo = 1u << 10,           // the title logo of the main menu
    kRoleCountdown = 1u << 11,      // a time-out or skip ring, scrubbed by time
    kRoleScene = 1u << 12,          // a full-screen scene puppet (map, cut scenes)
    kRoleMapMarker = 1u << 13,      // a destination marker on the map
    kRoleTreasureTable = 1u << 14,  // the table of the voyage's end
    kRoleCredits = 1u << 15,        // the credits tableau
    kRoleFlask = 1u << 16,          // the flask icon of the HUD
    kRoleTreasure = 1u << 17,       // a treasure shown on the table and in awards
    kRolePickup = 1u << 18,         // something lying about to be taken
    kRoleChest = 1u << 19,          // a chest that falls, lands and opens
    kRoleDoor = 1u << 20,           // a door that a key or a flag unlocks
    kRoleReactiveProp = 1u << 21,   // scenery that flares when someone comes by
    kRoleLittleKing = 1u << 22,     // the little king boss
    kRoleIcon = 1u << 23,           // any other puppet that only idles
    kRoleTreasureOMatic = 1u << 24, // home's machine that trades a treasure for coins
    // The later destinations' creatures and bosses (VoyageData.h), from the
    // top bit down.
    kRoleSentinel = 1u << 31, // the sentinel's body and feet
    kRoleBat = 1u << 30,      // a bat
    kRoleTurret = 1u << 29,   // a turret that charges and shoots
    kRoleYeti = 1u << 28,     // the yeti's body, head and hands
    kRoleGoat = 1u << 27,     // a goat that bolts
    kRoleMount = 1u << 26,    // a creature that sleeps and is ridden
    kRoleGod = 1u << 25,      // a god's shrine that takes offerings
    // Past the first 32.
    kRoleDifficultyWall = uint64_t{1} << 32, // home's wall of zones that toggles the difficulty
    kRoleTrainingDummy = uint64_t{1} << 33,  // the tutorial's dummy: reels, falls and stands
};

struct PuppetEntry
{
    std::string path; // "DATA:Puppets\..."
    uint64_t roles = 0;
    std::vector<PartEntry> parts;
    // Drawn parts in the order they are drawn, back to front; drawn parts
    // not listed follow, the file's last part first.
    std::vector<std::string> drawOrder;
    std::vector<SkinSelectorEntry> skins;
    std::vector<AnimationEntry> animations;
};

// The figures' looks and weapons.
enum class FigureStyle
{
    Sword,   // sword and shield
    Axe,     // a long axe in both hands
    Hammer,  // a great hammer
    Bow,     // a bow, the other hand drawing
    Club,    // a club
    Cleaver, // a heavy axe, swung slowly
    Dagger,  // a small knife, for thieves
};

// One of a figure's animations: the name it is played by and the motion of
// FigureAnimations.cpp that it shows.
struct MoveEntry
{
    const char* animation = "";
    const char* motion = "";
};

struct FigureEntry
{
    std::string path;
    uint64_t roles = 0;
    FigureStyle style = FigureStyle::Sword;
    float scale = 1.0f; // 1: a fighter's size
    float girth = 1.0f; // widens the torso and limbs
    // Part textures: <folder>Head.png, Torso.png, Arm.png, Forearm.png,
    // Leg.png, Shin.png (and HeadFierce.png for fighters).
    std::string textureFolder;
    uint32_t tint = 0xFFFFFFFF; // multiplies every part
    bool fighter = false;       // helmets, war paint, a cape, the carry skin
    bool sack = false;          // a swinging sack of loot on the back
    // The attacks and other moves of this figure beyond the common ones.
    std::vector<MoveEntry> moves;
};

// A figure's pose, as offsets from standing straight with the arms down.
// Degrees; positive means forward: a body or torso leaning forward, a head
// nodding down, an arm or leg swung forward, an elbow bent forward, a knee
// bent backward. Body moves are in fighter heights (scaled with the figure).
struct FigurePose
{
    const char* name = "";
    float bodyX = 0.0f, bodyY = 0.0f, bodyTurn = 0.0f;
    float lean = 0.0f, head = 0.0f;
    float frontArm = 0.0f, frontElbow = 0.0f, backArm = 0.0f, backElbow = 0.0f;
    float frontLeg = 0.0f, frontKnee = 0.0f, backLeg = 0.0f, backKnee = 0.0f;
    float weapon = 0.0f;
};

// A motion: poses at times, eased into each other, and tracks of other parts
// (flashes, sounds, shakes). Parts a figure lacks are passed over. Only the
// joints that some key moves get tracks, so that a motion played over
// another (the hit flinches, the cheer) leaves the other joints alone.
struct FigureMotion
{
    const char* name = "";
    bool common = false; // every figure has it under its own name
    Ease ease = Ease::Smooth;
    float loopStart = 0.0f;
    std::vector<std::pair<float, const char*>> poses; // time, pose name
    std::vector<TrackEntry> extra;
};

std::vector<FigureEntry> Figures();
std::vector<FigurePose> FigurePoses();
std::vector<FigureMotion> FigureMotions();
// Every puppet that is not a figure.
std::vector<PuppetEntry> PropPuppets();

// Who asks puppets for animations. A requester is the code that plays
// animations by name (a class, or a class's function, of the game code) and
// the roles of the puppets it plays them on; the animations themselves are
// collected from the code. A requester with no roles plays no puppet of the
// sample data and says why.
struct AnimationRequester
{
    const char* requester = "";
    uint64_t roles = 0;
    const char* reason = "";
};
std::vector<AnimationRequester> AnimationRequesters();

// Animations that data names rather than code: the combo moves of the
// fighters' and enemies' templates, the character screens' poses and the
// front end's puppets. Each puppet of the roles must have them.
struct DataAnimations
{
    uint64_t roles = 0;
    const char* puppet = ""; // one puppet's path instead of roles
    std::vector<const char*> animations;
    const char* source = "";
};
std::vector<DataAnimations> DataNamedAnimations();

// The attack timing every attack motion keeps, for the combo settings that
// drive an attack by animation time: the wind-up ends, the blow lands and
// the recovery ends at these times.
constexpr float kAttackWindupEnd = 0.2f;
constexpr float kAttackHitTime = 0.3f;
constexpr float kAttackRecoveryEnd = 0.6f;

// ---- The UI screens: *Screens.cpp and ScreenLookups.cpp --------------------
//
// A screen is a tree of elements in the screen file's own terms (the
// writer's descriptions): anchoring modes and boxes in UI units (1080 high,
// 1080 x aspect wide), text ids, textures, puppets. Ids are given by the
// builder in tree order; neighbours for pad navigation, and the scroll bars
// of grids and scroll panels, are named here and resolved to ids (among the
// element's siblings first, then anywhere in the screen, where the name must
// be unique). Each screen lays its content out in a safe-zone panel with
// centred or edge anchors, so that it fits 16:9, 16:10 and 4:3 alike.

struct ScreenElement
{
    formats::UIElementDesc element; // its children are below, not in it
    std::vector<ScreenElement> children;
    std::string left, right, up, down; // neighbours by name; "" for none
    std::string scrollBar;             // grids and scroll panels: the bar
};

struct ScreenEntry
{
    std::string name; // the file is "DATA:UI\\Screens\\<name>.screen"
    std::vector<ScreenElement> elements;
    // What the screen's help bars say when the focused element says
    // nothing: a string id per help-button slot (the pad's button number).
    formats::UIHelpLabels helpLabels = formats::NoUIHelpLabels();
};

// The screens of each file, and all of them.
std::vector<ScreenEntry> FrontEndScreens();
std::vector<ScreenEntry> MainMenuScreens();
std::vector<ScreenEntry> SessionScreens();
std::vector<ScreenEntry> GameScreens();
std::vector<ScreenEntry> VoyageScreens();
std::vector<ScreenEntry> DialogScreens();
std::vector<ScreenEntry> Screens();

// An element that the front end, a state, a pane or a dialog looks up: the
// screen, the element's path of names from the screen (each found below the
// one before it: "PanelPlayer/PanelStore/LabelCost"), and the type it must
// have (formats::UIType).
struct ScreenLookup
{
    const char* screen = "";
    std::string path;
    int32_t type = 0;
};
std::vector<ScreenLookup> ScreenLookups();

// The sprite files the screens name (UISprites.cpp), written whole.
struct SpriteFileEntry
{
    std::string path;
    std::vector<uint8_t> bytes;
};
std::vector<SpriteFileEntry> UISprites();

} // namespace tools::sample

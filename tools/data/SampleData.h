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
//
// To add a texture, append a line to the table in Textures.cpp; to add a
// string, add its id and text to Strings.cpp. The data tool (fjdata) turns
// the tables into the archive and the banks; the order of a table does not
// change the files (every list is sorted before it is written).
#include <cstdint>
#include <string>
#include <vector>

#include "formats/GlobalSettingsWriter.h"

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
// The folder under "Loc/" of each language, in language-index order; the
// first is English. The others get a file without texts, so that every
// lookup falls back to the missing-string text.
std::vector<std::string> LanguageFolders();

// ---- Fonts.cpp ----------------------------------------------------------

struct FontEntry
{
    // The string (2, 3 or 4) whose text names the font: "DATA:Fonts/<name>.font".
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
    Disc, // face buttons and the sticks
    Wide, // shoulders and triggers: a rounded bar
    Pill, // Back and Start: a small rounded bar
};

struct ButtonGlyphEntry
{
    uint32_t codePoint = 0;
    GlyphBody body = GlyphBody::Disc;
    GlyphMark mark = GlyphMark::Text;
    const char* text = ""; // for GlyphMark::Text
    // The texture of the same icon, for screens that show a button alone.
    const char* texture = "";
    uint32_t colour = 0xFFFFFFFF; // ARGB of the texture's body
};

// Both icon sets (0xFFF0-0xFFFB and 0xFFE0-0xFFEB), in every font.
std::vector<ButtonGlyphEntry> ButtonGlyphs();

// ---- Textures.cpp -------------------------------------------------------

// What a texture looks like; the generators live in TextureGenerator.cpp.
enum class TexturePattern
{
    Solid,    // one colour all over
    Frame,    // a rounded border, open inside
    Panel,    // a rounded, bordered stone panel for nine-slicing
    Button,   // a raised rounded button face
    Bar,      // a horizontal bar with a highlight
    BarBack,  // the dark groove behind a bar
    Disc,     // a round icon with a rim
    Diamond,  // a diamond icon with a rim
    Shield,   // a shield-shaped icon
    Portrait, // a framed head-and-shoulders silhouette
    Glow,     // a soft round particle
    Spark,    // a four-pointed star particle
    Smoke,    // a noisy soft puff
    Sky,      // a vertical gradient with hills, opaque
    Ground,   // a tiling noisy ground, opaque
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
};

std::vector<SoundEntry> Sounds();
// The parameters every music event has, besides "strength".
std::vector<std::string> MusicParameters();
// Every bus the banks list, whether or not an event uses it.
std::vector<std::string> Buses();
// Samples per second of every sound.
constexpr int32_t kSampleRate = 22050;

} // namespace tools::sample

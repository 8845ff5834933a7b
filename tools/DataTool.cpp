/*
 * Turns the tables of the sample namespace into one archive and a set of sound banks, and writes
 * them below the folder named on the command line. RunDataTool makes the folder, has
 * MakeSampleFiles build everything in memory, packs the archive list with BuildArchive and only
 * then writes files. The Make functions append name and bytes pairs to a list, add to one shared
 * SampleDataCounts and, MakeGradingTables apart, return an empty string or the reason they
 * stopped. The first such reason ends the build. The archive list is sorted and checked for
 * clashing names before the banks are made into their own list.
 */
#include "tools/DataTool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <thread>

#include "formats/ArchiveWriter.h"
#include "formats/AttackPatternWriter.h"
#include "formats/BackgroundWriter.h"
#include "formats/BankWriter.h"
#include "formats/ColorGradingWriter.h"
#include "formats/ConsumableWriter.h"
#include "formats/EntityFileWriter.h"
#include "formats/EquipmentWriter.h"
#include "formats/GlobalSettingsWriter.h"
#include "formats/GroupWriter.h"
#include "formats/LevelWriters.h"
#include "formats/LocFileWriter.h"
#include "formats/ProceduralWriter.h"
#include "formats/SimulationWriters.h"
#include "tools/BankTool.h"
#include "tools/EngineShaders.h"
#include "tools/PuppetBuilder.h"
#include "tools/ScreenBuilder.h"
#include "tools/ShaderBuilder.h"
#include "tools/SoundSynth.h"
#include "tools/TextureGenerator.h"
#include "tools/ToolCommon.h"
#include "tools/data/Effects.h"
#include "tools/data/Models.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/SceneryLater.h"

namespace fs = std::filesystem;

namespace tools
{
namespace
{

// The text every lookup of an absent string yields; the fonts must draw it.
constexpr const char* kMissingText = "** MISSING LOC STRING **";
// Exclusive upper bound of the string ids, so 19998 is the last one accepted. The error text in
// MakeLocalisation spells that number out and has to change along with this one.
constexpr int32_t kEndStringId = 19999;
// The strings that name the fonts.
constexpr int32_t kFontStrings[] = {2, 3, 4};
// Button icons as textures: the height they are drawn at.
constexpr uint32_t kButtonTextureHeight = 56;

// Table paths may carry a "DATA:" prefix that archive names do not have: "DATA:Loc\a.dat" becomes
// "Loc\a.dat". A path without the prefix comes back unchanged, and the match is case-sensitive.
std::string AfterData(const std::string& path)
{
    const std::string prefix = "DATA:";
    // With a start position of 0, rfind can only match at the very beginning, so the same letters
    // further inside a path are left alone.
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

// The name the game files an entry under: slashes, upper case.
std::string Normalised(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
    {
        if (c == '\\')
        {
            c = '/';
        }
        else if (c >= 'a' && c <= 'z')
        {
            // Only a to z are changed, by arithmetic and without the locale, so bytes of non-ASCII
            // characters stay as they are and the result is the same on every machine.
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Checks the string table as a whole before anything is added to the list: ids in range, no id
// twice, font names present. Each language folder then receives the same English table.
std::string MakeLocalisation(std::vector<DataFile>& out, SampleDataCounts& counts)
{
    std::vector<sample::StringEntry> strings = sample::EnglishStrings();
    // Sorting by id brings equal ids next to each other, which is what lets the loop below find
    // duplicates by looking only at the previous entry.
    std::sort(strings.begin(), strings.end(),
              [](const sample::StringEntry& a, const sample::StringEntry& b)
              { return a.id < b.id; });
    for (size_t i = 0; i < strings.size(); ++i)
    {
        if (strings[i].id < 0 || strings[i].id >= kEndStringId)
        {
            return "string id " + std::to_string(strings[i].id) + " is outside 0 to 19998";
        }
        if (i > 0 && strings[i].id == strings[i - 1].id)
        {
            return "string id " + std::to_string(strings[i].id) + " is listed twice";
        }
    }
    formats::LocFileWriter english;
    for (const sample::StringEntry& entry : strings)
    {
        english.Add(entry.id, entry.text);
    }
    // English alone: the game supports no other language (a language
    // switch falls back to English), so another language's table would be
    // data that nothing reads. The table names the fonts too.
    for (int32_t id : kFontStrings)
    {
        auto found = std::find_if(strings.begin(), strings.end(),
                                  [id](const sample::StringEntry& e) { return e.id == id; });
        if (found == strings.end())
        {
            return "string " + std::to_string(id) + " (a font name) is missing";
        }
    }
    const std::vector<std::string> languages = sample::LanguageFolders();
    for (const std::string& language : languages)
    {
        out.emplace_back("Loc\\" + language + "\\localize.dat", english.Build());
    }
    // Counts the entries of one table, not multiplied by the number of language folders it is
    // copied to.
    counts.strings = strings.size();
    counts.languages = languages.size();
    return "";
}

// Collects one set of code points for all fonts, renders the fonts in parallel, then gathers the
// results in table order. A character used in any text is therefore asked of every font.
std::string MakeFonts(std::vector<DataFile>& out, SampleDataCounts& counts)
{
    // Latin-1, every character of the texts, and the missing-string text.
    std::set<uint32_t> wanted;
    for (uint32_t c = 0x20; c <= 0xFF; ++c)
    {
        wanted.insert(c);
    }
    for (const sample::StringEntry& entry : sample::EnglishStrings())
    {
        for (uint32_t c : CodePointsOf(entry.text))
        {
            // Control characters in the texts, such as line breaks, are not requested as glyphs.
            if (c >= 0x20)
            {
                wanted.insert(c);
            }
        }
    }
    for (uint32_t c : CodePointsOf(kMissingText))
    {
        wanted.insert(c);
    }
    // The set has already removed duplicates and sorted the code points, so each font gets the
    // same ascending list however the texts are ordered.
    const std::vector<uint32_t> codePoints(wanted.begin(), wanted.end());
    const std::vector<sample::ButtonGlyphEntry> buttons = sample::ButtonGlyphEntries();
    const std::vector<sample::FontEntry> fonts = sample::Fonts();

    // One thread a font: each renders with its own FreeType library.
    std::vector<std::vector<DataFile>> files(fonts.size());
    // The three result vectors get their full size before any thread starts. Each worker writes
    // only to the slot of its own index, so no lock is needed; growing one of them while workers
    // run would move the slots under them.
    std::vector<std::string> problems(fonts.size());
    std::vector<FontBuildSummary> summaries(fonts.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs. Everything else is captured by reference and has to outlive the join below.
        workers.emplace_back(
            [&, i]
            { problems[i] = BuildSdfFont(fonts[i], codePoints, buttons, files[i], summaries[i]); });
    }
    // All threads are joined before any result is looked at. Returning early on a problem with a
    // thread still joinable would end the program, as the std::thread destructor calls
    // std::terminate.
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    // Results are taken in font order, not in the order the threads finished, so neither the file
    // list nor the problem reported depends on timing.
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        if (!problems[i].empty())
        {
            return problems[i];
        }
        std::move(files[i].begin(), files[i].end(), std::back_inserter(out));
        counts.glyphs += summaries[i].glyphs;
        counts.fontPages += summaries[i].pages;
    }
    counts.fonts = fonts.size();
    return "";
}

// Every texture raises the total and the counter of its own encoding, so the three encoding
// counters add up to the total. A new encoding needs a case here to keep that true.
void CountEncoding(sample::TextureEncoding encoding, SampleDataCounts& counts)
{
    ++counts.textures;
    switch (encoding)
    {
    case sample::TextureEncoding::Raw:
        ++counts.rawTextures;
        break;
    case sample::TextureEncoding::Bc1:
        ++counts.bc1Textures;
        break;
    case sample::TextureEncoding::Bc3:
        ++counts.bc3Textures;
        break;
    }
}

// Makes two groups of textures: the painted ones from the table, each with its own encoding and
// mip setting, and the button icons, which are stored raw and without mips. A problem is reported
// with the path of the texture it belongs to.
std::string MakeTextures(std::vector<DataFile>& out, SampleDataCounts& counts)
{
    for (const sample::TextureEntry& entry : sample::Textures())
    {
        std::vector<uint8_t> file;
        const RgbaImage image = PaintTexture(entry);
        if (std::string problem = EncodeTexture(image, entry.encoding, entry.mips, file);
            !problem.empty())
        {
            return std::string(entry.path) + ": " + problem;
        }
        out.emplace_back(AfterData(entry.path), std::move(file));
        CountEncoding(entry.encoding, counts);
    }
    // The button icons, from the same outlines as the font glyphs.
    GlyphRenderer renderer;
    const std::string face = std::string(sample::FontFolder()) + "/DejaVuSans-Bold.ttf";
    // The face is opened once, before the loop, and the one renderer then serves all the icons.
    // The height given here is the same constant that RenderButton gets below, so the two should
    // be changed together.
    if (std::string problem = renderer.Open(face, kButtonTextureHeight, 4); !problem.empty())
    {
        return "button icons: " + problem;
    }
    for (const sample::ButtonGlyphEntry& button : sample::ButtonGlyphEntries())
    {
        // A button with an empty texture path gets no icon file and is not counted as a texture;
        // MakeFonts still hands it to the font builder, which receives the full list.
        if (button.texture[0] == '\0')
        {
            continue;
        }
        const DistanceField field = renderer.RenderButton(button, kButtonTextureHeight);
        std::vector<uint8_t> file;
        if (std::string problem = EncodeTexture(PaintField(field, button.colour),
                                                sample::TextureEncoding::Raw, false, file);
            !problem.empty())
        {
            return std::string(button.texture) + ": " + problem;
        }
        out.emplace_back(AfterData(button.texture), std::move(file));
        CountEncoding(sample::TextureEncoding::Raw, counts);
    }
    return "";
}

std::string MakeShaders(std::vector<DataFile>& out, SampleDataCounts& counts)
{
    for (const ShaderDescription& description : EngineShaderSet())
    {
        // Each description is checked before it is built, so a faulty one stops the run with its
        // reason instead of ending up as a shader file.
        if (std::string problem = CheckDescription(description); !problem.empty())
        {
            return problem;
        }
        out.emplace_back("Shaders\\" + description.name + ".shader", BuildShaderFile(description));
        ++counts.shaders;
    }
    return "";
}

// Packs a colour as 0xAARRGGBB with full alpha. Clamping to 0..1 before scaling keeps each channel
// within its 8 bits, so it cannot spill into its neighbour. For (1.0, 0.5, 0.0) the channels are
// 255, 128 (127.5 rounded up) and 0, giving 0xFFFF8000.
uint32_t DataToolPacked(float r, float g, float b)
{
    auto channel = [](float v)
    { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// Fills each table with size cubed colours, starting from an even ramp and applying the tint,
// saturation, brightness and contrast of the grade in that order. The steps do not commute, so
// reordering them changes the look of every table.
void MakeGradingTables(std::vector<DataFile>& out, SampleDataCounts& counts)
{
    const int32_t size = sample::kGradingTableSize;
    for (const sample::GradingEntry& grade : sample::GradingTables())
    {
        formats::ColorGradingWriter writer;
        writer.size = size;
        // Red runs fastest, then green, then blue, so the colour for (r, g, b) lands at index r +
        // size * (g + size * b). Swapping the loops would swap the channels of the lookup.
        for (int32_t b = 0; b < size; ++b)
        {
            for (int32_t g = 0; g < size; ++g)
            {
                for (int32_t r = 0; r < size; ++r)
                {
                    // Dividing by size - 1 makes the last step exactly 1.0; with 16 steps, index
                    // 15 gives 15 / 15. The size must be at least 2, or this divides by zero.
                    const float top = static_cast<float>(size - 1);
                    float c[3] = {r / top * grade.tint[0], g / top * grade.tint[1],
                                  b / top * grade.tint[2]};
                    // Taken from the tinted colour before the loop below overwrites it, since all
                    // three channels must blend towards the same grey. The weights add up to 1, so
                    // a grey input keeps its value at any saturation.
                    const float luminance = 0.3086f * c[0] + 0.6094f * c[1] + 0.0820f * c[2];
                    for (float& v : c)
                    {
                        v = (1.0f - grade.saturation) * luminance + grade.saturation * v;
                        v += grade.brightness;
                        // Contrast stretches around the middle value 0.5, which itself stays put.
                        // With saturation 1, brightness 0.1 and contrast 2, an input of 0.6
                        // becomes 0.7 and then 0.9. Results outside 0..1 are left for
                        // DataToolPacked to clamp.
                        v = (v - 0.5f) * grade.contrast + 0.5f;
                    }
                    writer.colours.push_back(DataToolPacked(c[0], c[1], c[2]));
                }
            }
        }
        out.emplace_back(AfterData(grade.path), writer.Build());
        ++counts.gradingTables;
    }
}

// Puppets are built against the sizes of the textures in the same table that MakeTextures paints
// from, so changing a texture's size there also changes what the puppets are built with.
std::string MakePuppets(std::vector<DataFile>& out, SampleDataCounts& counts)
{
    std::vector<sample::PuppetEntry> puppets;
    if (std::string problem = SamplePuppets(puppets); !problem.empty())
    {
        return problem;
    }
    const TextureSizes textures = TextureSizesOf(sample::Textures());
    for (const sample::PuppetEntry& puppet : puppets)
    {
        std::vector<uint8_t> file;
        if (std::string problem = BuildPuppetFile(puppet, textures, file); !problem.empty())
        {
            return problem;
        }
        out.emplace_back(AfterData(puppet.path), std::move(file));
        ++counts.puppets;
        counts.animations += puppet.animations.size();
    }
    return "";
}

std::string MakeScreens(std::vector<DataFile>& out, SampleDataCounts& counts)
{
    for (const sample::ScreenEntry& screen : sample::Screens())
    {
        std::vector<uint8_t> file;
        if (std::string problem = BuildScreenFile(screen, file); !problem.empty())
        {
            return problem;
        }
        out.emplace_back(AfterData(ScreenPath(screen.name)), std::move(file));
        ++counts.screens;
    }
    // The bytes are moved out of the entries, so a list must not be read again after its loop.
    // Sprite files have no counter of their own and show up only in the number of archive entries.
    for (sample::SpriteFileEntry& sprite : sample::UISprites())
    {
        out.emplace_back(AfterData(sprite.path), std::move(sprite.bytes));
    }
    for (sample::SpriteFileEntry& sprite : sample::ScenerySprites())
    {
        out.emplace_back(AfterData(sprite.path), std::move(sprite.bytes));
    }
    return "";
}

// Every template of the tables, each written by its kind's writer.
std::string MakeTemplates(std::vector<DataFile>& out, SampleDataCounts& counts)
{
    // A fighter raises both its own counter and the entity counter, as an enemy does below. Props
    // and objects raise the entity counter alone, so the total is larger than fighters and enemies
    // together whenever there are any of those.
    for (const sample::FighterEntry& fighter : sample::Fighters())
    {
        out.emplace_back(AfterData(fighter.entity.path),
                         formats::BuildEntityFile(fighter.entity.record));
        ++counts.fighters;
        ++counts.entities;
    }
    for (const sample::EntityEntry& entity : sample::EnemyEntities())
    {
        out.emplace_back(AfterData(entity.path), formats::BuildEntityFile(entity.record));
        ++counts.enemies;
        ++counts.entities;
    }
    for (const sample::EntityEntry& entity : sample::PropEntities())
    {
        out.emplace_back(AfterData(entity.path), formats::BuildEntityFile(entity.record));
        ++counts.entities;
    }
    for (const sample::EntityEntry& entity : sample::ObjectEntities())
    {
        out.emplace_back(AfterData(entity.path), formats::BuildEntityFile(entity.record));
        ++counts.entities;
    }
    for (const sample::GroupEntry& group : sample::Groups())
    {
        out.emplace_back(AfterData(group.path), formats::BuildGroupFile(group.record));
        ++counts.groups;
    }
    for (const sample::PatternEntry& pattern : sample::AttackPatterns())
    {
        out.emplace_back(AfterData(pattern.path), formats::BuildAttackPatternFile(pattern.record));
        ++counts.attackPatterns;
    }
    for (const sample::EquipmentEntry& item : sample::Equipment())
    {
        out.emplace_back(AfterData(item.path), formats::BuildEquipmentFile(item.record));
        ++counts.equipment;
    }
    for (const sample::ConsumableEntry& item : sample::Consumables())
    {
        out.emplace_back(AfterData(item.path), formats::BuildConsumableFile(item.record));
        ++counts.consumables;
    }
    for (const sample::LaneEntry& lane : sample::Lanes())
    {
        out.emplace_back(AfterData(lane.path), formats::BuildLaneFile(lane.record));
        ++counts.lanes;
    }
    for (const sample::ProceduralEntry& dressing : sample::Procedurals())
    {
        out.emplace_back(AfterData(dressing.path), formats::BuildProceduralFile(dressing.record));
        ++counts.procedurals;
    }
    for (const sample::BackgroundEntry& background : sample::Backgrounds())
    {
        out.emplace_back(AfterData(background.path),
                         formats::BuildBackgroundFile(background.record));
        ++counts.backgrounds;
    }
    for (const sample::ChunkEntry& chunk : sample::Chunks())
    {
        out.emplace_back(AfterData(chunk.path), formats::BuildChunkFile(chunk.record));
        ++counts.chunks;
    }
    for (const sample::DestinationEntry& destination : sample::Destinations())
    {
        out.emplace_back(AfterData(destination.path),
                         formats::BuildDestinationFile(destination.record));
        ++counts.destinations;
    }
    for (const sample::LightingEntry& setup : sample::LightingSetups())
    {
        out.emplace_back(AfterData(setup.path), formats::BuildLightingSetupFile(setup.record));
        ++counts.lightingSetups;
    }
    // No step here reports a problem; the string is returned so that the function has the same
    // type as the other makers in the MakeSampleFiles loop.
    return "";
}

// Synthesizes each sound, adds it to the bank it names along with one event that plays it, and
// builds the banks once all sounds are in. Banks come into being on first use and are kept by
// name, so they are built in name order.
std::string MakeBanks(std::vector<DataFile>& out, SampleDataCounts& counts)
{
    std::vector<sample::SoundEntry> sounds = sample::Sounds();
    // Sorting by event path fixes the order in which sounds and events enter their banks, whatever
    // the order of the table.
    std::sort(sounds.begin(), sounds.end(),
              [](const sample::SoundEntry& a, const sample::SoundEntry& b)
              { return std::string(a.path) < std::string(b.path); });
    std::map<std::string, BankPacker> banks;
    for (const sample::SoundEntry& sound : sounds)
    {
        BankPacker& bank = banks[sound.bank];
        // No events yet means the bank was created by the lookup just above. Each sound either
        // adds an event or ends the function, so the buses are added once per bank, and each bank
        // lists all of them, used or not.
        if (bank.GetEventCount() == 0)
        {
            for (const std::string& bus : sample::Buses())
            {
                if (std::string problem = bank.AddBus(bus); !problem.empty())
                {
                    return problem;
                }
            }
        }
        int32_t index = -1;
        if (std::string problem = bank.AddSound(
                formats::MakeWave(SynthesizeSound(sound), 1, sample::kSampleRate), index);
            !problem.empty())
        {
            return std::string(sound.path) + ": " + problem;
        }
        formats::BankEventDesc event;
        event.path = sound.path;
        event.oneShot = !sound.loop;
        event.is3D = sound.is3D;
        event.bus = sound.bus;
        // The event refers to its sound by the index AddSound gave out, so the sound has to be
        // added to the same bank first.
        event.sound = index;
        event.minDistance = 1.0f;
        event.maxDistance = 30.0f;
        // Music is tested before looping, so a looping music event fades for 800 ms, not 100.
        // Other loops get 100 ms, and sounds that end by themselves stop without a fade.
        event.fadeOutMs = sound.music ? 800 : sound.loop ? 100 : 0;
        // The numbers are minimum, maximum and default. The value scales the volume and starts at
        // 1, so an event whose strength is never set plays at full volume.
        event.parameters.push_back(
            {"strength", 0.0f, 1.0f, 1.0f, formats::BankWriter::kRoleVolume});
        if (sound.speed)
        {
            event.parameters.push_back(
                {"speed", 0.0f, 1.0f, 1.0f, formats::BankWriter::kRoleVolume});
        }
        if (sound.music)
        {
            // The in-game music's parameters, with ranges wide enough for
            // every value the game sends.
            event.parameters.push_back({"intensity", 0.0f, 10.0f, 0.0f, 0});
            // This one and the boss health start at the top of their range, while intensity and
            // progress start at 0. None of the four is given the volume role.
            event.parameters.push_back({"result", 0.0f, 10.0f, 10.0f, 0});
            event.parameters.push_back({"progress", 0.0f, 100.0f, 0.0f, 0});
            event.parameters.push_back({"bosshealth", 0.0f, 1.0f, 1.0f, 0});
        }
        if (std::string problem = bank.AddEvent(std::move(event)); !problem.empty())
        {
            return problem;
        }
    }
    for (const auto& [name, bank] : banks)
    {
        std::vector<uint8_t> bytes;
        if (std::string problem = bank.Build(bytes); !problem.empty())
        {
            return name + ": " + problem;
        }
        counts.events += bank.GetEventCount();
        counts.sounds += bank.GetSoundCount();
        // The bank's name is used as it stands, without AfterData, because RunDataTool writes it
        // as a file name inside the bank folder and not as an archive entry.
        out.emplace_back(name, std::move(bytes));
    }
    counts.banks = banks.size();
    return "";
}

std::string MakeEffects(std::vector<DataFile>& out, SampleDataCounts& counts)
{
    for (const sample::EffectEntry& effect : sample::VisualEffects())
    {
        out.emplace_back(AfterData(effect.path), effect.file.Build());
        ++counts.effects;
    }
    return "";
}

// Models have no counter, so the parameter is unnamed; it stays because the maker loop needs the
// same signature from each function.
std::string MakeModels(std::vector<DataFile>& out, SampleDataCounts& /*counts*/)
{
    for (sample::ModelEntry& model : sample::Models())
    {
        out.emplace_back(AfterData(model.path), std::move(model.file));
    }
    return "";
}

// Formats a byte count with two decimals: 1572864 gives "1.50 MiB". Even the largest 64-bit count
// needs only 22 characters with the terminator, so the buffer is large enough.
std::string MiB(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

} // namespace

// Both results are reset first, so a reused object carries nothing over from an earlier call. When
// a problem is returned, the lists hold only what was made up to then and must not be written.
std::string MakeSampleFiles(SampleFiles& files, SampleDataCounts& counts)
{
    files = SampleFiles();
    counts = SampleDataCounts();
    std::vector<DataFile>& archive = files.archive;
    // The braced list only compiles while all makers have exactly the same type. MakeGradingTables
    // returns nothing, which is why it is called on its own after the loop.
    for (auto make : {&MakeLocalisation, &MakeFonts, &MakeTextures, &MakeShaders, &MakePuppets,
                      &MakeScreens, &MakeTemplates, &MakeEffects, &MakeModels})
    {
        if (std::string problem = make(archive, counts); !problem.empty())
        {
            return problem;
        }
    }
    MakeGradingTables(archive, counts);
    archive.emplace_back(AfterData(sample::GlobalSettingsPath()),
                         formats::BuildGlobalSettingsFile(sample::GlobalSettings()));
    counts.settings = 1;

    // Sorting by the normalised name puts names that differ only in case or slash direction side
    // by side for the check below. It also makes the archive's order independent of the order in
    // which the makers ran.
    std::sort(archive.begin(), archive.end(),
              [](const DataFile& a, const DataFile& b)
              { return Normalised(a.first) < Normalised(b.first); });
    for (size_t i = 1; i < archive.size(); ++i)
    {
        // For example, "Shaders\A.shader" and "shaders/a.shader" both normalise to
        // "SHADERS/A.SHADER". The message shows the two original spellings so that both table
        // entries can be found.
        if (Normalised(archive[i].first) == Normalised(archive[i - 1].first))
        {
            return "'" + archive[i - 1].first + "' and '" + archive[i].first +
                   "' are the same file to the game";
        }
    }
    return MakeBanks(files.banks, counts);
}

// Adds the entries in the order given and does no sorting or duplicate check itself;
// MakeSampleFiles has done both for the list it returns.
std::vector<uint8_t> BuildArchive(const std::vector<DataFile>& entries)
{
    formats::ArchiveWriter writer;
    for (const auto& [name, bytes] : entries)
    {
        writer.AddSmallest(name, bytes);
    }
    return writer.Build();
}

int RunDataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2 || args[0] != "build")
    {
        err << "usage: fjdata build <folder>\n";
        return kToolUsage;
    }
    // The time is only printed; nothing of it reaches the files.
    const auto start = std::chrono::steady_clock::now();
    const fs::path folder = args[1];
    // The folder first: a destination that cannot hold the files is refused
    // before the work of making them.
    std::error_code error;
    // Creates the missing parents too, so the target folder for the archive exists afterwards as
    // well. A folder that is already there is no error, and the error_code form reports failure
    // through the variable instead of throwing a filesystem error.
    fs::create_directories(folder / kBankFolder, error);
    if (error)
    {
        err << "fjdata: cannot make '" << Printable((folder / kBankFolder).string())
            << "': " << error.message() << "\n";
        return kToolFailed;
    }
    SampleFiles files;
    SampleDataCounts counts;
    if (std::string problem = MakeSampleFiles(files, counts); !problem.empty())
    {
        err << "fjdata: " << Printable(problem) << "\n";
        return kToolFailed;
    }
    const std::vector<uint8_t> archive = BuildArchive(files.archive);
    // The archive is written before the banks. If a later bank cannot be written, the function
    // returns at once and the files already written stay on disk.
    if (!WriteWholeFile(folder / "data.torve", archive))
    {
        err << "fjdata: cannot write '" << Printable((folder / "data.torve").string()) << "'\n";
        return kToolFailed;
    }
    uint64_t bankBytes = 0;
    for (const auto& [name, bytes] : files.banks)
    {
        const fs::path path = folder / kBankFolder / name;
        if (!WriteWholeFile(path, bytes))
        {
            err << "fjdata: cannot write '" << Printable(path.string()) << "'\n";
            return kToolFailed;
        }
        bankBytes += bytes.size();
    }
    // Measured after the last bank is written, so the printed time covers making, packing and
    // writing.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char took[32];
    std::snprintf(took, sizeof(took), "%.2f s", seconds);
    out << "fjdata: " << Printable((folder / "data.torve").string()) << ": " << files.archive.size()
        << " entries, " << MiB(archive.size()) << "; " << counts.banks << " banks, "
        << MiB(bankBytes) << "; built in " << took << "\n";
    out << "fjdata: " << counts.strings << " English strings in " << counts.languages
        << (counts.languages == 1 ? " language, " : " languages, ") << counts.fonts << " fonts ("
        << counts.glyphs << " glyphs on " << counts.fontPages << " pages), " << counts.textures
        << " textures (" << counts.rawTextures << " raw, " << counts.bc1Textures << " BC1, "
        << counts.bc3Textures << " BC3), " << counts.shaders << " shaders, " << counts.gradingTables
        << " grading tables, " << counts.settings << " settings record, " << counts.puppets
        << " puppets (" << counts.animations << " animations), " << counts.screens << " screens, "
        << counts.events << " sound events\n";
    // The bracket names only fighters and enemies, while the entity total also includes props and
    // objects, so the two numbers inside need not add up to it.
    out << "fjdata: templates: " << counts.entities << " entities (" << counts.fighters
        << " warriors, " << counts.enemies << " enemies), " << counts.attackPatterns
        << " attack patterns, " << counts.groups << " groups, " << counts.equipment
        << " equipment, " << counts.consumables << " consumables, " << counts.lanes << " lanes, "
        << counts.procedurals << " procedurals, " << counts.backgrounds << " backgrounds, "
        << counts.lightingSetups << " lighting setups, " << counts.chunks << " chunks, "
        << counts.destinations << " destinations\n";
    out << "fjdata: " << counts.effects << " visual effects\n";
    return kToolOk;
}

} // namespace tools

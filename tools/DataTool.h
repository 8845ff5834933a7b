#pragma once
// The data tool behind `fjdata`, a library so tests can run it in process:
//
//   fjdata build <folder>
//
// writes <folder>/data.torve (every game file the start-up needs: the
// localisation files, the fonts with their pages, the textures, the shader
// set, the colour-grading tables and the global settings; the puppets of
// the fighters, the enemies and the front end; the UI screens; the
// templates: the warriors, the enemies and the crab boss and the other
// entities, attack patterns, wave line-ups, equipment, consumables, lane
// pieces with their procedural dressing, backgrounds, lighting setups, and
// the destinations of the sample voyage with their chunks; the visual
// effects)
// and the sound banks under <folder>/fmod/desktop/, and nothing else. The content is
// declared in the tables of tools/data/.
//
// The build is deterministic: fixed seeds, sorted order, no clock in the
// files; two builds are byte for byte the same. The tool prints how long the
// build took and how large the archive is.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/SdfFontBuilder.h"

namespace tools
{

struct SampleDataCounts
{
    size_t strings = 0;   // English texts
    size_t languages = 0; // localisation files
    size_t fonts = 0;
    size_t glyphs = 0;
    size_t fontPages = 0;
    size_t textures = 0; // generated textures (font pages not counted)
    size_t rawTextures = 0;
    size_t bc1Textures = 0;
    size_t bc3Textures = 0;
    size_t shaders = 0;
    size_t gradingTables = 0;
    size_t settings = 0;
    size_t banks = 0;
    size_t events = 0;
    size_t sounds = 0;
    size_t puppets = 0;
    size_t animations = 0; // over all puppets
    size_t screens = 0;
    // Templates, by kind.
    size_t entities = 0;
    size_t fighters = 0;
    size_t enemies = 0;
    size_t attackPatterns = 0;
    size_t groups = 0;
    size_t procedurals = 0;
    size_t backgrounds = 0;
    size_t chunks = 0;
    size_t destinations = 0;
    size_t equipment = 0;
    size_t consumables = 0;
    size_t lanes = 0;
    size_t lightingSetups = 0;
    size_t effects = 0; // visual-effect files
};

struct SampleFiles
{
    // Archive entries: the path after "DATA:" (backslashes) and the bytes,
    // sorted by the name the game files them under.
    std::vector<DataFile> archive;
    // Bank file names and their bytes.
    std::vector<DataFile> banks;
};

// Everything in memory. "" or what went wrong.
std::string MakeSampleFiles(SampleFiles& files, SampleDataCounts& counts);

// The archive image of the files (entries compressed when that is smaller).
std::vector<uint8_t> BuildArchive(const std::vector<DataFile>& entries);

// `args` are the words after the program name. Returns the exit status
// (kToolOk, kToolFailed or kToolUsage).
int RunDataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Where the banks go below the data folder.
constexpr const char* kBankFolder = "fmod/desktop";

} // namespace tools

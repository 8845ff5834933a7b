/*
 * Tallies which kinds of game object a played run makes and runs, and turns the tally into tables
 * that can be printed, saved, read back and merged. Census::Begin empties one shared tally and
 * installs Listen, which counts each report in the row of its kind and notes the current place at
 * the first one. Census::End takes the listener away, probes the game's factories so that kinds
 * never reported get a row too, and hands the rows over as a CensusTable. PublishCensus saves such
 * a table with the token of its census run; ReadCensusTable checks age, format and token before
 * merging it into another. UnrunKinds then lists what is registered but never ran, less the
 * exclusions.
 */
#include "Census.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>
#include <typeinfo>
#include <unordered_map>

#include <cxxabi.h>

#include "animation/PuppetNode.h"
#include "animation/SpriteNodeSet.h"
#include "animation/physics/PuppetPhysicsDefinition.h"
#include "app/shell/GameSwitches.h"
#include "game/characters/ComboStateSettings.h"
#include "game/levels/AttackPatternTemplate.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/DestinationEvent.h"
#include "game/levels/MovingChunkBehaviour.h"
#include "game/levels/TriggerResultNode.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EventAction.h"
#include "game/objects/GameTemplate.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/procedural/SceneElement.h"
#include "net/NetMessage.h"
#include "render/commands/PooledRenderBuffer.h"
#include "ui/elements/UIElementFactory.h"
#include "visfx/EmitterShape.h"
#include "visfx/TransformObjectBaseTemplate.h"

namespace e2e
{
namespace
{

// Kind numbers the factories are asked about: every table's numbers lie
// below this.
constexpr int32_t kProbedKinds = 1024;

// The demangler returns a malloc'd buffer, so the text is copied before it is freed; freeing null
// after a failure does nothing. A name that cannot be demangled comes back unchanged, and `name`
// itself must not be null.
std::string Demangle(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = status == 0 && readable != nullptr ? readable : name;
    std::free(readable);
    return text;
}

// For a polymorphic type, typeid on a reference gives the class of the object itself, so a factory
// that returns a base pointer still yields the derived name.
template <class T> std::string ClassOf(const T& object)
{
    return Demangle(typeid(object).name());
}

// Reads the low 32 bits as four characters, lowest byte first: 0x44434241 gives "ABCD". End uses
// it to name effect objects that arrived without a name.
std::string TagName(int64_t kind)
{
    std::string tag;
    auto bits = static_cast<uint32_t>(kind);
    for (int i = 0; i < 4; ++i, bits >>= 8)
    {
        tag += static_cast<char>(bits & 0xFF);
    }
    return tag;
}

// What the listener has seen, under one lock: the game reports from its
// loader threads too.
struct Tally
{
    std::mutex lock;
    bool running = false;
    std::string place;
    // (category, kind, class name for kinds without a number) -> row.
    std::map<std::tuple<int, int64_t, std::string>, CensusRow> rows;
    // The row of each report as it arrives, by (category, kind, type-info
    // name for kinds without a number): extensions, states and render
    // commands report thousands of times a second, so the readable name is
    // worked out once.
    struct Seen
    {
        int category;
        int64_t kind;
        const char* name;
        bool operator==(const Seen& other) const
        {
            // Names are compared by address, which is quick but means a numberless kind's name
            // must keep its address and text while the tally is in use. The same text at two
            // addresses takes two entries here, yet both lead to one row, as Row compares the
            // text.
            return category == other.category && kind == other.kind && name == other.name;
        }
    };
    struct SeenHash
    {
        size_t operator()(const Seen& seen) const
        {
            return std::hash<int64_t>()(seen.kind * 31 + seen.category) ^
                   std::hash<const void*>()(seen.name);
        }
    };
    // The pointers lead into `rows`. A std::map never moves its elements when others are added, so
    // they hold until Clear; a container that relocates its rows would leave them dangling.
    std::unordered_map<Seen, CensusRow*, SeenHash> seen;

    // Finds or makes the row of a kind. The name is part of the key only for kinds below zero, so
    // reports of kind 5 with and without a name share a row, and the first name that is not empty
    // stays.
    CensusRow& Row(CensusCategory category, int64_t kind, const std::string& name)
    {
        const auto key =
            std::make_tuple(static_cast<int>(category), kind, kind < 0 ? name : std::string());
        CensusRow& row = rows[key];
        // A row that operator[] has just made still has the default category Count, which no
        // filled row keeps; that marks it as new.
        if (row.category == CensusCategory::Count)
        {
            row.category = category;
            row.kind = kind;
        }
        if (row.name.empty() && !name.empty())
        {
            row.name = name;
        }
        return row;
    }

    // Both go together, since `seen` points into `rows`. The place and the running flag are left
    // to Begin and End.
    void Clear()
    {
        rows.clear();
        seen.clear();
    }
};

Tally& TheTally()
{
    static Tally tally;
    return tally;
}

// Runs on whichever thread reports, wholly under the lock. A kind seen before costs one hash
// lookup; only a new key goes on to demangle its name and search the ordered map.
void Listen(CensusEvent event, CensusCategory category, int64_t kind, const char* name)
{
    Tally& tally = TheTally();
    std::lock_guard<std::mutex> guard(tally.lock);
    // A numbered kind's name need only live for the call: it is no key.
    const Tally::Seen key{static_cast<int>(category), kind, kind < 0 ? name : nullptr};
    auto [found, added] = tally.seen.try_emplace(key, nullptr);
    // A type-info name reads as its class; a path or other text is kept as
    // it is, as it demangles to nothing.
    if (added)
    {
        // The entry was added with a null pointer and is filled before the lock is released, so no
        // other thread can find it empty.
        found->second =
            &tally.Row(category, kind, name == nullptr ? std::string() : Demangle(name));
    }
    CensusRow& row = *found->second;
    // A numbered kind may be reported first without a name and later with one. Both reports have
    // the same key, so the later name is filled in here rather than lost.
    if (row.name.empty() && name != nullptr)
    {
        row.name = Demangle(name);
    }
    switch (event)
    {
    case CensusEvent::Registered:
        row.registered = true;
        break;
    case CensusEvent::Made:
        // The increment yields the old count, so the place is noted only for the first one made;
        // the run count below works the same way.
        if (row.made++ == 0)
        {
            row.firstPlace = tally.place;
        }
        break;
    case CensusEvent::Run:
        if (row.run++ == 0)
        {
            row.firstRunPlace = tally.place;
        }
        break;
    }
}

// Takes no lock: End already holds it while probing, and std::mutex cannot be locked twice by one
// thread. Only the flag is set, so counts gathered during play stay as they are.
void Register(Tally& tally, CensusCategory category, int64_t kind, const std::string& name)
{
    tally.Row(category, kind, name).registered = true;
}

// The name less `suffix` ("VisualsExtensionTemplate" less "Template").
std::string WithoutSuffix(std::string name, const std::string& suffix)
{
    // The name must be longer than the suffix, so one that is nothing but the suffix stays whole
    // instead of becoming empty. An empty suffix changes nothing.
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    {
        name.resize(name.size() - suffix.size());
    }
    return name;
}

// Registers what `make` builds for each kind number, by number with the
// class's name less `suffix`.
template <class Make>
void ProbeNumbered(Tally& tally, CensusCategory category, Make make, const char* suffix = "")
{
    // A number that builds nothing is passed over and the probing goes on, so gaps in a factory's
    // numbering do no harm.
    for (int32_t kind = 0; kind < kProbedKinds; ++kind)
    {
        if (auto made = make(kind))
        {
            Register(tally, category, kind, WithoutSuffix(ClassOf(*made), suffix));
        }
    }
}

// Registers what `make` builds for each index until it builds nothing, by
// class: kinds the game tells apart only by their class.
template <class Make> void ProbeClasses(Tally& tally, CensusCategory category, Make make)
{
    // The first index that builds nothing ends the search, so `make` must number its kinds from 0
    // without gaps; a kind after a gap would never be registered. Two indices that build the same
    // class share one row.
    for (int32_t index = 0; index < kProbedKinds; ++index)
    {
        auto made = make(index);
        if (!made)
        {
            return;
        }
        Register(tally, category, -1, ClassOf(*made));
    }
}

// Every kind the game's factories and tables can make.
void ProbeFactories(Tally& tally)
{
    for (const int32_t type : GetKnownExtensionTypes())
    {
        // A type without a creator cannot be made through its template, so registering it would
        // leave a kind in the unrun list that no tour could clear.
        if (GetExtensionTemplateCreator(type) == nullptr)
        {
            continue;
        }
        const std::string name = GetExtensionTemplateClassName(type);
        Register(tally, CensusCategory::ExtensionTemplate, type, name);
        // One type number stands for two kinds of work, the template and the extension made from
        // it, so it gets a row in each category, told apart by the name without "Template".
        Register(tally, CensusCategory::EntityExtension, type, WithoutSuffix(name, "Template"));
    }
    ProbeNumbered(tally, CensusCategory::DestinationEvent, &CreateDestinationEventTemplate);
    ProbeNumbered(tally, CensusCategory::TriggerResultNode, &CreateTriggerResultNodeTemplate);
    ProbeNumbered(tally, CensusCategory::MovingChunk,
                  [](int32_t kind)
                  {
                      // This factory takes a template rather than a number, so a default one is
                      // made for each probe just to carry the number.
                      ChunkTemplate chunk;
                      chunk.movingKind = kind;
                      return CreateMovingChunkBehaviour(chunk, 0.0f);
                  });
    ProbeNumbered(tally, CensusCategory::AttackPatternNode, &CreateAttackPatternNode);
    ProbeNumbered(tally, CensusCategory::ProceduralElement, &CreateProceduralElement);
    ProbeNumbered(tally, CensusCategory::SceneElement, &CreateSceneElement);
    ProbeNumbered(tally, CensusCategory::PuppetNode, &CreatePuppetNode);
    ProbeNumbered(tally, CensusCategory::SpriteNode, &ConstructSpriteNode);
    ProbeNumbered(tally, CensusCategory::PhysicsElement, &CreateTwoDElement);
    ProbeNumbered(tally, CensusCategory::UIElement, &ConstructUIElement);
    for (const std::string& tag : KnownEffectObjectTags())
    {
        Register(tally, CensusCategory::VisualEffectObject, EffectTagKind(tag.c_str()), tag);
    }
    static const char* const kShapes[] = {"Point", "Circle", "Rectangle", "Sphere", "Box"};
    // The position in the list is the kind number registered below, so the names must keep the
    // order of the shape kinds. The assertion stops the build when a shape is added without a
    // name, but cannot notice a wrong order.
    static_assert(std::size(kShapes) == EmitterShape::kShapeKindCount);
    for (int32_t shape = 0; shape < EmitterShape::kShapeKindCount; ++shape)
    {
        Register(tally, CensusCategory::EmitterShape, shape, kShapes[shape]);
    }
    for (const char* command : RenderCommandNames())
    {
        // With no number, the name alone joins this row to the reports: it must equal the reported
        // name after demangling, or the command shows up twice, once registered and never run and
        // once run but not registered.
        Register(tally, CensusCategory::RenderCommand, -1, command);
    }
    // A combo move is named by its state's class, which its settings' class
    // names with "Settings" added.
    ProbeNumbered(tally, CensusCategory::ComboState, &CreateComboStateSettings, "Settings");
    ProbeClasses(tally, CensusCategory::EventAction, &EventAction::CreateKind);
    ProbeNumbered(tally, CensusCategory::TemplateKind, &CreateGameTemplate);
    for (const char* name : GameSwitchCensusNames())
    {
        Register(tally, CensusCategory::CommandLineSwitch, -1, name);
    }
    ProbeNumbered(tally, CensusCategory::NetMessage,
                  [](int32_t kind) {
                      // The probe counts on to 1023 but a message kind is one byte. Without this
                      // test 256 would wrap to 0 and register message 0 a second time under a
                      // false number.
                      return kind <= UINT8_MAX ? CreateNetMessage(static_cast<uint8_t>(kind))
                                               : nullptr;
                  });
}

// The columns, kFields and the order of the fields in Serialise and Parse must change together.
// Parse compares this line exactly, so a table written under another header is refused.
const char* const kHeader = "category\tkind\tname\tregistered\tmade\trun\tfirst made\tfirst run";
constexpr size_t kFields = 8;
// The line before the header that names the census run.
const char* const kRunField = "census run\t";
const char* const kRunFile = "census-run";

} // namespace

// Identifies a kind across tables. Numbered kinds leave their name out, so a tour that never
// learnt the name still merges with one that did; a numberless row needs its name set before it is
// added.
std::string CensusRow::Key() const
{
    return std::string(CensusCategoryName(category)) + "/" +
           (kind >= 0 ? std::to_string(kind) : name);
}

CensusCategory CensusCategoryFromName(const std::string& name)
{
    for (int i = 0; i < static_cast<int>(CensusCategory::Count); ++i)
    {
        const auto category = static_cast<CensusCategory>(i);
        if (name == CensusCategoryName(category))
        {
            return category;
        }
    }
    return CensusCategory::Count;
}

// Merges by key, and the first places kept are those of the earliest added row with a count above
// zero. Adding made 0, then 2 in A, then 3 in B gives made 5, first in A.
void CensusTable::Add(const CensusRow& row)
{
    const auto [at, added] = m_index.try_emplace(row.Key(), m_rows.size());
    if (added)
    {
        m_rows.push_back(row);
        return;
    }
    CensusRow& mine = m_rows[at->second];
    mine.registered = mine.registered || row.registered;
    // Must come before the counts are added: once `made` includes the new row, it no longer tells
    // whether this table had a place of its own.
    if (mine.made == 0)
    {
        mine.firstPlace = row.firstPlace;
    }
    mine.made += row.made;
    if (mine.run == 0)
    {
        mine.firstRunPlace = row.firstRunPlace;
    }
    mine.run += row.run;
    if (mine.name.empty())
    {
        mine.name = row.name;
    }
}

std::vector<CensusRow> CensusTable::Rows() const
{
    // Sorts a copy, because m_index holds positions in m_rows and sorting that in place would send
    // later additions to the wrong rows.
    std::vector<CensusRow> rows = m_rows;
    std::sort(
        rows.begin(), rows.end(),
        [](const CensusRow& a, const CensusRow& b)
        { return std::tie(a.category, a.kind, a.name) < std::tie(b.category, b.kind, b.name); });
    return rows;
}

std::vector<CensusRow> CensusTable::Unrun() const
{
    std::vector<CensusRow> unrun;
    for (const CensusRow& row : Rows())
    {
        // A kind that was made but never did its work counts as unrun too; the made count plays no
        // part.
        if (row.registered && row.run == 0)
        {
            unrun.push_back(row);
        }
    }
    return unrun;
}

std::vector<CensusTotals> CensusTable::Totals() const
{
    std::vector<CensusTotals> totals;
    for (const CensusRow& row : Rows())
    {
        // Comparing with the last total is enough, as Rows keeps each category's rows together. A
        // category whose rows are all unregistered still gets an entry, with zeros, and Format
        // relies on that.
        if (totals.empty() || totals.back().category != row.category)
        {
            totals.push_back({row.category});
        }
        CensusTotals& mine = totals.back();
        mine.registered += row.registered ? 1 : 0;
        // Only registered kinds count, so made and run can never exceed the registered total, even
        // when play reports kinds that no factory or table lists.
        mine.made += row.registered && row.made > 0 ? 1 : 0;
        mine.run += row.registered && row.run > 0 ? 1 : 0;
    }
    return totals;
}

std::string CensusTable::Format() const
{
    std::ostringstream out;
    out << "Census of what the run made and ran (kind, made, run, first made in, first run in):\n";
    CensusCategory current = CensusCategory::Count;
    const std::vector<CensusTotals> totals = Totals();
    size_t next = 0;
    CensusTotals all;
    // Writes the summary of the category just finished and moves to the next total. Rows and
    // Totals go through the categories in the same order, so `next` keeps step with `current`. The
    // first call finds Count and writes nothing; the last category needs the call after the loop.
    auto close = [&]
    {
        if (current != CensusCategory::Count)
        {
            const CensusTotals& mine = totals[next++];
            out << "  -- " << CensusCategoryName(current) << ": of " << mine.registered
                << " registered kinds " << mine.made << " made, " << mine.run << " run\n";
            all.registered += mine.registered;
            all.made += mine.made;
            all.run += mine.run;
        }
    };
    for (const CensusRow& row : Rows())
    {
        if (row.category != current)
        {
            close();
            current = row.category;
            out << CensusCategoryName(current) << "\n";
        }
        out << "  " << (row.kind >= 0 ? std::to_string(row.kind) + " " : std::string()) << row.name
            << (row.registered ? "" : " (not registered)") << "\t" << row.made << "\t" << row.run
            << "\t" << (row.made > 0 ? row.firstPlace : std::string("-")) << "\t"
            << (row.run > 0 ? row.firstRunPlace : std::string("-")) << "\n";
    }
    close();
    out << "In all: of " << all.registered << " registered kinds " << all.made << " made, "
        << all.run << " run\n";
    return out.str();
}

std::string CensusTable::Serialise() const
{
    std::ostringstream out;
    if (!m_run.empty())
    {
        out << kRunField << m_run << "\n";
    }
    out << kHeader << "\n";
    for (const CensusRow& row : Rows())
    {
        out << CensusCategoryName(row.category) << "\t" << row.kind << "\t" << row.name << "\t"
            << (row.registered ? 1 : 0) << "\t" << row.made << "\t" << row.run << "\t"
            << row.firstPlace << "\t" << row.firstRunPlace << "\n";
    }
    return out.str();
}

// Adds to whatever the table already holds, row by row, so after a failure the rows before the bad
// line remain. ReadCensusTable therefore parses into a table of its own. Empty text succeeds with
// no rows and no run.
bool CensusTable::Parse(const std::string& text, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    int header = 1;
    while (std::getline(in, line))
    {
        ++number;
        // The run line counts only as the very first line, and moves the expected header down by
        // one; anywhere else it is treated as an ordinary line and refused.
        if (number == 1 && line.rfind(kRunField, 0) == 0)
        {
            m_run = line.substr(std::strlen(kRunField));
            header = 2;
            continue;
        }
        if (number == header)
        {
            if (line != kHeader)
            {
                error = "line " + std::to_string(number) + " is not the census header";
                return false;
            }
            continue;
        }
        if (line.empty())
        {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
        {
            fields.push_back(cell);
        }
        // A line ending in an empty place loses its last (empty) field.
        if (fields.size() == kFields - 1)
        {
            // One cell is enough even when both places are empty: getline still yields the empty
            // first place and drops only what follows the final tab, which leaves seven.
            fields.emplace_back();
        }
        const std::string at = "line " + std::to_string(number);
        if (fields.size() != kFields)
        {
            error = at + " has " + std::to_string(fields.size()) + " fields, not " +
                    std::to_string(kFields);
            return false;
        }
        CensusRow row;
        row.category = CensusCategoryFromName(fields[0]);
        if (row.category == CensusCategory::Count)
        {
            error = at + " names no category";
            return false;
        }
        bool numbers = true;
        // Failures gather in `numbers`, so one test after the three calls covers them. "12x" fails
        // because reading stops at the x. The empty field needs its own test: strtoll stops at its
        // start, which is also its end.
        auto number64 = [&numbers](const std::string& field)
        {
            char* end = nullptr;
            const long long value = std::strtoll(field.c_str(), &end, 10);
            numbers = numbers && !field.empty() && *end == '\0';
            return static_cast<int64_t>(value);
        };
        row.kind = number64(fields[1]);
        row.name = fields[2];
        row.registered = fields[3] == "1";
        row.made = number64(fields[4]);
        row.run = number64(fields[5]);
        row.firstPlace = fields[6];
        row.firstRunPlace = fields[7];
        if (!numbers)
        {
            error = at + " holds a count that is no number";
            return false;
        }
        // The kind is not tested, since -1 is its proper value for kinds known by their class.
        if (row.made < 0 || row.run < 0)
        {
            error = at + " counts below zero";
            return false;
        }
        Add(row);
    }
    return true;
}

bool Names(const CensusExclusion& exclusion, const CensusRow& row)
{
    // The pattern is made a std::string so that "*" is compared by its text and not by the address
    // of the literal.
    return exclusion.category == row.category &&
           (row.name == exclusion.name || std::string(exclusion.name) == "*");
}

std::vector<std::string> UnrunKinds(const CensusTable& table,
                                    const std::vector<CensusExclusion>& excluded)
{
    std::vector<std::string> unrun;
    for (const CensusRow& row : table.Unrun())
    {
        const bool left = std::any_of(excluded.begin(), excluded.end(),
                                      [&row](const CensusExclusion& e) { return Names(e, row); });
        if (!left)
        {
            // Uses the name even for numbered kinds, where Key would give the number, so the lines
            // have the form that ReadKindList reads.
            unrun.push_back(std::string(CensusCategoryName(row.category)) + "/" + row.name);
        }
    }
    return unrun;
}

std::set<std::string> ReadKindList(const char* path)
{
    std::set<std::string> kinds;
    std::ifstream listed(path);
    for (std::string line; std::getline(listed, line);)
    {
        // Only a # in the first column makes a comment. Other lines are kept whole, so a trailing
        // space or a note after the name becomes part of the entry.
        if (!line.empty() && line[0] != '#')
        {
            kinds.insert(line);
        }
    }
    return kinds;
}

std::filesystem::file_time_type NewestWriteTime(const std::filesystem::path& folder,
                                                const std::vector<std::string>& files)
{
    // Starting from the earliest time lets the first file found replace it. If none is found it is
    // returned as it is, and ReadCensusTable, given that as `built`, refuses no table for its age.
    std::filesystem::file_time_type newest = std::filesystem::file_time_type::min();
    for (const std::string& file : files)
    {
        std::error_code error;
        // The overload with an error code reports a missing file instead of throwing, so that file
        // is simply skipped.
        const std::filesystem::file_time_type time =
            std::filesystem::last_write_time(folder / file, error);
        if (!error)
        {
            newest = std::max(newest, time);
        }
    }
    return newest;
}

std::string CensusRunToken(const std::filesystem::path& folder)
{
    std::ifstream file(folder / kRunFile);
    std::string token;
    std::getline(file, token);
    return token;
}

std::string ReadCensusTable(const std::filesystem::path& path,
                            std::filesystem::file_time_type built, const std::string& run,
                            CensusTable& table)
{
    std::error_code error;
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
    if (error)
    {
        return path.string() + " is missing: run its tour first";
    }
    // A table written at exactly the build's time is accepted; only an earlier one is refused.
    if (written < built)
    {
        return path.string() + " is older than the build: run its tour again";
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    CensusTable read;
    std::string why;
    // When the file could not be read Parse is not called and `why` stays empty, which is how the
    // message below tells a failed read from malformed text.
    if (!file || !read.Parse(text.str(), why))
    {
        return path.string() + ": " + (why.empty() ? std::string("cannot be read") : why);
    }
    // Tested before the comparison: with no census run under way `run` is empty too, and two empty
    // tokens would compare as equal.
    if (read.GetRun().empty())
    {
        return path.string() + " names no census run: run its tour through CTest, which begins "
                               "one (ctest -R e2e_voyage_census runs every tour of the census)";
    }
    if (read.GetRun() != run)
    {
        return path.string() + " belongs to census run " + read.GetRun() + ", not to this one (" +
               (run.empty() ? std::string("none") : run) + "): run its tour again";
    }
    // Reached only when the checks have passed, so a refused file leaves the caller's table
    // untouched. Add carries over the rows but not the run token.
    for (const CensusRow& row : read.Rows())
    {
        table.Add(row);
    }
    return "";
}

bool PublishCensus(const CensusTable& table, const std::string& tour)
{
    std::printf("%s: %s", tour.c_str(), table.Format().c_str());
    // The token goes on a copy because the caller's table is const. It is looked up in the working
    // folder, where the relative file name below also puts the table.
    CensusTable marked = table;
    marked.SetRun(CensusRunToken(std::filesystem::current_path()));
    std::ofstream file("census-" + tour + ".tsv", std::ios::binary | std::ios::trunc);
    file << marked.Serialise();
    return static_cast<bool>(file);
}

void Census::Begin()
{
    Tally& tally = TheTally();
    {
        std::lock_guard<std::mutex> guard(tally.lock);
        tally.Clear();
        tally.place = "front end";
        tally.running = true;
    }
    // Installed last, so the first report finds a cleared tally with its place set. The inner
    // scope has released the lock by then, which Listen needs.
    SetCensusListener(&Listen);
}

void Census::SetPlace(const std::string& place)
{
    Tally& tally = TheTally();
    std::lock_guard<std::mutex> guard(tally.lock);
    tally.place = place;
}

bool Census::Running()
{
    Tally& tally = TheTally();
    std::lock_guard<std::mutex> guard(tally.lock);
    return tally.running;
}

CensusTable Census::End()
{
    // Comes before the probing, which builds objects of its own: if a factory reported one, it
    // would be counted as made in play, and Listen would wait for the lock this thread holds.
    SetCensusListener(nullptr);
    Tally& tally = TheTally();
    std::lock_guard<std::mutex> guard(tally.lock);
    tally.running = false;
    ProbeFactories(tally);
    CensusTable table;
    for (auto& [key, row] : tally.rows)
    {
        // Names are filled before Add because the table keeps the first one it is given and prints
        // it. An effect object gets the four characters of its number; other unnamed kinds read
        // as, say, "12 kind".
        if (row.name.empty())
        {
            row.name =
                row.category == CensusCategory::VisualEffectObject ? TagName(row.kind) : "kind";
        }
        table.Add(row);
    }
    tally.Clear();
    return table;
}

} // namespace e2e

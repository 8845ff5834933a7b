#include "Census.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
#include "game/levels/AttackPatternTemplate.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/DestinationEvent.h"
#include "game/levels/MovingChunkBehaviour.h"
#include "game/levels/TriggerResultNode.h"
#include "game/objects/EntityExtension.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/procedural/SceneElement.h"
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

std::string Demangle(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = status == 0 && readable != nullptr ? readable : name;
    std::free(readable);
    return text;
}

template <class T> std::string ClassOf(const T& object)
{
    return Demangle(typeid(object).name());
}

std::string TagName(int32_t kind)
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
    std::map<std::tuple<int, int32_t, std::string>, CensusRow> rows;
    // Type-info names as read, by their address: render commands report
    // thousands of times a second.
    std::unordered_map<const char*, std::string> readable;

    CensusRow& Row(CensusCategory category, int32_t kind, const std::string& name)
    {
        const auto key =
            std::make_tuple(static_cast<int>(category), kind, kind < 0 ? name : std::string());
        CensusRow& row = rows[key];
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
};

Tally& TheTally()
{
    static Tally tally;
    return tally;
}

void Listen(CensusEvent event, CensusCategory category, int32_t kind, const char* name)
{
    Tally& tally = TheTally();
    std::lock_guard<std::mutex> guard(tally.lock);
    std::string readable;
    if (name != nullptr)
    {
        auto [known, added] = tally.readable.try_emplace(name);
        if (added)
        {
            known->second = Demangle(name);
        }
        readable = known->second;
    }
    CensusRow& row = tally.Row(category, kind, readable);
    if (event == CensusEvent::Registered)
    {
        row.registered = true;
        return;
    }
    if (row.made++ == 0)
    {
        row.firstPlace = tally.place;
    }
}

void Register(Tally& tally, CensusCategory category, int32_t kind, const std::string& name)
{
    tally.Row(category, kind, name).registered = true;
}

template <class Make> void ProbeNumbered(Tally& tally, CensusCategory category, Make make)
{
    for (int32_t kind = 0; kind < kProbedKinds; ++kind)
    {
        if (auto made = make(kind))
        {
            Register(tally, category, kind, ClassOf(*made));
        }
    }
}

// Every kind the game's factories and tables can make.
void ProbeFactories(Tally& tally)
{
    for (const int32_t type : GetKnownExtensionTypes())
    {
        if (GetExtensionTemplateCreator(type) == nullptr)
        {
            continue;
        }
        std::string name = GetExtensionTemplateClassName(type);
        Register(tally, CensusCategory::ExtensionTemplate, type, name);
        const std::string suffix = "Template";
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        {
            name.resize(name.size() - suffix.size());
        }
        Register(tally, CensusCategory::EntityExtension, type, name);
    }
    ProbeNumbered(tally, CensusCategory::DestinationEvent, &CreateDestinationEventTemplate);
    ProbeNumbered(tally, CensusCategory::TriggerResultNode, &CreateTriggerResultNodeTemplate);
    ProbeNumbered(tally, CensusCategory::MovingChunk,
                  [](int32_t kind)
                  {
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
    static_assert(std::size(kShapes) == EmitterShape::kShapeKindCount);
    for (int32_t shape = 0; shape < EmitterShape::kShapeKindCount; ++shape)
    {
        Register(tally, CensusCategory::EmitterShape, shape, kShapes[shape]);
    }
    for (const char* command : RenderCommandNames())
    {
        Register(tally, CensusCategory::RenderCommand, -1, command);
    }
}

const char* const kHeader = "category\tkind\tname\tregistered\tmade\tfirst";

} // namespace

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

void CensusTable::Add(const CensusRow& row)
{
    const std::string key = row.Key();
    for (CensusRow& mine : m_rows)
    {
        if (mine.Key() == key)
        {
            mine.registered = mine.registered || row.registered;
            if (mine.made == 0)
            {
                mine.firstPlace = row.firstPlace;
            }
            mine.made += row.made;
            if (mine.name.empty())
            {
                mine.name = row.name;
            }
            return;
        }
    }
    m_rows.push_back(row);
}

std::vector<CensusRow> CensusTable::Rows() const
{
    std::vector<CensusRow> rows = m_rows;
    std::sort(
        rows.begin(), rows.end(),
        [](const CensusRow& a, const CensusRow& b)
        { return std::tie(a.category, a.kind, a.name) < std::tie(b.category, b.kind, b.name); });
    return rows;
}

std::vector<CensusRow> CensusTable::Unmade() const
{
    std::vector<CensusRow> unmade;
    for (const CensusRow& row : Rows())
    {
        if (row.registered && row.made == 0)
        {
            unmade.push_back(row);
        }
    }
    return unmade;
}

std::string CensusTable::Format() const
{
    std::ostringstream out;
    out << "Census of what the run made (kind, made, first made in):\n";
    CensusCategory current = CensusCategory::Count;
    int registered = 0;
    int madeKinds = 0;
    int total = 0;
    int totalMade = 0;
    auto close = [&]
    {
        if (current != CensusCategory::Count)
        {
            out << "  -- " << CensusCategoryName(current) << ": " << madeKinds << " of "
                << registered << " registered kinds made\n";
        }
    };
    for (const CensusRow& row : Rows())
    {
        if (row.category != current)
        {
            close();
            current = row.category;
            registered = 0;
            madeKinds = 0;
            out << CensusCategoryName(current) << "\n";
        }
        registered += row.registered ? 1 : 0;
        madeKinds += row.registered && row.made > 0 ? 1 : 0;
        total += row.registered ? 1 : 0;
        totalMade += row.registered && row.made > 0 ? 1 : 0;
        out << "  " << (row.kind >= 0 ? std::to_string(row.kind) + " " : std::string()) << row.name
            << (row.registered ? "" : " (not registered)") << "\t" << row.made << "\t"
            << (row.made > 0 ? row.firstPlace : std::string("-")) << "\n";
    }
    close();
    out << "In all: " << totalMade << " of " << total << " registered kinds made\n";
    return out.str();
}

std::string CensusTable::Serialise() const
{
    std::ostringstream out;
    out << kHeader << "\n";
    for (const CensusRow& row : Rows())
    {
        out << CensusCategoryName(row.category) << "\t" << row.kind << "\t" << row.name << "\t"
            << (row.registered ? 1 : 0) << "\t" << row.made << "\t" << row.firstPlace << "\n";
    }
    return out.str();
}

bool CensusTable::Parse(const std::string& text, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        if (number == 1)
        {
            if (line != kHeader)
            {
                error = "line 1 is not the census header";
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
        if (fields.size() == 5)
        {
            fields.emplace_back();
        }
        CensusRow row;
        row.category =
            fields.size() == 6 ? CensusCategoryFromName(fields[0]) : CensusCategory::Count;
        char* end = nullptr;
        if (row.category == CensusCategory::Count)
        {
            error = "line " + std::to_string(number) + " names no category";
            return false;
        }
        row.kind = static_cast<int32_t>(std::strtol(fields[1].c_str(), &end, 10));
        row.name = fields[2];
        row.registered = fields[3] == "1";
        row.made = std::strtoll(fields[4].c_str(), &end, 10);
        row.firstPlace = fields[5];
        if (row.made < 0)
        {
            error = "line " + std::to_string(number) + " counts below zero";
            return false;
        }
        Add(row);
    }
    return true;
}

std::vector<std::string> UnmadeKinds(const CensusTable& table,
                                     const std::vector<CensusExclusion>& excluded)
{
    std::vector<std::string> unmade;
    for (const CensusRow& row : table.Unmade())
    {
        const bool left = std::any_of(excluded.begin(), excluded.end(),
                                      [&row](const CensusExclusion& e)
                                      { return e.category == row.category && row.name == e.name; });
        if (!left)
        {
            unmade.push_back(std::string(CensusCategoryName(row.category)) + "/" + row.name);
        }
    }
    return unmade;
}

bool PublishCensus(const CensusTable& table, const std::string& tour)
{
    std::printf("%s: %s", tour.c_str(), table.Format().c_str());
    std::ofstream file("census-" + tour + ".tsv", std::ios::binary | std::ios::trunc);
    file << table.Serialise();
    return static_cast<bool>(file);
}

void Census::Begin()
{
    Tally& tally = TheTally();
    {
        std::lock_guard<std::mutex> guard(tally.lock);
        tally.rows.clear();
        tally.place = "front end";
        tally.running = true;
    }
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
    SetCensusListener(nullptr);
    Tally& tally = TheTally();
    std::lock_guard<std::mutex> guard(tally.lock);
    tally.running = false;
    ProbeFactories(tally);
    CensusTable table;
    for (auto& [key, row] : tally.rows)
    {
        if (row.name.empty())
        {
            row.name =
                row.category == CensusCategory::VisualEffectObject ? TagName(row.kind) : "kind";
        }
        table.Add(row);
    }
    tally.rows.clear();
    return table;
}

} // namespace e2e

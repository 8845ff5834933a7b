#pragma once
// The base of every template kind, the loader interface that a template's
// Load receives to resolve references to other templates, and the factory of
// template kinds.
//
// A template is a read-only definition loaded once from a file in the data
// archive and shared by everything that uses it; the loader owns it for the
// whole run. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/ObjectId.h"

class BinaryReader;
class ITemplateLoader;
class RenderBuffer;

// The twelve template kinds; the value is the type id.
struct TemplateType
{
    enum : int32_t
    {
        Entity = 0,
        Chunk = 1,
        GlobalSettings = 2,
        Destination = 3,
        Lane = 4,
        Background = 5,
        Procedural = 6,
        Equipment = 7,
        LightingSetup = 8,
        Group = 9,
        AttackPattern = 10,
        Consumable = 11,
        Count = 12,
    };
};

// True for the twelve kinds, 0-11.
constexpr bool IsTemplateType(int32_t type)
{
    return type >= 0 && type < TemplateType::Count;
}

// The file extension of a kind (".entity" ...), or null outside 0-11.
const char* GetTemplateExtension(int32_t type);

class GameTemplate
{
public:
    virtual ~GameTemplate() = default;

    // The kind's type id (TemplateType).
    virtual int32_t GetType() const = 0;
    // Appends a preload command for every render resource the template needs.
    virtual void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                 ITemplateLoader* loader) const;
    // Reads the record. The base reads the one int32 of the base part and
    // ignores it; kinds call it where their layout puts that integer.
    virtual void Load(BinaryReader& reader, ITemplateLoader& loader);

    // The file the template was read from; the loader sets it before Load so
    // that a kind's reader can name the file in its log lines.
    uint32_t GetFilenameId() const { return m_filenameId; }
    void SetFilenameId(uint32_t id) { m_filenameId = id; }
    // The registered name of that file, or "(unnamed)".
    const char* GetFileName() const;

private:
    uint32_t m_filenameId = 0;
};

// Resolves references between templates. The game's loader reads every file
// once and answers later requests from memory.
class ITemplateLoader
{
public:
    virtual ~ITemplateLoader() = default;
    // The template of that kind read from that file; null for id 0, a type
    // outside 0-11 or a file that cannot be read.
    virtual GameTemplate* GetTemplate(int32_t type, uint32_t filenameId) = 0;
    // Appends every loaded template of the kind, ascending by filename id;
    // the list is not cleared first.
    virtual void GetAll(int32_t type, std::vector<GameTemplate*>& list) = 0;
};

// The kinds built in this library (entity, global settings, equipment,
// group and consumable) are always
// known. The others are built by the subsystems above, which register how to
// create them at start-up, before the loader exists; until a kind is
// registered its files load as nothing. Registration is process-wide.
using GameTemplateCreator = std::unique_ptr<GameTemplate> (*)();
// False, with nothing changed, for a type outside 0-11 or a built-in kind.
// A null creator takes the registration back.
bool RegisterGameTemplateKind(int32_t type, GameTemplateCreator creator);
// A new, empty template of the kind, or null when the kind is not known.
std::unique_ptr<GameTemplate> CreateGameTemplate(int32_t type);

/*
 * Fills the per-kind caches by passing every listed file through GetTemplate, which checks the
 * cache, the refused set and the stack of loads in progress before it opens anything. A template's
 * Load receives this loader and can call GetTemplate again, so loading is recursive and m_loading
 * mirrors the recursion. GetAll and FindTemplate only look at the caches.
 */
#include "game/objects/GameTemplateLoader.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "game/objects/GlobalSettingsTemplate.h"

namespace
{
// Gives the log calls a printable string, since a null pointer must not reach a %s.
const char* NameOf(uint32_t filenameId)
{
    const char* name = ConsoleFileSystem::GetFilenameById(filenameId);
    return name != nullptr ? name : "(unnamed)";
}
} // namespace

GameTemplateLoader::GameTemplateLoader() : GameTemplateLoader(GetFileSystem()) {}

GameTemplateLoader::GameTemplateLoader(ConsoleFileSystem* fileSystem) : m_fileSystem(fileSystem)
{
    // LoadAll is virtual, but a call from the constructor runs this class's version, never an
    // override in a derived class.
    LoadAll();
    uint32_t id = 0;
    GetFilenameId(id, GlobalSettingsTemplate::kDefaultPath);
    GameTemplate* settings = GetTemplate(TemplateType::GlobalSettings, id);
    // The cast holds because type 2 is built in: CreateGameTemplate makes a GlobalSettingsTemplate
    // for it and no registration can replace that. If the lookup leaves the id at 0, the result is
    // null.
    m_globalSettings = static_cast<const GlobalSettingsTemplate*>(settings);
}

GameTemplateLoader::~GameTemplateLoader() = default;

bool GameTemplateLoader::IsLoading(const Key& key) const
{
    return std::find(m_loading.begin(), m_loading.end(), key) != m_loading.end();
}

GameTemplate* GameTemplateLoader::GetTemplate(int32_t type, uint32_t filenameId)
{
    if (filenameId == 0 || !IsTemplateType(type))
    {
        return nullptr;
    }
    // Nested loads may add to this same map while the reference is held; std::map insertions leave
    // it usable.
    auto& cache = m_caches[type];
    if (const auto it = cache.find(filenameId); it != cache.end())
    {
        return it->second.get();
    }

    const Key key{type, filenameId};
    if (m_refused.count(key) != 0)
    {
        return nullptr;
    }
    // If A asks for B and B asks for A, the stack holds A and B when A is requested again, so B
    // gets null. A is not added to m_refused, because its own load is still under way and may
    // succeed.
    if (IsLoading(key))
    {
        Log(kLogAlways, kLogGame,
            "Template %s refers back to itself through its references; the "
            "reference is dropped",
            NameOf(filenameId));
        return nullptr;
    }
    // With 32 loads in progress the next one is dropped. It is not marked refused either, so a
    // later request from a shallower level can still load it.
    if (static_cast<int32_t>(m_loading.size()) >= kMaxReferenceDepth)
    {
        Log(kLogAlways, kLogGame,
            "Template %s is referenced more than %d levels deep; the reference is "
            "dropped",
            NameOf(filenameId), kMaxReferenceDepth);
        return nullptr;
    }

    // Created before the file is read, so an unknown kind opens nothing. That case is not
    // remembered, and registering the kind later makes its files loadable.
    std::unique_ptr<GameTemplate> loaded = CreateGameTemplate(type);
    if (!loaded || m_fileSystem == nullptr)
    {
        return nullptr;
    }
    FileData file;
    if (!m_fileSystem->ReadFile(filenameId, file))
    {
        // The archive does not change while the loader lives: the file is
        // not looked for again. The game asks for some templates a data set
        // may leave out (the classes' default gear, the flask's icon), so an
        // absent one is news, not a fault; an entry the archive holds but
        // cannot unpack is.
        if (m_fileSystem->Exists(filenameId))
        {
            Log(kLogAlways, kLogGame, "Template %s (id %08X) cannot be read from the archive",
                NameOf(filenameId), static_cast<unsigned>(filenameId));
        }
        else
        {
            Log(kLogVerbose, kLogGame, "Template %s (id %08X) is not in the archive",
                NameOf(filenameId), static_cast<unsigned>(filenameId));
        }
        m_refused.insert(key);
        return nullptr;
    }
    // Frees the buffer on every return path, but only when the file handed over ownership. It must
    // outlive the stream, which reads from the same memory.
    const std::unique_ptr<uint8_t[]> owned(file.owned ? file.data : nullptr);

    MemoryStream stream(static_cast<const uint8_t*>(file.data), file.size);
    BinaryReader reader(stream);
    loaded->SetFilenameId(filenameId);
    // Pushed before Load so that nested requests can see this template, and popped straight after
    // to keep the stack in step with the recursion.
    m_loading.push_back(key);
    loaded->Load(reader, *this);
    m_loading.pop_back();

    // References resolved during a failed load stay cached; only this template is discarded.
    if (reader.Failed())
    {
        Log(kLogAlways, kLogGame,
            "Template %s is refused: its record runs past the end of its %d bytes",
            NameOf(filenameId), file.size);
        m_refused.insert(key);
        return nullptr;
    }
    // Taken before the move below, which leaves the unique_ptr empty.
    GameTemplate* result = loaded.get();
    cache.emplace(filenameId, std::move(loaded));
    CensusCount(CensusCategory::TemplateKind, type);
    if (type == TemplateType::Entity)
    {
        CensusRegister(CensusCategory::EntityTemplate, filenameId, NameOf(filenameId));
    }
    return result;
}

void GameTemplateLoader::GetAll(int32_t type, std::vector<GameTemplate*>& list)
{
    if (!IsTemplateType(type))
    {
        return;
    }
    for (const auto& [id, loaded] : m_caches[type])
    {
        list.push_back(loaded.get());
    }
}

void GameTemplateLoader::LoadAll()
{
    if (m_fileSystem == nullptr)
    {
        return;
    }
    std::vector<uint32_t> ids;
    for (int32_t type = 0; type < TemplateType::Count; ++type)
    {
        m_fileSystem->ListFiles(GetTemplateExtension(type), ids, false);
        // Builds and drops one object to test whether the kind is known, giving one log line for
        // the whole kind instead of a silent null for each file.
        if (!ids.empty() && !CreateGameTemplate(type))
        {
            Log(kLogInfo, kLogGame,
                "Templates %s are not built into this program; %zu files skipped",
                GetTemplateExtension(type), ids.size());
            continue;
        }
        for (const uint32_t id : ids)
        {
            // The result is not needed, as the call fills the cache. An equipment template already
            // pulled in by an entity is simply found there when the loop reaches type 7.
            GetTemplate(type, id);
        }
    }
}

GameTemplate* GameTemplateLoader::FindTemplate(int32_t type, uint32_t filenameId) const
{
    if (!IsTemplateType(type))
    {
        return nullptr;
    }
    // Uses find rather than indexing, so an unknown id adds no empty entry to the cache.
    const auto it = m_caches[type].find(filenameId);
    return it == m_caches[type].end() ? nullptr : it->second.get();
}

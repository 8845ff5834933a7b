#pragma once
// The game's template loader: reads every template file of the archive once,
// at construction and in type order, keeps each template in a per-kind cache
// for the whole run and answers later requests from memory. References
// between templates are resolved through GetTemplate while a template loads,
// so the referenced one is loaded first.
//
// Broken data is refused rather than followed:
// - a reference back to a template still being loaded (a cycle) resolves to
//   null, with a log line, instead of recursing without end; so does a chain
//   of references deeper than kMaxReferenceDepth;
// - a file whose record runs past the end of its data is refused with one
//   log line naming it, is not cached and is not read again;
// - so is a file the archive does not have (or cannot read): the lookups of
//   a missing template that the game makes every frame open nothing.
// A file whose version its kind does not accept still yields a template with
// the kind's defaults. Main thread only; loading is synchronous.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "game/objects/GameTemplate.h"

class ConsoleFileSystem;
class GlobalSettingsTemplate;

class GameTemplateLoader : public ITemplateLoader
{
public:
    static constexpr int32_t kMaxReferenceDepth = 32;

    // Over the process-wide archive (GetFileSystem()).
    GameTemplateLoader();
    // Over the given archive, which must outlive the loader. Null reads
    // nothing.
    explicit GameTemplateLoader(ConsoleFileSystem* fileSystem);
    ~GameTemplateLoader() override;
    GameTemplateLoader(const GameTemplateLoader&) = delete;
    GameTemplateLoader& operator=(const GameTemplateLoader&) = delete;

    GameTemplate* GetTemplate(int32_t type, uint32_t filenameId) override;
    void GetAll(int32_t type, std::vector<GameTemplate*>& list) override;
    // Loads every template file of the archive, kind by kind, ascending by
    // filename id; templates already loaded are not read again.
    virtual void LoadAll();

    // A template already loaded, never read because of the request: for ids
    // that come from peers.
    GameTemplate* FindTemplate(int32_t type, uint32_t filenameId) const;
    // "DATA:GlobalSettings\Default.globalsettings", or null without it.
    const GlobalSettingsTemplate* GetGlobalSettings() const { return m_globalSettings; }

private:
    using Key = std::pair<int32_t, uint32_t>;

    bool IsLoading(const Key& key) const;

    ConsoleFileSystem* m_fileSystem;
    std::map<uint32_t, std::unique_ptr<GameTemplate>> m_caches[TemplateType::Count];
    const GlobalSettingsTemplate* m_globalSettings = nullptr;
    // The templates being read, innermost last.
    std::vector<Key> m_loading;
    // Refused or missing: answered null without a look at the archive.
    std::set<Key> m_refused;
};

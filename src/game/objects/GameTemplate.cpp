/*
 * Ties each template type id to its file extension and to a way of building an empty object of
 * that kind. Five kinds are constructed directly; the others go through a process-wide table of
 * creator functions that RegisterGameTemplateKind fills and CreateGameTemplate consults last. The
 * base class supplies a preload step that adds nothing and a Load that consumes the shared
 * integer.
 */
#include "game/objects/GameTemplate.h"

#include <array>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "game/objects/ConsumableTemplate.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/GroupTemplate.h"

namespace
{
// Indexed by type id, so the order must follow TemplateType: type 7 gives ".equipment".
constexpr const char* kExtensions[TemplateType::Count] = {
    ".entity",     ".chunk",     ".globalsettings", ".destination", ".lane",          ".background",
    ".procedural", ".equipment", ".lightingsetup",  ".group",       ".attackpattern", ".consumable",
};

// Must name the same kinds as the direct branches of CreateGameTemplate; one listed only here
// could be neither registered nor created.
bool IsBuiltInKind(int32_t type)
{
    return type == TemplateType::Entity || type == TemplateType::GlobalSettings ||
           type == TemplateType::Equipment || type == TemplateType::Group ||
           type == TemplateType::Consumable;
}

std::array<GameTemplateCreator, TemplateType::Count>& RegisteredKinds()
{
    // Built on the first call, so registration works even during static initialisation. The braces
    // start every slot at null, which CreateGameTemplate reports as an unknown kind.
    static std::array<GameTemplateCreator, TemplateType::Count> kinds{};
    return kinds;
}
} // namespace

const char* GetTemplateExtension(int32_t type)
{
    return IsTemplateType(type) ? kExtensions[type] : nullptr;
}

void GameTemplate::CollectPreloads(ObjectId /*batch*/, RenderBuffer& /*buffer*/,
                                   ITemplateLoader* /*loader*/) const
{
}

void GameTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // The value is dropped, but the read moves the reader past it; without it the fields that
    // follow would be read out of step.
    reader.ReadInt32();
}

const char* GameTemplate::GetFileName() const
{
    const char* name = ConsoleFileSystem::GetFilenameById(m_filenameId);
    return name != nullptr ? name : "(unnamed)";
}

bool RegisterGameTemplateKind(int32_t type, GameTemplateCreator creator)
{
    if (!IsTemplateType(type) || IsBuiltInKind(type))
    {
        return false;
    }
    // A later registration for the same type replaces the earlier one.
    RegisteredKinds()[static_cast<size_t>(type)] = creator;
    return true;
}

std::unique_ptr<GameTemplate> CreateGameTemplate(int32_t type)
{
    if (type == TemplateType::Entity)
    {
        return std::make_unique<EntityTemplate>();
    }
    if (type == TemplateType::GlobalSettings)
    {
        return std::make_unique<GlobalSettingsTemplate>();
    }
    if (type == TemplateType::Equipment)
    {
        return std::make_unique<EquipmentTemplate>();
    }
    if (type == TemplateType::Group)
    {
        return std::make_unique<GroupTemplate>();
    }
    if (type == TemplateType::Consumable)
    {
        return std::make_unique<ConsumableTemplate>();
    }
    if (!IsTemplateType(type))
    {
        return nullptr;
    }
    const GameTemplateCreator creator = RegisteredKinds()[static_cast<size_t>(type)];
    return creator != nullptr ? creator() : nullptr;
}

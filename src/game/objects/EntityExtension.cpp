/*
 * Turns an extension-template record into a template object, and maps type ids to template class
 * names, creators and quick indices. RegisterExtensionTemplate fills the creator table;
 * ReadExtensionTemplate then reads a version and a type byte, looks the creator up and lets the
 * new template load its own body. Two constant tables drive the lookups: one decides which types
 * are accepted at all, the other numbers those that take part in the network state. The
 * EntityExtension methods mostly forward to the owning entity or support its network reads and
 * writes.
 */
#include "game/objects/EntityExtension.h"

#include <algorithm>
#include <array>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/Census.h"
#include "core/MemoryStream.h"
#include "game/objects/Entity.h"
#include "game/objects/NetInputs.h"

namespace
{
// An extension's state written aside starts in a buffer of this size.
constexpr int32_t kNetStateScratch = 256;

// The class name doubles as the test for a known type, so no entry may hold a null one.
struct KnownType
{
    int32_t type;
    const char* templateClass;
};

// Every extension type of the game, ascending.
constexpr KnownType kKnownTypes[] = {
    {1, "VisualsExtensionTemplate"},
    {2, "PhysicsExtensionTemplate"},
    {3, "CharacterControllerExtensionTemplate"},
    {5, "ValkStoneExtensionTemplate"},
    {6, "HealthExtensionTemplate"},
    {7, "ReviveExtensionTemplate"},
    {9, "InventoryExtensionTemplate"},
    {10, "ContextActionExtensionTemplate"},
    {12, "ComboExtensionTemplate"},
    {13, "WakeExtensionTemplate"},
    {14, "MeleeTargetExtensionTemplate"},
    {17, "GrabObjectExtensionTemplate"},
    {19, "WakeTypeExtensionTemplate"},
    {20, "MountableObjectExtensionTemplate"},
    {22, "PickupExtensionTemplate"},
    {80, "PlayableCharacterExtensionTemplate"},
    {100, "StartpointExtensionTemplate"},
    {101, "TreasureChestExtensionTemplate"},
    {102, "GodExtensionTemplate"},
    {103, "ContextTargetExtensionTemplate"},
    {104, "NotificationAreaExtensionTemplate"},
    {105, "MovingChunkActivatorExtensionTemplate"},
    {106, "ReactivePropExtensionTemplate"},
    {107, "TreasureInfoExtensionTemplate"},
    {108, "BoatTreasureDisplayExtensionTemplate"},
    {109, "StoreExtensionTemplate"},
    {110, "AttackPatternExtensionTemplate"},
    {111, "SwitchDestinationExtensionTemplate"},
    {112, "TreasureOMaticExtensionTemplate"},
    {113, "PersistentObjectExtensionTemplate"},
    {114, "TrophyWallExtensionTemplate"},
    {201, "ItemSpearExtensionTemplate"},
    {210, "TeleportAIExtensionTemplate"},
    {211, "MeleeAIExtensionTemplate"},
    {212, "GoatAIExtensionTemplate"},
    {213, "TurretAIExtensionTemplate"},
    {214, "LootGoblinAIExtensionTemplate"},
    {215, "RangedAIExtensionTemplate"},
    {216, "YetiBossExtensionTemplate"},
    {217, "BatAIExtensionTemplate"},
    {218, "SleepyAIExtensionTemplate"},
    {219, "CrabBossExtensionTemplate"},
    {220, "LittleKingBossExtensionTemplate"},
    {221, "SentinelBossExtensionTemplate"},
};

// Index -> type id of the extensions that take part in the network state.
constexpr int32_t kQuickIndexTypes[kQuickIndexCount] = {
    219, 220, 216, 10, 17, 20, 105, 22, 6, 2, 201, 80, 7, 5, 1, 221, 111, 103,
};

// Type ids are stored in a byte, so 256 slots hold every creator.
std::array<ExtensionTemplateCreator, 256>& Creators()
{
    // Being local to the function, the table exists at its first use, even from another file's
    // static initialiser. Its slots start null, meaning not registered.
    static std::array<ExtensionTemplateCreator, 256> creators{};
    return creators;
}
} // namespace

void EntityExtension::AddNetInputs(NetInputs& inputs)
{
    // One static buffer serves every call, so what the previous extension wrote has to be cleared
    // first.
    static MemoryStream scratch(kNetStateScratch);
    scratch.SetLength(0);
    scratch.SetPosition(0);
    BitStreamWriter writer(scratch);
    WriteNetState(writer);
    // Pending bits are tested too, so that a state of a few bits that has not filled a byte still
    // counts as one.
    if (writer.GetByteCount() > 0 || writer.GetPendingBits() > 0)
    {
        inputs.AddUnknown();
    }
}

void EntityExtension::ReadNetState(BitStreamReader& reader)
{
    ParseNetState(reader);
    if (!reader.Failed())
    {
        TakeNetState();
    }
}

uint8_t EntityExtension::GetQuickIndex() const
{
    // A template found its index once, when it was built; an extension without a template searches
    // the table by its own type.
    return m_template != nullptr ? m_template->GetQuickIndex()
                                 : ExtensionQuickIndexFromType(m_type);
}

SimulationContext* EntityExtension::GetSimulationContext() const
{
    return m_entity->GetSimulationContext();
}

Simulation* EntityExtension::GetSimulation() const
{
    return m_entity->GetSimulation();
}

ITemplateLoader* EntityExtension::GetTemplateLoader() const
{
    return m_entity->GetTemplateLoader();
}

const GlobalSettingsTemplate* EntityExtension::GetGlobalSettings() const
{
    return m_entity->GetGlobalSettings();
}

bool EntityExtension::IsLocallyOwned() const
{
    return m_entity->IsLocallyOwned();
}

EntityExtensionTemplate::EntityExtensionTemplate(int32_t type)
    : m_type(type), m_quickIndex(ExtensionQuickIndexFromType(type))
{
}

uint8_t ExtensionQuickIndexFromType(int32_t type)
{
    for (int32_t i = 0; i < kQuickIndexCount; ++i)
    {
        // The position is the index: type 219 gives 0, type 6 gives 8 and type 103 gives 17.
        // Inserting or reordering entries renumbers the types.
        if (kQuickIndexTypes[i] == type)
        {
            return static_cast<uint8_t>(i);
        }
    }
    return kNoQuickIndex;
}

int32_t ExtensionTypeFromQuickIndex(uint32_t index)
{
    // The index is unsigned, so one comparison covers the whole range: 8 gives type 6, while 18
    // gives 0.
    return index < static_cast<uint32_t>(kQuickIndexCount) ? kQuickIndexTypes[index] : 0;
}

const std::vector<int32_t>& GetKnownExtensionTypes()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const std::vector<int32_t> types = []
    {
        std::vector<int32_t> list;
        for (const KnownType& known : kKnownTypes)
        {
            list.push_back(known.type);
        }
        return list;
    }();
    return types;
}

bool IsKnownExtensionType(int32_t type)
{
    return GetExtensionTemplateClassName(type) != nullptr;
}

const char* GetExtensionTemplateClassName(int32_t type)
{
    for (const KnownType& known : kKnownTypes)
    {
        if (known.type == type)
        {
            return known.templateClass;
        }
    }
    return nullptr;
}

bool RegisterExtensionTemplate(int32_t type, ExtensionTemplateCreator creator)
{
    // This test also guards the array index: known ids run from 1 to 221, so a negative id or one
    // past the 256 slots is refused before the cast.
    if (!IsKnownExtensionType(type))
    {
        return false;
    }
    // Registering a type again replaces its earlier creator.
    Creators()[static_cast<size_t>(type)] = creator;
    return true;
}

ExtensionTemplateCreator GetExtensionTemplateCreator(int32_t type)
{
    if (!IsKnownExtensionType(type))
    {
        return nullptr;
    }
    return Creators()[static_cast<size_t>(type)];
}

std::unique_ptr<EntityExtensionTemplate> CreateExtensionTemplate(int32_t type)
{
    const ExtensionTemplateCreator creator = GetExtensionTemplateCreator(type);
    return creator != nullptr ? creator() : nullptr;
}

std::unique_ptr<EntityExtensionTemplate>
ReadExtensionTemplate(BinaryReader& reader, ITemplateLoader& loader, ExtensionRecordHeader* header)
{
    ExtensionRecordHeader read;
    read.version = reader.ReadByte();
    if (header != nullptr)
    {
        *header = read;
    }
    // The header has been copied out by now, so a caller that gets null can tell a wrong version,
    // where the type is still -1, from a later failure.
    if (read.version != ExtensionRecordHeader::kVersion)
    {
        return nullptr;
    }
    read.type = reader.ReadByte();
    if (header != nullptr)
    {
        *header = read;
    }
    if (reader.Failed())
    {
        return nullptr;
    }
    std::unique_ptr<EntityExtensionTemplate> extensionTemplate = CreateExtensionTemplate(read.type);
    if (!extensionTemplate)
    {
        return nullptr;
    }
    extensionTemplate->Load(reader, loader);
    // Load returns nothing, so the reader's state is what tells a whole body from one cut short.
    if (reader.Failed())
    {
        return nullptr;
    }
    // Counted only once the body has loaded whole, so refused records leave the census unchanged.
    CensusCount(CensusCategory::ExtensionTemplate, read.type);
    return extensionTemplate;
}

/*
 * Names the commands in a stretch of a pooled render buffer so that tests can count them, locate
 * them and compare their order. The constructor copies pointers to the buffer's messages, not the
 * messages, so these must still exist when a kind or payload is read. Names come from a table
 * keyed by type, are looked up on the first request and then kept; counting, searching and the
 * joined sequence all read that one list.
 */
#include "SentCommands.h"

#include <typeindex>
#include <unordered_map>

namespace uitest
{

namespace
{

const std::unordered_map<std::type_index, std::string>& KindNames()
{
// Each row of the command tables becomes one {type, "Name"} pair; the other columns are ignored.
#define FJ_UI_TEST_KIND_NAME(Name, SendKind, Call, ...) {std::type_index(typeid(Name)), #Name},
    static const std::unordered_map<std::type_index, std::string> names = {
        FJ_ALL_RENDER_COMMAND_TABLES(FJ_UI_TEST_KIND_NAME)
            FJ_ALL_HAND_WRITTEN_RENDER_COMMANDS(FJ_UI_TEST_KIND_NAME)};
#undef FJ_UI_TEST_KIND_NAME
    return names;
}

} // namespace

std::string CommandKindOf(const RenderBufferMessage& message)
{
    const auto& names = KindNames();
    // typeid of a reference to a polymorphic class gives the object's own type, so the lookup
    // finds the derived command.
    const auto found = names.find(std::type_index(typeid(message)));
    return found != names.end() ? found->second : std::string("?");
}

SentCommands::SentCommands(const PooledRenderBuffer& buffer, size_t from)
{
    for (size_t i = from; i < buffer.GetMessageCount(); ++i)
    {
        const RenderBufferMessage* message = buffer.GetMessage(i);
        m_messages.push_back(message);
    }
}

const std::vector<std::string>& SentCommands::Kinds() const
{
    // Messages are added only in the constructor, so the sizes differ just until the first naming.
    if (m_kinds.size() != m_messages.size())
    {
        m_kinds.clear();
        for (const RenderBufferMessage* message : m_messages)
        {
            m_kinds.push_back(CommandKindOf(*message));
        }
    }
    return m_kinds;
}

int SentCommands::Count(const std::string& kind) const
{
    return static_cast<int>(IndicesOf(kind).size());
}

std::vector<size_t> SentCommands::IndicesOf(const std::string& kind) const
{
    std::vector<size_t> out;
    const std::vector<std::string>& kinds = Kinds();
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        if (kinds[i] == kind)
        {
            out.push_back(i);
        }
    }
    return out;
}

std::string SentCommands::Sequence() const
{
    static const std::string kSuffix = "Message";
    std::string out;
    for (const std::string& kind : Kinds())
    {
        if (!out.empty())
        {
            out += ' ';
        }
        // "SpawnButtonMessage" becomes "SpawnButton"; "?" is too short to cut and stays.
        if (kind.size() > kSuffix.size() &&
            kind.compare(kind.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        {
            out += kind.substr(0, kind.size() - kSuffix.size());
        }
        else
        {
            out += kind;
        }
    }
    return out;
}

} // namespace uitest

#pragma once
// Reads back the commands a step appended to a pooled render buffer: each
// command's kind (its class name, "SpawnButtonMessage") and its payload,
// exactly as the render side would receive them. For the tests of code that
// sends UI commands.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "render/commands/PooledRenderBuffer.h"

namespace uitest
{

// The class name of a command, or "?" for a class no table lists.
std::string CommandKindOf(const RenderBufferMessage& message);

class SentCommands
{
public:
    SentCommands() = default;
    // The commands of the buffer from index `from` on.
    explicit SentCommands(const PooledRenderBuffer& buffer, size_t from = 0);

    size_t Size() const { return m_messages.size(); }
    bool Empty() const { return m_messages.empty(); }
    const std::string& Kind(size_t index) const { return Kinds().at(index); }
    const std::vector<std::string>& Kinds() const;
    int Count(const std::string& kind) const;
    // Indices of the commands of that kind, in order.
    std::vector<size_t> IndicesOf(const std::string& kind) const;
    // Kinds without the "Message" ending, joined by spaces: a readable
    // sequence for whole-order checks ("SpawnButton UpdatePriority").
    std::string Sequence() const;

    // The payload of command `index`; null (with a failed expectation) when
    // it is of another class.
    template <class Command> const typename Command::Payload* PayloadAt(size_t index) const
    {
        const auto* command = dynamic_cast<const Command*>(m_messages.at(index));
        EXPECT_NE(command, nullptr) << "command " << index << " is " << Kind(index);
        return command != nullptr ? &command->GetPayload() : nullptr;
    }
    // Every payload of that class, in order.
    template <class Command> std::vector<typename Command::Payload> All() const
    {
        std::vector<typename Command::Payload> out;
        for (const RenderBufferMessage* message : m_messages)
        {
            if (const auto* command = dynamic_cast<const Command*>(message))
            {
                out.push_back(command->GetPayload());
            }
        }
        return out;
    }
    // The one payload of that class: a failed expectation when there is not
    // exactly one, and an exception (which fails the test) when there is
    // none.
    template <class Command> typename Command::Payload Only() const
    {
        const auto all = All<Command>();
        EXPECT_EQ(all.size(), 1u) << Sequence();
        if (all.empty())
        {
            throw std::runtime_error("no such command in: " + Sequence());
        }
        return all.front();
    }

private:
    std::vector<const RenderBufferMessage*> m_messages;
    // The kinds, named when first asked for: most steps of a test world are
    // never looked at, and naming every command of every step cost the
    // session tests some three hundredths of their time.
    mutable std::vector<std::string> m_kinds;
};

} // namespace uitest

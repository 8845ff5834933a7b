#pragma once
// The base of every render command, and the table form in which commands are
// defined.
//
// A command is a small object that game code builds during a fixed step and
// the render step executes once, against the engine modules. Commands live in
// blocks of one message pool ("Render Buffer Messages"), never on the heap or
// the stack: the class's own operator new takes a block, operator delete gives
// it back. The block size is the size of the largest command (see
// RenderMessageBlock.h), so a command that is not listed in a table cannot be
// sent: the send operation's static_assert refuses it.
//
// Defining a command: most commands are a payload and one call. A table of
// them is an X-list, one line per command:
//
//   X(SpawnCameraMessage, Spawn1, OnScene<&RenderScene::SpawnCamera>,
//     ObjectId, ObjectId, Vector3, Vector3, Vector3)
//
// name, the send column (Send; Spawn<n>: a new id goes into payload field n
// and is returned; OneOff<n>: likewise but not returned; Own: the operation is
// written by hand), the call, then the payload field types in payload order. The call gets the
// engine modules and the fields in that order. The send operation
// Push<name> takes the fields in the same order, minus the id a spawn
// allocates. Text travels as CommandText, which copies the caller's string
// (a null string copies as empty), so the caller may drop it at once.
//
// Main thread only: the pool has no lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "render/ObjectId.h"
#include "resources/EngineModules.h"

class RenderScene;
class MemoryPool;
class RenderThread;

class RenderBufferMessage
{
public:
    virtual ~RenderBufferMessage() = default;
    // Applies the command to the render side. The message stays alive; its
    // buffer deletes it when it is cleared or destroyed.
    virtual void Execute(EngineModules& modules) = 0;

    // One block of the message pool; the size is checked at compile time by
    // the send operations, not here.
    static void* operator new(size_t size);
    static void operator delete(void* block);
    // No placement, arrays or heap copies.
    static void* operator new[](size_t) = delete;
    static void operator delete[](void*) = delete;

protected:
    RenderBufferMessage() = default;
    RenderBufferMessage(const RenderBufferMessage&) = delete;
    RenderBufferMessage& operator=(const RenderBufferMessage&) = delete;
};

// The process-wide message pool (created on first use, kept until exit).
MemoryPool& RenderMessagePool();

// A copied text payload field. Built from a C string (null counts as empty)
// or a std::string.
class CommandText
{
public:
    CommandText(const char* text) : m_text(text != nullptr ? text : "") {}
    CommandText(const std::string& text) : m_text(text) {}
    const char* c_str() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    operator const char*() const { return m_text.c_str(); }
    operator const std::string&() const { return m_text; }

private:
    std::string m_text;
};

// What a spawn operation does with the id it allocates: nothing (kNoId), put
// it in payload field n and return it (kSpawnAt<n>), or put it there and
// return nothing (kOneOffAt<n>, a one-off whose id cannot be addressed).
inline constexpr int kNoId = -1;
inline constexpr int kSpawnAt0 = 0;
inline constexpr int kSpawnAt1 = 1;
inline constexpr int kSpawnAt2 = 2;
inline constexpr int kOneOffAt0 = 100;
inline constexpr int kOneOffBase = 100;

// A command defined by its table line: `Call::Run(modules, fields...)` on
// execution. `IdIndex` is the payload field a spawn's new id fills, or kNoId.
template <class Call, int IdIndex, class... Fields> class TableMessage : public RenderBufferMessage
{
public:
    static constexpr int kIdIndex = IdIndex;
    using Payload = std::tuple<Fields...>;

    explicit TableMessage(const Fields&... fields) : m_payload(fields...) {}

    void Execute(EngineModules& modules) override
    {
        std::apply([&modules](const Fields&... fields) { Call::Run(modules, fields...); },
                   m_payload);
    }

    const Payload& GetPayload() const { return m_payload; }

private:
    Payload m_payload;
};

// ---- calls ----

// The scene under the handle through the modules' renderer context; null
// when there is no context, no element or the element is not a 3D scene.
RenderScene* FindCommandScene(EngineModules& modules, ObjectId sceneHandle);

// A call on the scene named by the first payload field; nothing when there is
// no such scene.
template <auto Method> struct OnScene
{
    template <class... Rest>
    static void Run(EngineModules& modules, const ObjectId& scene, const Rest&... rest)
    {
        if (RenderScene* found = FindCommandScene(modules, scene))
        {
            (found->*Method)(rest...);
        }
    }
};

// An id field handed to a handler that keys the id as a plain number (the
// shader-variable entries of a model).
struct IdValue
{
    const ObjectId& id;
    operator ObjectId() const { return id; }
    operator uint32_t() const { return id.GetValue(); }
};
template <class T> const T& AsIdValue(const T& field)
{
    return field;
}
inline IdValue AsIdValue(const ObjectId& field)
{
    return IdValue{field};
}

// Like OnScene, for handlers that take some of the ids as numbers.
template <auto Method> struct OnSceneByIdValue
{
    template <class... Rest>
    static void Run(EngineModules& modules, const ObjectId& scene, const Rest&... rest)
    {
        if (RenderScene* found = FindCommandScene(modules, scene))
        {
            (found->*Method)(AsIdValue(rest)...);
        }
    }
};

// A call on an engine module (`Get` gives it from the modules, null when
// missing), with ids handed over as numbers where the module keys them so.
template <auto Get, auto Method> struct OnModule
{
    template <class... Fields> static void Run(EngineModules& modules, const Fields&... fields)
    {
        if (auto* module = Get(modules))
        {
            (module->*Method)(AsIdValue(fields)...);
        }
    }
};

// A call on the modules' renderer context; nothing without a context.
inline RenderThread* RenderThreadOf(EngineModules& modules)
{
    return modules.renderThread;
}
template <auto Method> using OnRenderThread = OnModule<&RenderThreadOf, Method>;

// A free function `void F(EngineModules&, const Fields&...)` as a call.
template <auto Function> struct CallFunction
{
    template <class... Fields> static void Run(EngineModules& modules, const Fields&... fields)
    {
        Function(modules, fields...);
    }
};

// The send column of a table line: Send, Spawn<n> and OneOff<n> give the
// operation generated from the line (see kNoId and its siblings); Own means
// the line's operation is written by hand in PooledRenderBuffer.h because its
// arguments differ from the payload (order, overloads, a flag it sets);
// OwnSpawn<n> is a spawn whose operation is written by hand.
#define FJ_ID_INDEX_Send kNoId
#define FJ_ID_INDEX_Own kNoId
#define FJ_ID_INDEX_Spawn0 kSpawnAt0
#define FJ_ID_INDEX_Spawn1 kSpawnAt1
#define FJ_ID_INDEX_Spawn2 kSpawnAt2
#define FJ_ID_INDEX_OneOff0 kOneOffAt0
#define FJ_ID_INDEX_OwnSpawn1 kSpawnAt1

// Turns one table line into a class of that name.
#define FJ_DEFINE_RENDER_COMMAND(Name, SendKind, Call, ...)                                        \
    class Name final                                                                               \
        : public TableMessage<Call, FJ_ID_INDEX_##SendKind __VA_OPT__(, ) __VA_ARGS__>             \
    {                                                                                              \
    public:                                                                                        \
        using TableMessage<Call, FJ_ID_INDEX_##SendKind __VA_OPT__(, ) __VA_ARGS__>::TableMessage; \
    };

// The largest command of a table line, for the pool's block size.
#define FJ_RENDER_COMMAND_SIZE(Name, SendKind, Call, ...) sizeof(Name),
// A send operation for a table line, as a member of the command buffer: the
// arguments are checked against the payload by the command's constructor.
#define FJ_DEFINE_SEND_OPERATION(Name, SendKind, Call, ...) FJ_SEND_OPERATION_##SendKind(Name)
#define FJ_GENERATED_SEND_OPERATION(Name)                                                          \
    template <class... Args> auto Push##Name(Args&&... args)                                       \
    {                                                                                              \
        return Send<Name>(std::forward<Args>(args)...);                                            \
    }
#define FJ_SEND_OPERATION_Send(Name) FJ_GENERATED_SEND_OPERATION(Name)
#define FJ_SEND_OPERATION_Spawn0(Name) FJ_GENERATED_SEND_OPERATION(Name)
#define FJ_SEND_OPERATION_Spawn1(Name) FJ_GENERATED_SEND_OPERATION(Name)
#define FJ_SEND_OPERATION_Spawn2(Name) FJ_GENERATED_SEND_OPERATION(Name)
#define FJ_SEND_OPERATION_OneOff0(Name) FJ_GENERATED_SEND_OPERATION(Name)
#define FJ_SEND_OPERATION_Own(Name)
#define FJ_SEND_OPERATION_OwnSpawn1(Name)

#pragma once
// A small world for the puppet and sprite tests: an archive of fixture files
// made the process's file system, a resource manager that builds the real
// puppet, sprite, texture, font and visual-effect classes (no device:
// textures become Ready without a view), and the recording scene and sound
// manager that emitters spawn through.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/AnimationModules.h"
#include "formats/ArchiveWriter.h"
#include "resources/GameResourceManager.h"
#include "support/RecordingEffectScene.h"
#include "support/RecordingSoundManager.h"
#include "support/TempDir.h"

namespace animtest
{

class AnimationTestWorld
{
public:
    AnimationTestWorld();
    ~AnimationTestWorld();
    AnimationTestWorld(const AnimationTestWorld&) = delete;
    AnimationTestWorld& operator=(const AnimationTestWorld&) = delete;

    // Files added before Open; paths without "DATA:".
    void Add(const std::string& path, const std::vector<uint8_t>& bytes);
    // Writes the archive, opens it and creates the manager.
    void Open();
    static uint32_t IdOf(const std::string& path);

    // The resource of the path, loaded until it is Ready or Failed, or is
    // stuck somewhere else for good (a dependency that failed).
    template <class Resource> Resource* Load(ResourceType type, const std::string& path)
    {
        ResourceObject* resource = manager->GetResource(type, IdOf(path));
        if (resource == nullptr)
        {
            return nullptr;
        }
        LoadUntilSettled(resource);
        return static_cast<Resource*>(resource);
    }
    void LoadUntilSettled(ResourceObject* resource);

    EngineModules modules;
    std::unique_ptr<GameResourceManager> manager;
    RenderThreadEventList events;
    fjtest::RecordingEffectScene scene;
    fjtest::RecordingSoundManager sound;
    AnimationModules animation;

private:
    fjtest::TempDir m_dir;
    formats::ArchiveWriter m_writer;
    bool m_open = false;
};

// A texture file whose mesh is the unit square (four vertices, two
// triangles, all inner) over a 1 x 1 image.
std::vector<uint8_t> UnitSquareTexture();

// A visual-effect file of one untextured billboard living five seconds,
// looping or not.
std::vector<uint8_t> BillboardEffect(bool looping);

} // namespace animtest

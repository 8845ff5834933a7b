// The process entry of the game: everything happens in RunProgram.
#include <string>

#include <dlfcn.h>
#include <link.h>

#include "app/saves/PlatformSaveFiles.h"
#include "app/shell/Program.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FJ_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FJ_LEAK_CHECKED 1
#endif

namespace
{

// In a leak-checked build, keeps the graphics driver's modules loaded until
// the process ends: unloaded at exit, they take with them the symbols the
// leak checker needs to see that their memory is still referenced, and it
// reports the driver's own allocations as leaks.
void PinDriverModules()
{
#if defined(FJ_LEAK_CHECKED)
    std::string folder;
    for (const char* module : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libgbm.so.1"})
    {
        void* handle = dlopen(module, RTLD_NOW | RTLD_NODELETE);
        link_map* map = nullptr;
        if (folder.empty() && handle != nullptr && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 &&
            map != nullptr && map->l_name != nullptr)
        {
            const std::string path = map->l_name;
            folder = path.substr(0, path.rfind('/'));
        }
    }
    if (!folder.empty())
    {
        dlopen((folder + "/dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE);
    }
#endif
}

} // namespace

int main(int argc, char** argv)
{
    PinDriverModules();
    // A backend that does not wait for the display would otherwise run the
    // loop as fast as the processor allows.
    return RunProgram(argc, argv,
                      [](Platform& platform, void*) { platform.SetFramePacing(1.0f / 60.0f); });
}

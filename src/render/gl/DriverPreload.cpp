// Loading the system's OpenGL driver on a thread while the rest of the start runs.
#include "render/gl/GlBackend.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace Dravo {

namespace {

// The directory of the first DRI drivers folder: LIBGL_DRIVERS_PATH's first entry when set,
// else "dri" beside the loaded vendor library (where the distribution installs them).
std::string DriverFolder(void* vendor)
{
    if (const char* path = std::getenv("LIBGL_DRIVERS_PATH"); path && *path) {
        const std::string list = path;
        return list.substr(0, list.find(':'));
    }
    link_map* map = nullptr;
    if (dlinfo(vendor, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    const std::string library = map->l_name;
    const size_t slash = library.rfind('/');
    return slash == std::string::npos ? std::string{} : library.substr(0, slash) + "/dri";
}

void LoadDriver()
{
    // The handles stay open: the context's own loading takes the same libraries, and they
    // live as long as the process anyway.
    void* vendor = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!vendor)
        return;
    const std::string folder = DriverFolder(vendor);
    if (folder.empty())
        return;
    // Every driver of the distribution is one library under many names; the software one is
    // there on every machine.
    const std::string driver = folder + "/swrast_dri.so";
    struct stat info {};
    if (stat(driver.c_str(), &info) == 0)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

std::future<void> PreloadGlDriver()
{
    return std::async(std::launch::async, LoadDriver);
}

} // namespace Dravo

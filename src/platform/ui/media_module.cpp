#include "platform/ui/media_module.h"

#include <QFile>
#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/log.h"

namespace lintel::platform::media {
namespace {

constexpr char kTag[] = "media";

std::mutex g_mutex;
std::atomic<Module*> g_module{nullptr};
bool g_tried = false;  // under g_mutex
std::string g_path;    // set for tests, under g_mutex

// Where to look for the module, in order.
std::vector<std::string> candidates() {
  if (!g_path.empty()) return {g_path};
  std::vector<std::string> paths;
#ifdef LINTEL_MEDIA_MODULE
  paths.emplace_back(LINTEL_MEDIA_MODULE);
#endif
  // Beside the executable, when its folder is known (not the working folder).
  const std::string folder = executableDirectory();
  if (folder != ".") paths.push_back(folder + "/" + kModuleFileName);
  return paths;
}

Module* load() {
  std::string failures;
  for (const std::string& path : candidates()) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* error = ::dlerror();
      failures += "; " + (error ? std::string(error) : path);
      continue;
    }
    // Never closed: its objects live until the application object goes, and Qt Multimedia
    // keeps threads of its own.
    using Entry = Module* (*)(int);
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, kModuleEntry));
    Module* loaded = entry ? entry(kInterfaceVersion) : nullptr;
    if (!loaded) {
      failures += "; " + path + ": no entry point of interface version " + std::to_string(kInterfaceVersion);
      ::dlclose(handle);  // nothing of it was made
      continue;
    }
    LINTEL_LOGD(kTag, "loaded %s", path.c_str());
    return loaded;
  }
  if (failures.empty()) failures = "; nowhere to look";
  LINTEL_LOGW(kTag, "cannot load the media module (no sounds, no camera)%s", failures.c_str());
  return nullptr;
}

}  // namespace

Module* module() {
  if (Module* m = g_module.load(std::memory_order_acquire)) return m;
  std::lock_guard lock(g_mutex);
  if (!g_tried) {
    g_tried = true;
    g_module.store(load(), std::memory_order_release);
  }
  return g_module.load(std::memory_order_relaxed);
}

bool moduleLoaded() { return g_module.load(std::memory_order_acquire) != nullptr; }

void setModulePath(const QString& path) {
  std::lock_guard lock(g_mutex);
  if (g_tried) {
    LINTEL_LOGW(kTag, "the media module's path is set after its load: ignored");
    return;
  }
  g_path = QFile::encodeName(path).toStdString();
}

}  // namespace lintel::platform::media

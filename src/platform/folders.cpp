/*
 * Works out where the application keeps its data and finds its bundled resources, from environment
 * variables and the executable's location. The data folders all derive from homeDirectory(), and
 * each call reads the environment again and creates the folders that are missing. Resource lookup
 * creates nothing: it tries the candidate folders in order and takes the first hit.
 */
#include "platform/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace lintel::platform {
namespace {

std::string ensure(const fs::path& p) {
  // The error code keeps a failed creation from throwing; the path is returned either way.
  std::error_code ec;
  fs::create_directories(p, ec);
  return p.string();
}

}  // namespace

std::string homeDirectory() {
  if (const char* h = std::getenv("LINTEL_HOME"); h && *h) return ensure(h);
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return ensure(fs::path(x) / "lintel");
  const char* home = std::getenv("HOME");
  return ensure(fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "lintel");
}

std::string documentsDirectory() { return ensure(fs::path(homeDirectory()) / "Documents"); }
std::string temporaryDirectory() { return ensure(fs::path(homeDirectory()) / "tmp"); }
std::string preferencesFile() {
  return (fs::path(ensure(fs::path(homeDirectory()) / "Library" / "Preferences")) / "lintel.plist").string();
}

std::string executableDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

std::vector<std::string> resourceDirectories() {
  std::vector<std::string> dirs;
  if (const char* r = std::getenv("LINTEL_RESOURCES"); r && *r) dirs.emplace_back(r);
  fs::path exe = executableDirectory();
  // For an executable /opt/app/bin/lintel these two are /opt/app/bin/resources and
  // /opt/app/resources.
  dirs.push_back((exe / "resources").string());
  dirs.push_back((exe.parent_path() / "resources").string());
#ifdef LINTEL_BUILD_RESOURCES
  dirs.emplace_back(LINTEL_BUILD_RESOURCES);
#endif
#ifdef LINTEL_SOURCE_RESOURCES
  dirs.emplace_back(LINTEL_SOURCE_RESOURCES);
#endif
  return dirs;
}

std::string resourcePath(const std::string& relative) {
  std::error_code ec;
  for (const auto& d : resourceDirectories()) {
    fs::path p = fs::path(d) / relative;
    if (fs::exists(p, ec)) return p.string();
  }
  return {};
}

}  // namespace lintel::platform

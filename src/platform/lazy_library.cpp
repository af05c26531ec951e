/*
 * Opens a shared library once, on demand, and looks up its functions, aborting with a message on
 * failure.
 */
#include "platform/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace lintel::platform {

void LazyLibrary::load() {
  std::call_once(once_, [this] {
    void* handle = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      std::fprintf(stderr, "lintel: cannot load the library %s: %s\n", soname_, dlerror());
      std::abort();
    }
    handle_.store(handle, std::memory_order_release);
  });
}

void* LazyLibrary::symbol(const char* name) {
  // Returns only once handle_ is set, since a failed dlopen aborts; later calls go straight on to
  // dlsym.
  load();
  void* address = dlsym(handle_.load(std::memory_order_acquire), name);
  if (!address) {
    std::fprintf(stderr, "lintel: no function %s in %s: %s\n", name, soname_, dlerror());
    std::abort();
  }
  return address;
}

}  // namespace lintel::platform

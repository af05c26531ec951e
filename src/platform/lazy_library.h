// A system library opened at the first call of one of its functions instead of with the
// program. Each library the program links is mapped and relocated before main() runs, and the
// ones nothing needs until the user scans a code or makes a call (zbar, PortAudio) are better
// loaded then, so the first window comes up sooner.
//
// Code includes the library's own header and calls through LINTEL_LAZY_CALL, which resolves
// the function on its first call and keeps it. A library or function that cannot be found
// ends the program with a message, as the dynamic loader does for a linked library.
#pragma once

#include <atomic>
#include <mutex>

namespace lintel::platform {

class LazyLibrary {
 public:
  // `soname` as the dynamic loader finds it ("libzbar.so.0").
  constexpr explicit LazyLibrary(const char* soname) : soname_(soname) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // Opens the library now when it is not yet. Any thread.
  void load();
  bool loaded() const { return handle_.load(std::memory_order_acquire) != nullptr; }
  // The address of the function `name`, opening the library first. Any thread.
  void* symbol(const char* name);
  const char* soname() const { return soname_; }

 private:
  const char* soname_;
  std::once_flag once_;
  std::atomic<void*> handle_{nullptr};
};

}  // namespace lintel::platform

// The function `name` of `library` (an expression naming a LazyLibrary that lives for the
// process, such as a function returning a static one), typed as declared in its header.
#define LINTEL_LAZY_CALL(library, name)                                                   \
  ([] {                                                                                   \
    static const auto real = reinterpret_cast<decltype(&name)>((library).symbol(#name));   \
    return real;                                                                          \
  }())

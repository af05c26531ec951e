// Whether a shared library is mapped into this process (tests of what is loaded on first use).
#pragma once

#include <link.h>

#include <cstring>

namespace lintel::testing {

// Whether a library whose path holds `part` is mapped into the process.
inline bool mapped(const char* part) {
  struct Search {
    const char* part;
    bool found = false;
  } search{part};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && std::strstr(info->dlpi_name, s->part)) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

}  // namespace lintel::testing

// Reads a property-list file with an independent reader (Python's plistlib, through
// tests/tools/plist_to_json.py) and returns it as typed JSON text. The test program defines
// LINTEL_TEST_TOOLS as the tools folder.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

namespace lintel::testing {

// The system's interpreter when there is one: a "python3" found on the PATH may be a
// version manager's shim, which starts dozens of processes before Python itself (seconds per
// read on a busy machine).
inline const char* pythonInterpreter() {
  static const char* const python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  return python;
}

inline std::string plistAsJsonByPython(const std::string& plistPath) {
  std::string cmd = std::string(pythonInterpreter()) + " " + LINTEL_TEST_TOOLS + "/plist_to_json.py '" + plistPath + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace lintel::testing

// The application's folders. Home is $LINTEL_HOME, or $XDG_DATA_HOME/lintel
// (~/.local/share/lintel). Bundle resources are found under $LINTEL_RESOURCES, beside the
// executable (resources/ or ../resources/), in the build tree, or in the source tree.
#pragma once

#include <string>
#include <vector>

namespace lintel::platform {

std::string homeDirectory();        // created on first use
std::string documentsDirectory();   // <home>/Documents, created on first use
std::string temporaryDirectory();   // <home>/tmp, created on first use
std::string preferencesFile();      // <home>/Library/Preferences/lintel.plist

// Resource folders in the order they are searched.
std::vector<std::string> resourceDirectories();
// The path of a bundle resource ("strings/zh-Hans/main.strings"), or "" when none exists.
std::string resourcePath(const std::string& relative);

// The folder of the running executable.
std::string executableDirectory();

}  // namespace lintel::platform

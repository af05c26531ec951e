#include "platform/strings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/folders.h"
#include "platform/log.h"
#include "platform/plist_file.h"

namespace fs = std::filesystem;

namespace lintel::platform {
namespace {

std::mutex g_mutex;
std::string g_language;
std::map<std::string, std::string> g_table;
bool g_loaded = false;

std::string languageFromEnvironment() {
  const char* l = std::getenv("LINTEL_LANG");
  return l && *l ? l : "zh-Hans";
}

void loadLocked() {
  if (g_loaded) return;
  g_loaded = true;
  if (g_language.empty()) g_language = languageFromEnvironment();
  g_table.clear();
  // Later resource folders are searched first so that the earlier ones (the user's
  // $LINTEL_RESOURCES, the install tree) override them.
  auto dirs = resourceDirectories();
  std::reverse(dirs.begin(), dirs.end());
  std::error_code ec;
  for (const auto& d : dirs) {
    fs::path folder = fs::path(d) / "strings" / g_language;
    if (!fs::is_directory(folder, ec)) continue;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().extension() == ".strings") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      auto text = readWholeFile(f.string());
      std::string error;
      auto table = text ? parseStringsTable(*text, &error) : std::nullopt;
      if (!table) {
        LINTEL_LOGE("strings", "%s: %s", f.c_str(), text ? error.c_str() : "cannot read");
        continue;
      }
      for (auto& [k, v] : *table) g_table[k] = std::move(v);
    }
  }
}

}  // namespace

std::string localizedString(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  loadLocked();
  auto it = g_table.find(key);
  return it == g_table.end() ? key : it->second;
}

std::string currentLanguage() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_language.empty()) g_language = languageFromEnvironment();
  return g_language;
}

std::vector<std::string> preferredLanguages() { return {currentLanguage()}; }

void setLanguage(const std::string& language) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_language = language;
  g_loaded = false;
}

std::optional<std::map<std::string, std::string>> parseStringsTable(const std::string& text, std::string* error) {
  std::map<std::string, std::string> out;
  size_t i = 0, n = text.size();
  int line = 1;
  auto fail = [&](const char* why) {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    return std::nullopt;
  };
  auto skipSpace = [&]() -> bool {
    for (;;) {
      while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
        if (text[i] == '\n') ++line;
        ++i;
      }
      if (i + 1 < n && text[i] == '/' && text[i + 1] == '*') {
        size_t end = text.find("*/", i + 2);
        if (end == std::string::npos) return false;
        line += static_cast<int>(std::count(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(end), '\n'));
        i = end + 2;
      } else if (i + 1 < n && text[i] == '/' && text[i + 1] == '/') {
        while (i < n && text[i] != '\n') ++i;
      } else {
        return true;
      }
    }
  };
  auto quoted = [&](std::string& s) -> bool {
    if (i >= n || text[i] != '"') return false;
    ++i;
    while (i < n && text[i] != '"') {
      char c = text[i++];
      if (c == '\n') ++line;
      if (c == '\\') {
        if (i >= n) return false;
        char e = text[i++];
        switch (e) {
          case 'n': s += '\n'; break;
          case 't': s += '\t'; break;
          case 'r': s += '\r'; break;
          default: s += e; break;
        }
      } else {
        s += c;
      }
    }
    if (i >= n) return false;
    ++i;
    return true;
  };
  // Skip a UTF-8 byte-order mark.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  for (;;) {
    if (!skipSpace()) return fail("unterminated comment");
    if (i >= n) break;
    std::string key, value;
    if (!quoted(key)) return fail("expected a quoted key");
    if (!skipSpace()) return fail("unterminated comment");
    if (i >= n || text[i] != '=') return fail("expected '='");
    ++i;
    if (!skipSpace()) return fail("unterminated comment");
    if (!quoted(value)) return fail("expected a quoted value");
    if (!skipSpace()) return fail("unterminated comment");
    if (i >= n || text[i] != ';') return fail("expected ';'");
    ++i;
    out[key] = std::move(value);
  }
  return out;
}

}  // namespace lintel::platform

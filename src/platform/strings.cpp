#include "platform/strings.h"

#include "platform/table_texts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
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

// The table's texts, for isTableText: the plain ones, and those with placeholders as their
// literal pieces (each placeholder stands for at least one character). Built on first use
// after a load, with the answers given so far.
struct TableTexts {
  bool built = false;
  std::set<std::string> plain;
  std::vector<std::vector<std::string>> formats;
  std::unordered_map<std::string, bool> answers;
};
TableTexts g_texts;

// The composed texts given out so far, by their text (kept across loads: a text made in one
// language keeps its parts). Bounded: the oldest answers go when it is full.
std::unordered_map<std::string, ComposedParts> g_composed;

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The literal pieces around the printf-style placeholders of `text` (one piece: none).
std::vector<std::string> formatPieces(const std::string& text) {
  std::vector<std::string> pieces{std::string()};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      pieces.back() += text[i];
      continue;
    }
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '%') {
      pieces.back() += '%';
      i = j;
      continue;
    }
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j < text.size() && text[j] == '$') ++j;
    else j = i + 1;
    while (j < text.size() && std::string("-+ #0").find(text[j]) != std::string::npos) ++j;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
    while (j < text.size() && std::string("hlqztj").find(text[j]) != std::string::npos) ++j;
    if (j < text.size() && std::string("@dDiuUxXoOfeEgGcCsSp").find(text[j]) != std::string::npos) {
      pieces.emplace_back();
      i = j;
    } else {
      pieces.back() += text[i];
    }
  }
  return pieces;
}

// Whether `text` is `pieces` with at least one character in place of each placeholder.
bool matchesPieces(const std::string& text, const std::vector<std::string>& pieces) {
  const std::string& head = pieces.front();
  const std::string& tail = pieces.back();
  if (text.size() < head.size() + tail.size() + pieces.size() - 1) return false;
  if (text.compare(0, head.size(), head) != 0) return false;
  if (text.compare(text.size() - tail.size(), tail.size(), tail) != 0) return false;
  // The middle pieces, each as early as it can be: what lies after them is then the most.
  std::size_t at = head.size();
  const std::size_t end = text.size() - tail.size();
  for (std::size_t p = 1; p + 1 < pieces.size(); ++p) {
    const auto found = text.find(pieces[p], at + 1);
    if (found == std::string::npos || found + pieces[p].size() > end) return false;
    at = found + pieces[p].size();
  }
  return end >= at + 1;
}

// Where the first printf-style placeholder of `text` lies (its start and length), if any.
std::optional<std::pair<std::size_t, std::size_t>> firstPlaceholder(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '%') {
      i = j;
      continue;
    }
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j < text.size() && text[j] == '$') ++j;
    else if (j > i + 1) return std::pair{i, j - i};  // %1, as Qt numbers its arguments
    else j = i + 1;
    while (j < text.size() && std::string("hlqztj").find(text[j]) != std::string::npos) ++j;
    if (j < text.size() && std::string("@sS").find(text[j]) != std::string::npos) return std::pair{i, j + 1 - i};
  }
  return std::nullopt;
}

std::string languageFromEnvironment() {
  const char* l = std::getenv("LINTEL_LANG");
  return l && *l ? l : "zh-Hans";
}

// The table a language name reads: the folder of that name, else the one of its language
// ("zh", "zh-CN" or "zh_CN.UTF-8" read "zh-Hans", "en_US.UTF-8" reads "en"), else the name
// itself (no table: every text is its key).
std::string tableLanguage(const std::string& asked) {
  std::error_code ec;
  const auto dirs = resourceDirectories();
  for (const auto& d : dirs)
    if (fs::is_directory(fs::path(d) / "strings" / asked, ec)) return asked;
  auto lower = [](std::string t) {
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const std::string primary = lower(asked.substr(0, asked.find_first_of("-_.@")));
  if (primary.empty()) return asked;
  std::vector<std::string> tables;
  for (const auto& d : dirs) {
    for (const auto& e : fs::directory_iterator(fs::path(d) / "strings", ec)) {
      if (!e.is_directory(ec)) continue;
      const std::string name = e.path().filename().string();
      const std::string l = lower(name);
      if (l == primary || l.rfind(primary + "-", 0) == 0) tables.push_back(name);
    }
  }
  if (tables.empty()) return asked;
  std::sort(tables.begin(), tables.end());
  return tables.front();
}

// The merged table of the folder `table` under every resource folder.
std::map<std::string, std::string> readTable(const std::string& table) {
  std::map<std::string, std::string> out;
  // Later resource folders are searched first so that the earlier ones (the user's
  // $LINTEL_RESOURCES, the install tree) override them.
  auto dirs = resourceDirectories();
  std::reverse(dirs.begin(), dirs.end());
  std::error_code ec;
  for (const auto& d : dirs) {
    fs::path folder = fs::path(d) / "strings" / table;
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
      for (auto& [k, v] : *table) out[k] = std::move(v);
    }
  }
  return out;
}

void loadLocked() {
  if (g_loaded) return;
  g_loaded = true;
  if (g_language.empty()) g_language = languageFromEnvironment();
  g_table = readTable(tableLanguage(g_language));
  g_texts = TableTexts{};
}

}  // namespace

std::string localizedString(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  loadLocked();
  auto it = g_table.find(key);
  return it == g_table.end() ? key : it->second;
}

std::vector<std::string> tableLanguages() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& d : resourceDirectories())
    for (const auto& e : fs::directory_iterator(fs::path(d) / "strings", ec))
      if (e.is_directory(ec)) names.insert(e.path().filename().string());
  return {names.begin(), names.end()};
}

std::map<std::string, std::string> stringTable(const std::string& language) { return readTable(tableLanguage(language)); }

bool isTableText(const std::string& text) {
  const std::string whole = trimmed(text);
  if (whole.empty()) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  loadLocked();
  if (!g_texts.built) {
    g_texts.built = true;
    for (const auto& [key, value] : g_table) {
      const std::string v = trimmed(value);
      if (v.empty()) continue;
      g_texts.plain.insert(v);
      if (v.find('%') == std::string::npos) continue;
      auto pieces = formatPieces(v);
      if (pieces.size() > 1) g_texts.formats.push_back(std::move(pieces));
    }
  }
  if (auto known = g_texts.answers.find(whole); known != g_texts.answers.end()) return known->second;
  bool found = g_texts.plain.count(whole) > 0;
  for (std::size_t i = 0; !found && i < g_texts.formats.size(); ++i) found = matchesPieces(whole, g_texts.formats[i]);
  if (g_texts.answers.size() > 4096) g_texts.answers.clear();
  g_texts.answers.emplace(whole, found);
  return found;
}

namespace {

std::string composed(const std::string& key, const std::string& value, bool valueIsWords) {
  const std::string words = localizedString(key);
  ComposedParts parts;
  parts.value = value;
  parts.valueIsWords = valueIsWords;
  if (const auto at = firstPlaceholder(words)) {
    parts.before = words.substr(0, at->first);
    parts.after = words.substr(at->first + at->second);
  } else {
    // "words: value": Chinese runs the two together after the colon, a language that writes
    // words apart puts a space after it.
    parts.before = words + (currentLanguage().rfind("zh", 0) == 0 ? ":" : ": ");
  }
  std::string text = parts.before + parts.value + parts.after;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_composed.size() > 4096) g_composed.clear();
  g_composed[text] = std::move(parts);
  return text;
}

}  // namespace

std::string composedString(const std::string& key, const std::string& value) { return composed(key, value, false); }

std::string composedStrings(const std::string& key, const std::string& valueKey) {
  return composed(key, localizedString(valueKey), true);
}

std::string composedStringAfter(const std::string& value, const std::string& frame, const std::string& key) {
  ComposedParts parts;
  parts.value = value;
  parts.after = frame;
  if (const auto at = firstPlaceholder(frame)) parts.after.replace(at->first, at->second, localizedString(key));
  std::string text = parts.value + parts.after;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_composed.size() > 4096) g_composed.clear();
  g_composed[text] = std::move(parts);
  return text;
}

std::string composedStringOfParts(const ComposedParts& parts) {
  std::string text = parts.before + parts.value + parts.between + parts.second + parts.after;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_composed.size() > 4096) g_composed.clear();
  g_composed[text] = parts;
  return text;
}

std::optional<ComposedParts> composedParts(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_composed.find(text);
  if (it == g_composed.end()) return std::nullopt;
  return it->second;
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

std::string wordsThenValue(const std::string& words, const std::string& value) {
  // The last character of the words, read backwards from UTF-8, past a closing colon.
  std::size_t end = words.size();
  if (end > 0 && words[end - 1] == ':') --end;
  if (end == 0 || value.empty()) return words + value;
  const unsigned char last = static_cast<unsigned char>(words[end - 1]);
  if (last == ' ' || last == '\t' || last == '\n' || last == '(' || last == '[') return words + value;
  if (last < 0x80) return words + " " + value;
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(words[start]) & 0xC0) == 0x80) --start;
  const auto lead = static_cast<unsigned char>(words[start]);
  const int bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  char32_t c = bytes == 4 ? lead & 0x07 : bytes == 3 ? lead & 0x0F : bytes == 2 ? lead & 0x1F : lead;
  for (std::size_t i = start + 1; i < end; ++i) c = (c << 6) | (static_cast<unsigned char>(words[i]) & 0x3F);
  // Chinese, Japanese and Korean letters, their punctuation and full-width forms run words and
  // values together; other letters (accented Latin, Greek, Cyrillic) take a space.
  const bool runsTogether = (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
                            (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                            (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
  return runsTogether ? words + value : words + " " + value;
}

}  // namespace lintel::platform

/*
 * Converts between Value trees and XML property lists through libplist, and moves the text to and
 * from disk. Writing goes from toNode through encodePlist to writeFileAtomically; reading goes
 * from readWholeFile through decodePlist to fromNode, with loadPlistStore adding recovery from
 * unreadable files. libplist nodes and buffers live only inside encodePlist and decodePlist, which
 * free them before returning. Decoding is all or nothing: one bad string rejects the whole list.
 */
#include "platform/plist_file.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log.h"

namespace lintel::platform {
namespace {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr std::int64_t kAppleEpochOffset = 978307200;

// Builds the node tree recursively. A container takes ownership of the nodes added to it, so the
// caller frees only the root. Property lists have no null, so Null is written as a string and does
// not come back as Null.
plist_t toNode(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return plist_new_string("");
    case Value::Type::String: return plist_new_string(v.string().c_str());
    case Value::Type::Integer: return plist_new_uint(static_cast<std::uint64_t>(v.toInteger()));
    case Value::Type::Real: return plist_new_real(v.toReal());
    case Value::Type::Boolean: return plist_new_bool(v.toBool() ? 1 : 0);
    case Value::Type::Data:
      return plist_new_data(reinterpret_cast<const char*>(v.data().data()), v.data().size());
    case Value::Type::Date: {
      auto us = std::chrono::duration_cast<std::chrono::microseconds>(v.date().time_since_epoch()).count();
      std::int64_t sec = us / 1000000 - kAppleEpochOffset;
      std::int64_t usec = us % 1000000;
      // Division truncates toward zero, so times before 1970 leave a negative remainder, while the
      // fraction must count forward. For -1500000 us, sec is -1 and usec -500000 before the epoch
      // shift; this makes them -2 and 500000, the same instant.
      if (usec < 0) {
        usec += 1000000;
        sec -= 1;
      }
      return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(usec));
    }
    case Value::Type::Array: {
      plist_t a = plist_new_array();
      for (const auto& item : v.array()) plist_array_append_item(a, toNode(item));
      return a;
    }
    case Value::Type::Dictionary: {
      plist_t d = plist_new_dict();
      for (const auto& [k, item] : v.dictionary()) plist_dict_set_item(d, k.c_str(), toNode(item));
      return d;
    }
  }
  return plist_new_string("");
}

// Strings are read with their length: a string holding a NUL byte (from a character
// reference) would trip libplist's own check of the C string. Such a string marks the whole
// list as unreadable (`bad`), as a raw NUL byte does.
std::string stringOf(plist_t node, bool& bad) {
  std::uint64_t length = 0;
  const char* p = plist_get_string_ptr(node, &length);
  if (!p) return {};
  std::string s(p, static_cast<std::size_t>(length));
  if (s.find('\0') != std::string::npos) bad = true;
  return s;
}

// Copies a node tree into a Value and leaves the nodes to the caller. `bad` is shared by the whole
// recursion and is only ever set, never cleared; the walk goes on after it, so the result must not
// be used until `bad` has been checked.
Value fromNode(plist_t node, bool& bad) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // Reverses the cast in toNode: a node value of 2^64-1 gives -1.
      return Value(static_cast<long long>(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING: return Value(stringOf(node, bad));
    case PLIST_KEY: {
      // Keys stand in dictionaries, whose walk below reads them; a key node alone is not
      // part of any list we write.
      bad = true;
      return Value(std::string());
    }
    case PLIST_DATA: {
      char* p = nullptr;
      uint64_t n = 0;
      plist_get_data_val(node, &p, &n);
      // libplist hands out an allocated copy of the bytes; they are copied once more into the
      // Value's own storage before that buffer is freed.
      Data d(reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + n);
      free(p);
      return Value(std::move(d));
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // Widened to 64 bits before the arithmetic, which would overflow 32. A node of 0 s and 0 us
      // gives 978307200000000 us since 1970, the start of 2001.
      auto us = (static_cast<std::int64_t>(sec) + kAppleEpochOffset) * 1000000 + usec;
      return Value(Date(std::chrono::duration_cast<Date::duration>(std::chrono::microseconds(us))));
    }
    case PLIST_ARRAY: {
      Array a;
      uint32_t n = plist_array_get_size(node);
      a.reserve(n);
      for (uint32_t i = 0; i < n; ++i) a.push_back(fromNode(plist_array_get_item(node, i), bad));
      return Value(std::move(a));
    }
    case PLIST_DICT: {
      Dictionary d;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        // A null item marks the end of the dictionary. The key is an allocated copy to free on
        // each turn, while the item still belongs to the dictionary and must not be freed.
        if (!item) {
          free(key);
          break;
        }
        // Keys arrive as C strings, so a NUL inside one would cut it short unnoticed; decodePlist
        // therefore rejects such text before parsing.
        d.emplace(key ? key : "", fromNode(item, bad));
        free(key);
      }
      free(it);
      return Value(std::move(d));
    }
    // Node kinds without a counterpart here become a default Value and do not set `bad`.
    default: return Value();
  }
}

// True when the text holds a character reference to NUL (&#0; &#x00; ...), which the XML
// reader would turn into a NUL byte inside a string or a key.
bool refersToNul(const std::string& bytes) {
  for (std::size_t at = bytes.find("&#"); at != std::string::npos; at = bytes.find("&#", at + 2)) {
    std::size_t i = at + 2;
    const bool hex = i < bytes.size() && (bytes[i] == 'x' || bytes[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    bool zero = true;
    for (; i < bytes.size() && (hex ? std::isxdigit(static_cast<unsigned char>(bytes[i])) != 0
                                    : std::isdigit(static_cast<unsigned char>(bytes[i])) != 0);
         ++i) {
      if (bytes[i] != '0') zero = false;
    }
    // Needs at least one digit, all of them zero, and the closing semicolon. In "&#x00;" the
    // digits start at index 3, the scan stops at the semicolon at 5 and the result is true; in
    // "&#10;" the 1 clears `zero`, and "&#;" has no digits.
    if (i > digits && i < bytes.size() && bytes[i] == ';' && zero) return true;
  }
  return false;
}

}  // namespace

std::string encodePlist(const Value& value) {
  plist_t node = toNode(value);
  char* xml = nullptr;
  uint32_t len = 0;
  plist_to_xml(node, &xml, &len);
  // Copied out because the buffer belongs to libplist and goes back to it on the next line. If no
  // XML was produced, the result is an empty string.
  std::string out(xml ? xml : "", len);
  plist_to_xml_free(xml);
  plist_free(node);
  return out;
}

std::optional<Value> decodePlist(const std::string& bytes, std::string* error) {
  // libplist's XML reader wants a plist root; anything else is refused before it.
  if (bytes.find("<plist") == std::string::npos) {
    if (error) *error = "not an XML property list";
    return std::nullopt;
  }
  // No property list holds a NUL byte; libplist would stop at it (or abort on a string
  // that holds one), so such bytes are refused before it.
  if (bytes.find('\0') != std::string::npos || refersToNul(bytes)) {
    if (error) *error = "a NUL byte in a property list";
    return std::nullopt;
  }
  // The parser takes a 32-bit length. Without this test the cast below would wrap: 4294967306
  // bytes would be parsed as 10.
  if (bytes.size() > UINT32_MAX) {
    if (error) *error = "property list too large";
    return std::nullopt;
  }
  plist_t node = nullptr;
  plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &node);
  if (!node) {
    if (error) *error = "malformed property list";
    return std::nullopt;
  }
  bool bad = false;
  Value v = fromNode(node, bad);
  plist_free(node);
  if (bad) {
    if (error) *error = "a string holding a NUL character";
    return std::nullopt;
  }
  return v;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  // Tests the input stream, not ss: inserting an empty file sets the fail bit on ss only, so an
  // empty file yields an empty string, which decodePlist then refuses as not being a property
  // list.
  if (in.bad()) return std::nullopt;
  return ss.str();
}

std::optional<Value> readPlistFile(const std::string& path, std::string* error) {
  auto bytes = readWholeFile(path);
  if (!bytes) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  return decodePlist(*bytes, error);
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode) {
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  // The error code is not examined: if the directory could not be made, the open below fails and
  // is logged.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // Placed in the target's own directory because rename cannot cross file systems. The process id
  // keeps two processes writing the same path from sharing a temporary file.
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    LINTEL_LOGE("files", "cannot create %s: %s", tmp.c_str(), std::strerror(errno));
    return false;
  }
  ::fchmod(fd, mode);  // the umask may have narrowed or widened it
  size_t off = 0;
  // write may accept only part of the data or be interrupted by a signal. If 4096 of 10000 bytes
  // are taken, the next turn writes the remaining 5904 from offset 4096.
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      LINTEL_LOGE("files", "cannot write %s: %s", tmp.c_str(), std::strerror(errno));
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    off += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    LINTEL_LOGE("files", "cannot flush %s: %s", tmp.c_str(), std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  // Comes after the flush and close, so the target name never points at contents that failed to
  // reach the disk. Readers find either the whole old file or the whole new one.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    LINTEL_LOGE("files", "cannot rename %s over %s: %s", tmp.c_str(), path.c_str(), std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool writePlistFile(const std::string& path, const Value& value, unsigned mode) {
  return writeFileAtomically(path, encodePlist(value), mode);
}

std::optional<Value> loadPlistStore(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  std::string error;
  auto v = readPlistFile(path, &error);
  if (v) return v;
  // Reached when the file cannot be read as well as when it cannot be parsed. The rename replaces
  // an earlier ".corrupt" file, so only the latest is kept.
  std::string aside = path + ".corrupt";
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  // A failed move is only logged: the caller still gets nullopt and the file stays at its path.
  LINTEL_LOGW("files", "%s: %s; moved aside to %s, starting empty", path.c_str(), error.c_str(),
              ec ? "(move failed)" : aside.c_str());
  return std::nullopt;
}

}  // namespace lintel::platform

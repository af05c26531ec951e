// Property-list files (XML, libplist): read and write any Value to a path.
// Writes are atomic: the whole file goes to a temporary name beside the target and is
// renamed over it, so a crash never leaves half a file.
#pragma once

#include <optional>
#include <string>

#include "platform/value.h"

namespace lintel::platform {

// Encodes/decodes the XML form. Decoding fails (nullopt, with `error` set) on anything
// that is not a well-formed property list.
std::string encodePlist(const Value& value);
std::optional<Value> decodePlist(const std::string& bytes, std::string* error = nullptr);

// Reads a file; nullopt with `error` set when it is missing or does not parse.
std::optional<Value> readPlistFile(const std::string& path, std::string* error = nullptr);

// Writes atomically with the given file mode. False (and a log line) on failure; the old
// file then stays as it was.
bool writePlistFile(const std::string& path, const Value& value, unsigned mode = 0644);

// Loads a store file: a missing file gives nullopt quietly; a file that does not parse is
// moved aside to "<path>.corrupt" with a log line and nullopt is returned, so the caller
// starts from empty without overwriting the only copy.
std::optional<Value> loadPlistStore(const std::string& path);

// Writes `bytes` atomically to `path` (temporary file, fsync, rename).
bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode = 0644);
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace lintel::platform

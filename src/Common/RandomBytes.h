// Reads up to `count` random bytes from /dev/random into `buffer`; returns how many were
// read, 0 when the device cannot be opened or read.
#pragma once

#include <cstddef>

std::size_t readRandomBytes(void* buffer, std::size_t count);

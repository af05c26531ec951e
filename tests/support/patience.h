// How long a test waits for something that is bound to happen: a ceiling only, never a
// measure. A loaded machine (three suites at once with twice the cores' jobs, the sanitizers
// on) can take tens of seconds for what takes milliseconds alone; a wait that ends early
// returns at once, so a generous ceiling costs a passing test nothing.
#pragma once

#include <chrono>

namespace lintel::testing {

inline constexpr std::chrono::milliseconds kPatience{60000};
inline constexpr int kPatienceMs = static_cast<int>(kPatience.count());

}  // namespace lintel::testing

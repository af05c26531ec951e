// Finding a tone in 16-bit PCM, for the engine's audio tests.
#pragma once

#include <math.h>
#include <stddef.h>
#include <stdint.h>

namespace lintel::testing {

// The strongest frequency between 100 and 3900 Hz, to 10 Hz (a Goertzel scan).
inline double strongestHz(const int16_t* s, size_t n, int rate = 8000) {
  double best = 0, best_hz = 0;
  for (double hz = 100; hz < 3900; hz += 10) {
    double w = 2 * M_PI * hz / rate, c = 2 * cos(w), s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
      double s0 = s[i] + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    if (power > best) {
      best = power;
      best_hz = hz;
    }
  }
  return best_hz;
}

}  // namespace lintel::testing

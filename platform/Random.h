#pragma once
#include <cstddef>

namespace platform {

// Fills `out` from the system's random source (never a seeded generator:
// names made from it must not be guessable). Throws std::system_error when
// the source fails.
void randomBytes(unsigned char* out, std::size_t size);

} // namespace platform

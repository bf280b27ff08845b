// Program version and the platform identifier of this build.
#pragma once

namespace quarn {

inline constexpr const char* kVersion = "3.98.15";

#ifdef QUARN_MPI
inline constexpr const char* kPlatform = "linux64-intel-openmpi";
#else
inline constexpr const char* kPlatform = "linux64-intel";
#endif

}  // namespace quarn

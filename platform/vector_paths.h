// The paths a kernel of the engines can take through its bytes, which of them this
// processor has, and the best of them. Every kernel has the plain path and takes its
// fastest path at or below the one it is given: a path that asks more of the processor
// than the kernel uses runs the same code as the kernel's best one below it.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
/// Defined where the compiler builds functions for the 32-byte vectors of AVX2, taken only
/// where the processor has them.
#define XLT_AVX2 __attribute__((target("avx2")))
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(XLT_NO_BYTE_SHUFFLES)
/// Defined where the compiler builds functions for the 64-byte permutes and compressions
/// of AVX-512 (VBMI and VBMI2), taken only where the processor has them.
#define XLT_BYTE_SHUFFLES __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi,bmi2")))
#endif

namespace platform {

/// A way through the bytes, each asking more of the processor than the one before: byte
/// by byte, as a processor without vector instructions goes; sixteen bytes at a time in
/// the compilers' vector types, which every processor runs (as plain code where it has
/// no vectors); 32 at a time in AVX2; by the 64-byte permutes and compressions of AVX-512
/// VBMI2 (XLT_BYTE_SHUFFLES).
enum class Path { kPlain, kBy16, kBy32, kByShuffles };

/// Whether this processor and this build have the path; one that has a path has every
/// path before it.
inline bool Has(Path path) {
  switch (path) {
    case Path::kPlain:
    case Path::kBy16:
      return true;
    case Path::kBy32: {
#if defined(XLT_AVX2)
      static const bool has = __builtin_cpu_supports("avx2");
      return has;
#else
      return false;
#endif
    }
    case Path::kByShuffles: {
#if defined(XLT_BYTE_SHUFFLES)
      static const bool has = Has(Path::kBy32) && __builtin_cpu_supports("avx512f") &&
                              __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
                              __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt") &&
                              __builtin_cpu_supports("bmi2");
      return has;
#else
      return false;
#endif
    }
  }
  return false;
}

/// Every path this processor has, the plain one first: each is held against the plain
/// one by the tests.
inline std::span<const Path> Paths() {
  struct List {
    std::array<Path, 4> paths;
    size_t count = 0;
  };
  static const List list = [] {
    List found{};
    for (Path path : {Path::kPlain, Path::kBy16, Path::kBy32, Path::kByShuffles}) {
      if (Has(path)) found.paths[found.count++] = path;
    }
    return found;
  }();
  return std::span<const Path>(list.paths.data(), list.count);
}

/// The fastest path this processor has: the one the programs take.
inline Path BestPath() {
  static const Path best = Paths().back();
  return best;
}

/// The path's name, as the tests report it.
inline const char* PathName(Path path) {
  switch (path) {
    case Path::kPlain:
      return "plain";
    case Path::kBy16:
      return "by 16";
    case Path::kBy32:
      return "by 32";
    case Path::kByShuffles:
      return "by shuffles";
  }
  return "?";
}

}  // namespace platform

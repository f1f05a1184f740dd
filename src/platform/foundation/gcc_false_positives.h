// Silences, around the statements that trigger them, two warnings GCC 12
// gives at -O2 that are wrong, not our faults:
// - -Wrestrict inside std::string's assignment from a C string, where the
//   optimizer believes the source and the string's own buffer may overlap
//   by an impossible length (GCC's bug 105651);
// - -Wmaybe-uninitialized inside std::variant's move constructor, where a
//   Value is moved through a call GCC speculatively turned into a
//   recursive one and lost track of which member the variant holds.
// Each use names the warning it silences and covers only the statement or
// the one inline function that GCC reports; clang and other compilers see
// nothing.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define TALVENOR_GCC_PRAGMA(text) _Pragma(#text)
#define TALVENOR_GCC_FALSE_POSITIVE_BEGIN(warning) \
  _Pragma("GCC diagnostic push") TALVENOR_GCC_PRAGMA(GCC diagnostic ignored warning)
#define TALVENOR_GCC_FALSE_POSITIVE_END _Pragma("GCC diagnostic pop")
#else
#define TALVENOR_GCC_FALSE_POSITIVE_BEGIN(warning)
#define TALVENOR_GCC_FALSE_POSITIVE_END
#endif

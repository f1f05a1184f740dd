// Silences a warning GCC gives wrongly, around the one statement or inline
// function it reports, naming the warning at the place of use. Known case:
// -Wmaybe-uninitialized inside std::variant's move constructor, where GCC
// 12 at -O2 moves a Value through a call it speculatively turned into a
// recursive one and loses track of which member the variant holds. Clang
// and other compilers see nothing.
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

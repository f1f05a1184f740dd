/*
 * Builds, on first call only, a list that pairs each catalogue class's name with a factory making
 * a new instance of it.
 */
#include "sdk/social/TribParamCatalogue.h"

namespace talvenor {

const std::vector<TribParamClass>& tribParamClasses() {
#define TALVENOR_TRIB_PARAM_ENTRY(Class, ...) \
  TribParamClass{#Class, []() -> std::unique_ptr<TribParam> { return std::make_unique<Class>(); }},
  static const std::vector<TribParamClass> classes{TALVENOR_TRIB_PARAM_CATALOGUE(TALVENOR_TRIB_PARAM_ENTRY)};
#undef TALVENOR_TRIB_PARAM_ENTRY
  return classes;
}

}  // namespace talvenor

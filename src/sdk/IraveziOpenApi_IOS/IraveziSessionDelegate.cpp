/*
 * Delivers a response to the session delegate's virtual method of the given name. It searches a
 * table built from the same X-macro list that declares those methods, so every declared method is
 * in the table.
 */
#include "sdk/IraveziOpenApi_IOS/IraveziSessionDelegate.h"

#include <utility>

namespace talvenor {

bool deliverResponseByName(IraveziSessionDelegate& delegate, std::string_view method,
                           const APIResponseRef& response) {
  // One trailing colon is dropped, so "addShareResponse:" and "addShareResponse" match alike.
  if (!method.empty() && method.back() == ':') method.remove_suffix(1);
  using Method = bool (IraveziSessionDelegate::*)(const APIResponseRef&);
  static const std::pair<std::string_view, Method> kMethods[] = {
#define TALVENOR_RESPONSE_METHOD_ENTRY(name) {#name, &IraveziSessionDelegate::name},
      TALVENOR_IRAVEZI_RESPONSE_METHODS(TALVENOR_RESPONSE_METHOD_ENTRY)
#undef TALVENOR_RESPONSE_METHOD_ENTRY
  };
  for (const auto& [name, member] : kMethods) {
    if (name == method) return (delegate.*member)(response);
  }
  return false;
}

}  // namespace talvenor

/*
 * Passes each touch call up to nextResponder by default, dropping it where the chain ends, and
 * names the dynamic type for dumps by demangling its typeid name.
 */
#include "platform/ui/responder.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace talvenor::platform {

void Responder::touchesBegan(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) next->touchesBegan(touches, event);
}
void Responder::touchesMoved(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) next->touchesMoved(touches, event);
}
void Responder::touchesEnded(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
void Responder::touchesCancelled(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}

std::string Responder::className() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // A failed demangle keeps the mangled name; free on null does nothing, so it runs in both cases.
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  // Drop namespaces and template arguments' qualifiers at the front.
  std::size_t angle = name.find('<');
  // Searching only before '<' keeps template arguments whole: "a::B<c::D>" gives "B<c::D>" and
  // "a::B" gives "B".
  std::size_t cut = name.rfind("::", angle == std::string::npos ? std::string::npos : angle);
  return cut == std::string::npos ? name : name.substr(cut + 2);
}

}  // namespace talvenor::platform

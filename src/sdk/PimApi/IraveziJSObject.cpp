/*
 * Holds the out-of-line parts of the bridge's descriptions. A table target dispatches a selector
 * to its stored function, and IraveziJSObject collects a target, its script name and method
 * descriptions whose argument codes must match the selector's ":" count.
 */
#include "sdk/PimApi/IraveziJSObject.h"

#include <algorithm>

namespace talvenor {

platform::Value IraveziSelectorTable::performSelector(std::string_view selector,
                                                      const std::vector<platform::Value>& arguments) {
  auto method = methods_.find(selector);
  // An unknown selector returns absent and calls nothing.
  return method == methods_.end() ? platform::Value() : method->second(arguments);
}

std::size_t IraveziMethodDescription::funcArgumentNumber() const {
  // "jsLog:with:" has two colons, so it takes two arguments; "removeAllObject" takes none.
  return static_cast<std::size_t>(std::count(methodSel.begin(), methodSel.end(), ':'));
}

bool IraveziJSObject::transformNativeObj(const std::shared_ptr<IraveziScriptTarget>& target, const std::string& name) {
  if (!target || name.empty()) return false;
  registerObj_ = target;
  jsObjKey_ = name;
  return true;
}

bool IraveziJSObject::transformNativeMethod(const std::string& selector, const std::string& name, int returnType,
                                            const std::vector<int>& argumentTypes) {
  IraveziMethodDescription method;
  method.methodSel = selector;
  method.jsMethodKey = name;
  method.returnType = returnType;
  for (int code : argumentTypes) {
    // Codes after the first 0 are ignored, so {4, 0, 5} gives one argument code, which fits only a
    // selector with one ":".
    if (code == 0) break;
    method.attribute.push_back(code);
  }
  if (method.attribute.size() != method.funcArgumentNumber()) return false;
  methodList_.push_back(std::move(method));
  return true;
}

}  // namespace talvenor

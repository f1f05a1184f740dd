// What the Pim scripts may call of native code: a native object
// (IraveziScriptTarget) offered under a script name (IraveziJSObject), and
// each of its methods (IraveziMethodDescription) with the script's function
// name and the type codes of its arguments and result (IraveziJSValues.h).
//
// A selector is the method's name with one ":" per argument, as the
// platform's selectors are written ("jsLog:with:" takes two).
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor {

// A native object the scripts can call by selector.
class IraveziScriptTarget : public platform::Object {
 public:
  virtual bool respondsToSelector(std::string_view selector) const = 0;
  // Runs the selector with one value per argument (absent where the script
  // gave none); the result is read by the method's result code.
  virtual platform::Value performSelector(std::string_view selector, const std::vector<platform::Value>& arguments) = 0;
};

// A target made of a table: each selector with the function that serves
// it.
class IraveziSelectorTable : public IraveziScriptTarget {
 public:
  using Method = std::function<platform::Value(const std::vector<platform::Value>& arguments)>;
  explicit IraveziSelectorTable(std::string className) : className_(std::move(className)) {}

  void addMethod(std::string selector, Method method) { methods_[std::move(selector)] = std::move(method); }

  bool respondsToSelector(std::string_view selector) const override { return methods_.count(selector) > 0; }
  platform::Value performSelector(std::string_view selector, const std::vector<platform::Value>& arguments) override;
  std::string className() const override { return className_; }

 private:
  std::string className_;
  std::map<std::string, Method, std::less<>> methods_;
};

class IraveziMethodDescription final {
 public:
  std::string methodSel;               // the native selector
  std::string jsMethodKey;             // the script's function name
  std::vector<int> attribute;          // argument type codes, in order
  int returnType = 0;                  // result type code

  // The number of ":" in the selector.
  std::size_t funcArgumentNumber() const;
};

class IraveziJSObject final {
 public:
  // Sets target and name; NO (nothing set) when either is missing.
  bool transformNativeObj(const std::shared_ptr<IraveziScriptTarget>& target, const std::string& name);
  // Appends a method with its result code and argument codes (a 0 ends the
  // list, as it does in the registration tables). NO, with nothing added,
  // when the number of argument codes differs from the selector's ":"s.
  bool transformNativeMethod(const std::string& selector, const std::string& name, int returnType,
                             const std::vector<int>& argumentTypes = {});

  const std::string& jsObjKey() const { return jsObjKey_; }
  // Not retained: nullptr once the target is gone.
  std::shared_ptr<IraveziScriptTarget> registerObj() const { return registerObj_.lock(); }
  const std::vector<IraveziMethodDescription>& methodList() const { return methodList_; }

 private:
  std::string jsObjKey_;
  std::weak_ptr<IraveziScriptTarget> registerObj_;
  std::vector<IraveziMethodDescription> methodList_;
};

}  // namespace talvenor

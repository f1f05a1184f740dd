// OpenApi as the scripts see it: the class as a script target and its two
// script objects, "openApi" (routing) and "openapi" (sign-on requests and
// facts). Script names are case-sensitive, so both exist.
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi_state.h"
#include "sdk/PimApi/IraveziJSRunEnv.h"

namespace talvenor {

namespace {

using Arguments = std::vector<platform::Value>;

// With no arguments this gives nullptr, and only the first argument is read, so every dictionary
// operation below must cope with a null dictionary.
platform::DictionaryRef dictionaryArgument(const Arguments& arguments) {
  return arguments.empty() ? nullptr : arguments.front().asDictionary();
}

// An absent text becomes the default Value, so the script gets no value instead of an empty
// string.
platform::Value textResult(const std::optional<std::string>& text) {
  return text ? platform::Value(*text) : platform::Value();
}

// The class's operations by selector.
std::shared_ptr<IraveziSelectorTable> makeScriptTarget() {
  auto target = std::make_shared<IraveziSelectorTable>("OpenApi");
  using DictionaryOperation = platform::Value (*)(const platform::DictionaryRef&);
  // Captureless lambdas convert to plain function pointers, so one table of a single type can hold
  // the seven one-dictionary operations.
  const std::pair<const char*, DictionaryOperation> withDictionary[] = {
      {"isAppVersion:", [](const platform::DictionaryRef& p) { return platform::Value(OpenApi::isAppVersion(p)); }},
      {"handleOpenUrlJudge:",
       [](const platform::DictionaryRef& p) { return platform::Value(OpenApi::handleOpenUrlJudge(p)); }},
      {"JS_saveDictionary:",
       [](const platform::DictionaryRef& p) { return textResult(OpenApi::JS_saveDictionary(p)); }},
      {"JS_saveDictionaryByGeneralPastboardWithSchema:",
       [](const platform::DictionaryRef& p) {
         return textResult(OpenApi::JS_saveDictionaryByGeneralPastboardWithSchema(p));
       }},
      {"JS_isSupportPastboard:",
       [](const platform::DictionaryRef& p) { return platform::Value(OpenApi::JS_isSupportPastboard(p)); }},
      {"JS_getAppName:", [](const platform::DictionaryRef& p) { return platform::Value(OpenApi::JS_getAppName(p)); }},
      {"JS_openURL:", [](const platform::DictionaryRef& p) { return platform::Value(OpenApi::JS_openURL(p)); }},
  };
  for (const auto& [selector, operation] : withDictionary) {
    // The pointer is copied into the closure, so each registered method stays valid after this
    // local table goes out of scope.
    target->addMethod(selector, [operation = operation](const Arguments& arguments) {
      return operation(dictionaryArgument(arguments));
    });
  }
  // The three operations without parameters ignore whatever arguments a script passes.
  target->addMethod("js_getSystemOSVersion",
                    [](const Arguments&) { return platform::Value(OpenApi::js_getSystemOSVersion()); });
  target->addMethod("JS_getBundleIdentifier",
                    [](const Arguments&) { return platform::Value(OpenApi::JS_getBundleIdentifier()); });
  target->addMethod("JS_getJSVersion", [](const Arguments&) { return textResult(OpenApi::JS_getJSVersion()); });
  return target;
}

// One exported function: the script object that gets it, its name in the script, the selector it
// calls on the target, and its result and argument type codes.
struct ScriptMethod {
  const char* object;
  const char* function;
  const char* selector;
  int result;
  std::vector<int> arguments;
};

// Result and argument type codes as the scripts expect them: 1 text,
// 2 dictionary, 4 true/false, 5 integer.
const std::vector<ScriptMethod>& scriptMethods() {
  // Every selector here must also be added in makeScriptTarget. The table is built once, on the
  // first call; two entries go to "openApi" and eight to "openapi".
  static const std::vector<ScriptMethod> methods = {
      {"openApi", "isAppVersion", "isAppVersion:", 1, {2}},
      {"openApi", "handleOpenUrlJudge", "handleOpenUrlJudge:", 1, {2}},
      {"openapi", "saveDictionary", "JS_saveDictionary:", 1, {2}},
      {"openapi", "isSupportPastboard", "JS_isSupportPastboard:", 4, {2}},
      {"openapi", "getAppName", "JS_getAppName:", 1, {2}},
      {"openapi", "saveDictionaryByGeneralPastboardWithSchema", "JS_saveDictionaryByGeneralPastboardWithSchema:", 1,
       {2}},
      {"openapi", "openURL", "JS_openURL:", 1, {2}},
      {"openapi", "getSystemOSVersion", "js_getSystemOSVersion", 5, {}},
      {"openapi", "getBundleIdentifier", "JS_getBundleIdentifier", 1, {}},
      {"openapi", "getJSVersion", "JS_getJSVersion", 1, {}},
  };
  return methods;
}

}  // namespace

std::shared_ptr<IraveziScriptTarget> OpenApi::scriptTarget() {
  // The target is made on the first call and kept in the shared state, so every script object uses
  // the same one, and the state keeps it alive while the objects hold it only weakly.
  auto& target = open_api::state().scriptTarget;
  if (!target) target = makeScriptTarget();
  return target;
}

std::shared_ptr<IraveziJSObject> OpenApi::scriptObject(const std::string& name) {
  auto object = std::make_shared<IraveziJSObject>();
  object->transformNativeObj(scriptTarget(), name);
  for (const ScriptMethod& method : scriptMethods()) {
    // The match is exact, so a name other than the two listed yields an object that has the target
    // but no methods.
    if (method.object == name) {
      object->transformNativeMethod(method.selector, method.function, method.result, method.arguments);
    }
  }
  return object;
}

bool OpenApi::registerScriptObjects(IraveziJSRunEnv& env) {
  bool registered = true;
  // The call comes before "&& registered", so the second object is still registered when the first
  // fails; the result is true only when both succeed.
  for (const char* name : {"openApi", "openapi"}) registered = env.registNativeObj(scriptObject(name)) && registered;
  return registered;
}

}  // namespace talvenor

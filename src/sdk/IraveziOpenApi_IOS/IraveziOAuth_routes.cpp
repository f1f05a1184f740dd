// The client's script object "oauth": each script function with the
// client's method that serves it, its result code and argument codes, in
// the order the package expects. The object's target is a table of
// selectors that reaches the client weakly, so a script call after the
// client has gone does nothing.
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/PimApi/IraveziJSObject.h"

namespace talvenor {

namespace {

using Arguments = std::vector<platform::Value>;
using Route = std::function<platform::Value(IraveziOAuth& client, const Arguments& arguments)>;

// A route's parameters are its first argument as a dictionary. No arguments, or a first argument
// that is not one, give null.
platform::DictionaryRef dictionaryArgument(const Arguments& arguments) {
  return arguments.empty() ? nullptr : arguments.front().asDictionary();
}

std::optional<std::string> textArgument(const Arguments& arguments, std::size_t index) {
  // Out-of-range or non-text arguments give nothing, so openNativeWebView can get no URL or no
  // title.
  if (index >= arguments.size()) return std::nullopt;
  const std::string* text = arguments[index].asString();
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

platform::Value textResult(const std::optional<std::string>& text) {
  // Nothing becomes an empty script value.
  return text ? platform::Value(*text) : platform::Value();
}

// A route taking one dictionary and answering nothing.
template <void (IraveziOAuth::*method)(const platform::DictionaryRef&)>
platform::Value noResult(IraveziOAuth& client, const Arguments& arguments) {
  (client.*method)(dictionaryArgument(arguments));
  // The script gets an empty value back.
  return {};
}

// One script function: its name, the native selector it is published under, the result and
// argument codes handed as they are to transformNativeMethod, and the code that runs it.
struct RouteRow {
  const char* function;
  const char* selector;
  int result;
  // One code per argument, matching the colons in the selector: "openNativeWebView:title:" has two
  // and "closeNativeWebView" has none.
  std::vector<int> arguments;
  Route route;
};

const std::vector<RouteRow>& routeTable() {
  // Built once on first use as a function-local static. The row order is the order in which
  // methods are declared to the script object.
  static const std::vector<RouteRow> rows = {
      {"httpGet", "httpGet:", 9, {2}, noResult<&IraveziOAuth::httpGet>},
      {"httpPost", "httpPost:", 9, {2}, noResult<&IraveziOAuth::httpPost>},
      {"convertAppIdJs", "convertAppIdJs:", 1, {2},
       [](IraveziOAuth& c, const Arguments& a) { return textResult(c.convertAppIdJs(dictionaryArgument(a))); }},
      {"registPimAPIWithPimAppId", "registPimAPIWithPimAppId:", 9, {2},
       noResult<&IraveziOAuth::registPimAPIWithPimAppId>},
      {"authorizeInappWithParams", "authorizeInappWithParams:", 1, {2},
       [](IraveziOAuth& c, const Arguments& a) {
         return platform::Value(c.authorizeInappWithParams(dictionaryArgument(a)));
       }},
      {"authorizeInWebviewKitWithParams", "authorizeInWebviewKitWithParams:", 4, {2},
       [](IraveziOAuth& c, const Arguments& a) {
         return platform::Value(c.authorizeInWebviewKitWithParams(dictionaryArgument(a)));
       }},
      {"jsCallHandleOpenUrlByOpenApi", "jsCallHandleOpenUrlByOpenApi:", 1, {2},
       [](IraveziOAuth& c, const Arguments& a) {
         return platform::Value(c.jsCallHandleOpenUrlByOpenApi(dictionaryArgument(a)));
       }},
      {"jsCallHandleOpenURLByOAuth", "jsCallHandleOpenURLByOAuth:", 1, {2},
       [](IraveziOAuth& c, const Arguments& a) {
         return platform::Value(c.jsCallHandleOpenURLByOAuth(dictionaryArgument(a)));
       }},
      {"httpJsResponseCallback", "httpJsResponseCallback:", 9, {2},
       noResult<&IraveziOAuth::httpJsResponseCallback>},
      {"httpJsResponseCallbackType2", "httpJsResponseCallbackType2:", 9, {2},
       noResult<&IraveziOAuth::httpJsResponseCallbackType2>},
      {"httpJsResponseCallbackType3", "httpJsResponseCallbackType3:", 9, {2},
       noResult<&IraveziOAuth::httpJsResponseCallbackType3>},
      {"httpJsResponseCallbackUserInfo", "httpJsResponseCallbackUserInfo:", 9, {2},
       noResult<&IraveziOAuth::httpJsResponseCallbackUserInfo>},
      {"httpJsResponseNotShowCallbackUserInfo", "httpJsResponseNotShowCallbackUserInfo:", 9, {2},
       noResult<&IraveziOAuth::httpJsResponseNotShowCallbackUserInfo>},
      {"sendStoryImple", "sendStoryImple:", 1, {2},
       [](IraveziOAuth& c, const Arguments& a) { return platform::Value(c.sendStoryImple(dictionaryArgument(a))); }},
      {"openNativeWebView", "openNativeWebView:title:", 4, {1, 1},
       [](IraveziOAuth& c, const Arguments& a) {
         // Takes two text arguments, URL and title. A missing title opens the page untitled.
         return platform::Value(c.openNativeWebView(textArgument(a, 0), textArgument(a, 1)));
       }},
      {"closeNativeWebView", "closeNativeWebView", 9, {},
       [](IraveziOAuth& c, const Arguments&) {
         c.closeNativeWebView();
         return platform::Value();
       }},
  };
  return rows;
}

}  // namespace

std::shared_ptr<IraveziJSObject> IraveziOAuth::scriptObject() {
  // Built once and cached; later calls return the same object and table.
  if (scriptObject_) return scriptObject_;
  routes_ = std::make_shared<IraveziSelectorTable>("IraveziOAuth");
  auto object = std::make_shared<IraveziJSObject>();
  // The selector table is published to scripts under the name "oauth".
  object->transformNativeObj(routes_, "oauth");
  std::weak_ptr<IraveziOAuth> weakSelf = weak_from_this();
  for (const RouteRow& row : routeTable()) {
    object->transformNativeMethod(row.selector, row.function, row.result, row.arguments);
    // A row without code is still declared on the object but gets no entry in the table.
    if (!row.route) continue;
    // Each entry captures the client weakly and a copy of the row's code, and locks the client
    // again on every call.
    routes_->addMethod(row.selector, [weakSelf, route = row.route](const Arguments& arguments) {
      auto self = weakSelf.lock();
      return self ? route(*self, arguments) : platform::Value();
    });
  }
  scriptObject_ = object;
  return scriptObject_;
}

}  // namespace talvenor

// The shared script objects and their tables. "openApi", "openapi" and
// "nativeApi" come with their own classes; the others are built here from
// the tables below.
#include "sdk/IraveziOpenApi_IOS/IraveziScriptObjects.h"

#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/PimApi/IVDataReport.h"
#include "sdk/PimApi/IVOSDKJSBridgeTools.h"
#include "sdk/PimApi/IraveziDataMgr.h"
#include "sdk/PimApi/IraveziJSRunEnv.h"
#include "sdk/PimApi/JSPimApi.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

using Function = IraveziScriptObjects::Function;

// Result and argument codes: 1 text, 2 dictionary, 4 true/false,
// 5 integer, 9 nothing.
const std::vector<Function> kOpenUi = {
    {"getPimInfo", "jsIsRegistSchemeInfoPlistFile:", 1, {2}},
    {"getZAverInfo", "jsIsRegistSchemeInfoPlistFile:", 1, {2}},
};

// All five log levels map to the same two-text selector "jsLog:with:" and answer text.
const std::vector<Function> kLog = {
    {"d", "jsLog:with:", 1, {1, 1}}, {"e", "jsLog:with:", 1, {1, 1}}, {"v", "jsLog:with:", 1, {1, 1}},
    {"w", "jsLog:with:", 1, {1, 1}}, {"i", "jsLog:with:", 1, {1, 1}},
};

// The end of a timed event is offered too, so the script can end what it
// begins ("trackCustomBeginKVEventt" keeps the package's spelling).
const std::vector<Function> kReportUtils = {
    {"startPim4Connect", "js_mxStart:", 9, {1}},
    {"mxSetEnable", "js_mxSetEnable:", 9, {4}},
    {"trackCustomEvent", "js_mxReportApi:arrayStr:", 9, {1, 1}},
    {"reportPim", "js_mxSetAccount:", 9, {1}},
    {"reportData", "js_reportData", 4, {}},
    {"reportDataWithTime", "js_reportDataWithTime", 4, {}},
    {"trackCustomKVEvent", "js_trackCustomKVEvent:props:", 9, {1, 2}},
    {"trackCustomBeginKVEventt", "js_trackCustomBeginKVEvent:props:", 9, {1, 2}},
    {"trackCustomEndKVEvent", "js_trackCustomEndKVEvent:props:", 9, {1, 2}},
};

// Removals answer true or false, `objSize` an integer, and the pasteboard call text.
const std::vector<Function> kDataMgr = {
    {"removeKeyFromDataMgr", "removeKeyFromDataMgr:", 4, {1}},
    {"removeObjectFromDataMgr", "removeObjectFromDataMgr:", 4, {1}},
    {"removeAllObject", "removeAllObject", 4, {}},
    {"objSize", "objSize:", 5, {1}},
    {"addObjectInPastboard", "addObjectInPastboard:", 1, {1}},
};

// Built once as a function-local static and kept for the process. The table's one method reads the
// first argument as a dictionary, or null when there are no arguments. A none answer becomes an
// empty `Value`.
std::shared_ptr<IraveziScriptTarget> tcApiToolTarget() {
  static const std::shared_ptr<IraveziScriptTarget> target = [] {
    auto table = std::make_shared<IraveziSelectorTable>("TcApiTool");
    table->addMethod("jsIsRegistSchemeInfoPlistFile:", [](const std::vector<platform::Value>& arguments) {
      const auto answer =
          TcApiTool::jsIsRegistSchemeInfoPlistFile(arguments.empty() ? nullptr : arguments.front().asDictionary());
      return answer ? platform::Value(*answer) : platform::Value();
    });
    return table;
  }();
  return target;
}

std::shared_ptr<IraveziScriptTarget> logTarget() {
  // A single instance kept for the process, since the script object holds it only weakly.
  static const std::shared_ptr<IraveziScriptTarget> target = std::make_shared<IVOSDKJSBridgeTools>();
  return target;
}

std::shared_ptr<IraveziScriptTarget> reportTarget() {
  static const std::shared_ptr<IraveziScriptTarget> target = IVDataReport::scriptTarget();
  return target;
}

// The object, or null when the target, the name or any function was
// refused.
std::shared_ptr<IraveziJSObject> objectFromTable(const std::shared_ptr<IraveziScriptTarget>& target,
                                                 const std::string& name, const std::vector<Function>& functions) {
  auto object = std::make_shared<IraveziJSObject>();
  // A refused target or name gives null at once, before any function is tried.
  if (!object->transformNativeObj(target, name)) return nullptr;
  bool complete = true;
  for (const Function& function : functions) {
    // The transform is on the left of `&&`, so every function is still tried after a refusal, yet
    // any refusal makes the whole object null.
    complete = object->transformNativeMethod(function.selector, function.name, function.result, function.arguments) &&
               complete;
  }
  return complete ? object : nullptr;
}

// Builds fresh objects on every call, in the order the script package expects. `sharedObjectNames`
// follows the same order.
std::vector<std::pair<std::string, std::shared_ptr<IraveziJSObject>>> sharedObjects() {
  return {
      {"openUi", objectFromTable(tcApiToolTarget(), "openUi", kOpenUi)},
      {"openApi", OpenApi::scriptObject("openApi")},
      {"log", objectFromTable(logTarget(), "log", kLog)},
      {"nativeApi", JSPimApi::scriptObject()},
      {"openapi", OpenApi::scriptObject("openapi")},
      {"sdk_reportUtils", objectFromTable(reportTarget(), "sdk_reportUtils", kReportUtils)},
      {"IraveziDataMgr", objectFromTable(IraveziDataMgr::getInstance(), "IraveziDataMgr", kDataMgr)},
  };
}

}  // namespace

bool IraveziScriptObjects::jsRegister(IraveziJSRunEnv& env, const std::shared_ptr<IraveziJSObject>& client) {
  // A null client counts as registered. The shared objects are each registered even after a
  // failure, because the call sits left of `&&`.
  bool registered = !client || env.registNativeObj(client);
  for (const auto& [name, object] : sharedObjects()) registered = env.registNativeObj(object) && registered;
  return registered;
}

std::vector<std::string> IraveziScriptObjects::sharedObjectNames() {
  std::vector<std::string> names;
  for (const auto& [name, object] : sharedObjects()) names.push_back(name);
  return names;
}

}  // namespace talvenor

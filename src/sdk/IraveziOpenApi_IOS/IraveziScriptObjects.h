// The native objects the Pim script package calls, registered with the
// scripts' run environment in the one order the package expects: the
// sign-in client's own object first (when there is a client), then the
// shared objects "openUi", "openApi", "log", "nativeApi", "openapi",
// "sdk_reportUtils" and "IraveziDataMgr". Registration runs again after
// every load of the package's page, so a reload always finds them.
//
// The shared objects' targets are classes or single instances that live
// for the process, since script objects hold their targets weakly.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace talvenor {

class IraveziJSObject;
class IraveziJSRunEnv;

class IraveziScriptObjects final {
 public:
  IraveziScriptObjects() = delete;

  // One row of a registration table: the script's function, the native
  // selector, the result code and the argument codes.
  struct Function {
    const char* name;
    const char* selector;
    int result;
    std::vector<int> arguments;
  };

  // Registers `client` (skipped when null) and then the shared objects.
  // NO when any object or any of its functions was refused; the rest are
  // registered all the same.
  static bool jsRegister(IraveziJSRunEnv& env, const std::shared_ptr<IraveziJSObject>& client);

  // The shared objects' script names, in registration order.
  static std::vector<std::string> sharedObjectNames();
};

}  // namespace talvenor

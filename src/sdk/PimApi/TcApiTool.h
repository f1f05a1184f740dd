// The Pim SDK's class of stateless tools: moving the application's windows
// off and on the screen while an SDK screen shows, building URLs with a
// query, checking the URL schemes the application registers, SDK and
// device information, the access-token transform of the web sign-in, random
// hexadecimal keys, request sequence numbers and the system version.
//
// Thread safety: main thread only (the window tools, the Info dictionary
// readers and the sequence counter); the text transforms are pure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"

namespace talvenor::platform {
class ViewController;
class Window;
}  // namespace talvenor::platform

namespace talvenor {

class TcApiTool final {
 public:
  TcApiTool() = delete;

  static constexpr const char* kSDKVersion = "2.0.1";
  // The length of a window slide.
  static constexpr double kWindowMoveDuration = 0.3;

  // ---- Windows ----
  // Moves every application window one screen width to the right (out) or
  // left (in): every visible window except the system's (the keyboard's
  // text-effects window and the alert windows) and those in `leaveAlone`;
  // animated over 0.3 s or at once.
  static void MoveAllWindowOutOfScreen(const std::vector<std::shared_ptr<platform::Window>>& leaveAlone,
                                       bool animation);
  static void MoveAllWindowIntoScreen(const std::vector<std::shared_ptr<platform::Window>>& leaveAlone,
                                      bool animation);
  // The application's windows none of whose four corners lies on the
  // screen: those the SDK's screens leave where they are.
  static std::vector<std::shared_ptr<platform::Window>> windowsEntirelyOffScreen();
  // Sets the window's frame to `rect` inside a view animation of the name,
  // context and duration given, when `animationId` is none (the only way
  // it is called).
  static void MoveWindowAnimation(const std::shared_ptr<platform::Window>& window,
                                  const std::optional<std::string>& animationId, platform::Rect rect,
                                  double timeInterVal, const std::optional<std::string>& name, void* context);

  // ---- URLs and the Info dictionary ----
  // The base, "?" and the pairs key=value joined by "&" (values escaped as
  // UTF-8 with "!*’();:&=+$,/?%#[]"; keys as they stand); the base as it is
  // for no parameters; none for no base.
  static std::optional<std::string> GetURLWithParam(const std::optional<std::string>& baseUrl,
                                                    const platform::DictionaryRef& params);
  // The Info dictionary's "iraveziSDKResource" when it is a dictionary.
  static platform::DictionaryRef getAppDefinePath();
  // Whether a "CFBundleURLSchemes" list of the Info dictionary's
  // "CFBundleURLTypes" holds the scheme; NO for none or a broken list.
  static bool isRegistSchemeInfoPlistFile(const std::optional<std::string>& scheme);
  // The script's form: the scheme under "appSchema", answered as "YES" or
  // "NO"; none when the dictionary has no scheme.
  static std::optional<std::string> jsIsRegistSchemeInfoPlistFile(const platform::DictionaryRef& params);

  // ---- SDK and device ----
  // "sdkv", "sdkp", "status_os", "status_machine", "status_version".
  static platform::DictionaryRef SDKInfo();
  // The hardware model, "i386" when the device reports none.
  static std::string IVOSDKdeviceMachine();
  static float systemVersion();
  // The next request sequence number as decimal text ("1" first).
  static std::string seq();
  // The top controller of a stack; this SDK never walks one, so it answers
  // none for every controller.
  static std::shared_ptr<platform::ViewController> topViewController(
      const std::shared_ptr<platform::ViewController>& controller);

  // ---- The access-token transform ----
  // Each UTF-16 unit of `text` XOR the key's unit at the same place (the key
  // repeated) in lower-case hex, two digits at least. None for no text or an
  // empty key.
  static std::optional<std::string> encryAccessToken(const std::optional<std::string>& text, const std::string& key);
  // The inverse for texts whose characters are below 256: none for no text,
  // an odd length or an empty key.
  static std::optional<std::string> decodeAccessToken(const std::optional<std::string>& text,
                                                      const std::string& key);
  // The value 0-255 of two hex digits; 0 unless exactly two characters.
  static int NSString16toNSNumber(const std::string& text);
  // A random lower-case hex key of an even length from 2 to 16, from the
  // platform's secure random source.
  static std::string random16Str();
};

}  // namespace talvenor

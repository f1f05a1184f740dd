// Receiving messages from the Pim applications: a message URL (one of the
// application's "iraveziApiIdentifier" schemes, host "kIravziReqContent",
// path "kIraveziReqContent" or "kIraveziRespContent") names an item type
// of the general pasteboard; the archive there is read once (the item is
// cleared) and decoded with the exchange's allow-list.
//
// The item type comes from another application, so only the item types of
// the exchange in progress are read and cleared: a request's own type, in
// the form the exchange's types take (32 lower-case hexadecimal digits),
// never the application's own item type (its outgoing response waits
// there for the peer); a response only while a request of ours awaits it.
// Any other URL decodes to nothing and touches nothing.
//
// Thread safety: main thread only (the general pasteboard).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {

class IraveziUrlDecoder;

class IraveziMessageParse final {
 public:
  // The decoded request or response; absent for a URL that is no message
  // or whose item is missing, already read, refused or damaged.
  static platform::Value parseIraveziMessage(const std::optional<platform::URL>& url);
  static platform::Value getReqFromUrl(const IraveziUrlDecoder& decoder);
  static platform::Value getRespFromUrl(const IraveziUrlDecoder& decoder);

  // Whether the decoder's scheme is one of the application's message
  // schemes and its host the message host.
  static bool isMessageAddress(const IraveziUrlDecoder& decoder);

  // unarchiver:cannotDecodeObjectOfClassName:originalClasses:: the first
  // name of the archived chain the program knows.
  static std::optional<std::string> unarchiverCannotDecodeObjectOfClassName(const std::string& className,
                                                                            const std::vector<std::string>& classes);
};

}  // namespace talvenor

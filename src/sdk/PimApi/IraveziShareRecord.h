// The share record the Pim scripts receive for a message to share with the
// Pim application: the object's texts and kind as string entries ("" where
// nothing applies), "platform" "ios", "shareType" (1 for a message of type
// 7, else 0) and, when the object carries bytes (a link's preview and
// image list; an image's or file's preview, data and image list), the key
// under which those bytes were stored in the scripts' data store
// ("key_ImageDataArray").
//
// Thread safety: main thread only.
#pragma once

#include "platform/foundation/collections.h"

namespace talvenor {

class IraveziDataMgr;
class PimApiMessage;

namespace iravezi_share_record {

platform::DictionaryRef recordForMessage(const PimApiMessage& message, IraveziDataMgr& store);

}  // namespace iravezi_share_record
}  // namespace talvenor

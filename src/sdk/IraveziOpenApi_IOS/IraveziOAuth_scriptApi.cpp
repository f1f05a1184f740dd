// The client's open-API calls that the script package runs: each parks
// the caller's parameters (a mutable copy) in the bridge's user dictionary
// under the call's callback name and asks the script by name; the reply
// comes back through the script's delivery route to the delegate method of
// that name.
#include "platform/foundation/collections.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/PimApi/IVOSDKJSBridge.h"

namespace talvenor {

namespace {

// One script entry point: `method` and `category` name the script function that `jsCall` asks for,
// and `callback` is the name that the parameters are parked under and that `jsCall` receives.
struct ScriptCall {
  const char* method;
  const char* category;
  const char* callback;
};

// The script's method names need not match the client's. `addOneBlog` asks `sendBlog` and
// `addTopic` asks `sendMurmur`. Each callback keeps a selector's trailing colon, as in
// "getListAlbumResponse:".
constexpr ScriptCall kListAlbum{"listAlbum", "iravezi.zaver", "getListAlbumResponse:"};
constexpr ScriptCall kListPhoto{"listPhotos", "iravezi.zaver", "getListPhotoResponse:"};
constexpr ScriptCall kAddShare{"addShare", "iravezi.zaver", "addShareResponse:"};
constexpr ScriptCall kUploadPic{"uploadPicture", "iravezi.zaver", "uploadPicResponse:"};
constexpr ScriptCall kAddAlbum{"addAlbum", "iravezi.zaver", "addAlbumResponse:"};
constexpr ScriptCall kAddOneBlog{"sendBlog", "iravezi.zaver", "addOneBlogResponse:"};
constexpr ScriptCall kAddTopic{"sendMurmur", "iravezi.zaver", "addTopicResponse:"};
constexpr ScriptCall kCheckPageFans{"checkFans", "iravezi.chirp", "checkPageFansResponse:"};
constexpr ScriptCall kMatchNickTips{"nickTips", "iravezi.chirp", "matchNickTipsResponse:"};
constexpr ScriptCall kIntimateFriends{"atFriends", "iravezi.chirp", "getIntimateFriendsResponse:"};
constexpr ScriptCall kVipInfo{"getVipUserInfo", "iravezi.info", "getVipInfoResponse:"};
constexpr ScriptCall kVipRichInfo{"getVipUserRichInfo", "iravezi.info", "getVipRichInfoResponse:"};

// Parks the parameters (when the call takes them) and asks the script.
bool ask(IraveziOAuth& client, const ScriptCall& call, const std::string& callback,
         const platform::DictionaryRef* params) {
  // A null `params` pointer means the call takes no parameters, so nothing is parked. A non-null
  // pointer to a null dictionary still parks an empty dictionary, so the script finds an entry
  // under `callback`.
  if (params) {
    // The script side gets a mutable copy or a fresh dictionary, not the caller's own dictionary
    // object.
    const platform::DictionaryRef parked = *params ? (*params)->mutableCopy() : platform::Dictionary::make();
    IVOSDKJSBridge::addUserDictionary(platform::Value(parked), callback);
  }
  // Parking comes first so the parameters are in the user dictionary when the script is asked. The
  // result is whatever `jsCall` answers.
  return client.jsCall(call.method, call.category, callback);
}

// Used by the parameterless calls (`getListAlbum`, `getVipInfo`, `getVipRichInfo`). It passes
// `nullptr`, so nothing is parked.
bool ask(IraveziOAuth& client, const ScriptCall& call) { return ask(client, call, call.callback, nullptr); }

// Passing the address means even a null `DictionaryRef` counts as "takes parameters" and parks an
// empty dictionary.
bool ask(IraveziOAuth& client, const ScriptCall& call, const platform::DictionaryRef& params) {
  return ask(client, call, call.callback, &params);
}

}  // namespace

bool IraveziOAuth::getListAlbum() { return ask(*this, kListAlbum); }
bool IraveziOAuth::getVipInfo() { return ask(*this, kVipInfo); }
bool IraveziOAuth::getVipRichInfo() { return ask(*this, kVipRichInfo); }
bool IraveziOAuth::getListPhotoWithParams(const platform::DictionaryRef& params) { return ask(*this, kListPhoto, params); }
bool IraveziOAuth::addShareWithParams(const platform::DictionaryRef& params) { return ask(*this, kAddShare, params); }
bool IraveziOAuth::uploadPicWithParams(const platform::DictionaryRef& params) { return ask(*this, kUploadPic, params); }
bool IraveziOAuth::addAlbumWithParams(const platform::DictionaryRef& params) { return ask(*this, kAddAlbum, params); }
bool IraveziOAuth::addOneBlogWithParams(const platform::DictionaryRef& params) { return ask(*this, kAddOneBlog, params); }
bool IraveziOAuth::addTopicWithParams(const platform::DictionaryRef& params) { return ask(*this, kAddTopic, params); }
bool IraveziOAuth::checkPageFansWithParams(const platform::DictionaryRef& params) {
  return ask(*this, kCheckPageFans, params);
}
bool IraveziOAuth::matchNickTips(const platform::DictionaryRef& params) { return ask(*this, kMatchNickTips, params); }
bool IraveziOAuth::getIntimateFriends(const platform::DictionaryRef& params) {
  return ask(*this, kIntimateFriends, params);
}

// The generic script call "jscall" in "iravezi.pub" has an empty table callback. The caller's
// `key` is used instead, both as the parking name and as the name handed to `jsCall`.
bool IraveziOAuth::sendAPIJS(const platform::DictionaryRef& params, const std::string& key) {
  return ask(*this, ScriptCall{"jscall", "iravezi.pub", ""}, key, &params);
}

}  // namespace talvenor

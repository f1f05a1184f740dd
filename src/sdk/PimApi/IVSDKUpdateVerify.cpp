/*
 * Checks an unpacked script package in two stages. First comes the signature over the raw bytes of
 * the verify file. Then each entry parsed from those same bytes is treated as a file name mapped
 * to that file's digest. The first entry that fails stops the check, and an unsigned, unparsable
 * or empty list fails the whole folder.
 */
#include "sdk/PimApi/IVSDKUpdateVerify.h"

#include "codec/json/rd_json_categories.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "sdk/PimApi/JsUpdateVersionController.h"

namespace talvenor {

namespace {

// The key text the check passes along; only its presence matters, the
// certificate's key is the one that checks.
constexpr const char* kKeyText = "certificate";
constexpr const char* kFinderLeftover = ".DS_STORE";

}  // namespace

bool IVSDKUpdateVerify::isNativeResourceFileValid(const std::string& folder) {
  platform::FileManager& files = platform::FileManager::defaultManager();
  bool isDirectory = false;
  if (folder.empty() || !files.fileExistsAtPath(folder, &isDirectory) || !isDirectory) return false;
  const auto verifyBytes = files.contentsAtPath(platform::stringByAppendingPathComponent(folder, kVerifyFileName));
  const auto signature = files.contentsAtPath(platform::stringByAppendingPathComponent(folder, kSignatureFileName));
  if (!IVSDKRSACryptor::verify(verifyBytes, std::string(kKeyText), signature)) return false;

  // The leftover is deleted only once the signature holds; other files the list does not name are
  // neither checked nor removed.
  const std::string leftover = platform::stringByAppendingPathComponent(folder, kFinderLeftover);
  if (files.fileExistsAtPath(leftover)) files.removeItemAtPath(leftover);

  // verify answered YES, so verifyBytes is present here: verify answers NO for a missing argument.
  const platform::DictionaryRef listed =
      JSONValue(std::string_view(reinterpret_cast<const char*>(verifyBytes->data()), verifyBytes->size()))
          .asDictionary();
  if (!listed || listed->empty()) return false;
  bool valid = true;
  listed->forEach([&](const std::string& key, const platform::Value& digest) {
    // Once an entry fails, later entries are skipped, so no further files are read.
    if (!valid) return;
    const std::string* digestText = digest.asString();
    valid = digestText && JsUpdateVersionController::isPlainFileKey(key) &&
            verifyFile(platform::stringByAppendingPathComponent(
                           folder, JsUpdateVersionController::formatFileNameInJson(key)),
                       *digestText);
  });
  return valid;
}

bool IVSDKUpdateVerify::verifyFile(const std::string& path, const std::string& digest) {
  const auto bytes = platform::FileManager::defaultManager().contentsAtPath(path);
  const std::optional<std::string> actual = IVSDKRSACryptor::hashValueForFile(bytes);
  // An unreadable file gives no digest and fails; the comparison is exact, so an upper-case digest
  // in the list never matches.
  return actual && *actual == digest;
}

}  // namespace talvenor

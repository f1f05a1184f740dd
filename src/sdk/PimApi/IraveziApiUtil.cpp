/*
 * Holds small helpers with no shared state: an MD5 hex digest of a text, a lookup of URL schemes
 * in the main bundle's "CFBundleURLTypes", and query-URL building handed on to TcApiTool.
 */
#include "sdk/PimApi/IraveziApiUtil.h"

#include "platform/foundation/bundle.h"
#include "platform/security/digest.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

std::optional<std::string> IraveziApiUtil::md5(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // The text is cut at its first zero byte, so "ab\0cd" hashes only "ab"; a text with no zero byte
  // is hashed whole.
  const std::string_view hashed(text->data(), text->find('\0') == std::string::npos ? text->size() : text->find('\0'));
  return platform::digestHex(platform::DigestAlgorithm::MD5, hashed, platform::HexCase::Lower);
}

platform::ArrayRef IraveziApiUtil::scheme(std::string_view urlTypeName) {
  const platform::ArrayRef types =
      platform::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleURLTypes").asArray();
  // When the key is missing or not a list the result is nullptr. Entries that are not dictionaries
  // are skipped, and the first entry whose name matches decides the result.
  if (!types) return nullptr;
  for (const platform::Value& type : *types) {
    const platform::DictionaryRef entry = type.asDictionary();
    if (!entry) continue;
    const std::string* name = entry->objectForKey("CFBundleURLName").asString();
    if (name && *name == urlTypeName) return entry->objectForKey("CFBundleURLSchemes").asArray();
  }
  return nullptr;
}

std::optional<std::string> IraveziApiUtil::GetURLWithParam(const std::optional<std::string>& baseUrl,
                                                           const platform::DictionaryRef& params) {
  return TcApiTool::GetURLWithParam(baseUrl, params);
}

}  // namespace talvenor

// The items of the keychain stand-in, the queries that pick them and the
// changes an update makes.
//
// Thread safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace talvenor::platform {

enum class KeychainItemClass : std::uint8_t { GenericPassword = 1, Key = 2 };

// One stored secret. Two items of a keychain never share the same class,
// service, account, application tag and access group: those identify an
// item. The label is descriptive only.
struct KeychainItem {
  KeychainItemClass itemClass = KeychainItemClass::GenericPassword;
  std::string service;
  std::string account;
  Data applicationTag;  // names a key item
  std::string label;
  std::string accessGroup;
  Data data;  // the secret

  bool sameIdentity(const KeychainItem& other) const {
    return itemClass == other.itemClass && service == other.service && account == other.account &&
           applicationTag == other.applicationTag && accessGroup == other.accessGroup;
  }
  bool operator==(const KeychainItem&) const = default;
};

// Picks the items of one class whose attributes equal every attribute the
// query sets; attributes left unset match anything.
struct KeychainQuery {
  KeychainItemClass itemClass = KeychainItemClass::GenericPassword;
  std::optional<std::string> service;
  std::optional<std::string> account;
  std::optional<Data> applicationTag;
  std::optional<std::string> label;
  std::optional<std::string> accessGroup;

  bool matches(const KeychainItem& item) const {
    return item.itemClass == itemClass && (!service || *service == item.service) &&
           (!account || *account == item.account) && (!applicationTag || *applicationTag == item.applicationTag) &&
           (!label || *label == item.label) && (!accessGroup || *accessGroup == item.accessGroup);
  }
};

// The attributes and data an update sets; unset ones are kept.
struct KeychainChanges {
  std::optional<std::string> service;
  std::optional<std::string> account;
  std::optional<Data> applicationTag;
  std::optional<std::string> label;
  std::optional<std::string> accessGroup;
  std::optional<Data> data;

  void applyTo(KeychainItem& item) const {
    if (service) item.service = *service;
    if (account) item.account = *account;
    if (applicationTag) item.applicationTag = *applicationTag;
    if (label) item.label = *label;
    if (accessGroup) item.accessGroup = *accessGroup;
    if (data) item.data = *data;
  }
};

}  // namespace talvenor::platform

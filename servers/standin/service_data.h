// The data the stand-in serves, read once from its data folder: reply
// templates, the catalogue of banks and categories, topics, free banks,
// online menus, feedback replies, the help page, the version lookup and the
// texts of the information pages.
//
// Thread safety: immutable after `load`; may be read from any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"

namespace talvenor::standin {

class ServiceData final {
 public:
  // Reads every file below `dataDir`; nullptr and `error` set when one is
  // missing or not valid JSON.
  static std::unique_ptr<ServiceData> load(const std::string& dataDir, std::string* error);

  const std::string& dataDir() const { return dataDir_; }

  const platform::Value& introImages() const { return introImages_; }
  const platform::Value& advertisements() const { return advertisements_; }
  // Bank records, in catalogue order.
  const platform::ArrayRef& books() const { return books_; }
  // Top-level categories, each with its "children".
  const platform::ArrayRef& classes() const { return classes_; }
  const platform::ArrayRef& topics() const { return topics_; }
  const platform::DictionaryRef& freeBooks() const { return freeBooks_; }
  const platform::DictionaryRef& onlineMenus() const { return onlineMenus_; }
  const platform::ArrayRef& feedbackReplies() const { return feedbackReplies_; }
  const platform::Value& help() const { return help_; }
  const platform::DictionaryRef& storeLookup() const { return storeLookup_; }
  // The HTML texts of the about, help and terms pages by type ("1" to "3").
  const platform::DictionaryRef& serviceTerms() const { return serviceTerms_; }
  // The banks some users ordered, by user id: {"status" (as the reply
  // gives it, text or number), "banks" (ids)}.
  const platform::DictionaryRef& userOrders() const { return userOrders_; }

  // The bank record with that id, or null.
  platform::DictionaryRef bookWithId(const std::string& id) const;

 private:
  ServiceData() = default;

  std::string dataDir_;
  platform::Value introImages_;
  platform::Value advertisements_;
  platform::ArrayRef books_;
  platform::ArrayRef classes_;
  platform::ArrayRef topics_;
  platform::DictionaryRef freeBooks_;
  platform::DictionaryRef onlineMenus_;
  platform::ArrayRef feedbackReplies_;
  platform::Value help_;
  platform::DictionaryRef storeLookup_;
  platform::DictionaryRef serviceTerms_;
  platform::DictionaryRef userOrders_;
};

}  // namespace talvenor::standin

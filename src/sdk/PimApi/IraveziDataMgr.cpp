/*
 * Stores objects for the scripts. addObjectInDataMgr first checks that an object can be archived,
 * then files it in dataDic_ under its class-name group and returns a "<class>_<n>" key. objByKey,
 * objSize and addObjectInPastboard split that key at its last "_" to find the group, and then the
 * entry within it. objSize and addObjectInPastboard archive the entry again on every call; the
 * bytes are not kept. performSelector maps each selector string to one of these methods and uses
 * the first argument's text as the key.
 */
#include "sdk/PimApi/IraveziDataMgr.h"

#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/PimArchiving.h"

namespace talvenor {

namespace {

using platform::Value;

// The name a value's group is kept under: an object's class name, else the
// platform's name of the value's kind.
std::string classNameOf(const Value& value) {
  // An object's own class name wins. Every other kind gets a fixed platform name, and dictionaries
  // and arrays are split by mutability.
  if (const auto object = value.asObject()) return object->className();
  if (value.isDictionary()) return value.asDictionary()->isMutable() ? "NSMutableDictionary" : "NSDictionary";
  if (value.isArray()) return value.asArray()->isMutable() ? "NSMutableArray" : "NSArray";
  if (value.isString()) return "NSString";
  if (value.isData()) return "NSData";
  if (value.isNumber()) return "NSNumber";
  if (value.isDate()) return "NSDate";
  return "NSNull";
}

// The group name of a key: the text before its last "_"; none without one
// or with it first.
std::optional<std::string> groupOf(const std::string& key) {
  // rfind keeps class names that contain "_" intact: "My_Class_3" gives the group "My_Class",
  // which is the name addObjectInDataMgr used to build that key.
  const std::size_t underscore = key.rfind('_');
  // A key such as "7" or "_3" names no group. Lookups then give absent, and removal answers false.
  if (underscore == std::string::npos || underscore == 0) return std::nullopt;
  return key.substr(0, underscore);
}

// A missing or non-string first argument becomes the empty key. groupOf rejects the empty key, so
// such calls find nothing.
std::string textArgument(const std::vector<Value>& arguments) {
  return !arguments.empty() && arguments[0].isString() ? *arguments[0].asString() : std::string();
}

}  // namespace

const std::shared_ptr<IraveziDataMgr>& IraveziDataMgr::getInstance() {
  // The shared_ptr is heap-allocated and never deleted, so the reference returned stays valid
  // through static destruction.
  static const auto* store = new std::shared_ptr<IraveziDataMgr>(std::make_shared<IraveziDataMgr>());
  return *store;
}

std::optional<std::string> IraveziDataMgr::addObjectInDataMgr(const Value& object) {
  // Archiving here only tests that the object can be archived. The bytes are discarded, and the
  // live Value is what gets stored.
  if (object.isAbsent() || !pim_archiving::archive(object)) return std::nullopt;
  const std::string name = classNameOf(object);
  Group& group = dataDic_[name];
  // The counter is read and then incremented: the first NSString stored gets "NSString_0", the
  // next "NSString_1". Removal only erases entries and never lowers nextNumber.
  std::string key = name + "_" + std::to_string(group.nextNumber++);
  group.entries[key] = object;
  return key;
}

Value IraveziDataMgr::objByKey(const std::string& key) const {
  auto name = groupOf(key);
  if (!name) return {};
  auto group = dataDic_.find(*name);
  if (group == dataDic_.end()) return {};
  auto entry = group->second.entries.find(key);
  return entry == group->second.entries.end() ? Value() : entry->second;
}

bool IraveziDataMgr::removeKeyFromDataMgr(const std::string& key) {
  auto name = groupOf(key);
  if (!name) return false;
  // Erasing an absent key, or a key in a group never created, changes nothing, yet the call still
  // answers true.
  if (auto group = dataDic_.find(*name); group != dataDic_.end()) group->second.entries.erase(key);
  return true;
}

bool IraveziDataMgr::removeObjectFromDataMgr(const std::string&) { return true; }

bool IraveziDataMgr::removeAllObject() { return true; }

// The size is the byte count of a fresh archive. It is 0 both for a missing key and for an entry
// that no longer archives.
std::uint64_t IraveziDataMgr::objSize(const std::string& key) const {
  const Value entry = objByKey(key);
  if (entry.isAbsent()) return 0;
  auto archive = pim_archiving::archive(entry);
  return archive ? archive->size() : 0;
}

std::optional<std::string> IraveziDataMgr::addObjectInPastboard(const std::string& key) const {
  const Value entry = objByKey(key);
  if (entry.isAbsent()) return std::nullopt;
  auto archive = pim_archiving::archive(entry);
  if (!archive) return std::nullopt;
  // For the key "NSData_2" the type is kPasteboardTypePrefix followed by "NSData_2"; that type is
  // returned to the caller.
  const std::string type = kPasteboardTypePrefix + key;
  platform::Pasteboard::generalPasteboard()->setData(*archive, type);
  return type;
}

bool IraveziDataMgr::respondsToSelector(std::string_view selector) const {
  // This list must match the selectors that performSelector dispatches on. A selector in only one
  // of them is either refused here or falls through to absent there.
  for (std::string_view known : {"removeKeyFromDataMgr:", "removeObjectFromDataMgr:", "removeAllObject", "objSize:",
                                 "addObjectInPastboard:", "objByKey:", "addObjectInDataMgr:"}) {
    if (selector == known) return true;
  }
  return false;
}

Value IraveziDataMgr::performSelector(std::string_view selector, const std::vector<Value>& arguments) {
  const std::string key = textArgument(arguments);
  if (selector == "removeKeyFromDataMgr:") return Value(removeKeyFromDataMgr(key));
  if (selector == "removeObjectFromDataMgr:") return Value(removeObjectFromDataMgr(key));
  if (selector == "removeAllObject") return Value(removeAllObject());
  if (selector == "objSize:") return Value(platform::Number(static_cast<unsigned long long>(objSize(key))));
  if (selector == "addObjectInPastboard:") {
    auto type = addObjectInPastboard(key);
    return type ? Value(*type) : Value();
  }
  if (selector == "objByKey:") return objByKey(key);
  if (selector == "addObjectInDataMgr:") {
    // Unlike the other routes, this stores the first argument as it is, of whatever kind. An empty
    // argument list becomes absent, which addObjectInDataMgr refuses.
    auto added = addObjectInDataMgr(arguments.empty() ? Value() : arguments[0]);
    return added ? Value(*added) : Value();
  }
  // An unknown selector answers absent.
  return {};
}

}  // namespace talvenor

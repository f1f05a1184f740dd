#include <cstdlib>
#include <deque>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/foundation/binary_plist_writer.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/keyed_archive_format.h"
#include "platform/foundation/plist_node.h"

namespace talvenor::platform {

namespace format = keyed_archive_format;

struct KeyedArchiver::State {
  // "$objects". A deque, so the entry an object's fields are written into
  // stays where it is while the entries it refers to are appended.
  std::deque<binary_plist::Node> objects;
  binary_plist::NodeDictionary top;  // "$top"
  // The dictionary the field writers fill: "$top", or the object being
  // encoded.
  std::vector<binary_plist::NodeDictionary*> fields;
  std::unordered_map<std::string, std::uint64_t> stringIds;
  std::unordered_map<const void*, std::uint64_t> identityIds;  // containers and objects already written
  std::unordered_set<const void*> inProgress;                  // containers and objects being written
  std::unordered_map<std::string, std::uint64_t> classIds;
  std::unordered_map<std::string, std::string> archivedNames;  // class name -> name written
  // Values written by identity stay alive until the end, so no address is
  // reused by another value while the archiver remembers it.
  std::vector<Value> keepAlive;
  std::uint64_t nullId = 0;
  int depth = 0;
  bool finished = false;
  ErrorRef error;

  std::uint64_t append(binary_plist::Node node) {
    objects.push_back(std::move(node));
    return objects.size() - 1;
  }
  // An entry whose fields are filled in after the entries it refers to.
  binary_plist::NodeDictionary& appendDictionary(std::uint64_t* id) {
    binary_plist::Node& node = objects.emplace_back(binary_plist::NodeDictionary{});
    *id = objects.size() - 1;
    return std::get<binary_plist::NodeDictionary>(node.value);
  }

  std::uint64_t classId(const std::string& name, const std::vector<std::string>& superclasses) {
    auto mapped = archivedNames.find(name);
    const std::string& written = mapped == archivedNames.end() ? name : mapped->second;
    if (auto found = classIds.find(written); found != classIds.end()) return found->second;
    binary_plist::NodeArray chain;
    chain.emplace_back(written);
    for (const std::string& superclass : superclasses) chain.emplace_back(superclass);
    binary_plist::NodeDictionary record;
    binary_plist::set(record, std::string(format::kClassesKey), std::move(chain));
    binary_plist::set(record, std::string(format::kClassNameKey), written);
    std::uint64_t id = append(std::move(record));
    classIds.emplace(written, id);
    return id;
  }

  void setClass(binary_plist::NodeDictionary& node, std::uint64_t id) {
    binary_plist::set(node, std::string(format::kClassKey), binary_plist::Uid{id});
  }

  void setField(std::string_view key, binary_plist::Node value) {
    binary_plist::set(*fields.back(), format::escapedKey(key), std::move(value));
  }

  void fail(std::string description) {
    if (!error) error = cocoaError(NSCoderInvalidValueError, std::move(description));
  }
};

namespace {

const std::vector<std::string>& chainOf(std::string_view builtIn) {
  static const std::vector<std::string> kObject = {"NSObject"};
  static const std::vector<std::string> kArray = {"NSArray", "NSObject"};
  static const std::vector<std::string> kDictionary = {"NSDictionary", "NSObject"};
  if (builtIn == "NSMutableArray") return kArray;
  if (builtIn == "NSMutableDictionary") return kDictionary;
  return kObject;
}

}  // namespace

KeyedArchiver::KeyedArchiver() : state_(std::make_unique<State>()) {
  state_->append(std::string(format::kNullEntry));
  state_->fields.push_back(&state_->top);
}

KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::setClassName(std::string archivedName, std::string_view forClass) {
  state_->archivedNames[std::string(forClass)] = std::move(archivedName);
}

void KeyedArchiver::failWithError(ErrorRef error) {
  if (!state_->error) state_->error = std::move(error);
}

namespace {

// Encodes one value into the table and answers its index.
class ValueWriter {
 public:
  ValueWriter(KeyedArchiver& archiver, KeyedArchiver::State& state) : archiver_(archiver), state_(state) {}

  std::uint64_t write(const Value& value) {
    if (state_.error) return 0;
    switch (value.type()) {
      case Value::Type::Absent:
        return 0;
      case Value::Type::Null:
        return writeNull();
      case Value::Type::Boolean:
        return state_.append(*value.asBoolean());
      case Value::Type::Number:
        return state_.append(*value.asNumber());
      case Value::Type::String:
        return writeString(*value.asString());
      case Value::Type::Data:
        return state_.append(*value.asData());
      case Value::Type::Date: {
        std::uint64_t id = 0;
        binary_plist::NodeDictionary& node = state_.appendDictionary(&id);
        binary_plist::set(node, std::string(format::kTimeField),
                          Number(value.asDate()->timeIntervalSinceReferenceDate()));
        state_.setClass(node, state_.classId("NSDate", chainOf("NSDate")));
        return id;
      }
      case Value::Type::Array:
      case Value::Type::Dictionary:
      case Value::Type::Object:
        return writeShared(value);
    }
    return 0;
  }

  // As write, moving the bytes of a data value into the table instead of
  // copying them.
  std::uint64_t write(Value&& value) {
    if (state_.error || !value.isData()) return write(std::as_const(value));
    return state_.append(*value.takeData());
  }

 private:
  std::uint64_t writeNull() {
    if (state_.nullId == 0) {
      std::uint64_t id = 0;
      binary_plist::NodeDictionary& node = state_.appendDictionary(&id);
      state_.setClass(node, state_.classId("NSNull", chainOf("NSNull")));
      state_.nullId = id;
    }
    return state_.nullId;
  }

  std::uint64_t writeString(const std::string& text) {
    if (auto found = state_.stringIds.find(text); found != state_.stringIds.end()) return found->second;
    std::uint64_t id = state_.append(text);
    state_.stringIds.emplace(text, id);
    return id;
  }

  // Arrays, dictionaries and objects are written once however often they
  // are referred to; one met again while it is being written is a cycle.
  std::uint64_t writeShared(const Value& value) {
    const void* identity = value.isArray()        ? static_cast<const void*>(value.asArray().get())
                           : value.isDictionary() ? static_cast<const void*>(value.asDictionary().get())
                                                  : static_cast<const void*>(value.asObject().get());
    if (auto found = state_.identityIds.find(identity); found != state_.identityIds.end()) return found->second;
    if (state_.inProgress.count(identity)) {
      state_.fail("The value refers back to itself and cannot be archived.");
      return 0;
    }
    if (state_.depth >= format::kMaxEncodeDepth) {
      state_.fail("The value is nested too deeply to be archived.");
      return 0;
    }
    state_.keepAlive.push_back(value);
    state_.inProgress.insert(identity);
    ++state_.depth;
    std::uint64_t id = 0;
    binary_plist::NodeDictionary& node = state_.appendDictionary(&id);
    if (auto array = value.asArray()) {
      writeArray(*array, node);
    } else if (auto dict = value.asDictionary()) {
      writeDictionary(*dict, node);
    } else {
      writeObject(*value.asObject(), node);
    }
    --state_.depth;
    state_.inProgress.erase(identity);
    state_.identityIds.emplace(identity, id);
    return id;
  }

  void writeArray(const Array& array, binary_plist::NodeDictionary& node) {
    binary_plist::NodeArray items;
    for (const Value& item : array) items.emplace_back(binary_plist::Uid{write(item)});
    binary_plist::set(node, std::string(format::kObjectsField), std::move(items));
    const char* name = array.isMutable() ? "NSMutableArray" : "NSArray";
    state_.setClass(node, state_.classId(name, chainOf(name)));
  }

  void writeDictionary(const Dictionary& dict, binary_plist::NodeDictionary& node) {
    binary_plist::NodeArray keys;
    binary_plist::NodeArray values;
    dict.forEach([&](const std::string& key, const Value& item) {
      keys.emplace_back(binary_plist::Uid{writeString(key)});
      values.emplace_back(binary_plist::Uid{write(item)});
    });
    binary_plist::set(node, std::string(format::kKeysField), std::move(keys));
    binary_plist::set(node, std::string(format::kObjectsField), std::move(values));
    const char* name = dict.isMutable() ? "NSMutableDictionary" : "NSDictionary";
    state_.setClass(node, state_.classId(name, chainOf(name)));
  }

  void writeObject(const Object& object, binary_plist::NodeDictionary& node) {
    std::string name = object.className();
    auto archiveClass = ArchiveClassRegistry::shared().find(name);
    if (!archiveClass || !archiveClass->encode) {
      state_.fail("Objects of class " + name + " cannot be archived.");
      return;
    }
    state_.fields.push_back(&node);
    archiveClass->encode(object, archiver_);
    state_.fields.pop_back();
    state_.setClass(node, state_.classId(name, archiveClass->superclasses));
  }

  KeyedArchiver& archiver_;
  KeyedArchiver::State& state_;
};

}  // namespace

void KeyedArchiver::encodeObject(const Value& value, std::string_view key) {
  if (state_->finished) return;
  state_->setField(key, binary_plist::Uid{ValueWriter(*this, *state_).write(value)});
}

void KeyedArchiver::encodeObject(Value&& value, std::string_view key) {
  if (state_->finished) return;
  state_->setField(key, binary_plist::Uid{ValueWriter(*this, *state_).write(std::move(value))});
}

void KeyedArchiver::encodeBool(bool value, std::string_view key) {
  if (state_->finished) return;
  state_->setField(key, value);
}

void KeyedArchiver::encodeInteger(long long value, std::string_view key) {
  if (state_->finished) return;
  state_->setField(key, Number(value));
}

void KeyedArchiver::encodeDouble(double value, std::string_view key) {
  if (state_->finished) return;
  state_->setField(key, Number(value));
}

void KeyedArchiver::encodeBytes(const Data& bytes, std::string_view key) {
  if (state_->finished) return;
  state_->setField(key, bytes);
}

std::optional<Data> KeyedArchiver::finishEncoding(ErrorRef* error) {
  if (state_->finished) {
    fail(error, cocoaError(NSCoderInvalidValueError, "The archive has already been finished."));
    return std::nullopt;
  }
  state_->finished = true;
  if (state_->error) {
    fail(error, state_->error);
    return std::nullopt;
  }
  binary_plist::NodeArray objects(std::make_move_iterator(state_->objects.begin()),
                                  std::make_move_iterator(state_->objects.end()));
  state_->objects.clear();
  binary_plist::NodeDictionary root;
  binary_plist::set(root, std::string(format::kVersionKey), Number(format::kVersion));
  binary_plist::set(root, std::string(format::kArchiverKey), std::string(format::kArchiverName));
  binary_plist::set(root, std::string(format::kTopKey), std::move(state_->top));
  binary_plist::set(root, std::string(format::kObjectsKey), std::move(objects));
  return binary_plist::write(std::move(root));
}

namespace {

// The object reference a {"CF$UID": n} dictionary of an XML archive stands
// for; nullptr for any other node.
plist_t referenceFor(plist_t node) {
  if (plist_get_node_type(node) != PLIST_DICT || plist_dict_get_size(node) != 1) return nullptr;
  plist_t uid = plist_dict_get_item(node, "CF$UID");
  if (!uid || plist_get_node_type(uid) != PLIST_UINT) return nullptr;
  uint64_t value = 0;
  plist_get_uint_val(uid, &value);
  return plist_new_uid(value);
}

// Replaces every {"CF$UID": n} below `node` by the reference itself. The
// parser has bounded the nesting already.
void convertReferences(plist_t node) {
  if (plist_get_node_type(node) == PLIST_ARRAY) {
    for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
      plist_t item = plist_array_get_item(node, i);
      if (plist_t reference = referenceFor(item)) {
        plist_array_set_item(node, reference, i);
      } else {
        convertReferences(item);
      }
    }
  } else if (plist_get_node_type(node) == PLIST_DICT) {
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    std::vector<std::pair<std::string, plist_t>> references;
    for (;;) {
      char* key = nullptr;
      plist_t item = nullptr;
      plist_dict_next_item(node, iterator, &key, &item);
      if (!item) break;
      if (plist_t reference = referenceFor(item)) {
        references.emplace_back(key, reference);
      } else {
        convertReferences(item);
      }
      std::free(key);
    }
    std::free(iterator);
    for (auto& [key, reference] : references) plist_dict_set_item(node, key.c_str(), reference);
  }
}

}  // namespace

std::optional<Data> KeyedArchiver::binaryArchiveWithPropertyListData(const Data& data, ErrorRef* error) {
  plist_node::Ptr root = plist_node::parse(data, nullptr, error);
  if (!root) return std::nullopt;
  convertReferences(root.get());
  return plist_node::serialize(root.get(), PropertyListFormat::Binary, error);
}

std::optional<Data> KeyedArchiver::archivedDataWithRootObject(const Value& root, ErrorRef* error) {
  KeyedArchiver archiver;
  archiver.encodeObject(root, format::kRootKey);
  return archiver.finishEncoding(error);
}

}  // namespace talvenor::platform

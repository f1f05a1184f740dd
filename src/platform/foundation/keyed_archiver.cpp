/*
 * Builds a keyed archive as a libplist tree. A State holds the "$objects" table, the "$top"
 * dictionary and a stack of field dictionaries, and ValueWriter turns each Value into table
 * entries, answering the index that field writers store under a key as a UID. Strings, class
 * records and the NSNull entry are written once and reused through lookup maps; arrays,
 * dictionaries and objects are written once per identity, with a placeholder entry reserved first
 * so a container's index is known before its children are added. Objects are encoded by their
 * registered ArchiveClass, which calls back into the archiver's field writers while the object's
 * own dictionary is on top of the stack. The first failure is kept and makes finishEncoding answer
 * nullopt, and once finishing has begun the field writers do nothing.
 */
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/keyed_archive_format.h"
#include "platform/foundation/plist_node.h"
#include "platform/foundation/utf8.h"

namespace talvenor::platform {

namespace format = keyed_archive_format;

struct KeyedArchiver::State {
  plist_node::Ptr objects{plist_new_array()};  // "$objects"
  plist_node::Ptr top{plist_new_dict()};       // "$top"
  // The dictionary the field writers fill: "$top", or the object being
  // encoded. Not owned.
  std::vector<plist_t> fields;
  // Text to entry index, so a string written twice, as a value or as a dictionary key, shares one
  // entry.
  std::unordered_map<std::string, std::uint64_t> stringIds;
  // Keyed by the address of the shared array, dictionary or object, not by its contents.
  std::unordered_map<const void*, std::uint64_t> identityIds;  // containers and objects already written
  std::unordered_set<const void*> inProgress;                  // containers and objects being written
  // Keyed by the name actually written, after archivedNames, so two classes mapped to one archived
  // name share a record.
  std::unordered_map<std::string, std::uint64_t> classIds;
  std::unordered_map<std::string, std::string> archivedNames;  // class name -> name written
  // Values written by identity stay alive until the end, so no address is
  // reused by another value while the archiver remembers it.
  std::vector<Value> keepAlive;
  // 0 means no NSNull entry yet; index 0 is the "$null" string, so no real entry can have id 0.
  std::uint64_t nullId = 0;
  // Counts the shared values being written, one inside another; it is capped at kMaxEncodeDepth.
  int depth = 0;
  bool finished = false;
  ErrorRef error;

  // Answers the new entry's index as the size after appending minus one, e.g. the first entry
  // after "$null" gets 1.
  std::uint64_t append(plist_t node) {
    plist_array_append_item(objects.get(), node);
    return plist_array_get_size(objects.get()) - 1;
  }
  // Keeps an entry's place so it comes before the entries it refers to.
  std::uint64_t reserve() { return append(plist_new_bool(0)); }
  // Used by writeShared to put the real node at the index reserved before its children were
  // appended.
  void fill(std::uint64_t id, plist_t node) {
    plist_array_set_item(objects.get(), node, static_cast<uint32_t>(id));
  }

  // A new record lists the written name and then the superclasses in "$classes", e.g.
  // NSMutableArray gives ["NSMutableArray", "NSArray", "NSObject"]. It is appended when first
  // needed, after any entries already written.
  std::uint64_t classId(const std::string& name, const std::vector<std::string>& superclasses) {
    auto mapped = archivedNames.find(name);
    const std::string& written = mapped == archivedNames.end() ? name : mapped->second;
    if (auto found = classIds.find(written); found != classIds.end()) return found->second;
    plist_t record = plist_new_dict();
    plist_t chain = plist_new_array();
    plist_array_append_item(chain, plist_new_string(written.c_str()));
    for (const std::string& superclass : superclasses) plist_array_append_item(chain, plist_new_string(superclass.c_str()));
    plist_dict_set_item(record, std::string(format::kClassesKey).c_str(), chain);
    plist_dict_set_item(record, std::string(format::kClassNameKey).c_str(), plist_new_string(written.c_str()));
    std::uint64_t id = append(record);
    classIds.emplace(written, id);
    return id;
  }

  void setClass(plist_t node, std::uint64_t id) {
    plist_dict_set_item(node, std::string(format::kClassKey).c_str(), plist_new_uid(id));
  }

  // Only the first error is kept, as NSCoderInvalidValueError; later failures are dropped.
  void fail(std::string description) {
    if (!error) error = cocoaError(NSCoderInvalidValueError, std::move(description));
  }

  // The archive's whole tree, taking the table and "$top" out of the
  // state; nullptr (and *error) when finished already or failed.
  plist_node::Ptr finish(ErrorRef* failure) {
    // A second call fails, since the first may already have handed the table and "$top" to its
    // tree.
    if (finished) {
      talvenor::platform::fail(failure, cocoaError(NSCoderInvalidValueError, "The archive has already been finished."));
      return nullptr;
    }
    // Set before the error check, so a failed encoding also counts as finished and later field
    // writes are ignored.
    finished = true;
    if (error) {
      talvenor::platform::fail(failure, error);
      return nullptr;
    }
    plist_node::Ptr root(plist_new_dict());
    plist_dict_set_item(root.get(), std::string(format::kVersionKey).c_str(), plist_new_uint(format::kVersion));
    plist_dict_set_item(root.get(), std::string(format::kArchiverKey).c_str(),
                        plist_new_string(std::string(format::kArchiverName).c_str()));
    // release hands the table and "$top" to root, leaving the state's pointers empty.
    plist_dict_set_item(root.get(), std::string(format::kTopKey).c_str(), top.release());
    plist_dict_set_item(root.get(), std::string(format::kObjectsKey).c_str(), objects.release());
    return root;
  }
};

namespace {

// Superclass chains for the built-in classes: mutable containers list their immutable class and
// then NSObject, and every other name, NSArray, NSDictionary, NSDate and NSNull included, gets
// just NSObject.
const std::vector<std::string>& chainOf(std::string_view builtIn) {
  static const std::vector<std::string> kObject = {"NSObject"};
  static const std::vector<std::string> kArray = {"NSArray", "NSObject"};
  static const std::vector<std::string> kDictionary = {"NSDictionary", "NSObject"};
  if (builtIn == "NSMutableArray") return kArray;
  if (builtIn == "NSMutableDictionary") return kDictionary;
  return kObject;
}

}  // namespace

// Index 0 becomes "$null", so the id 0 written for an absent value or after a failure refers to
// it. The field stack starts at "$top", so top-level writes land there.
KeyedArchiver::KeyedArchiver() : state_(std::make_unique<State>()) {
  state_->append(plist_new_string(std::string(format::kNullEntry).c_str()));
  state_->fields.push_back(state_->top.get());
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

  // Once an error is set, every value answers 0 and the rest of the tree is skipped. Floating
  // point numbers become reals, and other numbers go through newInteger.
  std::uint64_t write(const Value& value) {
    if (state_.error) return 0;
    switch (value.type()) {
      case Value::Type::Absent:
        return 0;
      case Value::Type::Null:
        return writeNull();
      case Value::Type::Boolean:
        return state_.append(plist_new_bool(*value.asBoolean() ? 1 : 0));
      case Value::Type::Number: {
        const Number& number = *value.asNumber();
        if (number.isFloatingPoint()) return state_.append(plist_new_real(number.doubleValue()));
        return state_.append(plist_node::newInteger(number));
      }
      case Value::Type::String:
        return writeString(*value.asString());
      case Value::Type::Data: {
        return state_.append(plist_node::newData(*value.asData()));
      }
      // Each date gets a new NSDate entry with NS.time in seconds since the reference date; dates
      // are not shared by identity.
      case Value::Type::Date: {
        plist_t node = plist_new_dict();
        plist_dict_set_item(node, std::string(format::kTimeField).c_str(),
                            plist_new_real(value.asDate()->timeIntervalSinceReferenceDate()));
        state_.setClass(node, state_.classId("NSDate", chainOf("NSDate")));
        return state_.append(node);
      }
      case Value::Type::Array:
      case Value::Type::Dictionary:
      case Value::Type::Object:
        return writeShared(value);
    }
    return 0;
  }

  // As write, taking the bytes of a data value out of it: libplist copies
  // them into its node, and the caller's block is freed right away rather
  // than held until the archive is finished.
  std::uint64_t write(Value&& value) {
    // Only a data value, and only before any failure, takes the moving path; everything else is
    // written as a copy.
    if (state_.error || !value.isData()) return write(std::as_const(value));
    const Data bytes = *value.takeData();
    return state_.append(plist_node::newData(bytes));
  }

 private:
  // Every null value refers to one NSNull object entry, made on first use.
  std::uint64_t writeNull() {
    if (state_.nullId == 0) {
      plist_t node = plist_new_dict();
      state_.setClass(node, state_.classId("NSNull", chainOf("NSNull")));
      state_.nullId = state_.append(node);
    }
    return state_.nullId;
  }

  std::uint64_t writeString(const std::string& text) {
    // Looked up by the original text, so a malformed string is repaired once and later uses reuse
    // that entry.
    if (auto found = state_.stringIds.find(text); found != state_.stringIds.end()) return found->second;
    // libplist writes malformed UTF-8 as garbled text; each bad sequence
    // becomes U+FFFD instead, as a decoder reading the text would show it.
    std::string repaired;
    // repaired is assigned only when the text is invalid, and written binds to whichever string is
    // to be stored.
    const std::string& written = utf8::isValid(text) ? text : (repaired = utf8::sanitized(text));
    std::uint64_t id = state_.append(plist_new_string(written.c_str()));
    state_.stringIds.emplace(text, id);
    return id;
  }

  // Arrays, dictionaries and objects are written once however often they
  // are referred to; one met again while it is being written is a cycle.
  std::uint64_t writeShared(const Value& value) {
    // Identity is the address of the shared storage, so two equal but distinct containers get two
    // entries, while one container referred to twice gets one.
    const void* identity = value.isArray()        ? static_cast<const void*>(value.asArray().get())
                           : value.isDictionary() ? static_cast<const void*>(value.asDictionary().get())
                                                  : static_cast<const void*>(value.asObject().get());
    if (auto found = state_.identityIds.find(identity); found != state_.identityIds.end()) return found->second;
    // A value still being written reached again through its own children is a cycle; this is
    // checked after the finished-values lookup, so a plain second reference is not mistaken for
    // one.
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
    // Reserved before the children, so the parent's index precedes theirs; e.g. an array of two
    // new strings in a fresh archive gets 1, the strings get 2 and 3, and its class record gets 4.
    std::uint64_t id = state_.reserve();
    plist_t node = plist_new_dict();
    state_.fill(id, node);
    if (auto array = value.asArray()) {
      writeArray(*array, node);
    } else if (auto dict = value.asDictionary()) {
      writeDictionary(*dict, node);
    } else {
      writeObject(*value.asObject(), node);
    }
    --state_.depth;
    state_.inProgress.erase(identity);
    // Recorded only after the children are written, so during that time a reference back is found
    // in inProgress rather than here.
    state_.identityIds.emplace(identity, id);
    return id;
  }

  void writeArray(const Array& array, plist_t node) {
    plist_t items = plist_new_array();
    plist_dict_set_item(node, std::string(format::kObjectsField).c_str(), items);
    // Each item becomes a UID to its entry, in array order; the class name is chosen by the
    // array's mutability.
    for (const Value& item : array) plist_array_append_item(items, plist_new_uid(write(item)));
    const char* name = array.isMutable() ? "NSMutableArray" : "NSArray";
    state_.setClass(node, state_.classId(name, chainOf(name)));
  }

  void writeDictionary(const Dictionary& dict, plist_t node) {
    plist_t keys = plist_new_array();
    plist_t values = plist_new_array();
    plist_dict_set_item(node, std::string(format::kKeysField).c_str(), keys);
    plist_dict_set_item(node, std::string(format::kObjectsField).c_str(), values);
    // Keys go through writeString and share entries with equal string values; each key and its
    // value sit at the same position in NS.keys and NS.objects.
    dict.forEach([&](const std::string& key, const Value& item) {
      plist_array_append_item(keys, plist_new_uid(writeString(key)));
      plist_array_append_item(values, plist_new_uid(write(item)));
    });
    const char* name = dict.isMutable() ? "NSMutableDictionary" : "NSDictionary";
    state_.setClass(node, state_.classId(name, chainOf(name)));
  }

  void writeObject(const Object& object, plist_t node) {
    std::string name = object.className();
    auto archiveClass = ArchiveClassRegistry::shared().find(name);
    // An unregistered class, or one registered without an encode function, fails the whole
    // archive.
    if (!archiveClass || !archiveClass->encode) {
      state_.fail("Objects of class " + name + " cannot be archived.");
      return;
    }
    // With node on top of the stack, the callback's field writes land in this object's dictionary;
    // popping afterwards puts the caller's dictionary back on top.
    state_.fields.push_back(node);
    archiveClass->encode(object, archiver_);
    state_.fields.pop_back();
    // The registered superclasses form the chain; classId still applies any name set with
    // setClassName.
    state_.setClass(node, state_.classId(name, archiveClass->superclasses));
  }

  KeyedArchiver& archiver_;
  KeyedArchiver::State& state_;
};

}  // namespace

// Writes the value's entries, then stores a UID to its index under the escaped key in the
// dictionary on top of the stack; after a failure the UID is 0.
void KeyedArchiver::encodeObject(const Value& value, std::string_view key) {
  if (state_->finished) return;
  std::uint64_t id = ValueWriter(*this, *state_).write(value);
  plist_dict_set_item(state_->fields.back(), format::escapedKey(key).c_str(), plist_new_uid(id));
}

void KeyedArchiver::encodeObject(Value&& value, std::string_view key) {
  if (state_->finished) return;
  std::uint64_t id = ValueWriter(*this, *state_).write(std::move(value));
  plist_dict_set_item(state_->fields.back(), format::escapedKey(key).c_str(), plist_new_uid(id));
}

// Bypasses ValueWriter, so the bytes get a new entry on every call and are never shared; after a
// failure the key still gets UID 0.
void KeyedArchiver::encodeDataView(std::span<const std::uint8_t> bytes, std::string_view key) {
  if (state_->finished) return;
  std::uint64_t id = state_->error ? 0 : state_->append(plist_node::newData(bytes));
  plist_dict_set_item(state_->fields.back(), format::escapedKey(key).c_str(), plist_new_uid(id));
}

bool KeyedArchiver::encodeArchiveOfRootObject(const Value& root, std::string_view key) {
  if (state_->finished) return false;
  // The nested archive comes back in libplist's output buffer, its tree
  // already freed, so a large block is held at most twice while it is
  // copied into this archive's data entry.
  std::optional<Data> nested = archivedDataWithRootObject(root);
  if (!nested) return false;
  encodeDataView(*nested, key);
  return true;
}

// Booleans, integers and doubles sit directly in the field dictionary, not as table entries.
void KeyedArchiver::encodeBool(bool value, std::string_view key) {
  if (state_->finished) return;
  plist_dict_set_item(state_->fields.back(), format::escapedKey(key).c_str(), plist_new_bool(value ? 1 : 0));
}

void KeyedArchiver::encodeInteger(long long value, std::string_view key) {
  if (state_->finished) return;
  plist_dict_set_item(state_->fields.back(), format::escapedKey(key).c_str(), plist_new_uint(static_cast<uint64_t>(value)));
}

void KeyedArchiver::encodeDouble(double value, std::string_view key) {
  if (state_->finished) return;
  plist_dict_set_item(state_->fields.back(), format::escapedKey(key).c_str(), plist_new_real(value));
}

// Unlike encodeObject with a data value, the bytes are stored directly under the key rather than
// as a UID to a table entry.
void KeyedArchiver::encodeBytes(const Data& bytes, std::string_view key) {
  if (state_->finished) return;
  plist_dict_set_item(state_->fields.back(), format::escapedKey(key).c_str(), plist_node::newData(bytes));
}

// finish takes the tree out of the state; serialization answers libplist's output buffer as the
// Data.
std::optional<Data> KeyedArchiver::finishEncoding(ErrorRef* error) {
  plist_node::Ptr root = state_->finish(error);
  if (!root) return std::nullopt;
  return plist_node::serializeBinaryWithoutCopy(root.get(), error);
}

std::optional<Data> KeyedArchiver::binaryArchiveWithPropertyListData(const Data& data, ErrorRef* error) {
  // Parses the given bytes as a property list, turns {"CF$UID": n} references into UIDs, then
  // writes the binary form.
  plist_node::Ptr root = plist_node::parse(data, nullptr, error);
  if (!root) return std::nullopt;
  plist_node::convertArchiveReferences(root.get());
  return plist_node::serializeBinaryWithoutCopy(root.get(), error);
}

// A fresh archiver for each call, encoding under "root" and finishing at once.
std::optional<Data> KeyedArchiver::archivedDataWithRootObject(const Value& root, ErrorRef* error) {
  KeyedArchiver archiver;
  archiver.encodeObject(root, format::kRootKey);
  return archiver.finishEncoding(error);
}

}  // namespace talvenor::platform

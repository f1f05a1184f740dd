#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/keyed_archive_format.h"
#include "platform/foundation/plist_node.h"

namespace talvenor::platform {

namespace format = keyed_archive_format;

struct KeyedUnarchiver::State {
  enum class Mark : std::uint8_t { New, Open, Done };

  // The parsed archive; large data values decoded from it share it, so it
  // lives until the last of them goes.
  std::shared_ptr<void> root;
  // The entries of "$objects", owned by root, found once: libplist finds
  // an item of a parsed array by walking the array from its start.
  std::vector<plist_t> entries;
  // An archive written as XML spells its references {"CF$UID": n}; they
  // are read as they stand rather than rewritten in the parsed archive.
  bool xmlReferences = false;
  UnarchiveOptions options;
  // The dictionary the field readers read: "$top", or the object being
  // decoded. Owned by root.
  std::vector<plist_t> fields;
  std::vector<Mark> marks;      // per entry of "$objects"
  std::vector<Value> decoded;   // per entry, once Done
  std::size_t depth = 0;        // containers and objects being decoded
  std::size_t decodedBytes = 0;  // strings and data made so far
  // References read so far, each counted, a reference to an entry decoded
  // already included: every one of them is an object of the result.
  std::size_t objectsDecoded = 0;
  std::unordered_map<std::string, std::string> classForName;
  UnknownClassResolver resolver;
  // The class each class record resolved to, so that the objects sharing
  // a record do not each read its "$classes" chain and ask the resolver
  // again. Cleared when the mapping or the resolver changes.
  std::unordered_map<plist_t, std::optional<std::string>> resolvedClasses;
  ErrorRef error;

  void fail(std::string description) {
    if (!error) error = cocoaError(NSCoderReadCorruptError, std::move(description));
  }

  // The entry a reference points to; nullopt for a node that is no
  // reference.
  std::optional<uint64_t> referenceIndex(plist_t node) const {
    return plist_node::archiveReference(node, xmlReferences);
  }
  // The entry at `index`; nullptr past the table.
  plist_t entry(uint64_t index) const { return index < entries.size() ? entries[index] : nullptr; }
};

namespace {

plist_t fieldOf(plist_t dict, std::string_view key) {
  if (!dict || plist_get_node_type(dict) != PLIST_DICT) return nullptr;
  return plist_dict_get_item(dict, std::string(key).c_str());
}

bool isType(plist_t node, plist_type type) { return node && plist_get_node_type(node) == type; }

double realOf(plist_t node) {
  if (isType(node, PLIST_REAL)) {
    double value = 0;
    plist_get_real_val(node, &value);
    return value;
  }
  if (isType(node, PLIST_UINT)) return plist_node::integerValue(node).doubleValue();
  return 0;
}

bool isBuiltIn(const std::string& name) {
  static const char* const kNames[] = {"NSArray",  "NSMutableArray",  "NSDictionary", "NSMutableDictionary",
                                       "NSString", "NSMutableString", "NSData",       "NSMutableData",
                                       "NSDate",   "NSNull"};
  for (const char* known : kNames) {
    if (name == known) return true;
  }
  return false;
}

// The class record an object entry names; nullptr when it names none.
plist_t classRecordOf(const KeyedUnarchiver::State& state, plist_t node) {
  std::optional<uint64_t> classIndex = state.referenceIndex(fieldOf(node, format::kClassKey));
  return classIndex ? state.entry(*classIndex) : nullptr;
}

// The class to decode for a class record, after the unarchiver's own
// mapping of names; nullopt for a record without a name.
std::optional<std::string> classNameOf(const KeyedUnarchiver::State& state, plist_t record) {
  plist_t className = fieldOf(record, format::kClassNameKey);
  if (!isType(className, PLIST_STRING)) return std::nullopt;
  std::string name = plist_node::stringValue(className);
  if (auto mapped = state.classForName.find(name); mapped != state.classForName.end()) name = mapped->second;
  return name;
}

bool isDataClass(const std::string& name) { return name == "NSData" || name == "NSMutableData"; }

// The bytes node of a data record; nullptr when it has none.
plist_t bytesOfDataRecord(plist_t node) {
  for (std::string_view field : {format::kDataField, format::kBytesField}) {
    plist_t bytes = fieldOf(node, field);
    if (isType(bytes, PLIST_DATA)) return bytes;
  }
  return nullptr;
}

// Data values from this size on are read where the parsed archive holds
// them, sharing it, rather than copied: a large block (a file in a message)
// is then not copied once more, while small values do not keep the whole
// parsed archive alive.
constexpr std::size_t kInPlaceDataBytes = 64u << 10;

// The bytes of a data node as a data value.
Data dataOf(const KeyedUnarchiver::State& state, plist_t node) {
  uint64_t length = 0;
  const char* bytes = plist_get_data_ptr(node, &length);
  if (!bytes || length < kInPlaceDataBytes) return plist_node::dataValue(node);
  return Data::viewingBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes), length), state.root);
}

// Makes an object's dictionary the one the field readers read, for the
// length of its decoding, even when a decoder throws.
class FieldsScope {
 public:
  FieldsScope(KeyedUnarchiver::State& state, plist_t fields) : state_(state) { state_.fields.push_back(fields); }
  ~FieldsScope() { state_.fields.pop_back(); }
  FieldsScope(const FieldsScope&) = delete;
  FieldsScope& operator=(const FieldsScope&) = delete;

 private:
  KeyedUnarchiver::State& state_;
};

// Decodes entries of the object table, remembering each one so that shared
// references come back shared.
class ValueReader {
 public:
  ValueReader(KeyedUnarchiver& unarchiver, KeyedUnarchiver::State& state) : unarchiver_(unarchiver), state_(state) {}

  Value readReference(plist_t reference) {
    std::optional<uint64_t> index = state_.referenceIndex(reference);
    if (!index) {
      state_.fail("A reference in the archive is not an object reference.");
      return {};
    }
    // Every reference is an object of the result, also one to an entry
    // decoded already: a short archive referring to one entry again and
    // again is held to the bound like one holding as many entries.
    if (++state_.objectsDecoded > state_.options.maxObjects) {
      state_.fail("The archive decodes to more objects than allowed.");
      return {};
    }
    Value value = readEntry(*index);
    // Returned by name, so a large string or data value is moved out, not
    // copied (a conditional expression would copy it).
    if (!withinByteBudget(value)) return {};
    return value;
  }

 private:
  // Counts the bytes of a string or data value against the decoding's
  // budget; every reference makes its own copy.
  bool withinByteBudget(const Value& value) {
    if (const std::string* text = value.asString()) {
      state_.decodedBytes += text->size();
    } else if (const Data* bytes = value.asData()) {
      state_.decodedBytes += bytes->size();
    } else {
      return true;
    }
    if (state_.decodedBytes <= state_.options.maxDecodedBytes) return true;
    state_.fail("The archive decodes to more bytes than allowed.");
    return false;
  }

  Value readEntry(uint64_t index) {
    if (state_.error || index == 0) return {};
    if (index >= state_.entries.size()) {
      state_.fail("The archive refers to an object it does not hold.");
      return {};
    }
    switch (state_.marks[index]) {
      case KeyedUnarchiver::State::Mark::Done:
        return state_.decoded[index];
      case KeyedUnarchiver::State::Mark::Open:
        state_.fail("The archive refers back to an object that is still being decoded (a cycle).");
        return {};
      case KeyedUnarchiver::State::Mark::New:
        break;
    }
    plist_t node = state_.entries[index];
    // Strings, numbers and data are made afresh for every reference (they
    // are values, and a large block is then copied once, not once more
    // into the table of decoded entries); objects and containers are
    // remembered so shared references come back shared.
    switch (node ? plist_get_node_type(node) : PLIST_NONE) {
      case PLIST_STRING:
        return Value(plist_node::stringValue(node));
      case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return Value(flag != 0);
      }
      case PLIST_UINT:
        return Value(plist_node::integerValue(node));
      case PLIST_REAL:
        return Value(realOf(node));
      case PLIST_DATA:
        return Value(dataOf(state_, node));
      case PLIST_DICT:
        break;
      default:
        state_.fail("The archive holds an entry of a kind that is not an object.");
        return {};
    }
    if (++state_.depth > state_.options.maxDepth) {
      state_.fail("The archive nests objects too deeply.");
      return {};
    }
    state_.marks[index] = KeyedUnarchiver::State::Mark::Open;
    Value value = readObject(node);
    --state_.depth;
    if (state_.error) return {};
    state_.marks[index] = KeyedUnarchiver::State::Mark::Done;
    state_.decoded[index] = value;
    return value;
  }

  Value readObject(plist_t node) {
    if (!state_.referenceIndex(fieldOf(node, format::kClassKey))) {
      state_.fail("An object in the archive has no class.");
      return {};
    }
    plist_t record = classRecordOf(state_, node);
    std::optional<std::string> name = classNameOf(state_, record);
    if (!name) {
      state_.fail("An object in the archive has no valid class record.");
      return {};
    }
    if (isBuiltIn(*name)) return readBuiltIn(*name, node);
    return readApplicationObject(std::move(*name), record, node);
  }

  Value readBuiltIn(const std::string& name, plist_t node) {
    if (name == "NSArray" || name == "NSMutableArray") {
      std::vector<Value> items;
      if (!readReferences(fieldOf(node, format::kObjectsField), &items)) return {};
      return Value(Array::make(std::move(items), name == "NSMutableArray"));
    }
    if (name == "NSDictionary" || name == "NSMutableDictionary") return readDictionary(name, node);
    if (name == "NSString" || name == "NSMutableString") {
      plist_t text = fieldOf(node, format::kStringField);
      if (isType(text, PLIST_STRING)) return Value(plist_node::stringValue(text));
      plist_t bytes = fieldOf(node, format::kBytesField);
      if (isType(bytes, PLIST_DATA)) {
        Data data = plist_node::dataValue(bytes);
        return Value(std::string(data.begin(), data.end()));
      }
      state_.fail("A string in the archive has no text.");
      return {};
    }
    if (isDataClass(name)) {
      if (plist_t bytes = bytesOfDataRecord(node)) return Value(dataOf(state_, bytes));
      state_.fail("Data in the archive has no bytes.");
      return {};
    }
    if (name == "NSDate") {
      plist_t time = fieldOf(node, format::kTimeField);
      if (!isType(time, PLIST_REAL) && !isType(time, PLIST_UINT)) {
        state_.fail("A date in the archive has no time.");
        return {};
      }
      return Value(Date::dateWithTimeIntervalSinceReferenceDate(realOf(time)));
    }
    return Value::null();  // NSNull
  }

  bool readReferences(plist_t list, std::vector<Value>* out) {
    if (!isType(list, PLIST_ARRAY)) {
      state_.fail("A collection in the archive has no element list.");
      return false;
    }
    out->reserve(plist_array_get_size(list));
    return plist_node::forEachArrayItem(list, [&](plist_t reference) {
      Value item = readReference(reference);
      if (state_.error) return false;
      if (item.isAbsent()) {
        state_.fail("A collection in the archive holds a missing element.");
        return false;
      }
      out->push_back(std::move(item));
      return true;
    });
  }

  Value readDictionary(const std::string& name, plist_t node) {
    std::vector<Value> keys;
    std::vector<Value> values;
    if (!readReferences(fieldOf(node, format::kKeysField), &keys) ||
        !readReferences(fieldOf(node, format::kObjectsField), &values)) {
      return {};
    }
    if (keys.size() != values.size()) {
      state_.fail("A dictionary in the archive has unequal numbers of keys and values.");
      return {};
    }
    auto dict = Dictionary::make(true);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!keys[i].isString()) {
        state_.fail("A dictionary in the archive has a key that is not a string.");
        return {};
      }
      dict->setObject(values[i], *keys[i].asString());
    }
    return Value(name == "NSMutableDictionary" ? dict : dict->copy());
  }

  // What the resolver answers for an unknown class `name` named by
  // `record`, asked once per record.
  const std::optional<std::string>& substituteFor(const std::string& name, plist_t record) {
    if (auto known = state_.resolvedClasses.find(record); known != state_.resolvedClasses.end()) return known->second;
    std::vector<std::string> chain;
    plist_t classes = fieldOf(record, format::kClassesKey);
    if (isType(classes, PLIST_ARRAY)) {
      plist_node::forEachArrayItem(classes, [&](plist_t entry) {
        if (isType(entry, PLIST_STRING)) chain.push_back(plist_node::stringValue(entry));
        return true;
      });
    }
    std::optional<std::string> substitute = state_.resolver(name, chain);
    return state_.resolvedClasses.emplace(record, std::move(substitute)).first->second;
  }

  Value readApplicationObject(std::string name, plist_t record, plist_t node) {
    auto archiveClass = ArchiveClassRegistry::shared().find(name);
    if (!archiveClass && state_.resolver) {
      if (const std::optional<std::string>& substitute = substituteFor(name, record)) {
        name = *substitute;
        archiveClass = ArchiveClassRegistry::shared().find(name);
      }
    }
    if (!state_.options.allowedClasses.count(name)) {
      state_.fail("The archive holds an object of class \"" + name + "\", which is not allowed here.");
      return {};
    }
    if (!archiveClass || !archiveClass->decode) {
      state_.fail("The archive holds an object of class \"" + name + "\", which cannot be decoded.");
      return {};
    }
    ObjectRef object;
    {
      FieldsScope scope(state_, node);
      object = archiveClass->decode(unarchiver_);
    }
    if (!object && !state_.error) state_.fail("An object of class \"" + name + "\" could not be decoded.");
    if (state_.error) return {};
    return Value(object);
  }

  KeyedUnarchiver& unarchiver_;
  KeyedUnarchiver::State& state_;
};

}  // namespace

KeyedUnarchiver::KeyedUnarchiver(std::unique_ptr<State> state) : state_(std::move(state)) {}

KeyedUnarchiver::~KeyedUnarchiver() = default;

std::unique_ptr<KeyedUnarchiver> KeyedUnarchiver::make(std::span<const std::uint8_t> data, UnarchiveOptions options,
                                                       ErrorRef* error) {
  auto refuse = [&](std::string description) -> std::unique_ptr<KeyedUnarchiver> {
    fail(error, cocoaError(NSCoderReadCorruptError, std::move(description)));
    return nullptr;
  };
  if (data.size() > options.maxBytes) return refuse("The archive is larger than allowed.");
  PropertyListFormat parsedFormat = PropertyListFormat::Binary;
  // Shared strings and data are counted against the decoding's budget
  // before libplist copies them once per reference.
  plist_node::Ptr root = plist_node::parse(data, &parsedFormat, nullptr, options.maxDecodedBytes);
  if (!root) return refuse("The archive is not a property list (it may be truncated).");
  plist_t archiver = fieldOf(root.get(), format::kArchiverKey);
  if (!isType(archiver, PLIST_STRING) || plist_node::stringValue(archiver) != format::kArchiverName) {
    return refuse("The data is not a keyed archive.");
  }
  plist_t version = fieldOf(root.get(), format::kVersionKey);
  if (!isType(version, PLIST_UINT) || plist_node::integerValue(version).longLongValue() != static_cast<long long>(format::kVersion)) {
    return refuse("The keyed archive has an unknown version.");
  }
  plist_t top = fieldOf(root.get(), format::kTopKey);
  plist_t objects = fieldOf(root.get(), format::kObjectsKey);
  if (!isType(top, PLIST_DICT) || !isType(objects, PLIST_ARRAY)) return refuse("The keyed archive has no object table.");
  uint32_t count = plist_array_get_size(objects);
  if (count == 0) return refuse("The keyed archive has an empty object table.");
  if (count > options.maxObjects) return refuse("The keyed archive holds more objects than allowed.");

  auto state = std::make_unique<State>();
  state->entries.reserve(count);
  plist_node::forEachArrayItem(objects, [&](plist_t entry) {
    state->entries.push_back(entry);
    return true;
  });
  state->root = std::shared_ptr<void>(root.release(), plist_node::Free());
  state->xmlReferences = parsedFormat == PropertyListFormat::XML;
  state->options = std::move(options);
  state->fields.push_back(top);
  state->marks.assign(state->entries.size(), State::Mark::New);
  state->decoded.resize(state->entries.size());
  return std::unique_ptr<KeyedUnarchiver>(new KeyedUnarchiver(std::move(state)));
}

std::unique_ptr<KeyedUnarchiver> KeyedUnarchiver::make(Data&& data, UnarchiveOptions options, ErrorRef* error) {
  // libplist copies what it parses, so the bytes handed over are freed as
  // soon as they are parsed.
  const Data bytes = std::move(data);
  return make(std::span<const std::uint8_t>(bytes), std::move(options), error);
}

Value KeyedUnarchiver::unarchiveObjectWithData(std::span<const std::uint8_t> data, const UnarchiveOptions& options,
                                               ErrorRef* error) {
  auto unarchiver = make(data, options, error);
  if (!unarchiver) return {};
  Value root;
  try {
    root = unarchiver->decodeObjectForKey(format::kRootKey);
  } catch (const Exception& exception) {
    unarchiver->failWithError(cocoaError(NSCoderReadCorruptError, exception.name() + ": " + exception.reason()));
  } catch (const std::exception& exception) {
    unarchiver->failWithError(cocoaError(NSCoderReadCorruptError, exception.what()));
  }
  if (unarchiver->error()) {
    fail(error, unarchiver->error());
    return {};
  }
  return root;
}

void KeyedUnarchiver::setClassForClassName(std::string className, std::string archivedName) {
  state_->classForName[std::move(archivedName)] = std::move(className);
  state_->resolvedClasses.clear();
}

void KeyedUnarchiver::setUnknownClassResolver(UnknownClassResolver resolver) {
  state_->resolver = std::move(resolver);
  state_->resolvedClasses.clear();
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const {
  return fieldOf(state_->fields.back(), format::escapedKey(key)) != nullptr;
}

Value KeyedUnarchiver::decodeObjectForKey(std::string_view key) {
  if (state_->error) return {};
  plist_t field = fieldOf(state_->fields.back(), format::escapedKey(key));
  if (!field) return {};
  return ValueReader(*this, *state_).readReference(field);
}

bool KeyedUnarchiver::decodeBoolForKey(std::string_view key) const {
  plist_t field = fieldOf(state_->fields.back(), format::escapedKey(key));
  if (state_->error || !field) return false;
  if (isType(field, PLIST_BOOLEAN)) {
    uint8_t flag = 0;
    plist_get_bool_val(field, &flag);
    return flag != 0;
  }
  if (isType(field, PLIST_UINT)) return plist_node::integerValue(field).longLongValue() != 0;
  return false;
}

long long KeyedUnarchiver::decodeIntegerForKey(std::string_view key) const {
  plist_t field = fieldOf(state_->fields.back(), format::escapedKey(key));
  if (state_->error || !field) return 0;
  if (isType(field, PLIST_UINT)) return plist_node::integerValue(field).longLongValue();
  if (isType(field, PLIST_REAL)) return static_cast<long long>(realOf(field));
  if (isType(field, PLIST_BOOLEAN)) return decodeBoolForKey(key) ? 1 : 0;
  return 0;
}

double KeyedUnarchiver::decodeDoubleForKey(std::string_view key) const {
  plist_t field = fieldOf(state_->fields.back(), format::escapedKey(key));
  if (state_->error || !field) return 0;
  return realOf(field);
}

std::optional<Data> KeyedUnarchiver::decodeBytesForKey(std::string_view key) const {
  plist_t field = fieldOf(state_->fields.back(), format::escapedKey(key));
  if (state_->error || !isType(field, PLIST_DATA)) return std::nullopt;
  return dataOf(*state_, field);
}

std::optional<std::span<const std::uint8_t>> KeyedUnarchiver::decodeDataViewForKey(std::string_view key) {
  plist_t field = fieldOf(state_->fields.back(), format::escapedKey(key));
  std::optional<uint64_t> index = state_->error ? std::nullopt : state_->referenceIndex(field);
  if (!index || *index == 0) return std::nullopt;
  plist_t entry = state_->entry(*index);
  if (!entry) {
    state_->fail("The archive refers to an object it does not hold.");
    return std::nullopt;
  }
  if (!isType(entry, PLIST_DATA)) {
    std::optional<std::string> name = classNameOf(*state_, classRecordOf(*state_, entry));
    entry = name && isDataClass(*name) ? bytesOfDataRecord(entry) : nullptr;
  }
  if (!entry) return std::nullopt;
  uint64_t length = 0;
  const char* bytes = plist_get_data_ptr(entry, &length);
  if (!bytes) return std::span<const std::uint8_t>();
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes), length);
}

void KeyedUnarchiver::failWithError(ErrorRef error) {
  if (!state_->error) state_->error = std::move(error);
}

const ErrorRef& KeyedUnarchiver::error() const { return state_->error; }

}  // namespace talvenor::platform

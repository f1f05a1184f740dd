#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/binary_plist_reader.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/keyed_archive_format.h"
#include "platform/foundation/plist_guard.h"

namespace talvenor::platform {

namespace format = keyed_archive_format;
using binary_plist::Kind;
using Node = binary_plist::ObjectRef;

struct KeyedUnarchiver::State {
  enum class Mark : std::uint8_t { New, Open, Done };

  // The archive's bytes when the unarchiver holds them itself (handed over,
  // or an XML archive in the binary form); otherwise the caller's, read in
  // place.
  Data owned;
  std::optional<binary_plist::Reader> reader;
  Node objects;  // "$objects"
  UnarchiveOptions options;
  // The dictionary the field readers read: "$top", or the object being
  // decoded.
  std::vector<Node> fields;
  std::vector<Mark> marks;      // per entry of "$objects"
  std::vector<Value> decoded;   // per entry, once Done
  std::size_t depth = 0;        // containers and objects being decoded
  std::size_t decodedBytes = 0;  // strings and data made so far
  std::unordered_map<std::string, std::string> classForName;
  UnknownClassResolver resolver;
  ErrorRef error;

  void fail(std::string description) {
    if (!error) error = cocoaError(NSCoderReadCorruptError, std::move(description));
  }

  Kind kind(Node node) const { return reader->kind(node); }
  bool isKind(Node node, Kind expected) const { return kind(node) == expected; }
  // The value under `key` of a dictionary; none for other nodes.
  Node field(Node dictionary, std::string_view key) const { return reader->valueForKey(dictionary, key); }
  // Entry `index` of the object table; none past its end.
  Node entry(std::uint64_t index) const { return index < marks.size() ? reader->element(objects, index) : Node{}; }
  std::string text(Node node) const { return reader->string(node).value_or(std::string()); }

  double real(Node node) const {
    if (auto value = reader->real(node)) return *value;
    if (auto number = reader->integer(node)) return number->doubleValue();
    return 0;
  }
};

namespace {

bool isBuiltIn(const std::string& name) {
  static const char* const kNames[] = {"NSArray",  "NSMutableArray",  "NSDictionary", "NSMutableDictionary",
                                       "NSString", "NSMutableString", "NSData",       "NSMutableData",
                                       "NSDate",   "NSNull"};
  for (const char* known : kNames) {
    if (name == known) return true;
  }
  return false;
}

// The class record an object entry names; none when it names none.
Node classRecordOf(const KeyedUnarchiver::State& state, Node node) {
  std::optional<std::uint64_t> classIndex = state.reader->uid(state.field(node, format::kClassKey));
  return classIndex ? state.entry(*classIndex) : Node{};
}

// The class to decode for a class record, after the unarchiver's own
// mapping of names; nullopt for a record without a name.
std::optional<std::string> classNameOf(const KeyedUnarchiver::State& state, Node record) {
  std::optional<std::string> name = state.reader->string(state.field(record, format::kClassNameKey));
  if (!name) return std::nullopt;
  if (auto mapped = state.classForName.find(*name); mapped != state.classForName.end()) return mapped->second;
  return name;
}

bool isDataClass(const std::string& name) { return name == "NSData" || name == "NSMutableData"; }

// The bytes of a data record, in place; nullopt when it has none.
std::optional<std::span<const std::uint8_t>> bytesOfDataRecord(const KeyedUnarchiver::State& state, Node node) {
  for (std::string_view field : {format::kDataField, format::kBytesField}) {
    if (auto bytes = state.reader->data(state.field(node, field))) return bytes;
  }
  return std::nullopt;
}

Data copyOf(std::span<const std::uint8_t> bytes) { return Data(bytes.begin(), bytes.end()); }

// The field under `key` of the object being decoded (or the top level).
Node currentField(const KeyedUnarchiver::State& state, std::string_view key) {
  return state.field(state.fields.back(), format::escapedKey(key));
}

// Makes an object's dictionary the one the field readers read, for the
// length of its decoding, even when a decoder throws.
class FieldsScope {
 public:
  FieldsScope(KeyedUnarchiver::State& state, Node fields) : state_(state) { state_.fields.push_back(fields); }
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

  Value readReference(Node reference) {
    std::optional<std::uint64_t> index = state_.reader->uid(reference);
    if (!index) {
      state_.fail("A reference in the archive is not an object reference.");
      return {};
    }
    Value value = readEntry(*index);
    return withinByteBudget(value) ? value : Value();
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

  Value readEntry(std::uint64_t index) {
    if (state_.error || index == 0) return {};
    if (index >= state_.marks.size()) {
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
    const Node node = state_.entry(index);
    // Strings, numbers and data are made afresh for every reference (they
    // are values, and a large block is then copied once, straight from the
    // archive's bytes, not once more into the table of decoded entries);
    // objects and containers are remembered so shared references come back
    // shared.
    const auto& reader = *state_.reader;
    switch (state_.kind(node)) {
      case Kind::String:
        if (auto text = reader.string(node)) return Value(std::move(*text));
        break;
      case Kind::Boolean:
        return Value(*reader.boolean(node));
      case Kind::Integer:
        if (auto number = reader.integer(node)) return Value(*number);
        break;
      case Kind::Real:
        if (auto real = reader.real(node)) return Value(*real);
        break;
      case Kind::Data:
        if (auto bytes = reader.data(node)) return Value(copyOf(*bytes));
        break;
      case Kind::Dictionary:
        return readObjectEntry(index, node);
      default:
        state_.fail("The archive holds an entry of a kind that is not an object.");
        return {};
    }
    state_.fail("The archive holds an entry that runs past its end.");
    return {};
  }

  Value readObjectEntry(std::uint64_t index, Node node) {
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

  Value readObject(Node node) {
    if (!state_.isKind(state_.field(node, format::kClassKey), Kind::Uid)) {
      state_.fail("An object in the archive has no class.");
      return {};
    }
    Node record = classRecordOf(state_, node);
    std::optional<std::string> name = classNameOf(state_, record);
    if (!name) {
      state_.fail("An object in the archive has no valid class record.");
      return {};
    }
    if (isBuiltIn(*name)) return readBuiltIn(*name, node);
    return readApplicationObject(std::move(*name), record, node);
  }

  Value readBuiltIn(const std::string& name, Node node) {
    const auto& reader = *state_.reader;
    if (name == "NSArray" || name == "NSMutableArray") {
      std::vector<Value> items;
      if (!readReferences(state_.field(node, format::kObjectsField), &items)) return {};
      return Value(Array::make(std::move(items), name == "NSMutableArray"));
    }
    if (name == "NSDictionary" || name == "NSMutableDictionary") return readDictionary(name, node);
    if (name == "NSString" || name == "NSMutableString") {
      if (auto text = reader.string(state_.field(node, format::kStringField))) return Value(std::move(*text));
      if (auto bytes = reader.data(state_.field(node, format::kBytesField))) {
        return Value(std::string(bytes->begin(), bytes->end()));
      }
      state_.fail("A string in the archive has no text.");
      return {};
    }
    if (isDataClass(name)) {
      if (auto bytes = bytesOfDataRecord(state_, node)) return Value(copyOf(*bytes));
      state_.fail("Data in the archive has no bytes.");
      return {};
    }
    if (name == "NSDate") {
      Node time = state_.field(node, format::kTimeField);
      if (!state_.isKind(time, Kind::Real) && !state_.isKind(time, Kind::Integer)) {
        state_.fail("A date in the archive has no time.");
        return {};
      }
      return Value(Date::dateWithTimeIntervalSinceReferenceDate(state_.real(time)));
    }
    return Value::null();  // NSNull
  }

  bool readReferences(Node list, std::vector<Value>* out) {
    if (!state_.isKind(list, Kind::Array)) {
      state_.fail("A collection in the archive has no element list.");
      return false;
    }
    const std::uint64_t count = state_.reader->count(list);
    out->reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      Value item = readReference(state_.reader->element(list, i));
      if (state_.error) return false;
      if (item.isAbsent()) {
        state_.fail("A collection in the archive holds a missing element.");
        return false;
      }
      out->push_back(std::move(item));
    }
    return true;
  }

  Value readDictionary(const std::string& name, Node node) {
    std::vector<Value> keys;
    std::vector<Value> values;
    if (!readReferences(state_.field(node, format::kKeysField), &keys) ||
        !readReferences(state_.field(node, format::kObjectsField), &values)) {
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

  Value readApplicationObject(std::string name, Node record, Node node) {
    auto archiveClass = ArchiveClassRegistry::shared().find(name);
    if (!archiveClass && state_.resolver) {
      std::vector<std::string> chain;
      Node classes = state_.field(record, format::kClassesKey);
      if (state_.isKind(classes, Kind::Array)) {
        for (std::uint64_t i = 0; i < state_.reader->count(classes); ++i) {
          if (auto entry = state_.reader->string(state_.reader->element(classes, i))) chain.push_back(std::move(*entry));
        }
      }
      if (auto substitute = state_.resolver(name, chain)) {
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
  return open(data, Data(), std::move(options), error);
}

std::unique_ptr<KeyedUnarchiver> KeyedUnarchiver::make(Data&& data, UnarchiveOptions options, ErrorRef* error) {
  return open({}, std::move(data), std::move(options), error);
}

std::unique_ptr<KeyedUnarchiver> KeyedUnarchiver::open(std::span<const std::uint8_t> borrowed, Data owned,
                                                       UnarchiveOptions options, ErrorRef* error) {
  auto refuse = [&](std::string description) -> std::unique_ptr<KeyedUnarchiver> {
    fail(error, cocoaError(NSCoderReadCorruptError, std::move(description)));
    return nullptr;
  };
  auto state = std::make_unique<State>();
  state->owned = std::move(owned);
  std::span<const std::uint8_t> bytes = borrowed.data() ? borrowed : std::span<const std::uint8_t>(state->owned);
  if (bytes.size() > options.maxBytes) return refuse("The archive is larger than allowed.");
  if (binary_plist::Reader::isBinary(bytes)) {
    // The structure is checked as a whole before any of it is read.
    if (!plist_guard::binaryIsSafe(bytes.data(), bytes.size())) {
      return refuse("The archive is not a property list (it may be truncated).");
    }
  } else {
    // An archive written as XML (references as {"CF$UID": n}) is read in
    // the binary form.
    std::optional<Data> converted = KeyedArchiver::binaryArchiveWithPropertyListData(copyOf(bytes));
    if (!converted) return refuse("The archive is not a property list (it may be truncated).");
    state->owned = std::move(*converted);
    bytes = state->owned;
  }
  state->reader = binary_plist::Reader::open(bytes);
  if (!state->reader) return refuse("The archive is not a property list (it may be truncated).");
  const binary_plist::Reader& reader = *state->reader;
  const Node root = reader.top();
  if (reader.string(state->field(root, format::kArchiverKey)) != std::string(format::kArchiverName)) {
    return refuse("The data is not a keyed archive.");
  }
  std::optional<Number> version = reader.integer(state->field(root, format::kVersionKey));
  if (!version || version->longLongValue() != static_cast<long long>(format::kVersion)) {
    return refuse("The keyed archive has an unknown version.");
  }
  const Node top = state->field(root, format::kTopKey);
  const Node objects = state->field(root, format::kObjectsKey);
  if (!state->isKind(top, Kind::Dictionary) || !state->isKind(objects, Kind::Array)) {
    return refuse("The keyed archive has no object table.");
  }
  const std::uint64_t count = reader.count(objects);
  if (count == 0) return refuse("The keyed archive has an empty object table.");
  if (count > options.maxObjects) return refuse("The keyed archive holds more objects than allowed.");

  state->objects = objects;
  state->options = std::move(options);
  state->fields.push_back(top);
  state->marks.assign(static_cast<std::size_t>(count), State::Mark::New);
  state->decoded.resize(static_cast<std::size_t>(count));
  return std::unique_ptr<KeyedUnarchiver>(new KeyedUnarchiver(std::move(state)));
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
}

void KeyedUnarchiver::setUnknownClassResolver(UnknownClassResolver resolver) { state_->resolver = std::move(resolver); }

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const { return bool(currentField(*state_, key)); }

Value KeyedUnarchiver::decodeObjectForKey(std::string_view key) {
  if (state_->error) return {};
  Node field = currentField(*state_, key);
  if (!field) return {};
  return ValueReader(*this, *state_).readReference(field);
}

bool KeyedUnarchiver::decodeBoolForKey(std::string_view key) const {
  if (state_->error) return false;
  Node field = currentField(*state_, key);
  if (auto flag = state_->reader->boolean(field)) return *flag;
  if (auto number = state_->reader->integer(field)) return number->longLongValue() != 0;
  return false;
}

long long KeyedUnarchiver::decodeIntegerForKey(std::string_view key) const {
  if (state_->error) return 0;
  Node field = currentField(*state_, key);
  if (auto number = state_->reader->integer(field)) return number->longLongValue();
  if (auto real = state_->reader->real(field)) return static_cast<long long>(*real);
  if (auto flag = state_->reader->boolean(field)) return *flag ? 1 : 0;
  return 0;
}

double KeyedUnarchiver::decodeDoubleForKey(std::string_view key) const {
  if (state_->error) return 0;
  return state_->real(currentField(*state_, key));
}

std::optional<Data> KeyedUnarchiver::decodeBytesForKey(std::string_view key) const {
  if (state_->error) return std::nullopt;
  if (auto bytes = state_->reader->data(currentField(*state_, key))) return copyOf(*bytes);
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> KeyedUnarchiver::decodeDataViewForKey(std::string_view key) {
  if (state_->error) return std::nullopt;
  std::optional<std::uint64_t> index = state_->reader->uid(currentField(*state_, key));
  if (!index || *index == 0) return std::nullopt;
  if (*index >= state_->marks.size()) {
    state_->fail("The archive refers to an object it does not hold.");
    return std::nullopt;
  }
  const Node entry = state_->entry(*index);
  if (auto bytes = state_->reader->data(entry)) return bytes;
  std::optional<std::string> name = classNameOf(*state_, classRecordOf(*state_, entry));
  if (name && isDataClass(*name)) return bytesOfDataRecord(*state_, entry);
  return std::nullopt;
}

void KeyedUnarchiver::failWithError(ErrorRef error) {
  if (!state_->error) state_->error = std::move(error);
}

const ErrorRef& KeyedUnarchiver::error() const { return state_->error; }

}  // namespace talvenor::platform

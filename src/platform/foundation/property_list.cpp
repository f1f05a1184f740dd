/*
 * Converts between Values and libplist node trees, which plist_node turns into bytes or parses
 * from them. toNode builds a tree recursively and reports the first value it cannot write through
 * *error. fromNode walks a parsed tree back into Values and clears a shared ok flag on anything it
 * cannot represent. Both stop past kMaxDepth. Serializing, parsing, writing files and reading them
 * all pass through these two walkers. propertyListCopy repeats the same depth-bounded walk without
 * libplist.
 */
#include "platform/foundation/property_list.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/plist_node.h"

namespace talvenor::platform {
namespace {

// Deeper nesting than any real property list; it also stops a container
// that holds itself.
constexpr int kMaxDepth = 512;

ErrorRef invalid(const std::string& why) {
  return cocoaError(NSPropertyListWriteInvalidError, "Property list invalid for format: " + why);
}

plist_t toNode(const Value& value, int depth, ErrorRef* error) {
  // Depth starts at 0 for the root, so containers down to depth 512 are accepted and the next
  // level fails. This also ends recursion on a container that contains itself.
  if (depth > kMaxDepth) {
    fail(error, invalid("nested too deeply"));
    return nullptr;
  }
  switch (value.type()) {
    case Value::Type::Boolean:
      return plist_new_bool(*value.asBoolean() ? 1 : 0);
    case Value::Type::Number: {
      const Number& number = *value.asNumber();
      if (number.isFloatingPoint()) return plist_new_real(number.doubleValue());
      // Non-floating numbers go to plist_node::newInteger and floating ones become reals, so
      // integers and reals become different node kinds.
      return plist_node::newInteger(number);
    }
    case Value::Type::String:
      return plist_new_string(value.asString()->c_str());
    case Value::Type::Data: {
      const Data& data = *value.asData();
      return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
    }
    case Value::Type::Date: {
      plist_t node = plist_node::newDate(*value.asDate());
      // A null node from newDate is reported as an out-of-range date, and that null becomes this
      // call's failure result.
      if (!node) fail(error, invalid("date out of range"));
      return node;
    }
    case Value::Type::Array: {
      plist_node::Ptr array(plist_new_array());
      for (const Value& item : *value.asArray()) {
        plist_t child = toNode(item, depth + 1, error);
        // On a child's failure the Ptr frees the partly built array, together with the children
        // already appended to it.
        if (!child) return nullptr;
        plist_array_append_item(array.get(), child);
      }
      return array.release();
    }
    case Value::Type::Dictionary: {
      plist_node::Ptr dict(plist_new_dict());
      bool ok = true;
      value.asDictionary()->forEach([&](const std::string& key, const Value& item) {
        // forEach cannot be stopped early, so after the first failure this flag makes the
        // remaining entries be skipped rather than converted.
        if (!ok) return;
        plist_t child = toNode(item, depth + 1, error);
        if (!child) {
          ok = false;
          return;
        }
        plist_dict_set_item(dict.get(), key.c_str(), child);
      });
      return ok ? dict.release() : nullptr;
    }
    case Value::Type::Absent:
    case Value::Type::Null:
    case Value::Type::Object:
      break;
  }
  // Absent, null and object values all fall out of the switch to this one error, which names which
  // of the three it was.
  fail(error, invalid(value.isNull() ? "the null value" : value.isAbsent() ? "no value" : "an object"));
  return nullptr;
}

// ok is shared by the whole walk; once it is false, every level up the recursion discards its
// partial result.
Value fromNode(plist_t node, bool mutableContainers, int depth, bool* ok) {
  if (depth > kMaxDepth) {
    *ok = false;
    return {};
  }
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return Value(flag != 0);
    }
    case PLIST_UINT:
      return Value(plist_node::integerValue(node));
    case PLIST_REAL: {
      double real = 0;
      plist_get_real_val(node, &real);
      return Value(real);
    }
    case PLIST_STRING:
      return Value(plist_node::stringValue(node));
    case PLIST_DATA:
      return Value(plist_node::dataValue(node));
    case PLIST_DATE:
      return Value(plist_node::dateValue(node));
    case PLIST_ARRAY: {
      std::vector<Value> items;
      items.reserve(plist_array_get_size(node));
      plist_node::forEachArrayItem(node, [&](plist_t child) {
        Value item = fromNode(child, mutableContainers, depth + 1, ok);
        if (*ok) items.push_back(std::move(item));
        // Returning the flag stops the array iteration at the first child that failed.
        return *ok;
      });
      if (!*ok) return {};
      return Value(Array::make(std::move(items), mutableContainers));
    }
    case PLIST_DICT: {
      // The dictionary is built mutable so entries can be added. It is then copied to an immutable
      // one unless mutable containers were asked for.
      auto dict = Dictionary::make(true);
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      while (iter) {
        char* key = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(node, iter, &key, &child);
        // A null child marks the end of the iteration; any key returned with it is still freed.
        if (!child) {
          free(key);
          break;
        }
        Value item = fromNode(child, mutableContainers, depth + 1, ok);
        // A null key is stored as the empty string.
        if (*ok) dict->setObject(std::move(item), key ? key : "");
        free(key);
        if (!*ok) break;
      }
      free(iter);
      if (!*ok) return {};
      return Value(mutableContainers ? dict : dict->copy());
    }
    default:
      // Keys outside dictionaries and archive references are not values.
      *ok = false;
      return {};
  }
}

}  // namespace

std::optional<Data> PropertyListSerialization::dataWithPropertyList(const Value& plist, PropertyListFormat format,
                                                                    ErrorRef* error) {
  // A conversion failure has already filled *error inside toNode, so nothing more is set here.
  plist_node::Ptr node(toNode(plist, 0, error));
  if (!node) return std::nullopt;
  return plist_node::serialize(node.get(), format, error);
}

Value PropertyListSerialization::propertyListWithData(const Data& data, PropertyListMutability mutability,
                                                      PropertyListFormat* format, ErrorRef* error) {
  plist_node::Ptr node = plist_node::parse(data, format, error);
  if (!node) return {};
  bool ok = true;
  Value value = fromNode(node.get(), mutability == PropertyListMutability::MutableContainers, 0, &ok);
  // Every node fromNode rejects, including nesting past kMaxDepth, gives this one corrupt-data
  // error. Failures of the parse itself come from plist_node::parse instead.
  if (!ok) {
    fail(error, cocoaError(NSPropertyListReadCorruptError, "The data couldn\u2019t be read because it isn\u2019t in the correct format."));
    return {};
  }
  return value;
}

bool PropertyListSerialization::propertyListIsValid(const Value& plist) {
  // Validity is tested by building the full node tree with no error sink and then discarding it,
  // so the check costs as much as a conversion.
  plist_node::Ptr node(toNode(plist, 0, nullptr));
  return node != nullptr;
}

Value readPropertyListFile(const std::string& path, PropertyListMutability mutability) {
  auto data = FileManager::defaultManager().contentsAtPath(path);
  // A missing or unreadable file gives an absent Value and no error, the same result as contents
  // that do not parse.
  if (!data) return {};
  return PropertyListSerialization::propertyListWithData(*data, mutability);
}

DictionaryRef dictionaryWithContentsOfFile(const std::string& path, PropertyListMutability mutability) {
  return readPropertyListFile(path, mutability).asDictionary();
}

ArrayRef arrayWithContentsOfFile(const std::string& path, PropertyListMutability mutability) {
  return readPropertyListFile(path, mutability).asArray();
}

bool writePropertyListFile(const Value& plist, const std::string& path, bool atomically, PropertyListFormat format,
                           ErrorRef* error) {
  auto data = PropertyListSerialization::dataWithPropertyList(plist, format, error);
  // The list is converted before the file manager is touched, so an unwritable list leaves the
  // existing file as it was.
  if (!data) return false;
  return FileManager::defaultManager().writeData(*data, path, atomically, error);
}

namespace {

Value copyAtDepth(const Value& plist, PropertyListMutability mutability, int depth) {
  // A container nested past the limit (or holding itself) is shared, not
  // copied.
  if (depth > kMaxDepth) return plist;
  const bool isMutable = mutability == PropertyListMutability::MutableContainers;
  if (auto array = plist.asArray()) {
    std::vector<Value> items;
    items.reserve(array->count());
    // Each element is copied recursively, so nested containers also get the requested mutability.
    for (const Value& item : *array) items.push_back(copyAtDepth(item, mutability, depth + 1));
    return Value(Array::make(std::move(items), isMutable));
  }
  if (auto dict = plist.asDictionary()) {
    auto copy = Dictionary::make(true);
    dict->forEach([&](const std::string& key, const Value& item) {
      copy->setObject(copyAtDepth(item, mutability, depth + 1), key);
    });
    // The same build-mutable-then-copy step as in fromNode.
    return Value(isMutable ? copy : copy->copy());
  }
  // Scalars, and values a property list cannot hold, are returned as they are, still sharing any
  // object they refer to.
  return plist;
}

}  // namespace

Value propertyListCopy(const Value& plist, PropertyListMutability mutability) {
  return copyAtDepth(plist, mutability, 0);
}

}  // namespace talvenor::platform

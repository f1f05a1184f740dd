/*
 * Keeps property-list values by key in one dictionary, loaded from a plist file at construction
 * and written back as a binary plist after each change. Each read and write takes mutex_ and
 * passes values through propertyListCopy in its immutable form. The shared instance sits in a
 * static slot under its own mutex; it is built lazily from the sandbox's preferences directory and
 * the main bundle's identifier, and dropped by resetStandardUserDefaults.
 */
#include "platform/foundation/user_defaults.h"

#include "platform/foundation/bundle.h"
#include "platform/foundation/error.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/sandbox.h"

namespace talvenor::platform {
namespace {

// Used when the main bundle has no identifier, giving "<preferences>/com.talvenor.exam.plist".
constexpr const char* kFallbackIdentifier = "com.talvenor.exam";

std::mutex& standardMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<UserDefaults>& standardSlot() {
  static std::shared_ptr<UserDefaults> defaults;
  return defaults;
}

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
  std::lock_guard lock(standardMutex());
  auto& slot = standardSlot();
  if (!slot) {
    std::string identifier = Bundle::mainBundle()->bundleIdentifier().value_or(kFallbackIdentifier);
    slot = std::make_shared<UserDefaults>(Sandbox::current()->preferences() + "/" + identifier + ".plist");
  }
  return slot;
}

void UserDefaults::resetStandardUserDefaults() {
  std::lock_guard lock(standardMutex());
  // The next standardUserDefaults call builds a new instance that reads the file again; callers
  // still holding the old pointer keep using it.
  standardSlot().reset();
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {
  values_ = dictionaryWithContentsOfFile(path_, PropertyListMutability::MutableContainers);
  // A missing or unreadable file starts the store with a new empty dictionary.
  if (!values_) values_ = Dictionary::make(true);
}

Value UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return propertyListCopy(values_->objectForKey(key), PropertyListMutability::Immutable);
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  Value value = objectForKey(key);
  if (value.isString()) return *value.asString();
  // Booleans are numbers on the platform, so they read as "1" and "0".
  if (value.isNumber() || value.isBoolean()) return value.stringValue();
  return std::nullopt;
}

long UserDefaults::integerForKey(std::string_view key) const { return objectForKey(key).integerValue(); }

bool UserDefaults::boolForKey(std::string_view key) const { return objectForKey(key).boolValue(); }

double UserDefaults::doubleForKey(std::string_view key) const { return objectForKey(key).doubleValue(); }

ArrayRef UserDefaults::arrayForKey(std::string_view key) const { return objectForKey(key).asArray(); }

DictionaryRef UserDefaults::dictionaryForKey(std::string_view key) const { return objectForKey(key).asDictionary(); }

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const {
  Value value = objectForKey(key);
  if (!value.isData()) return std::nullopt;
  return *value.asData();
}

void UserDefaults::setObject(const Value& value, std::string_view key) {
  // An absent value removes the key instead of storing it.
  if (value.isAbsent()) {
    removeObjectForKey(key);
    return;
  }
  // The check runs before the lock is taken, so a rejected value leaves the store and the file
  // untouched.
  if (!PropertyListSerialization::propertyListIsValid(value)) {
    throw Exception(NSInvalidArgumentException,
                    "Attempt to insert non-property list object " + value.description() + " for key " +
                        std::string(key));
  }
  std::lock_guard lock(mutex_);
  values_->setObject(propertyListCopy(value, PropertyListMutability::Immutable), key);
  // Each change rewrites the whole file; the result is ignored here, and synchronize reports it.
  writeLocked();
}

void UserDefaults::removeObjectForKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  // A missing key causes no write.
  if (!values_->containsKey(key)) return;
  values_->removeObjectForKey(key);
  writeLocked();
}

bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  return writeLocked();
}

DictionaryRef UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so it is consistent at the moment of the call.
  return propertyListCopy(Value(values_), PropertyListMutability::Immutable).asDictionary();
}

// The caller must hold mutex_; the whole dictionary is written on every call.
bool UserDefaults::writeLocked() {
  return writePropertyListFile(Value(values_), path_, true, PropertyListFormat::Binary);
}

}  // namespace talvenor::platform

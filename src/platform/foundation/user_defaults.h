// The user-defaults store: a dictionary of property-list values kept in
// Library/Preferences/<bundle identifier>.plist of the sandbox. Every change
// is written to the file at once (atomically), so values survive a restart
// even when nobody calls synchronize; synchronize rereads nothing and only
// writes again.
//
// Values must be property-list values: setting the null value or an object
// raises NSInvalidArgumentException, as on the platform. Containers are
// copied in and handed out immutable.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

class UserDefaults final {
 public:
  // The application's store, on the current sandbox and the main bundle's
  // identifier ("com.talvenor.exam" when the bundle has none).
  static std::shared_ptr<UserDefaults> standardUserDefaults();
  // Drops the standard store so the next standardUserDefaults() opens it
  // afresh from the current sandbox (after a sandbox switch, or to read the
  // file back as a new run would).
  static void resetStandardUserDefaults();

  // A store kept in the property-list file at `path`; the file is read now.
  explicit UserDefaults(std::string path);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const std::string& path() const { return path_; }

  Value objectForKey(std::string_view key) const;
  // A string as it is, a number as its text (a boolean as "1" or "0");
  // nullopt for anything else.
  std::optional<std::string> stringForKey(std::string_view key) const;
  // The lenient readings of numbers, booleans and strings; 0 / NO otherwise.
  long integerForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  ArrayRef arrayForKey(std::string_view key) const;
  DictionaryRef dictionaryForKey(std::string_view key) const;
  std::optional<Data> dataForKey(std::string_view key) const;

  // Stores a copy of `value`; absent removes the key. REQUIRES: `value` is
  // a property-list value (else NSInvalidArgumentException is raised).
  void setObject(const Value& value, std::string_view key);
  void setInteger(long value, std::string_view key) { setObject(Value(value), key); }
  void setBool(bool value, std::string_view key) { setObject(Value(value), key); }
  void setDouble(double value, std::string_view key) { setObject(Value(value), key); }
  void removeObjectForKey(std::string_view key);

  // Writes the store to its file; false when the write fails.
  bool synchronize();

  // An immutable snapshot of every key and value.
  DictionaryRef dictionaryRepresentation() const;

 private:
  bool writeLocked();

  const std::string path_;
  mutable std::mutex mutex_;
  DictionaryRef values_;  // mutable; guarded by mutex_
};

}  // namespace talvenor::platform

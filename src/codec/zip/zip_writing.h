// Steps shared by the two archive wrappers when they write an archive with
// minizip: adding one entry (deflated, optionally under the traditional
// password) and entry dates.
//
// Thread safety: pure functions.
#pragma once

#include <zip.h>

#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"

namespace talvenor::zip_writing {

// Fills the entry's date fields (month 0-11, full year) from a date in
// the Gregorian calendar and the device's time zone; dosDate is cleared so
// that minizip uses the fields.
void setZipDate(zip_fileinfo& info, platform::Date date);

// Adds one deflated entry holding `contents`. With a password (not null,
// not empty) the entry is encrypted with ZipTraditionalCipher and written
// through minizip's raw mode. False when a step fails.
bool addEntry(zipFile archive, const std::string& name, const zip_fileinfo& info, const platform::Data& contents,
              const char* password);

// The file's modification date, or nullopt when it has none (missing).
std::optional<platform::Date> modificationDateOfFile(const std::string& path);

}  // namespace talvenor::zip_writing

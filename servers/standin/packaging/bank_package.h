// Bank packages as the package host serves them. A bank is a list file
// ("update.xml": `file` elements whose second attribute is a part's entry,
// such as "\41.db") and one zip per entry, each holding exactly one file
// under the fixed entry name below. This builds them from text sources:
// the bank database from its SQL, media files generated on the spot.
//
// Thread safety: free functions without shared state; concurrent calls
// must write to different folders.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvenor::standin {

// The name of the single entry inside every package zip. The unpacker on
// the device moves this entry to the part's own file name.
inline constexpr const char* kPartEntryName = "part.talvenor.local";

// Reads the whole file at `path` into `bytes`. Answers false when the file
// cannot be opened.
bool readFileBytes(const std::string& path, std::vector<uint8_t>* bytes);

// Writes a zip at `zipPath` holding `content` as its one entry named
// kPartEntryName, creating the folders on the way. Answers false and sets
// `error` when the archive cannot be written.
bool writeOneEntryZip(const std::string& zipPath, std::span<const uint8_t> content, std::string* error);

// Builds a new SQLite database at `databasePath` (replacing an older file)
// by running `sql`. Answers false and sets `error` on failure.
bool buildDatabaseFromSql(const std::string& databasePath, const std::string& sql, std::string* error);

// The entries of a list file, in order, with every "\" turned into "/".
// Answers false and sets `error` when the text is not such a list.
bool readUpdateListEntries(std::string_view updateXml, std::vector<std::string>* entries, std::string* error);

// Makes the content of a media part from its file name (such as
// "zhenti.png"): a small PNG for ".png", a few recognisable bytes
// otherwise.
std::vector<uint8_t> sampleMediaContent(std::string_view fileName);

struct BankSources {
  std::string bankId;
  std::string updateXml;    // the list file's text
  std::string databaseSql;  // SQL that builds the bank database
  // Content for the media parts; sampleMediaContent when empty.
  std::function<std::vector<uint8_t>(std::string_view fileName)> mediaContent;
};

// Writes the packages of one bank below `packagesRoot`/<bankId>:
// "update.xml._.zip" and "updater.xml._.zip" (both holding the list) and
// one "<entry>._.zip" per entry. A part whose extension is "db" (other
// than "Thumbs.db") holds the database built from the SQL. Entries must be
// relative paths below the bank folder ("/x/y.png"); anything else is an
// error. Answers false and sets `error` on failure.
bool writeBankPackages(const std::string& packagesRoot, const BankSources& sources, std::string* error);

}  // namespace talvenor::standin

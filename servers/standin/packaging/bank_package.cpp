/*
 * Builds a bank's package folder from its text sources: the list text is parsed into entries, each
 * entry is checked to stay under the bank folder, and each becomes a one-entry zip whose content
 * is a database built from the bank SQL, caller-supplied media or generated sample media. The two
 * list zips are written first. Later parts are then written in list order. Any failure stops at
 * once and returns its message through `error`, leaving the zips already written in place.
 */
#include "standin/packaging/bank_package.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <minizip/zip.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "standin/packaging/png_image.h"

namespace talvenor::standin {

namespace fs = std::filesystem;

namespace {

// Sets `error` only when the caller gave one, so every failing path can be a single `return
// fail(...)`.
bool fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

// An entry must stay inside the bank folder: a leading "/", then plain
// path segments only.
bool isSafeEntry(const std::string& entry) {
  // "/" alone (size 1) and entries without a leading slash are rejected here.
  if (entry.size() < 2 || entry.front() != '/') return false;
  std::stringstream segments(entry.substr(1));
  std::string segment;
  // A segment that is empty ("/a//b"), "." or ".." rejects the entry, so the joined path cannot
  // climb out of or skip around the bank folder.
  while (std::getline(segments, segment, '/')) {
    if (segment.empty() || segment == "." || segment == "..") return false;
  }
  // getline yields no empty segment for a trailing "/", so "/a/" would pass the loop; this check
  // rejects it.
  return entry.back() != '/';
}

// With no "/" the npos + 1 wraps to 0 and the whole string is returned.
std::string fileNameOf(const std::string& entry) { return entry.substr(entry.find_last_of('/') + 1); }

// The device names a ".db" part "vorq_update.db" unless it is "Thumbs.db".
bool isBankDatabase(const std::string& fileName) {
  // The extension is the text between the first and second dots: "41.db" and "a.db.bak" give "db"
  // and count, "x.png" does not, and a name without a dot never does.
  const auto dot = fileName.find('.');
  if (dot == std::string::npos) return false;
  const std::string name = fileName.substr(0, dot);
  const std::string rest = fileName.substr(dot + 1);
  const std::string ext = rest.substr(0, rest.find('.'));
  return ext == "db" && name != "Thumbs";
}

}  // namespace

bool readFileBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool writeOneEntryZip(const std::string& zipPath, std::span<const uint8_t> content, std::string* error) {
  std::error_code ec;
  // A folder that cannot be created is not reported here; zipOpen64 then fails and reports it.
  fs::create_directories(fs::path(zipPath).parent_path(), ec);
  zipFile zip = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return fail(error, "cannot create " + zipPath);
  // A fixed date keeps the generated packages identical from build to build.
  zip_fileinfo info{};
  info.tmz_date.tm_year = 2014;
  info.tmz_date.tm_mon = 4;
  info.tmz_date.tm_mday = 6;
  info.tmz_date.tm_hour = 10;
  info.tmz_date.tm_min = 20;
  info.tmz_date.tm_sec = 30;
  bool ok = zipOpenNewFileInZip64(zip, kPartEntryName, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, content.size() >= 0xFFFFFFFFu ? 1 : 0) == ZIP_OK;
  size_t written = 0;
  while (ok && written < content.size()) {
    // Writes at most 1 MiB per call because zipWriteInFileInZip takes an unsigned length.
    const size_t chunk = std::min<size_t>(content.size() - written, 1u << 20);
    ok = zipWriteInFileInZip(zip, content.data() + written, static_cast<unsigned>(chunk)) == ZIP_OK;
    written += chunk;
  }
  if (ok) ok = zipCloseFileInZip(zip) == ZIP_OK;
  // The archive is closed even after a failed write so the handle is always released.
  const bool closed = zipClose(zip, nullptr) == ZIP_OK;
  if (!ok || !closed) return fail(error, "cannot write " + zipPath);
  return true;
}

bool buildDatabaseFromSql(const std::string& databasePath, const std::string& sql, std::string* error) {
  std::error_code ec;
  // Removing the old file first means the SQL always runs on an empty database.
  fs::remove(databasePath, ec);
  fs::create_directories(fs::path(databasePath).parent_path(), ec);
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(databasePath.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The handle is owned before checking `opened` because SQLite may hand back a handle even when
  // opening fails, and it still has to be closed.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  if (opened != SQLITE_OK) return fail(error, "cannot create database " + databasePath);
  char* message = nullptr;
  // sqlite3_exec runs every statement in `sql` in turn and stops at the first error.
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message != nullptr ? message : "unknown error";
    sqlite3_free(message);
    return fail(error, "bank SQL failed: " + text);
  }
  return true;
}

bool readUpdateListEntries(std::string_view updateXml, std::vector<std::string>* entries, std::string* error) {
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlReadMemory(updateXml.data(), static_cast<int>(updateXml.size()), "update.xml", "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  if (!doc) return fail(error, "the list is not XML");
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) return fail(error, "the list has no root element");
  // Entries are cleared only once the text parsed, and text or comment nodes between elements are
  // skipped.
  entries->clear();
  for (xmlNode* node = root->children; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcmp(node->name, BAD_CAST "file") != 0) return fail(error, "the list holds an element other than file");
    // The entry is the second attribute, whatever its name.
    xmlAttr* first = node->properties;
    xmlAttr* second = first != nullptr ? first->next : nullptr;
    if (second == nullptr) return fail(error, "a file element has fewer than two attributes");
    std::unique_ptr<xmlChar, void (*)(void*)> value(xmlNodeListGetString(doc.get(), second->children, 1), xmlFree);
    // An attribute without a value gives an empty entry, which isSafeEntry later rejects.
    std::string entry = value ? reinterpret_cast<const char*>(value.get()) : "";
    for (char& c : entry) {
      // List entries use "\", so "\41.db" becomes "/41.db".
      if (c == '\\') c = '/';
    }
    entries->push_back(entry);
  }
  return true;
}

std::vector<uint8_t> sampleMediaContent(std::string_view fileName) {
  // rfind takes the last extension, and the match is case-sensitive, so ".PNG" gets text content.
  const auto dot = fileName.rfind('.');
  if (dot != std::string_view::npos && fileName.substr(dot) == ".png") return makePngImage(48, 48, fileName);
  std::string text = "talvenor sample media: ";
  text.append(fileName);
  text.push_back('\n');
  std::vector<uint8_t> bytes;
  // For "clip.mp4" the line is 32 bytes, so the content is 32 x 64 = 2048 bytes.
  for (int i = 0; i < 64; ++i) bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

bool writeBankPackages(const std::string& packagesRoot, const BankSources& sources, std::string* error) {
  // Rejecting "/", "." and ".." keeps the bank folder a direct child of `packagesRoot`.
  if (sources.bankId.empty() || sources.bankId.find('/') != std::string::npos || sources.bankId == "." ||
      sources.bankId == "..") {
    return fail(error, "bad bank id '" + sources.bankId + "'");
  }
  std::vector<std::string> entries;
  // The list is parsed before any folder is made, so a bad list leaves nothing behind.
  if (!readUpdateListEntries(sources.updateXml, &entries, error)) return false;
  const fs::path bankFolder = fs::path(packagesRoot) / sources.bankId;
  std::error_code ec;
  fs::create_directories(bankFolder, ec);

  const std::span<const uint8_t> list(reinterpret_cast<const uint8_t*>(sources.updateXml.data()),
                                      sources.updateXml.size());
  for (const char* name : {"update.xml._.zip", "updater.xml._.zip"}) {
    if (!writeOneEntryZip((bankFolder / name).string(), list, error)) return false;
  }

  for (const std::string& entry : entries) {
    if (!isSafeEntry(entry)) return fail(error, "entry '" + entry + "' leaves the bank folder");
    // The entry keeps its leading "/", so "/41.db" gives "<root>/<bank>/41.db._.zip".
    const std::string zipPath = bankFolder.string() + entry + "._.zip";
    const std::string fileName = fileNameOf(entry);
    std::vector<uint8_t> content;
    if (isBankDatabase(fileName)) {
      // The database is built beside its zip, read back and deleted. It is rebuilt from the SQL
      // for every database entry.
      const std::string databasePath = zipPath + ".building.db";
      if (!buildDatabaseFromSql(databasePath, sources.databaseSql, error)) return false;
      const bool read = readFileBytes(databasePath, &content);
      fs::remove(databasePath, ec);
      if (!read) return fail(error, "cannot read back " + databasePath);
    } else if (sources.mediaContent) {
      content = sources.mediaContent(fileName);
    } else {
      content = sampleMediaContent(fileName);
    }
    if (!writeOneEntryZip(zipPath, content, error)) return false;
  }
  return true;
}

}  // namespace talvenor::standin

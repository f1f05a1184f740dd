/*
 * Stages an extraction against a root SafeDirectory. folder() makes missing folders level by level
 * and records each; stageFile and stageLink create entries under hidden random names and record
 * folder, temporary and final name. commit moves each record into its final name, or deletes it
 * where something it may not replace stands; rollBack deletes staged entries, then made folders
 * deepest first, then the destination folders openDestination made. Both set finished_, and the
 * destructor rolls back only when neither ran.
 */
#include "codec/zip/zip_staging.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

namespace talvenor {

using platform::SafeDirectory;

// Walks up from path collecting each folder that does not exist yet, deepest first, until one
// exists: /a/b/c with only /a present gives /a/b/c, then /a/b. They are reported reversed,
// outermost first, and only when the open succeeded.
std::unique_ptr<SafeDirectory> ZipStaging::openDestination(const std::string& path, std::vector<std::string>* made) {
  std::vector<std::string> missing;
  std::error_code error;
  for (std::filesystem::path folder = path; !folder.empty() && !std::filesystem::exists(folder, error);
       folder = folder.parent_path()) {
    missing.push_back(folder.string());
    // At the filesystem root a path is its own parent, and the loop would not end.
    if (folder == folder.parent_path()) break;
  }
  std::unique_ptr<SafeDirectory> root = SafeDirectory::open(path, true);
  if (root) made->insert(made->end(), missing.rbegin(), missing.rend());
  return root;
}

ZipStaging::~ZipStaging() {
  if (!finished_) rollBack();
}

std::unique_ptr<SafeDirectory> ZipStaging::folder(const std::vector<std::string>& components) {
  // Each prefix is checked in turn, a, then a/b, then a/b/c, so every folder this call makes is
  // recorded on its own and rollBack can remove it.
  for (std::size_t depth = 1; depth <= components.size(); ++depth) {
    const std::vector<std::string> prefix(components.begin(), components.begin() + static_cast<long>(depth));
    if (root_.openSubdirectory(prefix, false)) continue;
    if (!root_.openSubdirectory(prefix, true)) return nullptr;
    madeFolders_.push_back(prefix);
  }
  return root_.openSubdirectory(components, false);
}

bool ZipStaging::madeFolder(const std::vector<std::string>& components) const {
  return std::find(madeFolders_.begin(), madeFolders_.end(), components) != madeFolders_.end();
}

std::optional<std::string> ZipStaging::freeTemporaryName(const SafeDirectory& parent) {
  // Hidden names of our own, with a token an archive cannot foresee, so no
  // entry can be named like another entry's stand-in; a name already taken
  // is passed over.
  if (token_.empty()) token_ = std::to_string(std::random_device()()) + std::to_string(std::random_device()());
  // After 1000 taken names it gives up. nextName_ keeps rising across calls, so names handed out
  // by one staging never repeat.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = ".zip-staged-" + token_ + "-" + std::to_string(nextName_++);
    if (!parent.exists(name)) return name;
  }
  return std::nullopt;
}

std::unique_ptr<platform::SafeFile> ZipStaging::stageFile(const SafeDirectory& parent,
                                                          const std::vector<std::string>& components,
                                                          const std::string& leaf) {
  std::optional<std::string> name = freeTemporaryName(parent);
  if (!name) return nullptr;
  std::unique_ptr<platform::SafeFile> file = parent.createFile(*name, false);
  // Only a file actually created is recorded, so commit and rollBack touch only names this staging
  // made.
  if (file) staged_.push_back({components, *name, leaf, false});
  return file;
}

bool ZipStaging::stageLink(const SafeDirectory& parent, const std::vector<std::string>& components,
                           const std::string& leaf, const std::string& target) {
  std::optional<std::string> name = freeTemporaryName(parent);
  if (!name || !parent.createSymbolicLink(*name, target, false)) return false;
  staged_.push_back({components, *name, leaf, true});
  return true;
}

void ZipStaging::setDateOfLastStaged(const SafeDirectory& parent, platform::Date date) {
  // The latest record is always the one dated, so the caller must date an entry before staging the
  // next.
  if (!staged_.empty()) parent.setModificationDate(staged_.back().temporaryName, date);
}

void ZipStaging::commit() {
  finished_ = true;
  for (const Staged& entry : staged_) {
    std::unique_ptr<SafeDirectory> parent = root_.openSubdirectory(entry.folder, false);
    if (!parent) continue;
    // A file never replaces a link or a folder, a link never a folder.
    const bool mayReplace = !parent->exists(entry.finalName) ||
                            (entry.isLink ? !parent->isDirectory(entry.finalName)
                                          : parent->isRegularFile(entry.finalName));
    // A refused or failed move still deletes the temporary entry, so no hidden name stays behind.
    if (!mayReplace || !parent->moveEntry(entry.temporaryName, entry.finalName)) {
      parent->removeEntry(entry.temporaryName);
    }
  }
  staged_.clear();
  // With the records cleared, the made folders stay as part of the extracted tree.
  madeFolders_.clear();
  madeDestination_.clear();
}

void ZipStaging::rollBack() {
  finished_ = true;
  for (const Staged& entry : staged_) {
    if (auto parent = root_.openSubdirectory(entry.folder, false)) parent->removeEntry(entry.temporaryName);
  }
  staged_.clear();
  // Deepest first: a folder is made after the folders that hold it.
  for (auto made = madeFolders_.rbegin(); made != madeFolders_.rend(); ++made) {
    // The last component is removed from the folder holding it; a/b is recorded after a, so it
    // goes first and leaves a empty by its turn.
    const std::vector<std::string> holder(made->begin(), made->end() - 1);
    if (auto parent = root_.openSubdirectory(holder, false)) parent->removeEntry(made->back());
  }
  madeFolders_.clear();
  for (auto made = madeDestination_.rbegin(); made != madeDestination_.rend(); ++made) {
    std::error_code error;
    std::filesystem::remove(*made, error);  // only while empty
  }
  madeDestination_.clear();
}

}  // namespace talvenor

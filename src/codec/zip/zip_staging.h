// ZipStaging: what one extraction writes, held back until every entry is
// out and checked. Files and links are written under temporary names
// beside their final places, and folders that did not exist are made and
// remembered. commit() gives each staged entry its final name, in the
// order staged; rollBack() (also run on destruction without a commit)
// removes the staged entries and the folders made, so an archive refused
// half-way leaves nothing behind.
//
// A staged entry whose final place holds something it may not replace (a
// folder, or for a file a link) is dropped at commit, as writing it
// directly would have failed.
//
// Thread safety: none; one extraction, one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/safe_path.h"

namespace talvenor {

class ZipStaging final {
 public:
  // Opens the destination folder at `path`, making it and its missing
  // parents; the folders made are added to *made, outermost first.
  static std::unique_ptr<platform::SafeDirectory> openDestination(const std::string& path,
                                                                  std::vector<std::string>* made);

  // `madeDestination`: the folders openDestination made, removed again on
  // roll-back when they are empty.
  explicit ZipStaging(const platform::SafeDirectory& root, std::vector<std::string> madeDestination = {})
      : root_(root), madeDestination_(std::move(madeDestination)) {}
  ZipStaging(const ZipStaging&) = delete;
  ZipStaging& operator=(const ZipStaging&) = delete;
  ~ZipStaging();

  // The folder below the root, made with its parents when missing; nullptr
  // when a component is a link or no folder.
  std::unique_ptr<platform::SafeDirectory> folder(const std::vector<std::string>& components);
  // Whether the folder existed before this extraction made it.
  bool madeFolder(const std::vector<std::string>& components) const;

  // A new file that will become `leaf` in `parent` (the folder at
  // `components`); nullptr when it cannot be made.
  std::unique_ptr<platform::SafeFile> stageFile(const platform::SafeDirectory& parent,
                                                const std::vector<std::string>& components, const std::string& leaf);
  // A link that will become `leaf`; false when it cannot be made.
  bool stageLink(const platform::SafeDirectory& parent, const std::vector<std::string>& components,
                 const std::string& leaf, const std::string& target);
  // Dates the entry staged last (its file closed).
  void setDateOfLastStaged(const platform::SafeDirectory& parent, platform::Date date);

  void commit();
  void rollBack();

 private:
  struct Staged {
    std::vector<std::string> folder;
    std::string temporaryName;
    std::string finalName;
    bool isLink = false;
  };
  std::optional<std::string> freeTemporaryName(const platform::SafeDirectory& parent);

  const platform::SafeDirectory& root_;
  std::vector<Staged> staged_;
  std::vector<std::vector<std::string>> madeFolders_;  // in the order made
  std::vector<std::string> madeDestination_;           // outermost first
  std::string token_;
  unsigned nextName_ = 0;
  bool finished_ = false;
};

}  // namespace talvenor

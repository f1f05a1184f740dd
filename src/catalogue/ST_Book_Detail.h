// ST_Book_Detail: one bank ("book") as the e-book service's book-detail
// reply describes it. Screens that open a bank's detail page from a search
// result or a topic page fetch this reply first and go on only when
// run_number is 1. The record can be archived with keyed coding and copied.
//
// Text fields hold the reply's values as text (a number becomes its
// decimal form); a field the reply lacks, or holds as a list or object,
// stays empty. Archives are decoded with this class alone allowed and
// within the platform's limits; a field holding anything but text or a
// number decodes empty.
//
// Thread safety: a plain record; one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/keyed_archive.h"

namespace talvenor {

class ST_Book_Detail final : public platform::Object, public platform::Archivable {
 public:
  static constexpr const char* kClassName = "ST_Book_Detail";
  // Enters the class in the archive class registry (once per process).
  static void registerArchiveClass();

  // The record as a keyed archive; nullopt (and *error) when it cannot be
  // written.
  std::optional<platform::Data> archivedData(platform::ErrorRef* error = nullptr) const;
  // The record an archive holds; nullptr (and *error) for an archive that is
  // truncated, of another class or beyond the platform's limits.
  static std::shared_ptr<ST_Book_Detail> unarchive(std::span<const std::uint8_t> data,
                                                   platform::ErrorRef* error = nullptr);

  // Fills the record from the reply text; nothing changes when it is not
  // JSON. "query" gives run_number; without a "book" object the bank
  // fields are left as they are.
  void parseModelData(std::string_view text);

  // A new record with every field of this one except currentProgress.
  std::shared_ptr<ST_Book_Detail> clone() const;

  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

  int run_number = 0;  // 1 = the service found the book
  std::string book_Id;
  std::string name;
  std::string pic;
  std::string author;
  std::string size;  // megabytes, two decimals
  std::string dir;
  std::string downum;
  std::string date;
  std::string book_file;
  std::string abstract;
  std::string version;
  std::string pulisher;
  std::string edition;
  std::string publishtime;
  std::string booknumber;
  std::string pages;
  std::string user;
  std::string largePic;
  std::string isRead = "0";
  std::string downState = "0";
  std::string readstate = "0";
  std::string checkstate = "0";
  std::string hasnewstate = "0";
  std::string filetotalsize;
  std::string filedownsize;
  std::string filecurrentsize;
  std::string filetotalpage;
  std::string filereadpage;
  std::string class_id;
  std::string class_name;
  std::string deleteState = "0";
  std::string currentProgress;  // transient: neither archived nor copied

 private:
  // Decoding starts from empty fields, not from the defaults above, so a
  // key missing from an archive leaves its field empty.
  void clearForDecoding();
};

}  // namespace talvenor

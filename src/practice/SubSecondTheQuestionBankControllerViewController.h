// SubSecondTheQuestionBankControllerViewController: the content of one
// chapter directory of a bank: its sub-chapters (`Status` "1", with arrows)
// or its papers (`Status` "2"). A sub-chapter opens the same screen one
// level deeper, a paper the question screen; the "more" pop-up menu is the
// bank menu's (see BankMenuScreen), with `str_isonline` as the data mode.
//
// Online the rows are the reply of "Question/getTemp" (`dataString`),
// fetched by the opener for this chapter; every level, also a deeper one,
// is fetched the same way with its chapter id and the menu's flag, and
// every level hands the bank menu's other rows on. Offline the rows are
// read from the downloaded bank by `level`, `class_id` and `str_flag`.
// The list is filled once, on the first appearance.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "practice/BankMenuScreen.h"

namespace talvenor {

inline constexpr const char* kEmptyChapterMessage = "本题型没有数据，请返回查看其他题型！";
// The overlay and time-out of a chapter's request.
inline constexpr int kChapterLoadingTag = 11;
inline constexpr double kChapterRequestSeconds = 10;

class SubSecondTheQuestionBankControllerViewController final : public BankMenuScreen {
 public:
  SubSecondTheQuestionBankControllerViewController() = default;

  std::string ModuleName;    // the menu section's module name
  std::string Status;        // "1" sub-chapters, "2" papers
  bool isJUmp = false;       // kept, not read
  long index = 0;            // kept, not read
  std::string level;         // "1": class_id selects the chapter; else str_flag the menu
  std::string class_id;      // the chapter listed (offline)
  std::string str_name;      // the chapter's name
  std::string str_isonline;  // "talvenor" online, else a downloaded bank
  std::string str_tittle;    // the title, handed on as the menu name
  std::string str_flag;      // the menu row's flag
  std::string str_menuID;    // the menu row's id
  platform::DictionaryRef dataString;  // online: the parsed chapter reply

  platform::ArrayRef myDataArr;       // the rows shown
  platform::ArrayRef myHeightDataArr;  // one "%f" label height per row

  const std::string& dataMode() const override { return str_isonline; }

  // What an opener hands a new level.
  struct Origin {
    platform::ArrayRef otherArr;
    std::string str_isonline;
    std::string ModuleName;
    std::string str_name;
    std::string str_tittle;
    std::string str_flag;
    std::string str_menuID;
  };
  // Online: fetches the chapter's content from "Question/getTemp" (overlay
  // 11, 10 s) and pushes a sub-menu on it over `host`, whatever the reply
  // holds; a failed request only removes the overlay.
  static void fetchAndPush(const std::shared_ptr<platform::ViewController>& host, const Origin& origin,
                           const std::string& classTypeId, const std::string& flag);

  // A chapter's content in the downloaded bank: sub-chapters ("1") by
  // `class_id` when `level` is non-zero, else by the menu's flag, or,
  // without any, the papers ("2").
  struct OfflineContent {
    std::string status;
    platform::ArrayRef rows;
  };
  static OfflineContent offlineChapterContent(const std::string& level, const std::string& classId,
                                              const std::string& flag);

  void loadView() override;
  void viewDidLoad() override;
  // Makes the bank of the mode current; the first time, builds and fills.
  void viewWillAppear(bool animated) override;
  void parseDataString();

  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                         const platform::IndexPath&) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

 private:
  void fillOnline();
  void fillOffline();
  void measureRows();
  std::string rowText(const platform::Dictionary& row) const;
  void applyOrigin(const Origin& origin);
  Origin originForNextLevel() const;
};

}  // namespace talvenor

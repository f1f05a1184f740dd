// FirstInTheQuestionBankController: the bank menu, the first screen of a
// question bank. Its list has one section per menu row with a flag of 0
// or more (chapter directories, or papers); a chapter opens the sub-menu
// (online after fetching it), a paper the question screen. The "more"
// button's pop-up menu opens the wrong questions, favourites, results and
// display settings (see BankMenuScreen).
//
// Online (`str_fromWhere` "talvenor") the menu comes from the question-bank
// service's "app/GetClassList.ashx"; otherwise it is read from the
// downloaded bank's database. Entry heights are measured once when the menu
// arrives and kept as "%f" text; the layout is built on the first
// appearance only, and coming back reloads nothing.
//
// Thread safety: main thread only; both requests complete on it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "practice/BankMenuScreen.h"

namespace talvenor {

class Talvenor_VorqDB;

inline constexpr const char* kMenuLoadingText = "正在加载，请稍后...";
inline constexpr const char* kMenuReplyErrorMessage = "请求数据错误！请稍后再试！";
inline constexpr const char* kMenuNetworkErrorMessage = "网络连接失败！请检查网络。";
inline constexpr int kMenuLoadingTag = 1;
inline constexpr double kMenuRequestSeconds = 20;

class FirstInTheQuestionBankController final : public BankMenuScreen {
 public:
  FirstInTheQuestionBankController() = default;

  std::string str_tittle;     // the bank's name
  std::string str_fromWhere;  // "talvenor" online, else a downloaded bank

  platform::ArrayRef dataArr;                 // the sections
  platform::ArrayRef heightCellRowHeightArr;  // per section, "%f" label heights

  const std::string& dataMode() const override { return str_fromWhere; }

  void loadView() override;
  void viewDidLoad() override;
  // Loads the menu of the mode.
  void initAllDatas();
  void viewWillAppear(bool animated) override;

  long numberOfSectionsInTableView(platform::TableView&) override;
  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                         const platform::IndexPath&) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&, long section) override;
  std::shared_ptr<platform::View> tableViewViewForHeaderInSection(platform::TableView&, long section) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

  // Reads the downloaded bank's menu rows as the menu's offline load does
  // (with the retry by a reader made without a bank id) into MangerCache's
  // mArr_showMenu, and answers the reader and the rows. `bank` defaults to
  // MangerCache's str_examid.
  struct OfflineMenu {
    std::shared_ptr<Talvenor_VorqDB> reader;
    platform::ArrayRef rows;
  };
  static OfflineMenu readOfflineMenu(std::optional<std::string> bank = std::nullopt);

  // The section's entries; empty for a section past the end or without an
  // array of them.
  platform::ArrayRef entriesOf(long section) const;
  // The stored label height of an entry.
  double storedHeight(const platform::IndexPath& indexPath) const;

 private:
  void loadOnlineMenu();
  void loadOfflineMenu();
  // Sorts the reply's rows into sections and other rows, or says why not.
  void acceptMenuReply(const std::optional<std::string>& text);
  void computeHeights();
  // Fetches an online chapter directory and pushes its sub-menu.
  void openOnlineChapter(const platform::DictionaryRef& section, const platform::DictionaryRef& entry);
  void openOfflineChapter(const platform::DictionaryRef& section, const platform::DictionaryRef& entry, long row);
  platform::DictionaryRef sectionAt(long section) const;
};

}  // namespace talvenor

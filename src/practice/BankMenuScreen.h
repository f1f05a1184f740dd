// BankMenuScreen: what the bank menu and its chapter sub-menus share: the
// title bar (the view tagged 65) with the back button and the "more"
// button, the list, the dashed lines and arrows of its cells, the label
// texts and stored heights of its entries, opening the question screen on
// a paper, and the "more" pop-up menu with its four entries (wrong
// questions, favourites, results, display settings).
//
// Data modes: `dataMode()` "talvenor" is an online bank (menu rows keyed
// "name", "flag", "MenuManageButtonID"); anything else a downloaded bank
// ("Name", "Flag", "tb_dic_MenuManageID"). The pop-up entries search
// `otherArr`, the menu rows with a negative flag; the last row of a title
// wins.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "practice/MySuspentionPointsBtn.h"

namespace talvenor {

class VC_Question;

inline constexpr int kBankMenuTitleBarTag = 65;
// The "more" button, so the runner can reach it by tag.
inline constexpr int kBankMenuMoreButtonTag = 66;
inline constexpr const char* kBankDataErrorMessage = "题库数据错误！请重新下载本题库！";
inline constexpr const char* kDisplaySettingsTitle = "卷面设置";
// The font and width an entry's label is measured with.
inline constexpr double kEntryLabelWidth = 280;

class BankMenuScreen : public platform::ViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate {
 public:
  ~BankMenuScreen() override;

  platform::ArrayRef otherArr;  // menu rows with a negative flag
  std::shared_ptr<platform::View> v_navbar;            // tagged 65
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Button> btn_back;          // backBtnClicked:
  std::shared_ptr<MySuspentionPointsBtn> btn_more;     // rightUpBtnClicked:
  std::shared_ptr<platform::TableView> myTableView;
  bool isOnlyExcuteOnce = false;

  // "talvenor" online, else a downloaded bank.
  virtual const std::string& dataMode() const = 0;
  bool isOnlineMode() const { return dataMode() == "talvenor"; }

  // The status strip from system 7 on; the title bar at getIOS7OriginY: 0.
  void updateUIWithIOS7();
  // A layer holding a dashed line (5 on, 5 off) as wide as the rectangle
  // and as thick as it is high.
  static std::shared_ptr<platform::Layer> addDashLine(platform::Rect rect, platform::Color colour);

  // ---- The "more" menu ----
  void rightUpBtnClicked(platform::Button& sender);
  void redoTheErrorTheme();
  void myCollections();
  void perfomanceSratistics();
  void systemSetConfigure();
  void backBtnClicked();
  // The last row of otherArr with that title; nullptr without one.
  platform::DictionaryRef otherRowTitled(const std::string& title) const;

  // ---- Entries ----
  // An entry's label text: online "typeName", or "Name" when it is null;
  // offline "PaperName", or "Name" when it is null or empty.
  static std::string entryText(const platform::Dictionary& entry, bool online);
  // The label height of the text, as "%f" text.
  static std::string measuredHeight(const std::string& text);
  // The downloaded bank's menu read again into MangerCache's mArr_showMenu
  // (no retry), as the results entry and the tiles do.
  static void rereadOfflineMenu(const std::string& bank);
  // A row value as text ("%@"), "" for nil and null.
  static std::string textOf(const platform::Value& value);

 protected:
  BankMenuScreen() = default;
  // Builds the title bar, the "more" button and the list, once.
  void buildLayout(const std::string& title);
  // The cell of the reuse identifier, emptied of its content, with the
  // entry's label (as high as `height`) and, for chapters, the arrow.
  std::shared_ptr<platform::TableViewCell> entryCell(platform::TableView& tableView, const std::string& text,
                                                     double height, bool chapter);
  // Opens the question screen on a paper as a menu row does (hand-in by
  // the module name).
  void openPaper(std::string questionId, std::string questionsType, std::string title, std::string moduleName,
                 std::string paperName);
  // The screens of the entries slide in over this one.
  std::shared_ptr<platform::ViewController> selfController();

 private:
  void openOtherList(const std::string& title);
};

}  // namespace talvenor

// VC_WrongQuestions: the papers of the bank in use that hold wrongly
// answered questions ("错题重做") or favourites ("我的收藏"), one row per
// paper with its count and start time. A row opens those questions on the
// question screen; its delete icon clears the paper's wrong answers or
// favourites at once.
//
// Two numberings meet here: the list kind comes from the end of the title
// (1 wrong, 2 favourites, else 0) and is what the per-user list and count
// calls take (1 wrong, 2 favourites, 3 done); the counts test the title's
// beginning. The question screen it opens numbers its own loads the other
// way (1 favourites, 2 wrong).
//
// The rows are read again at every appearance, so coming back from the
// question screen shows the counts after that visit.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

inline constexpr const char* kWrongQuestionsTitle = "错题重做";
inline constexpr const char* kFavouritesTitle = "我的收藏";

class VC_WrongQuestions final : public platform::ViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
 public:
  // Set by the opener.
  std::string str_isonline;    // "talvenor" online, else a downloaded bank
  std::string str_tittle;      // the menu row's name
  std::string str_ModuleName;  // passed on to the question screen
  std::string str_flag;        // kept
  std::string str_menuID;      // kept

  platform::ArrayRef mArr_dataScore;  // row dictionaries of the papers

  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::Label> lab_tittle;
  std::shared_ptr<platform::TableView> tab_showWrongQUestions;

  VC_WrongQuestions() = default;
  ~VC_WrongQuestions() override;
  VC_WrongQuestions(const VC_WrongQuestions&) = delete;
  VC_WrongQuestions& operator=(const VC_WrongQuestions&) = delete;

  bool isOnline() const { return str_isonline == "talvenor"; }
  // 1 for a title ending "错题重做", 2 for one ending "我的收藏", else 0.
  int listKind() const;
  // "[menu]paper（N）" for the row.
  std::string rowText(long row) const;

  void loadView() override;
  void viewDidLoad() override;
  void updateUIWithIOS7();
  // Makes the bank of the data mode the current bank and reads the rows.
  void viewWillAppear(bool animated) override;
  void getTheDatasource();
  void back();
  // The delete icon's tap: writes pending answers, clears the marks of the
  // row's paper and drops the row.
  void tapTheImage(platform::GestureRecognizer& recognizer);

  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                         const platform::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

 private:
  std::shared_ptr<VC_WrongQuestions> self();
  // The count of the row's paper: kind 1 wrong, 2 favourites.
  std::string rowCount(const platform::Dictionary& row) const;
  // The height of the row text, 0 without text.
  double textHeight(long row) const;
};

}  // namespace talvenor

// CategoryLevelScreen: what the three category levels share (the second
// level `VC_SecondType`, the deeper level `VC_SubSecondType` and the bank
// level `VC_ThreeType`): the title bar with its back button, the table
// below it, the bottom tab buttons, one request to the administration
// service under loading overlay 11, the reply's reading and its messages,
// the fallback list of the newest banks under a notice when a level comes
// back empty, and the way onwards: a category with sub-categories opens
// `VC_SubSecondType`, any other `VC_ThreeType`; a bank chosen in a bank
// list opens its detail page.
//
// A screen keeps its pending poster only as a handle it can detach: the
// poster holds the screen weakly, and a screen that goes away with a
// request pending detaches it and takes its overlay away, so a late reply
// reaches nobody. There is no retry: the user goes back and opens the
// level again.
//
// Thread safety: main thread only (replies and bank-list choices arrive
// there).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/STBookTableView.h"
#include "catalogue/ScreenTabButtons.h"
#include "net/MyPost.h"
#include "platform/foundation/collections.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

inline constexpr int kCategoryLevelFlag = 1;
inline constexpr int kCategoryLevelOverlayTag = 11;
inline constexpr double kCategoryLevelBarHeight = 48;
inline constexpr double kCategoryRowHeight = 35;
inline constexpr const char* kCategoryLevelRefusedMessage = "加载失败，请先返回上一层重新进行加载";
inline constexpr const char* kCategoryLevelFailedMessage = "网络请求超时，请检查网络....";

// The dark green of the levels' titles and rows: RGB (32, 103, 97).
platform::Color levelTextColour();

// Pushes `next` over `current` through Unity's screen stack. A screen
// pushed on the home tab hears that it appears even though the tab's
// stacks get their appearance calls from the pager by hand, so the bank
// level builds its list there too.
void pushCategoryScreen(const std::shared_ptr<platform::ViewController>& current,
                        const std::shared_ptr<platform::ViewController>& next);

class CategoryLevelScreen : public platform::ViewController,
                            public getDataWithPostDelegate,
                            public STBookTableViewDelegate,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate {
 public:
  ~CategoryLevelScreen() override;

  void back();
  // Tags 101, 102, 103: the tab container's tabs 0, 1, 2; others nothing.
  void btn_tabSelected(int tag);

  // ---- Replies (flag 1) ----
  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) final;
  void getDataWithPostFromServerFailed(int flag) final;

  // ---- Bank lists ----
  // Kinds 1 to 3 open the bank's detail page; other kinds nothing.
  void SeleteItem(const std::shared_ptr<STBookTableItem>& item, int type) override;
  void getNextData(const std::shared_ptr<STBookTableItem>& item, int type);
  void gotoTommorowFreeBooksController() override {}
  void gotoTopicController(const platform::DictionaryRef&) override {}
  void freeBookClicked(const std::shared_ptr<ST_Book_List_Item>&) override {}
  void pullDownRefresh() override {}

  // ---- Views ----
  const std::shared_ptr<platform::View>& v_navbar() const { return v_navbar_; }
  const std::shared_ptr<platform::Label>& lab_tittle() const { return lab_tittle_; }
  // nullptr once the bank level has dropped it.
  const std::shared_ptr<platform::TableView>& tab_showTypes() const { return tab_showTypes_; }
  const ScreenTabButtons& tabButtons() const { return tabButtons_; }
  const std::shared_ptr<platform::Button>& btn_down() const { return tabButtons_[1]; }
  const std::shared_ptr<platform::Button>& btn_more() const { return tabButtons_[2]; }
  // The fallback list once an empty reply showed it, else nullptr.
  const std::shared_ptr<STBookTableView>& fallbackList() const { return fallbackList_; }
  // Whether a request is waiting for its reply.
  bool isLoading() const { return pendingPost_ != nullptr; }

 protected:
  CategoryLevelScreen() = default;

  // The bars, the table and the tab buttons, laid out for the system
  // version; the view and the table painted grey 242.
  void buildLevelViews(const std::string& title);
  // Posts {"id": id} to the administration service's path under overlay 11.
  void postLevelRequest(const char* path, const std::string& id);
  // A taken reply with at least one record.
  virtual void takeRecords(std::vector<platform::DictionaryRef> records) = 0;
  // The newest banks under the notice, over the table.
  void showFallbackList();
  // Opens the level a category leads to, with its id and name.
  void openCategory(const std::string& typeID, const std::string& tittle, bool hasChildren);
  void openBank(const std::string& name, const std::string& id);
  // Forgets the table (the bank level replaces it by its bank list).
  void dropTable();

 private:
  void endRequest();

  std::shared_ptr<platform::View> v_navbar_;
  std::shared_ptr<platform::Label> lab_tittle_;
  std::shared_ptr<platform::TableView> tab_showTypes_;
  ScreenTabButtons tabButtons_;
  std::shared_ptr<STBookTableView> fallbackList_;
  std::shared_ptr<MyPost> pendingPost_;
};

// A level of one category given by its id (the deeper level and the bank
// level): the id, the name shown as the title, and one section listing the
// reply's records.
class OneCategoryLevel : public CategoryLevelScreen {
 public:
  // The category shown, and its name (the title), set by the opener.
  const std::string& typeID() const { return typeID_; }
  void setTypeID(std::string id) { typeID_ = std::move(id); }
  const std::string& tittle() const { return tittle_; }
  void setTittle(std::string name) { tittle_ = std::move(name); }

  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  const std::vector<platform::DictionaryRef>& mArr_types() const { return mArr_types_; }

 protected:
  OneCategoryLevel() = default;
  // Appends the records and reloads the table.
  void takeRecords(std::vector<platform::DictionaryRef> records) override;
  // The record of a row, or nullptr.
  platform::DictionaryRef recordAt(long row) const;

 private:
  std::string typeID_;
  std::string tittle_;
  std::vector<platform::DictionaryRef> mArr_types_;
};

}  // namespace talvenor

// VC_QuestionsIndex: a bank's menu as a grid of icon tiles, three to a
// line, with three tab buttons that switch the tab container, the display
// settings button and a button that adds the bank to the user's banks.
// Online tiles load their icons from the menu's "imgURL"; offline ones from
// the downloaded bank's folder. A tile opens the wrong-question,
// favourites or results list by its title, or else the chapter and paper
// list (VC_ExamPaperInfo).
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

inline constexpr const char* kMissingDownloadMessage = "下载信息缺失，请删除本题库重新下载";
inline constexpr const char* kBankAlreadyAddedMessage = "该题库您已经下载了！";
inline constexpr const char* kBackToHomeworkNotification = "BACKTOHOMEWORK";
// The tab buttons' tags, tabs 0 to 2 of the tab container.
inline constexpr int kFirstTabButtonTag = 101;

class VC_QuestionsIndex final : public platform::ViewController, public platform::ScrollViewDelegate {
 public:
  VC_QuestionsIndex() = default;
  ~VC_QuestionsIndex() override;
  VC_QuestionsIndex(const VC_QuestionsIndex&) = delete;
  VC_QuestionsIndex& operator=(const VC_QuestionsIndex&) = delete;

  std::string str_tittle;
  std::string str_fromWhere;  // "talvenor" online, "download" offline
  std::string question_size;
  std::string question_count;
  std::string str_lab_title;

  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::Label> lab_tittle;
  std::shared_ptr<platform::Button> btn_set;
  std::shared_ptr<platform::ScrollView> scr_showTypes;
  std::shared_ptr<platform::Button> btn_sheng;  // tag 101
  std::shared_ptr<platform::Button> btn_down;   // tag 102
  std::shared_ptr<platform::Button> btn_more;   // tag 103
  std::shared_ptr<platform::Button> btn_download;

  bool isDownloaded() const { return str_fromWhere == "download"; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void updateUIWithIOS7();
  // Builds the tiles of MangerCache's menu (read again offline).
  void setScrollView();
  // A 100 x 60 tile of the row, its button tagged `index`.
  std::shared_ptr<platform::View> customOneViewWith(const platform::Dictionary& row, int index);
  void btn_selectedType(platform::Button& tile);
  void btn_tabSelected(platform::Button& sender);
  void btn_setClicked();
  // Adds the bank to the user's banks.
  void btn_freeDownLoad();
  void back();

  // The icon file of an offline tile: the last path component of the
  // row's "ImageUrl" in the bank's folder; none for an empty, "." or ".."
  // name, a name that would leave the folder, or a missing file.
  static std::optional<std::string> offlineIconPath(const std::string& imageUrl);

 private:
  std::shared_ptr<VC_QuestionsIndex> self();
};

}  // namespace talvenor

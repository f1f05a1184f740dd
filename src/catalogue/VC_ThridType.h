// VC_ThridType: the detail page of one question bank, opened with the
// bank's id (and its name, handed on to the bank menu). It asks the
// administration service about the bank, shows its name, cover, question
// count, size and downloads, its table of contents or introduction in a
// web view over the bundle document "space.html", and offers to practise
// the bank online, to add it to the user's banks and to view the cover
// full screen. Once the contents have their height it asks for the
// companion banks (a paged strip above the content tabs) and then the
// recommended banks (a list behind the third tab); a tap on either opens
// that bank's page.
//
// Both actions stay disabled until a reply is taken, so nothing acts on a
// bank left in the cache by an earlier page. The web view stays on its
// bundle document: every navigation away from it is refused. The poster
// and the delayed steps hold the page weakly, so late replies after it was
// left reach nobody.
//
// Thread safety: main thread only (the poster, the image manager and the
// delayed steps call back there).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/BankDetailReply.h"
#include "catalogue/ScreenTabButtons.h"
#include "catalogue/ST_Book_List.h"
#include "net/MyPost.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"

namespace talvenor {

class RemoteImageManager;
class WireFormDataRequest;
class ZoomPhotoView;

inline constexpr int kBankInfoFlag = 1;
inline constexpr int kBankInfoOverlayTag = 11;
inline constexpr double kDirectoryHeightDelay = 0.3;  // seconds after the document loaded
inline constexpr double kIntroductionDelay = 1.0;     // seconds the tabs stay disabled
inline constexpr double kContentBelowWebView = 291;   // scroll content under the contents
inline constexpr double kContentWithCompanions = 464; // the same with the companion strip above the tabs
inline constexpr double kMinimumIntroductionHeight = 300;
// The related banks' views, found by tag inside the page's scroll view.
inline constexpr int kCompanionStripTag = 984542;
inline constexpr int kCompanionPagesTag = 984543;
inline constexpr int kRightArrowTag = 2135;
inline constexpr int kLeftArrowTag = 2136;

class VC_ThridType final : public platform::ViewController,
                           public getDataWithPostDelegate,
                           public platform::WebViewDelegate,
                           public platform::ScrollViewDelegate {
 public:
  VC_ThridType() = default;
  ~VC_ThridType() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  std::string str_questionID;  // the bank's id: the only input the page needs
  std::string str_tittle;      // the bank's name as the opener knows it

  // ---- Bank-info request ----
  void getQUestionInfo();
  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) override;
  void getDataWithPostFromServerFailed(int flag) override;

  // ---- Web view ----
  bool webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                         platform::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(platform::WebView&) override;

  // ---- Actions ----
  void back();
  // Tags 101, 102, 103: the tab container's tabs 0, 1, 2; others nothing.
  void btn_tabSelected(int tag);
  void btn_freeMakeQuestion();
  void btn_freeDownLoad();
  void btn_directory();
  void btn_content();
  void correlationBtnClicked();
  void handleTapFrom();
  // "displayimg": the full-screen cover goes away.
  void displayimg();
  // The image manager's finish call in its delegate form: the cover is shown
  // inside the page's own view. No request of the page names the page as its
  // delegate, so only a caller that does reaches it.
  void webImageManagerDidFinishWithImage(RemoteImageManager& manager, const std::shared_ptr<platform::Image>& image);

  // ---- Related banks ----
  void getCooperateBooksInfo();
  void getCorrelationBooksInfo();
  using RelatedBanks = std::vector<std::shared_ptr<ST_Book_List_Item>>;
  // Sends one of the two related-bank requests: the banks of its reply (none
  // for a refused one) go to onBanks, a failure to onFailure, and a reply for
  // a page already left reaches nobody. The overlay goes either way.
  void sendRelatedRequest(const std::shared_ptr<WireFormDataRequest>& request,
                          std::function<void(VC_ThridType&, RelatedBanks)> onBanks,
                          std::function<void(VC_ThridType&)> onFailure = {});
  void addBooksNew();
  // The older strip builder, which nothing calls: more than two companion
  // banks as 107 x 143 items in a 143-point horizontal scroll view, fewer
  // as a vertical list of 119-point tiles, at offsetY; either way a tap
  // opens the bank (tags 879 + index). Answers the view it added.
  std::shared_ptr<platform::View> addBooks();
  void addcorrelationBooks();
  // The tag of the tapped strip cell or list button (879 + the index).
  void cooperateBookClicked(int tag);
  void correlateBookClicked(int tag);
  void scrollViewGoRight();
  void scrollViewGoLeft();
  void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
  const std::vector<std::shared_ptr<ST_Book_List_Item>>& cooperateBooksArr() const { return cooperateBooksArr_; }
  const std::vector<std::shared_ptr<ST_Book_List_Item>>& correlationBooksArr() const { return correlationBooksArr_; }
  const std::shared_ptr<platform::View>& correlationBooksView() const { return correlationBooksView_; }
  std::shared_ptr<platform::ScrollView> companionStrip() const;

  // ---- Views ----
  const std::shared_ptr<platform::Label>& lab_tittle() const { return lab_tittle_; }
  const std::shared_ptr<platform::ScrollView>& scr_Exe() const { return scr_Exe_; }
  const std::shared_ptr<platform::View>& V_main() const { return V_main_; }
  const std::shared_ptr<platform::View>& V_content() const { return V_content_; }
  const std::shared_ptr<platform::Label>& lab_subtittle() const { return lab_subtittle_; }
  const std::shared_ptr<platform::ImageView>& img_questionHead() const { return img_questionHead_; }
  const std::shared_ptr<platform::Label>& lab_questionCount() const { return lab_questionCount_; }
  const std::shared_ptr<platform::Label>& lab_questionBates() const { return lab_questionBates_; }
  const std::shared_ptr<platform::Label>& lab_questionDownLoad() const { return lab_questionDownLoad_; }
  const std::shared_ptr<platform::Button>& btn_makeQuestion() const { return btn_makeQuestion_; }
  const std::shared_ptr<platform::Button>& btn_freeDownLoadButton() const { return btn_freeDownLoad_; }
  const std::shared_ptr<platform::View>& downView() const { return downView_; }
  const std::shared_ptr<platform::Button>& btn_directoryButton() const { return btn_directory_; }
  const std::shared_ptr<platform::Button>& btn_contentButton() const { return btn_content_; }
  const std::shared_ptr<platform::Button>& myCorrelationBtn() const { return myCorrelationBtn_; }
  const std::shared_ptr<platform::WebView>& web_content() const { return web_content_; }
  const std::shared_ptr<ZoomPhotoView>& show_Pic() const { return show_Pic_; }

  // ---- State from the reply ----
  const std::string& str_list() const { return str_list_; }
  const std::string& str_info() const { return str_info_; }
  const std::string& str_imgmax() const { return str_imgmax_; }
  const std::string& exam_id() const { return exam_id_; }
  float offsetY() const { return offsetY_; }
  bool isRelease() const { return isRelease_; }
  // The bank of the reply taken, nullopt before one is.
  const std::optional<BankDetail>& bank() const { return bank_; }

 private:
  void buildViews();
  void buildTabBar();
  std::shared_ptr<platform::Button> addContentTab(double x, const std::string& title, void (VC_ThridType::*action)());
  void selectContentTab(const std::shared_ptr<platform::Button>& tab);
  void setContentTabsEnabled(bool on);
  void takeBank(const BankDetail& bank);
  void refuseBank();
  void requestEnded();
  // Shows the HTML in the web view and sizes the view and the page for it.
  void showContents(const std::string& html, double minimumHeight);
  double contentsHeight();
  void sizePageForContents(double height);
  void showCover(const std::shared_ptr<platform::Image>& image);
  void showCoverIn(const std::shared_ptr<platform::View>& parent, const platform::Rect& frame,
                   const std::shared_ptr<platform::Image>& image);
  // The strip came to rest: the page dot and the arrows follow it.
  void stripSettled(platform::ScrollView& scrollView);
  void openRelated(const std::vector<std::shared_ptr<ST_Book_List_Item>>& banks, int tag);

  std::shared_ptr<platform::Label> lab_tittle_;
  std::shared_ptr<platform::ScrollView> scr_Exe_;
  std::shared_ptr<platform::View> V_main_;
  std::shared_ptr<platform::View> V_content_;
  std::shared_ptr<platform::Label> lab_subtittle_;
  std::shared_ptr<platform::ImageView> img_questionHead_;
  std::shared_ptr<platform::Label> lab_questionCount_;
  std::shared_ptr<platform::Label> lab_questionBates_;
  std::shared_ptr<platform::Label> lab_questionDownLoad_;
  std::shared_ptr<platform::Button> btn_makeQuestion_;
  std::shared_ptr<platform::Button> btn_freeDownLoad_;
  std::shared_ptr<platform::View> downView_;
  std::shared_ptr<platform::Button> btn_directory_;
  std::shared_ptr<platform::Button> btn_content_;
  std::shared_ptr<platform::Button> myCorrelationBtn_;
  std::shared_ptr<platform::WebView> web_content_;
  ScreenTabButtons tabButtons_;
  std::shared_ptr<ZoomPhotoView> show_Pic_;
  std::shared_ptr<MyPost> getQuestionInfo_post_;

  std::string str_list_;
  std::string str_info_;
  std::string str_imgmax_;
  std::string exam_id_;
  float offsetY_ = 0;
  bool isRelease_ = false;
  bool companionsShown_ = false;  // the companion strip sits above the content tabs
  std::optional<BankDetail> bank_;
  std::vector<std::shared_ptr<ST_Book_List_Item>> cooperateBooksArr_;   // companion banks
  std::vector<std::shared_ptr<ST_Book_List_Item>> correlationBooksArr_; // recommended banks
  std::shared_ptr<platform::View> correlationBooksView_;
};

}  // namespace talvenor

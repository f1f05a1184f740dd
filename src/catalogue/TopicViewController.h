// TopicViewController: one topic of the home tab's banner: its web page
// ("PageContent"), then, once the page has loaded, a line and the topic's
// banks ("books") as tiles under it. A tile's bank is checked with the
// e-book service ("/book_detail.php") before its detail page opens.
//
// Only http and https pages load, and only such links are followed: a
// topic's address comes from the service, and a page of another scheme
// (a file of the device, an application's link) is never shown; no bank
// list is built for it.
//
// Replies hold the page weakly: one that arrives after the page has gone
// only takes the wait indicator away.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "shell/BaseViewController.h"
#include "shell/CustomNavigationBar.h"
#include "catalogue/ST_Book_List.h"
#include "catalogue/STTableViewHeaderView_BookView.h"
#include "platform/foundation/collections.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/web_view.h"

namespace talvenor {

class TopicViewController final : public BaseViewController,
                                  public CustomNavigationBarDelegate,
                                  public platform::WebViewDelegate {
 public:
  ~TopicViewController() override;

  // The topic ("Title", "PageContent", "books"); set before the view loads.
  void setContentDict(platform::DictionaryRef topic) { contentDict_ = std::move(topic); }
  const platform::DictionaryRef& contentDict() const { return contentDict_; }

  // Builds the title bar, the scroll view and the web view, and starts
  // loading the topic's page.
  void viewDidLoad() override;

  // ---- Web view ----
  // Pages and links of http and https only.
  bool webViewShouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                         platform::WebViewNavigationType navigationType) override;
  // The page's height ("document.body.offsetHeight") places the bank list.
  void webViewDidFinishLoad(platform::WebView& webView) override;

  // ---- Bank list ----
  // Replaces the list under the page with the banks of `topic`'s "books".
  void refreshTodayBooks(const platform::Value& topic);
  // A tile's button: checks the bank of index tag - 879, then opens it.
  void freeGetBtnClicked(int tag);
  void leftBtnPressed(platform::Button& button) override;

  // Fetches today's free banks and lists them; nothing calls it.
  void getTodayFreeBooks();
  // Fetches the help page's address and shows it; nothing calls it.
  void getPageData();

  const std::shared_ptr<platform::WebView>& mywebView() const { return mywebView_; }
  const std::shared_ptr<platform::ScrollView>& bgScrollView() const { return bgScrollView_; }
  const std::vector<std::shared_ptr<ST_Book_List_Item>>& freeBooksArr() const { return freeBooksArr_; }
  const std::vector<std::shared_ptr<STTableViewHeaderView_BookView>>& tiles() const { return tiles_; }
  // The separating line over the list; nullptr before the page has loaded.
  const std::shared_ptr<platform::ImageView>& line() const { return line_; }
  float bookViewAboveY() const { return bookViewAboveY_; }

 private:
  void addBooks();
  // Loads the address when it is an http or https one; false otherwise.
  bool loadPage(const std::string& address);
  void removeList();

  platform::DictionaryRef contentDict_;
  std::shared_ptr<platform::WebView> mywebView_;
  std::shared_ptr<platform::ScrollView> bgScrollView_;
  std::vector<std::shared_ptr<ST_Book_List_Item>> freeBooksArr_;
  float bookViewAboveY_ = 0;
  std::shared_ptr<platform::ImageView> line_;
  std::vector<std::shared_ptr<STTableViewHeaderView_BookView>> tiles_;
};

}  // namespace talvenor

// The help, terms-of-service and second about pages: a title bar and a web
// view showing one text of the administration service, fetched afresh at
// each opening (ServiceTextFetcher). The web view scrolls by itself; links
// load inside it. VC_Help (type "2", red background) and VC_ServiceItem
// (type "3", grey) close themselves through Unity; VC_AboutUS (type "1",
// grey), which no screen opens, closes through its navigation controller.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "account/ServiceTextFetcher.h"
#include "platform/graphics/color.h"
#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"

namespace talvenor {

class WebTextPage : public platform::ViewController, public platform::WebViewDelegate {
 public:
  ~WebTextPage() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // The text shown (str_item).
  const std::string& str_item() const;
  // Closes the page.
  virtual void back();
  // Sends the request for the page's text.
  void fetchText();
  void btn_tabSelected(int tag);

  void webViewDidFinishLoad(platform::WebView& webView) override;

  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::WebView> web_show;
  std::shared_ptr<platform::Button> tabButtons[3];

 protected:
  WebTextPage(std::string title, std::string type, platform::Color background);

 private:
  std::string title_;
  std::string type_;
  platform::Color background_;
  std::shared_ptr<ServiceTextFetcher> fetcher_;
};

class VC_Help final : public WebTextPage {
 public:
  VC_Help();
  void getHelp() { fetchText(); }
};

class VC_ServiceItem final : public WebTextPage {
 public:
  VC_ServiceItem();
  void getTheItems() { fetchText(); }
};

class VC_AboutUS final : public WebTextPage {
 public:
  VC_AboutUS();
  void getAboutUS() { fetchText(); }
  void back() override;
};

}  // namespace talvenor

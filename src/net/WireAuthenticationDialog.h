// The modal screen that asks a person for a user name and password (and,
// for NTLM, a domain) when a request meets a server or proxy that wants
// credentials the engine cannot find itself. One dialog shows at a time;
// further requests wait in line. Login hands the typed credentials to every
// waiting request the same credentials serve and retries them; Cancel fails
// them with "Authentication needed".
//
// WireAutorotatingViewController is the invisible host the dialog is
// presented from: it only says yes to every rotation.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "net/WireHTTPRequest.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

class WireAutorotatingViewController : public platform::ViewController {
 public:
  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override { return platform::kInterfaceOrientationMaskAll; }
  bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }
};

class WireAuthenticationDialog final : public WireAutorotatingViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate {
 public:
  // 0 asks for server credentials, 1 for proxy credentials.
  enum Type : int { kServerCredentials = 0, kProxyCredentials = 1 };

  // Shows a dialog for the request, or lines the request up while one is
  // showing.
  static void presentAuthenticationDialogForRequest(const WireHTTPRequestRef& request);
  // Closes the current dialog, if any.
  static void dismissCurrent();
  // The dialog on screen (nullptr when none) and the requests waiting.
  static std::shared_ptr<WireAuthenticationDialog> currentDialog();
  static std::vector<WireHTTPRequestRef> waitingRequests();

  // Observes the keyboard and, on phones, the device's orientation.
  WireAuthenticationDialog();
  ~WireAuthenticationDialog() override;

  WireHTTPRequestRef request() const { return request_; }
  void setRequest(WireHTTPRequestRef request) { request_ = std::move(request); }
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
  std::shared_ptr<platform::ViewController> presentingController();
  bool didEnableRotationNotifications() const { return didEnableRotationNotifications_; }

  void show();
  void showTitle();
  void dismiss();
  std::shared_ptr<platform::TextField> usernameField() const { return textFieldInRow(0, 0); }
  std::shared_ptr<platform::TextField> passwordField() const { return textFieldInRow(1, 0); }
  std::shared_ptr<platform::TextField> domainField() const { return textFieldInRow(0, 1); }
  void loginWithCredentialsFromDialog();
  void cancelAuthenticationFromDialog();
  // The waiting requests these credentials serve, then the dialog's own.
  std::vector<WireHTTPRequestRef> requestsRequiringTheseCredentials() const;

  void viewDidDisappear(bool animated) override;
  // Keeps the fields reachable above the keyboard.
  void keyboardWillShow(const platform::Notification& notification);
  // Refreshes the prompt and turns the dialog with the phone.
  void orientationChanged();

  // The form.
  long numberOfSectionsInTableView(platform::TableView&) override;
  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                          const platform::IndexPath&) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(platform::TableView&, long section) override;
  std::optional<std::string> tableViewTitleForFooterInSection(platform::TableView&, long section) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&, long section) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::TableView&, long section) override;

  std::string className() const override { return "WireAuthenticationDialog"; }

 private:
  static void presentNextDialog();
  std::shared_ptr<platform::TextField> textFieldInRow(long row, long section) const;
  // The scheme whose form this is: the proxy's for a proxy dialog.
  std::string scheme() const;
  bool isNTLM() const;

  WireHTTPRequestRef request_;
  int type_ = kServerCredentials;
  std::shared_ptr<platform::TableView> tableView_;
  std::shared_ptr<platform::ViewController> presentingController_;
  std::shared_ptr<platform::NavigationBar> navigationBar_;
  platform::NavigationItem navigationItem_;
  bool didEnableRotationNotifications_ = false;
};

}  // namespace talvenor

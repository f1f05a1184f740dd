/*
 * Shows one login sheet at a time for requests that need server or proxy credentials, and keeps
 * later requests in a process-wide queue. presentAuthenticationDialogForRequest either queues the
 * request or creates a dialog, which builds a navigation bar and a grouped table of user, password
 * and, for NTLM, domain fields, and presents itself from a hidden host controller in the first
 * window. Login or Cancel applies the answer to the dialog's request and to every queued request
 * for the same server, realm and kind of authentication, drops those from the queue and dismisses.
 * viewDidDisappear then empties the current slot and schedules presentNextDialog, which takes the
 * next queued request. On phones, orientation and keyboard notifications adjust the layout.
 */
#include "net/WireAuthenticationDialog.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/text.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/window.h"

namespace talvenor {

using platform::IndexPath;
using platform::Rect;
using platform::TableView;
using platform::TextField;

namespace {

// The plain bar's height; the table starts below it until showTitle adds a prompt.
constexpr double kNavigationBarHeight = 44;
constexpr double kPromptBarHeight = 74;  // a bar with a prompt line above the title
constexpr double kFieldInset = 10;

// Process-wide: the dialog on screen and the requests waiting for one.
struct DialogState {
  // While set, new requests are queued; it is emptied in viewDidDisappear, or in dismiss for a
  // dialog that was never presented.
  std::shared_ptr<WireAuthenticationDialog> current;
  // First in, first out: presentNextDialog takes the front.
  std::vector<WireHTTPRequestRef> waiting;
};
DialogState& state() {
  static DialogState dialogs;
  return dialogs;
}

bool isTablet() {
  return platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

bool isPortrait() {
  const auto orientation = platform::Application::sharedApplication()->statusBarOrientation();
  return orientation == platform::InterfaceOrientation::Portrait ||
         orientation == platform::InterfaceOrientation::PortraitUpsideDown;
}

// Same host, the same port (both absent or equal) and the same scheme.
bool sameServer(const std::optional<platform::URL>& a, const std::optional<platform::URL>& b) {
  // A request without a URL never matches another, so only its own dialog serves it.
  if (!a || !b) return false;
  // Host and scheme are compared case-insensitively, with an absent host or scheme read as empty;
  // ports must be equal or both absent.
  return platform::lowercaseString(a->host().value_or("")) == platform::lowercaseString(b->host().value_or("")) &&
         a->port() == b->port() &&
         platform::lowercaseString(a->scheme().value_or("")) == platform::lowercaseString(b->scheme().value_or(""));
}

}  // namespace

// ---- Class operations ----

void WireAuthenticationDialog::presentAuthenticationDialogForRequest(const WireHTTPRequestRef& request) {
  if (!request) return;
  auto& dialogs = state();
  if (dialogs.current) {
    dialogs.waiting.push_back(request);
    return;
  }
  auto dialog = std::make_shared<WireAuthenticationDialog>();
  dialogs.current = dialog;
  dialog->setRequest(request);
  // A value of 2 selects the proxy form; any other value selects the server form.
  dialog->setType(request->authenticationNeeded() == 2 ? kProxyCredentials : kServerCredentials);
  dialog->show();
}

void WireAuthenticationDialog::dismissCurrent() {
  if (auto current = state().current) current->dismiss();
}

std::shared_ptr<WireAuthenticationDialog> WireAuthenticationDialog::currentDialog() { return state().current; }

std::vector<WireHTTPRequestRef> WireAuthenticationDialog::waitingRequests() { return state().waiting; }

void WireAuthenticationDialog::presentNextDialog() {
  auto& dialogs = state();
  if (dialogs.current || dialogs.waiting.empty()) return;
  auto next = dialogs.waiting.front();
  // Removed before presenting; with no current dialog the call below presents it rather than
  // queueing it again.
  dialogs.waiting.erase(dialogs.waiting.begin());
  presentAuthenticationDialogForRequest(next);
}

// ---- The dialog ----

WireAuthenticationDialog::WireAuthenticationDialog() {
  auto& center = *platform::NotificationCenter::defaultCenter();
  // Registered under this object, and removed in the destructor.
  center.addObserver(this, platform::kKeyboardWillShowNotification, nullptr,
                     [this](const platform::Notification& notification) { keyboardWillShow(notification); });
  // Only phones follow rotation here; tablets present as a form sheet instead.
  if (!isTablet()) {
    auto& device = platform::Device::currentDevice();
    // Records whether this dialog turned the notifications on, so the destructor turns off only
    // what it started.
    if (!device.isGeneratingDeviceOrientationNotifications()) {
      device.beginGeneratingDeviceOrientationNotifications();
      didEnableRotationNotifications_ = true;
    }
    center.addObserver(this, platform::kDeviceOrientationDidChangeNotification, nullptr,
                       [this](const platform::Notification&) { orientationChanged(); });
  }
}

WireAuthenticationDialog::~WireAuthenticationDialog() {
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  if (didEnableRotationNotifications_) platform::Device::currentDevice().endGeneratingDeviceOrientationNotifications();
  // The host view that presentingController added to the window is removed only if it was loaded.
  if (presentingController_ && presentingController_->isViewLoaded()) {
    presentingController_->view()->removeFromSuperview();
  }
}

std::shared_ptr<platform::ViewController> WireAuthenticationDialog::presentingController() {
  // Created once; the zero frame and disabled interaction keep the host from covering or catching
  // any touch.
  if (!presentingController_) {
    presentingController_ = std::make_shared<WireAutorotatingViewController>();
    auto hostView = presentingController_->view();
    hostView->setFrame(Rect());
    hostView->setUserInteractionEnabled(false);
    const auto windows = platform::Application::sharedApplication()->windows();
    // With no window the host stays detached, and show then cancels.
    if (!windows.empty()) windows.front()->addSubview(hostView);
  }
  return presentingController_;
}

void WireAuthenticationDialog::show() {
  auto root = view();
  while (!root->subviews().empty()) root->subviews().back()->removeFromSuperview();

  const Rect bounds = root->bounds();
  navigationBar_ = std::make_shared<platform::NavigationBar>(Rect(0, 0, bounds.size.width, kNavigationBarHeight));
  navigationBar_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  root->addSubview(navigationBar_);

  const auto url = request_->url();
  // The proxy host for a proxy form, the server's host otherwise, empty when the request has no
  // URL.
  navigationItem_.setTitle(type_ == kProxyCredentials ? request_->proxyHost()
                                                      : (url ? url->host().value_or("") : std::string()));
  // Weak, so the buttons held by the navigation item do not keep the dialog alive.
  std::weak_ptr<WireAuthenticationDialog> weakSelf =
      std::static_pointer_cast<WireAuthenticationDialog>(shared_from_this());
  navigationItem_.setLeftBarButtonItem(
      std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Cancel, [weakSelf](auto&) {
        if (auto me = weakSelf.lock()) me->cancelAuthenticationFromDialog();
      }));
  navigationItem_.setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(
      "Login", platform::BarButtonItemStyle::Done, [weakSelf](auto&) {
        if (auto me = weakSelf.lock()) me->loginWithCredentialsFromDialog();
      }));
  navigationBar_->setItems({&navigationItem_});

  // The table fills the space under the bar; showTitle then resizes both to the bar's final
  // height.
  tableView_ = std::make_shared<TableView>(Rect(0, kNavigationBarHeight, bounds.size.width,
                                                bounds.size.height - kNavigationBarHeight),
                                           platform::TableViewStyle::Grouped);
  tableView_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  root->addSubview(tableView_);
  showTitle();
  tableView_->reloadData();

  if (!presentingController()->view()->window()) {
    // Nobody can answer a dialog that has no window to appear in; the
    // requests must not wait for ever.
    cancelAuthenticationFromDialog();
    // Runs later on the main thread; the cancel above has already emptied the current slot through
    // dismiss.
    platform::performOnMainThread([] { presentNextDialog(); }, false);
    return;
  }
  if (isTablet()) setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
  presentingController()->presentViewController(std::static_pointer_cast<platform::ViewController>(shared_from_this()),
                                                true);
  // The field takes the keyboard once it is in the window.
  if (auto field = usernameField()) field->becomeFirstResponder();
}

void WireAuthenticationDialog::showTitle() {
  // The prompt appears only in portrait, making the bar 74 points tall instead of 44.
  if (isPortrait()) {
    navigationItem_.setPrompt(type_ == kProxyCredentials ? "Login to this secure proxy server."
                                                         : "Login to this secure server.");
  } else {
    navigationItem_.setPrompt(std::nullopt);
  }
  // orientationChanged can call this before show has built the bar and table.
  if (!navigationBar_ || !tableView_) return;
  const Rect bounds = view()->bounds();
  // In portrait with a 480-point-tall view the bar is 74 high and the table runs from 74 with
  // height 406.
  const double barHeight = navigationItem_.prompt() ? kPromptBarHeight : kNavigationBarHeight;
  navigationBar_->setFrame(Rect(0, 0, bounds.size.width, barHeight));
  tableView_->setFrame(Rect(0, barHeight, bounds.size.width, bounds.size.height - barHeight));
}

void WireAuthenticationDialog::dismiss() {
  // A presented dialog is dismissed, and its viewDidDisappear then clears the slot and moves the
  // queue on.
  if (auto parent = presentingViewController()) {
    parent->dismissViewControllerAnimated(true);
  } else if (state().current.get() == this) {
    // Never shown (no window to host it): nothing to wait for.
    state().current.reset();
  }
}

std::shared_ptr<TextField> WireAuthenticationDialog::textFieldInRow(long row, long section) const {
  if (!tableView_) return nullptr;
  auto cell = tableView_->cellForRowAtIndexPath(IndexPath{section, row});
  if (!cell || cell->contentView()->subviews().empty()) return nullptr;
  // Relies on the text field being the first subview of the cell's content view, as
  // tableViewCellForRowAtIndexPath adds it.
  return std::dynamic_pointer_cast<TextField>(cell->contentView()->subviews().front());
}

std::string WireAuthenticationDialog::scheme() const {
  return type_ == kProxyCredentials ? request_->proxyAuthenticationScheme() : request_->authenticationScheme();
}

// An NTLM scheme adds the domain section and the domain credential.
bool WireAuthenticationDialog::isNTLM() const { return scheme() == platform::kCFHTTPAuthenticationSchemeNTLM; }

std::vector<WireHTTPRequestRef> WireAuthenticationDialog::requestsRequiringTheseCredentials() const {
  std::vector<WireHTTPRequestRef> served;
  const std::string realm = request_->authenticationRealm();
  for (const auto& waiting : state().waiting) {
    // A waiting request shares these credentials only with the same kind of authentication, the
    // same server and the same realm.
    if (waiting->authenticationNeeded() != request_->authenticationNeeded()) continue;
    if (!sameServer(waiting->url(), request_->url())) continue;
    if (waiting->authenticationRealm() != realm) continue;  // absent on both, or equal
    served.push_back(waiting);
  }
  // The dialog's own request is served last, after the queued matches.
  served.push_back(request_);
  return served;
}

void WireAuthenticationDialog::loginWithCredentialsFromDialog() {
  const auto user = usernameField();
  const auto password = passwordField();
  const auto domain = domainField();
  // A missing field sends an empty string.
  const std::string userText = user ? user->text() : std::string();
  const std::string passwordText = password ? password->text() : std::string();
  const bool ntlm = isNTLM();
  auto& waiting = state().waiting;
  for (const auto& request : requestsRequiringTheseCredentials()) {
    if (type_ == kProxyCredentials) {
      request->setProxyUsername(userText);
      request->setProxyPassword(passwordText);
      if (ntlm) request->setProxyDomain(domain ? domain->text() : std::string());
    } else {
      request->setUsername(userText);
      request->setPassword(passwordText);
      if (ntlm) request->setDomain(domain ? domain->text() : std::string());
    }
    request->retryUsingSuppliedCredentials();
    // Served requests leave the queue so none gets a dialog of its own; the dialog's own request
    // is not queued, so its erase removes nothing.
    waiting.erase(std::remove(waiting.begin(), waiting.end(), request), waiting.end());
  }
  dismiss();
}

void WireAuthenticationDialog::cancelAuthenticationFromDialog() {
  auto& waiting = state().waiting;
  for (const auto& request : requestsRequiringTheseCredentials()) {
    // The same set of requests as a login is cancelled, and each leaves the queue.
    request->cancelAuthentication();
    waiting.erase(std::remove(waiting.begin(), waiting.end(), request), waiting.end());
  }
  dismiss();
}

void WireAuthenticationDialog::viewDidDisappear(bool animated) {
  // Resetting state().current below may release the last owner, so this keeps the dialog alive
  // until the method returns.
  auto keepAlive = shared_from_this();
  WireAutorotatingViewController::viewDidDisappear(animated);
  // Cleared only if this dialog is still the current one.
  if (state().current.get() == this) state().current.reset();
  // Queued for a later main-thread turn instead of running inside the disappearance callback.
  platform::performOnMainThread([] { presentNextDialog(); }, false);
}

void WireAuthenticationDialog::keyboardWillShow(const platform::Notification& notification) {
  // Tablets and notifications without a keyboard frame leave the insets as they are.
  if (isTablet() || !tableView_ || !notification.userInfo) return;
  const auto& value = notification.userInfo->objectForKey(platform::kKeyboardFrameEndUserInfoKey);
  const auto frame = value.isAbsent() ? std::nullopt : platform::rectFromString(value.stringValue());
  if (!frame) return;
  auto insets = tableView_->contentInset();
  // A bottom inset equal to the keyboard's height lets the fields above it scroll into view.
  insets.bottom = frame->size.height;
  tableView_->setContentInset(insets);
  auto indicators = tableView_->scrollIndicatorInsets();
  indicators.bottom = frame->size.height;
  tableView_->setScrollIndicatorInsets(indicators);
}

void WireAuthenticationDialog::orientationChanged() {
  if (isTablet()) return;
  showTitle();
  auto application = platform::Application::sharedApplication();
  const auto orientation = application->statusBarOrientation();
  // Portrait stays at 0, upside down turns by pi, landscape right by -pi/2 and landscape left by
  // pi/2.
  double angle = 0;
  if (orientation == platform::InterfaceOrientation::PortraitUpsideDown) {
    angle = M_PI;
  } else if (orientation == platform::InterfaceOrientation::LandscapeRight) {
    angle = -M_PI / 2;
  } else if (orientation == platform::InterfaceOrientation::LandscapeLeft) {
    angle = M_PI / 2;
  }
  Rect frame = application->applicationFrame();
  // In landscape the application frame's width and height are swapped to fit the rotated view.
  if (!isPortrait()) std::swap(frame.size.width, frame.size.height);
  auto root = view();
  platform::View::animateWithDuration(0.3, [root, angle, frame] {
    root->setTransform(platform::AffineTransform::makeRotation(angle));
    root->setFrame(frame);
  });
}

// ---- The form ----

long WireAuthenticationDialog::numberOfSectionsInTableView(TableView&) { return isNTLM() ? 2 : 1; }

long WireAuthenticationDialog::tableViewNumberOfRowsInSection(TableView&, long section) {
  // Section 0 holds user and password; the NTLM-only section 1 holds the domain.
  return section == 0 ? 2 : 1;
}

std::shared_ptr<platform::TableViewCell> WireAuthenticationDialog::tableViewCellForRowAtIndexPath(
    TableView&, const IndexPath& indexPath) {
  // A new cell is made for each call, without a reuse identifier.
  auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, std::nullopt);
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  const Rect content = cell->contentView()->bounds();
  // The field is inset 10 points on every side: a 300 by 44 content area gives a 280 by 24 field
  // at (10, 10).
  auto field = std::make_shared<TextField>(Rect(kFieldInset, kFieldInset, content.size.width - 2 * kFieldInset,
                                                content.size.height - 2 * kFieldInset));
  field->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  field->setAutocapitalizationType(platform::TextAutocapitalizationType::None);
  field->setAutocorrectionType(platform::TextAutocorrectionType::No);
  if (indexPath.section == 0 && indexPath.row == 0) {
    field->setPlaceholder("User");
  } else if (indexPath.section == 0) {
    field->setPlaceholder("Password");
    field->setSecureTextEntry(true);
  } else {
    field->setPlaceholder("Domain");
  }
  cell->contentView()->addSubview(field);
  return cell;
}

std::optional<std::string> WireAuthenticationDialog::tableViewTitleForHeaderInSection(TableView&, long section) {
  // The realm appears only above the first section, and not at all when it is empty.
  if (section != 0) return std::nullopt;
  const std::string realm = request_->authenticationRealm();
  if (realm.empty()) return std::nullopt;
  return realm;
}

std::optional<std::string> WireAuthenticationDialog::tableViewTitleForFooterInSection(TableView& table,
                                                                                      long section) {
  // Only the last section has a footer: section 1 for NTLM, section 0 otherwise.
  if (section != numberOfSectionsInTableView(table) - 1) return std::nullopt;
  // The server's scheme and URL decide, also in a proxy dialog.
  const auto url = request_->url();
  const bool https = url && platform::lowercaseString(url->scheme().value_or("")) == "https";
  // Only Basic over a non-https URL warns; any other scheme, or https, reads as sent securely.
  if (request_->authenticationScheme() == platform::kCFHTTPAuthenticationSchemeBasic && !https) {
    return "Password will be sent in the clear.";
  }
  return "Password will be sent securely.";
}

std::optional<double> WireAuthenticationDialog::tableViewHeightForHeaderInSection(TableView&, long section) {
  if (section != 0) return 0.0;
  // Other sections get no header; the first gets 54 points on a tablet and 30 on a phone.
  return isTablet() ? 54.0 : 30.0;
}

std::optional<double> WireAuthenticationDialog::tableViewHeightForFooterInSection(TableView& table, long section) {
  return section == numberOfSectionsInTableView(table) - 1 ? 30.0 : 0.0;
}

}  // namespace talvenor

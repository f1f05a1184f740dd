// The application delegate's advertisements: the list fetched at launch,
// each record's schedule, and the full-screen overlay over the window.
#include <algorithm>

#include "app/AppDelegate.h"
#include "shell/ReplyValue.h"
#include "net/ServiceHosts.h"
#include "net/WireHTTPRequest.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/timer.h"
#include "platform/graphics/color.h"
#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/window.h"
#include "store/TalvenorClient.h"
#include "ui/RemoteImageManager.h"

namespace talvenor {

namespace {

// Record intervals and relative start delays are given in minutes; timers take seconds.
constexpr double kSecondsPerMinute = 60;

// 568 points or more counts as the tall screen; the overlay geometry below uses 568 or 480 as the
// height.
bool isTallScreen() {
  return platform::Screen::mainScreen().bounds().size.height >= 568;
}

// Always returns at least one part: empty text gives one empty part, and "a,,b" gives "a", "" and
// "b". Because of this, the front() and back() calls on contentItems are always valid.
std::vector<std::string> splitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The PI_id field in its text form; it keys countById_, repeatingTimers_ and the stored
// advertisement information.
std::string advertIdOf(const platform::Value& record) {
  return platform::format("%@", replyField(record, "PI_id"));
}

// PI_Content split on commas: the first item is the image URL and the last is the link opened on a
// tap. With a single item, both are the same text.
std::vector<std::string> contentItems(const platform::Value& record) {
  return splitText(platform::format("%@", replyField(record, "PI_Content")), ',');
}

// Minutes between showings; nullopt unless a positive number, since a zero
// interval would make a timer that never rests.
std::optional<double> showingInterval(const platform::Value& record) {
  const std::string text = platform::format("%@", replyField(record, "PI_DateInterval"));
  // The negated comparison also rejects NaN. For example, "0", "-3" and text that is not a number
  // all give nullopt.
  const double minutes = platform::lenientDouble(text);
  if (!(minutes > 0)) return std::nullopt;
  return minutes;
}

}  // namespace

void AppDelegate::getADs() {
  const std::uint32_t utf8 = static_cast<std::uint32_t>(platform::Encoding::UTF8);
  getAds_request_ = WireHTTPRequest::requestWithURL(
      platform::URL::URLWithString(ServiceHosts::current().adminServiceBase() + "index/adv"));
  getAds_request_->setDefaultResponseEncoding(utf8);
  getAds_request_->setResponseEncoding(utf8);
  getAds_request_->setDelegate(shared_from_this());
  getAds_request_->startAsynchronous();
}

void AppDelegate::requestFinished(WireHTTPRequest& request) {
  if (&request != getAds_request_.get()) return;
  handleAdvertisementList(request);
}

// Only dictionary records whose PI_Brand is 0 are kept. They replace arr_Advertising_, and each
// gets its own first-showing timer.
void AppDelegate::handleAdvertisementList(WireHTTPRequest& request) {
  const platform::Value reply = parseReplyNullsAsEmpty(request.responseString());
  auto records = replyField(reply, "data").asArray();
  if (!records) return;
  auto kept = platform::Array::make();
  for (const auto& record : *records) {
    if (record.asDictionary() && replyInteger(replyField(record, "PI_Brand")) == 0) kept->addObject(record);
  }
  arr_Advertising_ = kept;
  for (std::size_t i = 0; i < kept->count(); ++i) {
    // After the loop, the_num_ holds the last kept index.
    the_num_ = static_cast<int>(i);
    scheduleFirstShowing(kept->objectAtIndex(i).asDictionary());
  }
}

void AppDelegate::scheduleFirstShowing(const platform::DictionaryRef& record) {
  // PI_PushDate reads "flag|value". A value without a bar schedules nothing.
  const std::string pushDate = platform::format("%@", record->objectForKey("PI_PushDate"));
  const std::size_t bar = pushDate.find('|');
  if (bar == std::string::npos) return;
  const std::string flag = pushDate.substr(0, bar);
  const std::string value = pushDate.substr(bar + 1);
  double delay = 0;
  // With flag "true", the value is a local date string and the delay is its timestamp minus now.
  // Any other flag reads the value as minutes; for example, "false|5" waits 300 s.
  if (flag == "true") {
    if (value.size() <= 4) return;
    const std::string zone = platform::TimeZone::localTimeZone().name();
    delay = platform::lenientDouble(TalvenorClient::string_TimeTransformToTimestamp(value, zone)) -
            platform::lenientDouble(TalvenorClient::getNowTime());
    if (delay < 0) return;  // a start in the past schedules nothing
  } else {
    delay = platform::lenientDouble(value) * kSecondsPerMinute;
  }
  std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
  // A one-shot timer that carries the record as its userInfo and hands it to CreateTimer when it
  // fires.
  firstShowingTimers_.push_back(platform::Timer::scheduledTimer(
      delay, false,
      [weakSelf](platform::Timer& timer) {
        if (auto self = weakSelf.lock()) self->CreateTimer(timer.userInfo());
      },
      platform::Value(record)));
}

void AppDelegate::CreateTimer(const platform::Value& record) {
  auto fields = record.asDictionary();
  if (!fields || fields->count() == 0) return;
  const std::string id = advertIdOf(record);
  auto stored = TalvenorClient::readAdverinfowith(id);
  const platform::Value storedRecord = stored ? stored->objectForKey("adver") : platform::Value();
  // The stored count applies only when the stored record has the same PI_id as this one. A missing
  // or different stored record restarts the count at "0".
  if (fields->containsKey("PI_id") &&
      (!storedRecord.asDictionary() ||
       replyInteger(replyField(storedRecord, "PI_id")) != replyInteger(fields->objectForKey("PI_id")))) {
    sum_ = "0";
  } else {
    sum_ = stored ? platform::format("%@", stored->objectForKey("PI_SUM")) : "0";
  }
  // Stops when the stored record's PI_Sum is below the count read back in sum_.
  if (replyInteger(replyField(storedRecord, "PI_Sum")) < platform::lenientLongLong(sum_)) return;
  const auto minutes = showingInterval(record);
  if (!minutes) return;

  // At most one valid repeating timer per id, so a record that is scheduled again does not double
  // its showings.
  if (repeatingTimerCount(id) == 0) {
    std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
    repeatingTimers_[id].push_back(platform::Timer::scheduledTimer(
        *minutes * kSecondsPerMinute, true,
        [weakSelf](platform::Timer& timer) {
          if (auto self = weakSelf.lock()) self->addCustomADView(timer.userInfo());
        },
        record));
  }
  // The showing count starts from the stored count, so showings from before this process still
  // count toward PI_Sum.
  countById_[id] = platform::lenientInt(sum_);
  addCustomADView(record);
}

// Counts only timers that are still valid; invalidated timers count as none.
int AppDelegate::repeatingTimerCount(const std::string& advertId) const {
  auto it = repeatingTimers_.find(advertId);
  if (it == repeatingTimers_.end()) return 0;
  return static_cast<int>(
      std::count_if(it->second.begin(), it->second.end(), [](const auto& timer) { return timer->isValid(); }));
}

bool AppDelegate::hasRepeatingTimer(const std::string& advertId) const {
  return repeatingTimerCount(advertId) > 0;
}

int AppDelegate::shownCount(const std::string& advertId) const {
  auto it = countById_.find(advertId);
  return it == countById_.end() ? 0 : it->second;
}

void AppDelegate::stopRepeatingTimer(const std::string& advertId) {
  auto it = repeatingTimers_.find(advertId);
  if (it == repeatingTimers_.end()) return;
  for (const auto& timer : it->second) timer->invalidate();
  repeatingTimers_.erase(it);
}

// Any overlay already on the window, found by either tag, suppresses this showing; a repeating
// timer simply tries again at its next firing.
void AppDelegate::addCustomADView(const platform::Value& record) {
  if (!window_) return;
  for (const auto& view : window_->subviews()) {
    if (view->tag() == kAdvertContainerTag || view->tag() == kAdvertDimmingTag) return;
  }
  dictionary_ = record.asDictionary();
  if (!dictionary_) return;
  const std::string id = advertIdOf(record);
  // The overlay shows while PI_Sum is at least the shown count. For example, with PI_Sum 2 it
  // shows at counts 0, 1 and 2; at count 3 the stored information is cleared and the timers stop.
  if (replyInteger(dictionary_->objectForKey("PI_Sum")) < shownCount(id)) {
    TalvenorClient::clearAdverInfowith(id);
    stopRepeatingTimer(id);
    return;
  }

  // The dimming view and the container both cover the full 320-point-wide screen; the dimming view
  // is black at 0.6 alpha.
  const double screenHeight = isTallScreen() ? 568 : 480;
  auto dimming = platform::View::create(platform::Rect(0, 0, 320, screenHeight));
  dimming->setBackgroundColor(platform::Color::blackColor());
  dimming->setAlpha(0.6);
  dimming->setTag(kAdvertDimmingTag);
  auto container = platform::View::create(platform::Rect(0, 0, 320, screenHeight));
  container->setBackgroundColor(platform::Color::clearColor());
  container->setTag(kAdvertContainerTag);
  btn_imageView_ = std::make_shared<platform::ImageView>();
  btn_imageView_->setUserInteractionEnabled(true);
  std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
  btn_imageView_->addGestureRecognizer(
      std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
        if (auto self = weakSelf.lock()) self->OPenTheURl();
      }));

  // Only an image already in memory is shown now; a download started here
  // fills the cache for the next showing.
  auto delivered = std::make_shared<std::shared_ptr<platform::Image>>();
  auto returned = std::make_shared<bool>(false);
  manager_ = RemoteImageManager::sharedManager();
  manager_->downloadWithURL(
      contentItems(record).front(), RemoteImageOptions::CacheMemoryOnly, {},
      [delivered, returned](std::shared_ptr<platform::Image> image, platform::ErrorRef, RemoteImageCacheType, bool) {
        // The returned flag means only an image delivered before downloadWithURL returns is used;
        // a later delivery is dropped.
        if (!*returned) *delivered = std::move(image);
      });
  *returned = true;
  // Without an image in memory, nothing is added and the showing is not counted.
  if (!*delivered) return;

  btn_ = std::make_shared<platform::Button>(platform::ButtonType::Custom);
  btn_->addTarget(
      this,
      [weakSelf](platform::Control&) {
        if (auto self = weakSelf.lock()) self->CloseWebView();
      },
      platform::kControlEventTouchUpInside);
  btn_->setImage(platform::Image::imageNamed("advert_close.png"), platform::kControlStateNormal);
  AddImageForImageView(*delivered);
  container->addSubview(btn_imageView_);
  container->addSubview(btn_);
  window_->addSubview(dimming);
  window_->addSubview(container);

  // Each shown overlay raises the count and stores it as text together with the record under the
  // advertisement's id, which CreateTimer and fallBackToStoredAdvertisements read back.
  const int shown = ++countById_[id];
  TalvenorClient::setadverinfo(
      platform::Dictionary::make({{"PI_SUM", platform::Value(platform::format("%d", shown))}, {"adver", record}}), id);
}

// Scales the image to fit a box 280 wide by 508 (tall screen) or 420 high, keeping its aspect. For
// example, 560×400 on a tall screen gives scale min(0.5, 1.27) = 0.5, so 280×200. A zero or
// negative size is returned unchanged.
platform::Size AppDelegate::updateTheImageSize(const platform::Image& image) {
  const platform::Size size = image.size();
  if (size.width <= 0 || size.height <= 0) return size;
  const double boxHeight = isTallScreen() ? 508 : 420;
  const double scale = std::min(280 / size.width, boxHeight / size.height);
  return platform::Size{size.width * scale, size.height * scale};
}

void AppDelegate::AddImageForImageView(const std::shared_ptr<platform::Image>& image) {
  if (!btn_imageView_ || !image) return;
  btn_imageView_->setImage(image);
  const platform::Size shown = updateTheImageSize(*image);
  const double areaHeight = isTallScreen() ? 548 : 460;
  // Centred in a 320-by-548 (or 460) area. The 280×200 example lands at x 20, y 174, and its close
  // button at x 285, y 159.
  const platform::Rect frame((320 - shown.width) / 2, (areaHeight - shown.height) / 2, shown.width, shown.height);
  btn_imageView_->setFrame(frame);
  if (btn_) btn_->setFrame(platform::Rect(shown.width + 5, frame.origin.y - 15, 30, 30));
}

void AppDelegate::OPenTheURl() {
  if (!dictionary_) return;
  // The link is the last PI_Content item of the record currently shown.
  const auto url = platform::URL::URLWithString(contentItems(platform::Value(dictionary_)).back());
  if (!url) return;
  // Only web pages leave the application; other schemes could start any
  // installed application from a server's text.
  const std::string scheme = url->scheme().value_or("");
  // Only web pages leave the application; other schemes could start any installed application from
  // a server's text.
  if (scheme != "http" && scheme != "https") return;
  platform::Application::sharedApplication()->openURL(*url);
}

void AppDelegate::CloseWebView() {
  if (!window_) return;
  const auto subviews = window_->subviews();
  // Iterates over a copy of the subviews, since removeFromSuperview changes the window's list.
  for (const auto& view : subviews) {
    if (view->tag() == kAdvertContainerTag || view->tag() == kAdvertDimmingTag) view->removeFromSuperview();
  }
}

void AppDelegate::requestFailed(WireHTTPRequest& request) {
  if (&request != getAds_request_.get()) return;
  fallBackToStoredAdvertisements();
}

// The list could not be fetched: the advertisements stored by earlier
// showings are scheduled again.
void AppDelegate::fallBackToStoredAdvertisements() {
  // A stored entry without a dictionary under "adver" is skipped. The others are appended to
  // arr_Advertising_ (created if needed) and go straight to CreateTimer, without a first-showing
  // delay.
  for (const std::string& id : TalvenorClient::storedAdvertisementIds()) {
    auto stored = TalvenorClient::readAdverinfowith(id);
    const platform::Value record = stored ? stored->objectForKey("adver") : platform::Value();
    if (!record.asDictionary()) continue;
    if (!arr_Advertising_) arr_Advertising_ = platform::Array::make();
    arr_Advertising_->addObject(record);
    CreateTimer(record);
  }
}

}  // namespace talvenor

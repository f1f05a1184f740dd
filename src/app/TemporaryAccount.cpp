#include "app/TemporaryAccount.h"

#include "account/AccountForms.h"
#include "shell/ReplyValue.h"
#include "net/ServiceHosts.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/security/random.h"
#include "store/TalvenorClient.h"

namespace talvenor {

namespace {
constexpr const char* kRetrySelector = "handleNoAccountIssue";
}  // namespace

std::shared_ptr<TemporaryAccount> TemporaryAccount::create(std::weak_ptr<WireHTTPRequestDelegate> delegate) {
  return std::shared_ptr<TemporaryAccount>(new TemporaryAccount(std::move(delegate)));
}

TemporaryAccount::TemporaryAccount(std::weak_ptr<WireHTTPRequestDelegate> delegate) : delegate_(std::move(delegate)) {}

TemporaryAccount::~TemporaryAccount() {
  platform::RunLoop::cancelPreviousPerformRequests(this);
}

std::string TemporaryAccount::makeAccountName(const platform::DateComponents& when, unsigned suffix,
                                              std::string_view domain) {
  return platform::format("tv%04d%02d%02d%02d%02d%02d%04u@%@", when.year, when.month, when.day, when.hour, when.minute,
                          when.second, suffix % 10000, std::string(domain));
}

void TemporaryAccount::makeFreshName() {
  const auto when = platform::Calendar::currentCalendar().components(platform::Date::now());
  const std::string domain = ServiceHosts::current().accountMailDomain();
  // Within one second only the suffix changes, and a draw may repeat the
  // spent one: draw again, so the name offered next is never the one the
  // service just refused.
  std::string name;
  do {
    const unsigned suffix = suffixSourceForTesting_ ? suffixSourceForTesting_() : platform::randomUniform(10000);
    name = makeAccountName(when, suffix, domain);
  } while (name == userName_);
  userName_ = std::move(name);
}

void TemporaryAccount::start() {
  makeFreshName();
  sendAttempt();
}

bool TemporaryAccount::isNeeded() const {
  return !registered_ && !isUsableUserId(TalvenorClient::getUserID());
}

void TemporaryAccount::sendAttempt() {
  if (!isNeeded()) return;  // registered, or the user signed in another way meanwhile
  ++attempts_;
  const ServiceHosts hosts = ServiceHosts::current();
  auto request = WireFormDataRequest::requestWithURL(
      platform::URL::URLWithString(hosts.bankServiceHost() + "/app/MobileUserReg.ashx"));
  request->setStringEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  request->setRequestMethod("POST");
  if (auto delegate = delegate_.lock()) request->setDelegate(delegate);
  request->setTimeOutSeconds(10);
  request->addPostValue(platform::Value(userName_), "username");
  request->addPostValue(platform::Value(hosts.temporaryAccountPassword()), "password");
  std::weak_ptr<TemporaryAccount> weakSelf = weak_from_this();
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weakSelf, weakRequest] {
    auto self = weakSelf.lock();
    auto finished = weakRequest.lock();
    if (!self || !finished || !self->isNeeded()) return;  // a late reply must not replace a stored user
    const platform::Value reply = parseReplyNullsAsEmpty(finished->responseString());
    if (!reply.asDictionary()) {
      self->retryLater(false);  // not JSON: the service did not answer the question
      return;
    }
    // The same checked record every other sign-in stores.
    const platform::DictionaryRef record = signedInUserRecord(reply, "user", replyRunNumberIsOne);
    if (!record) {
      // Refused, the name may be taken; or accepted without a record this
      // application can use, when the name is spent all the same.
      self->retryLater(true);
      return;
    }
    self->accepted(record);
  });
  request->setFailedBlock([weakSelf] {
    if (auto self = weakSelf.lock(); self && self->isNeeded()) self->retryLater(false);
  });
  request->startAsynchronous();
}

void TemporaryAccount::accepted(const platform::DictionaryRef& record) {
  registered_ = true;
  TalvenorClient::setUserinfo(record);
  postLoginSuccess(record->objectForKey("user_name"));
}

void TemporaryAccount::retryLater(bool freshName) {
  const double delay = retryDelay_;
  retryDelay_ = std::min(retryDelay_ * 2, kRetryDelayCap);
  if (freshName) makeFreshName();
  std::weak_ptr<TemporaryAccount> weakSelf = weak_from_this();
  platform::RunLoop::performAfterDelay(this, kRetrySelector, {}, delay, [weakSelf] {
    if (auto self = weakSelf.lock()) self->sendAttempt();
  });
}

}  // namespace talvenor

#include "app/TemporaryAccount.h"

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
  userName_ = makeAccountName(when, platform::randomUniform(10000), ServiceHosts::current().accountMailDomain());
}

void TemporaryAccount::start() {
  makeFreshName();
  sendAttempt();
}

bool TemporaryAccount::isNeeded() const {
  return !registered_ && TalvenorClient::getUserID().empty();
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
    if (replyInteger(replyField(replyField(reply, "query"), "run_number")) != 1) {
      self->retryLater(true);  // refused: the name may be taken
      return;
    }
    const platform::DictionaryRef user = replyField(reply, "user").asDictionary();
    if (!user) {
      self->retryLater(false);  // accepted without a record: nothing to sign in with
      return;
    }
    self->accepted(user);
  });
  request->setFailedBlock([weakSelf] {
    if (auto self = weakSelf.lock(); self && self->isNeeded()) self->retryLater(false);
  });
  request->startAsynchronous();
}

void TemporaryAccount::accepted(const platform::DictionaryRef& user) {
  registered_ = true;
  TalvenorClient::setUserinfo(user);
  const platform::Value name = user->objectForKey("user_name");
  platform::NotificationCenter::defaultCenter()->postNotificationName("LoginSuccess", {},
                                                                      platform::Dictionary::make({{"username", name}}));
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

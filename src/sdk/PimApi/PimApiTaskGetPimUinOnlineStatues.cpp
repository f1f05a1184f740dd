/*
 * Runs one presence query. main builds the GET from the stored numbers and opens a connection with
 * the task as its delegate, and received chunks pile up in stringData_. Finishing or failing both
 * go through end, which frees the slot, and only a finished load reaches the delegate.
 */
#include "sdk/PimApi/PimApiTaskGetPimUinOnlineStatues.h"

#include <string>

#include "platform/foundation/utf8.h"
#include "platform/net/url_request.h"
#include "sdk/PimApi/PimOpenApiUtility.h"

namespace talvenor {

namespace {
constexpr std::size_t kReplyCapacity = 2048;
}  // namespace

std::shared_ptr<PimApiTaskGetPimUinOnlineStatues> PimApiTaskGetPimUinOnlineStatues::initWithPimUins(
    platform::ArrayRef pimUins, std::weak_ptr<PimApiOnlineStatusDelegate> delegate) {
  auto task = std::make_shared<PimApiTaskGetPimUinOnlineStatues>();
  task->PimUins_ = std::move(pimUins);
  task->delegate_ = std::move(delegate);
  return task;
}

void PimApiTaskGetPimUinOnlineStatues::main() {
  // A rerun drops any earlier connection and bytes, so an old reply cannot mix with the new one.
  if (connection_) connection_->cancel();
  connection_.reset();
  stringData_.reset();
  const platform::URLRequest request(
      platform::URL::URLWithString(PimOpenApiUtility::urlStringWithPimUinsArray(PimUins_)),
      platform::URLRequestCachePolicy::UseProtocolCachePolicy, kTimeoutInterval);
  auto self = std::static_pointer_cast<PimApiTaskGetPimUinOnlineStatues>(shared_from_this());
  connection_ = platform::URLConnection::create(request, self);
  // Without a connection no callback will ever come, so the slot is freed here.
  if (!connection_) end();
}

void PimApiTaskGetPimUinOnlineStatues::connectionDidReceiveData(platform::URLConnection&, const platform::Data& data) {
  if (!stringData_) {
    stringData_.emplace();
    stringData_->reserve(kReplyCapacity);
  }
  stringData_->insert(stringData_->end(), data.begin(), data.end());
}

void PimApiTaskGetPimUinOnlineStatues::connectionDidFinishLoading(platform::URLConnection&) {
  // Keeps the task alive while end clears the connection, which may hold the last reference to it.
  auto keep = shared_from_this();
  connection_.reset();
  const platform::Data bytes = stringData_.value_or(platform::Data{});
  // Bytes that are not UTF-8 make no text, and so an empty answer.
  std::string reply(bytes.begin(), bytes.end());
  if (!platform::utf8::isValid(reply)) reply.clear();
  // The delegate is locked before end and called after it, so the slot is already free when the
  // answer arrives and the delegate can post another task.
  auto delegate = delegate_.lock();
  end();
  if (delegate) delegate->isOnlineResponse(PimOpenApiUtility::dictionaryWithReturnString(reply, PimUins_));
}

void PimApiTaskGetPimUinOnlineStatues::connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef&) {
  auto keep = shared_from_this();
  end();
}

void PimApiTaskGetPimUinOnlineStatues::end() {
  connection_.reset();
  stringData_.reset();
  finishRunning();
}

}  // namespace talvenor

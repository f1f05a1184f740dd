// An authentication challenge met while loading a URL: the protection
// space (a server's realm, a proxy's, or a server's TLS trust), the
// credential proposed from storage, how often credentials already failed,
// the response that carried it, and the sender that takes the answer.
//
// The answer is exactly one call on the sender: use a credential,
// continue without one, cancel, perform the default handling, or reject
// the space. A challenge may be answered later, on the thread the
// connection is scheduled on.
//
// Thread safety: immutable; answer on the connection's thread.
#pragma once

#include <memory>

#include "platform/foundation/error.h"
#include "platform/net/url_credential.h"
#include "platform/net/url_protection_space.h"
#include "platform/net/url_response.h"

namespace talvenor::platform {

class URLAuthenticationChallenge;

class URLAuthenticationChallengeSender {
 public:
  virtual ~URLAuthenticationChallengeSender() = default;
  virtual void useCredential(const URLCredentialRef& credential, const URLAuthenticationChallenge& challenge) = 0;
  virtual void continueWithoutCredential(const URLAuthenticationChallenge& challenge) = 0;
  virtual void cancelAuthenticationChallenge(const URLAuthenticationChallenge& challenge) = 0;
  virtual void performDefaultHandling(const URLAuthenticationChallenge& challenge) = 0;
  virtual void rejectProtectionSpaceAndContinue(const URLAuthenticationChallenge& challenge) = 0;
};

class URLAuthenticationChallenge final {
 public:
  URLAuthenticationChallenge(URLProtectionSpace space, URLCredentialRef proposedCredential, long previousFailureCount,
                             URLResponseRef failureResponse, ErrorRef error,
                             std::weak_ptr<URLAuthenticationChallengeSender> sender, long identifier)
      : space_(std::move(space)),
        proposed_(std::move(proposedCredential)),
        failures_(previousFailureCount),
        failureResponse_(std::move(failureResponse)),
        error_(std::move(error)),
        sender_(std::move(sender)),
        identifier_(identifier) {}

  const URLProtectionSpace& protectionSpace() const { return space_; }
  const URLCredentialRef& proposedCredential() const { return proposed_; }
  long previousFailureCount() const { return failures_; }
  const URLResponseRef& failureResponse() const { return failureResponse_; }
  const ErrorRef& error() const { return error_; }
  // nullptr once the connection is gone.
  std::shared_ptr<URLAuthenticationChallengeSender> sender() const { return sender_.lock(); }
  // Tells this challenge from earlier ones of the same connection.
  long identifier() const { return identifier_; }

 private:
  URLProtectionSpace space_;
  URLCredentialRef proposed_;
  long failures_;
  URLResponseRef failureResponse_;
  ErrorRef error_;
  std::weak_ptr<URLAuthenticationChallengeSender> sender_;
  long identifier_;
};

}  // namespace talvenor::platform

#include "net/ServiceHosts.h"

#include <cstdlib>
#include <unordered_map>

#include "platform/foundation/text.h"
#include "platform/foundation/url.h"

namespace talvenor {

namespace {

std::optional<std::string> environmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The host and port of an origin: what follows "://".
std::string authorityOf(const std::string& origin) {
  const auto start = origin.find("://");
  return start == std::string::npos ? origin : origin.substr(start + 3);
}

// The origin `lookup` gives under `name`, or `fallback` when it gives none
// that is usable.
std::string originOr(const ServiceHosts::Lookup& lookup, const char* name, std::string fallback) {
  if (auto value = lookup(name)) {
    if (auto origin = ServiceHosts::normalizedOrigin(*value)) return *origin;
  }
  return fallback;
}

}  // namespace

ServiceHosts::ServiceHosts(std::string origin)
    : ebookApiHost_(origin),
      ebookServiceHost_(origin),
      webSiteHost_(origin),
      bankServiceHost_(origin),
      secondSiteHost_(origin),
      storeLookupHost_(origin),
      adminHost_(origin),
      packageHost_(origin),
      videoHost_(origin),
      videoStreamAddress_(numericAddress(authorityOf(origin)).value_or(kDefaultVideoStreamAddress)),
      storeAppId_(kDefaultStoreAppId),
      accountMailDomain_(kDefaultAccountMailDomain),
      temporaryAccountPassword_(kDefaultTemporaryAccountPassword) {}

ServiceHosts ServiceHosts::current() { return fromLookup(environmentValue); }

std::string ServiceHosts::currentBankServiceHost() {
  // The answer depends on the two settings only: each thread keeps the last
  // answer with the settings it came from and gives it again while they
  // stand.
  struct Answer {
    std::optional<std::string> bank, common;
    std::string host;
  };
  thread_local std::optional<Answer> last;
  const char* bank = std::getenv(kBankServiceHostVariable);
  const char* common = std::getenv(kServiceHostVariable);
  auto unchanged = [](const std::optional<std::string>& kept, const char* now) {
    return now ? kept && *kept == now : !kept;
  };
  if (last && unchanged(last->bank, bank) && unchanged(last->common, common)) return last->host;
  const Lookup lookup = environmentValue;
  std::string host = originOr(lookup, kBankServiceHostVariable, originOr(lookup, kServiceHostVariable, kDefaultOrigin));
  auto kept = [](const char* value) { return value ? std::optional<std::string>(value) : std::nullopt; };
  last = Answer{kept(bank), kept(common), host};
  return host;
}

ServiceHosts ServiceHosts::fromLookup(const Lookup& lookup) {
  ServiceHosts hosts(originOr(lookup, kServiceHostVariable, kDefaultOrigin));
  auto pick = [&lookup](const char* name, std::string& field) { field = originOr(lookup, name, field); };
  pick(kEbookApiHostVariable, hosts.ebookApiHost_);
  pick(kEbookServiceHostVariable, hosts.ebookServiceHost_);
  pick(kWebSiteHostVariable, hosts.webSiteHost_);
  pick(kBankServiceHostVariable, hosts.bankServiceHost_);
  pick(kSecondSiteHostVariable, hosts.secondSiteHost_);
  pick(kStoreLookupHostVariable, hosts.storeLookupHost_);
  pick(kAdminHostVariable, hosts.adminHost_);
  pick(kPackageHostVariable, hosts.packageHost_);
  pick(kVideoHostVariable, hosts.videoHost_);
  if (auto value = lookup(kVideoStreamAddressVariable)) {
    if (auto address = numericAddress(*value)) hosts.videoStreamAddress_ = *address;
  }
  if (auto value = lookup(kStoreAppIdVariable); value && !value->empty()) hosts.storeAppId_ = *value;
  if (auto value = lookup(kAccountMailDomainVariable); value && !value->empty()) {
    hosts.accountMailDomain_ = *value;
  }
  if (auto value = lookup(kTemporaryAccountPasswordVariable); value && !value->empty()) {
    hosts.temporaryAccountPassword_ = *value;
  }
  return hosts;
}

std::optional<std::string> ServiceHosts::normalizedOrigin(std::string_view text) {
  // The same few settings are read for every URL made (a list of 200 bank
  // covers asks 200 times): each thread keeps the answers it parsed.
  constexpr std::size_t kRemembered = 16;
  thread_local std::unordered_map<std::string, std::optional<std::string>> parsed;
  if (auto found = parsed.find(std::string(text)); found != parsed.end()) return found->second;
  if (parsed.size() >= kRemembered) parsed.clear();
  return parsed[std::string(text)] = parseOrigin(text);
}

namespace {

// Whether a host name could name a host at all: at most 253 characters
// (one root dot aside) in labels of 1 to 63. An address ("[::1]",
// "127.0.0.1") has such labels too.
bool isHostNameOfUsableSize(std::string_view host) {
  if (host.starts_with('[')) return true;
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.size() > 253) return false;
  for (std::size_t from = 0;;) {
    const auto dot = host.find('.', from);
    const auto label = host.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
    if (label.empty() || label.size() > 63) return false;
    if (dot == std::string_view::npos) return true;
    from = dot + 1;
  }
}

}  // namespace

std::optional<std::string> ServiceHosts::parseOrigin(std::string_view text) {
  std::string origin(text);
  if (!origin.empty() && origin.back() == '/') origin.pop_back();
  auto url = platform::URL::URLWithString(origin);
  if (!url || !url->scheme() || !url->host() || url->host()->empty()) return std::nullopt;
  const std::string scheme = platform::lowercaseString(*url->scheme());
  if (scheme != "http" && scheme != "https") return std::nullopt;
  // Only an origin: the fixed paths are appended to it as they stand, and
  // its readers take what follows "://" as the host and port, so a user
  // part before the host would be read as part of the host.
  if (url->user() || !url->percentEncodedPath().empty() || url->query() || url->fragment()) return std::nullopt;
  // A name no resolver takes is a typo, not a host to wait on.
  if (!isHostNameOfUsableSize(*url->host())) return std::nullopt;
  // Scheme and host mean the same in any case; kept in lower case, so two
  // spellings of one origin are one text. What is left is the port's digits.
  return platform::lowercaseString(origin);
}

std::string ServiceHosts::adminServiceBase() const { return adminHost_ + "/index.php/Admin/"; }

std::string ServiceHosts::packageBase() const { return packageHost_ + "/"; }

std::optional<std::string> ServiceHosts::numericAddress(std::string_view text) {
  const auto colon = text.find(':');
  const std::string_view host = text.substr(0, colon);
  if (host.empty() || host.front() == '.' || host.back() == '.') return std::nullopt;
  for (char c : host) {
    if (c != '.' && (c < '0' || c > '9')) return std::nullopt;
  }
  if (colon != std::string_view::npos) {
    const std::string_view port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5) return std::nullopt;
    int number = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    // A port is 1 to 65535; "99999" names none.
    if (number < 1 || number > 65535) return std::nullopt;
  }
  return std::string(text);
}

std::string ServiceHosts::videoHostName() const { return authorityOf(videoHost_); }

std::string ServiceHosts::videoHostStreamAddress() const { return "rtmpt://" + videoHostName() + "/xxv/mp4:streams"; }

std::string ServiceHosts::videoNumericStreamPrefix() const {
  return "rtmpt://" + videoStreamAddress_ + "/xxv/mp4:streams/";
}

}  // namespace talvenor

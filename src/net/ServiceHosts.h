// Where the maker's services live: the origins of the service bases, the
// package host and the administration service, the application's store
// identifier, and the mail domain and password of temporary accounts.
//
// All of them are configuration, read from the process environment:
//
//   TALVENOR_SERVICE_HOST        one origin for every base at once
//   TALVENOR_EBOOK_API_HOST      the older "v1" API ("<origin>/api/v1/...")
//   TALVENOR_EBOOK_SERVICE_HOST  e-book sign-in, registration, book download
//   TALVENOR_WEB_SITE_HOST       topics, free books, feedback replies
//   TALVENOR_BANK_SERVICE_HOST   book and category lists, online exercises
//   TALVENOR_SECOND_SITE_HOST    the complete-set catalogue
//   TALVENOR_STORE_LOOKUP_HOST   the application-version lookup
//   TALVENOR_ADMIN_HOST          the administration service ("/index.php/Admin/")
//   TALVENOR_PACKAGE_HOST        bank packages
//   TALVENOR_VIDEO_HOST          the video service's web host (explanation videos)
//   TALVENOR_VIDEO_STREAM_ADDRESS  the stream server's numeric address
//                                ("127.0.0.1:18930": digits and dots, an optional port)
//   TALVENOR_STORE_APP_ID        the application's store identifier
//   TALVENOR_ACCOUNT_MAIL_DOMAIN the domain after "@" in temporary account names
//   TALVENOR_TEMPORARY_ACCOUNT_PASSWORD  the password temporary accounts register with
//
// A host value is an origin: "http://" or "https://", a host and an
// optional port, nothing before the host or after it
// ("http://127.0.0.1:18930"); one trailing "/" is dropped, and scheme and
// host, which mean the same in any case, are kept in lower case. A specific
// variable wins over TALVENOR_SERVICE_HOST, which wins over the default: the
// local stand-in for the maker's services on http://127.0.0.1:18930. A value
// that is not such an origin stops the launch (LaunchSettings); read here
// all the same, it is passed over, so a typo never sends requests to a
// malformed address.
//
// Thread safety: ServiceHosts is a plain value. `current()` reads the
// environment on every call; REQUIRES: nothing changes the environment
// while another thread reads it (tests set it before they start requests).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talvenor {

class ServiceHosts final {
 public:
  // The port the stand-in listens on when started without one, and so the
  // port of every default origin.
  static constexpr int kDefaultStandinPort = 18930;
  static constexpr const char* kDefaultOrigin = "http://127.0.0.1:18930";
  static constexpr const char* kDefaultStoreAppId = "100000001";
  static constexpr const char* kDefaultAccountMailDomain = "talvenor.local";
  // The password the maker's service expects of every temporary account.
  static constexpr const char* kDefaultTemporaryAccountPassword = "740592";

  // The names of the variables above.
  static constexpr const char* kServiceHostVariable = "TALVENOR_SERVICE_HOST";
  static constexpr const char* kEbookApiHostVariable = "TALVENOR_EBOOK_API_HOST";
  static constexpr const char* kEbookServiceHostVariable = "TALVENOR_EBOOK_SERVICE_HOST";
  static constexpr const char* kWebSiteHostVariable = "TALVENOR_WEB_SITE_HOST";
  static constexpr const char* kBankServiceHostVariable = "TALVENOR_BANK_SERVICE_HOST";
  static constexpr const char* kSecondSiteHostVariable = "TALVENOR_SECOND_SITE_HOST";
  static constexpr const char* kStoreLookupHostVariable = "TALVENOR_STORE_LOOKUP_HOST";
  static constexpr const char* kAdminHostVariable = "TALVENOR_ADMIN_HOST";
  static constexpr const char* kPackageHostVariable = "TALVENOR_PACKAGE_HOST";
  static constexpr const char* kVideoHostVariable = "TALVENOR_VIDEO_HOST";
  static constexpr const char* kVideoStreamAddressVariable = "TALVENOR_VIDEO_STREAM_ADDRESS";
  // The stream server's address when none is set and the video host names
  // no numeric address of its own: the stand-in's.
  static constexpr const char* kDefaultVideoStreamAddress = "127.0.0.1:18930";
  static constexpr const char* kStoreAppIdVariable = "TALVENOR_STORE_APP_ID";
  static constexpr const char* kAccountMailDomainVariable = "TALVENOR_ACCOUNT_MAIL_DOMAIN";
  static constexpr const char* kTemporaryAccountPasswordVariable = "TALVENOR_TEMPORARY_ACCOUNT_PASSWORD";

  // Answers the value of a setting by name, or nullopt when it is unset.
  using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

  // Every origin at `origin` (which must be a valid origin), the store
  // identifier and the temporary-account settings at their defaults; the
  // stream address is the origin's authority when that is numeric.
  explicit ServiceHosts(std::string origin = kDefaultOrigin);

  // The configuration the process environment gives.
  static ServiceHosts current();
  // The bank service host the process environment gives, as current()
  // has it, without reading the other hosts: a list asks it once a row.
  static std::string currentBankServiceHost();
  // The configuration that `lookup` gives, by the rules above.
  static ServiceHosts fromLookup(const Lookup& lookup);

  // The origin without a trailing "/", scheme and host in lower case, when
  // `text` is a usable host value.
  static std::optional<std::string> normalizedOrigin(std::string_view text);
  // The text when it is a numeric address: dotted digits, an optional
  // ":port" (1 to 65535).
  static std::optional<std::string> numericAddress(std::string_view text);

  const std::string& ebookApiHost() const { return ebookApiHost_; }
  const std::string& ebookServiceHost() const { return ebookServiceHost_; }
  const std::string& webSiteHost() const { return webSiteHost_; }
  const std::string& bankServiceHost() const { return bankServiceHost_; }
  const std::string& secondSiteHost() const { return secondSiteHost_; }
  const std::string& storeLookupHost() const { return storeLookupHost_; }
  const std::string& adminHost() const { return adminHost_; }
  const std::string& packageHost() const { return packageHost_; }
  // The video host's web address (an origin) and its host with the port.
  const std::string& videoHost() const { return videoHost_; }
  std::string videoHostName() const;
  const std::string& videoStreamAddress() const { return videoStreamAddress_; }
  const std::string& storeAppId() const { return storeAppId_; }
  const std::string& accountMailDomain() const { return accountMailDomain_; }
  const std::string& temporaryAccountPassword() const { return temporaryAccountPassword_; }

  // The administration service's base: the admin host followed by
  // "/index.php/Admin/", to which the screens append their paths.
  std::string adminServiceBase() const;
  // The package host followed by "/", the base the package URLs start from.
  std::string packageBase() const;
  // "rtmpt://" + the video host's name + "/xxv/mp4:streams": the stream
  // path that stands for the video host's web address.
  std::string videoHostStreamAddress() const;
  // "rtmpt://" + the stream server's address + "/xxv/mp4:streams/": the
  // prefix of a numeric stream path.
  std::string videoNumericStreamPrefix() const;

 private:
  // normalizedOrigin without the remembered answers.
  static std::optional<std::string> parseOrigin(std::string_view text);
  std::string ebookApiHost_;
  std::string ebookServiceHost_;
  std::string webSiteHost_;
  std::string bankServiceHost_;
  std::string secondSiteHost_;
  std::string storeLookupHost_;
  std::string adminHost_;
  std::string packageHost_;
  std::string videoHost_;
  std::string videoStreamAddress_;
  std::string storeAppId_;
  std::string accountMailDomain_;
  std::string temporaryAccountPassword_;
};

}  // namespace talvenor

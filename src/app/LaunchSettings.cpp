/*
 * Checks each setting the application reads against the same parser its reader uses, and collects
 * one problem line per value that would be refused. A ValueForm pairs an accepting function with
 * the words describing a valid value, plus flags for secrecy and for whether empty means default.
 * Setting ties a variable name to its form, and kSettings lists every setting grouped by reader.
 * problems walks kSettings in order through any lookup function; currentProblems feeds it the
 * process environment.
 */
#include "app/LaunchSettings.h"

#include <cstdlib>

#include "Tools/share/StrictNumber.h"
#include "Tools/share/UrlEndpoint.h"
#include "app/SettingProblemLine.h"
#include "platform/foundation/sandbox.h"
#include "platform/security/keychain_key.h"
#include "platform/security/trust.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"
#include "sdk/IraveziOpenApi_IOS/PimAppSettings.h"
#include "sdk/MX/MX4PCStore.h"
#include "sdk/MX/MX4PCUploadSettings.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "sdk/PimApi/JsPackageFetch.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/PimApi/PimApiSettings.h"
#include "sdk/social/ChirpAppKeys.h"
#include "sdk/social/OpenSdkBase.h"
#include "sdk/social/TribuAppKeys.h"
#include "sdk/tribuold/ROWebPage.h"

namespace talvenor {

namespace {

// What the values of a kind of setting must be: the reading code's own
// parser, and the words that say it after "it must be" (or "is not", for
// a secret, whose value is never shown).
struct ValueForm {
  // True when the reading code would take the value. Only values that are set, and not skipped as
  // empty defaults, reach it.
  bool (*accepts)(std::string_view value);
  // The requirement is quoted in the problem line after "it must be", or after "is not" for a
  // secret.
  const char* requirement;
  // Passed to settingProblemLine so that a secret's value is kept out of the line.
  bool secret = false;
  // When true, an empty value means the default and is skipped. kKeychainKey is the only form that
  // sets it false, so an empty keychain key still goes to its parser.
  bool emptyIsDefault = true;
};

// Used for free-text settings, which readers take as they stand, so any value passes.
bool anyText(std::string_view) { return true; }

// Accepted when ServiceHosts can normalise the value to an origin. This is the same call the host
// readers use.
const ValueForm kOrigin{
    [](std::string_view v) { return ServiceHosts::normalizedOrigin(v).has_value(); },
    "an http:// or https:// origin (a host and an optional port, nothing after them)"};
const ValueForm kHttpOrigin{
    [](std::string_view v) { return PimApiSettings::parseScriptHost(v).has_value(); },
    "an http:// origin (a host and an optional port, nothing after them)"};
const ValueForm kNumericAddress{
    [](std::string_view v) { return ServiceHosts::numericAddress(v).has_value(); },
    "a numeric address: dotted digits and an optional \":port\" of 1 to 65535 (as 127.0.0.1:18930)"};
const ValueForm kByteCount{
    [](std::string_view v) { return byteCountSetting(v).has_value(); },
    "a whole number of bytes above 0, in decimal digits only, below 2^63"};
// Reads the named file on every check, and accepts it when at least one certificate comes out of
// it.
const ValueForm kTrustAnchorsFile{
    [](std::string_view v) { return !platform::Trust::certificatesInAnchorsFile(std::string(v)).empty(); },
    "the path of a readable file holding root certificates (PEM, or one DER certificate)"};
// Accepted only when an RSA public key can be built from the file's certificate.
const ValueForm kScriptCertificateFile{
    [](std::string_view v) { return IVSDKRSACryptor::publicKeyOfCertificateFile(std::string(v)) != nullptr; },
    "the path of a readable file holding one DER certificate with an RSA key of 1024 bits or more"};
// Marked secret, and empty is not treated as a default.
const ValueForm kKeychainKey{
    [](std::string_view v) { return platform::keychainKeyFromSetting(v).has_value(); }, "64 hexadecimal digits",
    true, false};
const ValueForm kHostName{
    [](std::string_view v) { return PimApiSettings::parseReplyHostName(v).has_value(); },
    "a host name: letters, digits, \"-\" and \".\" only (no scheme, port or path)"};
const ValueForm kWebAddress{
    [](std::string_view v) { return PimApiSettings::parseStorePageURL(v).has_value(); },
    "an http:// or https:// URL with a host"};
const ValueForm kPimRedirectAddress{
    [](std::string_view v) { return PimApiSettings::parseRedirectURI(v).has_value(); },
    "printable ASCII without blanks, \"?\" or \"#\""};
// Uses isEndpointAddress from UrlEndpoint for both social platforms' redirect settings.
const ValueForm kRedirectURL{isEndpointAddress, "a URL with a scheme (as https://app.example/callback)"};
const ValueForm kPasteboardPrefix{PimAppSettings::isPasteboardPrefix,
                                  "a reverse-DNS prefix ending in a dot (as com.iravezi.)"};
// Marked secret, so the problem line never shows the format string.
const ValueForm kSaltFormat{IraveziOAuthText::isSaltFormat,
                            "a format with three \"%@\", for the access token, the app id and the open id in turn",
                            true};
// Marked secret, so the analytics key never appears in a problem line.
const ValueForm kAnalyticsKey{MX4PCUploadSettings::isUsableAnalyticsKey,
                              "a key of at most 512 bytes, the most RC4 takes", true};
const ValueForm kText{anyText, "any text"};
const ValueForm kSecretText{anyText, "any text", true};

// form refers to one of the namespace-level constants above, which live for the whole run.
struct Setting {
  const char* variable;
  const ValueForm& form;
};

// Every setting the application reads, by its reader.
const Setting kSettings[] = {
    // The maker's services (ServiceHosts).
    {ServiceHosts::kServiceHostVariable, kOrigin},
    {ServiceHosts::kEbookApiHostVariable, kOrigin},
    {ServiceHosts::kEbookServiceHostVariable, kOrigin},
    {ServiceHosts::kWebSiteHostVariable, kOrigin},
    {ServiceHosts::kBankServiceHostVariable, kOrigin},
    {ServiceHosts::kSecondSiteHostVariable, kOrigin},
    {ServiceHosts::kStoreLookupHostVariable, kOrigin},
    {ServiceHosts::kAdminHostVariable, kOrigin},
    {ServiceHosts::kPackageHostVariable, kOrigin},
    {ServiceHosts::kVideoHostVariable, kOrigin},
    {ServiceHosts::kVideoStreamAddressVariable, kNumericAddress},
    {ServiceHosts::kStoreAppIdVariable, kText},
    {ServiceHosts::kAccountMailDomainVariable, kText},
    {ServiceHosts::kTemporaryAccountPasswordVariable, kSecretText},
    // The peer platforms' hosts (PeerHosts).
    {PeerHosts::kPeerHostVariable, kOrigin},
    {PeerHosts::kPimOpenApiHostVariable, kOrigin},
    {PeerHosts::kPimPackageHostVariable, kOrigin},
    {PeerHosts::kPimWebHostVariable, kOrigin},
    {PeerHosts::kPimOAuthHostVariable, kOrigin},
    {PeerHosts::kTribuOAuthHostVariable, kOrigin},
    {PeerHosts::kTribuApiHostVariable, kOrigin},
    {PeerHosts::kChirpApiHostVariable, kOrigin},
    {PeerHosts::kTribuWidgetHostVariable, kOrigin},
    {PeerHosts::kTribuGraphHostVariable, kOrigin},
    {PeerHosts::kTribuPayHostVariable, kOrigin},
    {PeerHosts::kIraveziChirpOAuthHostVariable, kOrigin},
    {PeerHosts::kPimReportHostVariable, kOrigin},
    {PeerHosts::kPimPortalHostVariable, kOrigin},
    {PeerHosts::kPimPresenceHostVariable, kOrigin},
    {PeerHosts::kPimConnectHostVariable, kOrigin},
    {PeerHosts::kZAverWebHostVariable, kOrigin},
    // The Pim SDK (PimApiSettings, IVSDKRSACryptor, JsPackageFetch).
    {PimApiSettings::kReplyHostNameVariable, kHostName},
    {PimApiSettings::kStorePageURLVariable, kWebAddress},
    {PimApiSettings::kRedirectURIVariable, kPimRedirectAddress},
    {PimApiSettings::kScriptHostVariable, kHttpOrigin},
    {IVSDKRSACryptor::kCertificateVariable, kScriptCertificateFile},
    {JsPackageFetch::kMaxBytesVariable, kByteCount},
    // The Pim sign-in (PimAppSettings, IraveziOAuthText).
    {PimAppSettings::kAppIdVariable, kText},
    {PimAppSettings::kPasteboardPrefixVariable, kPasteboardPrefix},
    {IraveziOAuthText::kLoginSaltVariable, kSaltFormat},
    // The Pim analytics (MX4PCUploadSettings, MX4PCStoreSettings).
    {MX4PCUploadSettings::kCollectorHostVariable, kOrigin},
    {MX4PCUploadSettings::kAnalyticsKeyVariable, kAnalyticsKey},
    {MX4PCStoreSettings::kMaxStoreBytesVariable, kByteCount},
    // The social platforms' registrations (ChirpAppKeys, TribuAppKeys,
    // OpenSdkBase, ROWebPage).
    {ChirpAppKeys::kAppKeyVariable, kText},
    {ChirpAppKeys::kAppSecretVariable, kSecretText},
    {ChirpAppKeys::kRedirectURIVariable, kRedirectURL},
    {TribuAppKeys::kAppIdVariable, kText},
    {TribuAppKeys::kApiKeyVariable, kSecretText},
    {TribuAppKeys::kSecretKeyVariable, kSecretText},
    {TribuAppKeys::kPayPasswordVariable, kSecretText},
    {OpenSdkBase::kAppKeyVariable, kText},
    {OpenSdkBase::kAppSecretVariable, kSecretText},
    {OpenSdkBase::kRedirectUriVariable, kRedirectURL},
    {ROWebPage::kUserAgentTokenVariable, kText},
    // The device (the platform's trust, keychain and sandbox).
    {platform::Trust::kTrustAnchorsVariable, kTrustAnchorsFile},
    {platform::kKeychainKeyVariable, kKeychainKey},
    {platform::Sandbox::kDefaultHomeVariable, kText},
};

// Copies the name into a std::string because a string_view need not end in a null. An unset
// variable gives nullopt, while one set to empty gives "", which problems then judges by
// emptyIsDefault.
std::optional<std::string> environmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

// Lines come out in the order of kSettings; an empty result means every setting is usable.
std::vector<std::string> LaunchSettings::problems(const ServiceHosts::Lookup& lookup) {
  std::vector<std::string> lines;
  for (const Setting& setting : kSettings) {
    const std::optional<std::string> value = lookup(setting.variable);
    // A setting is skipped when it is unset, when it is empty and its form treats empty as the
    // default, or when its form accepts it. For example, an empty keychain key skips only the
    // first test and goes to accepts.
    if (!value || (value->empty() && setting.form.emptyIsDefault) || setting.form.accepts(*value)) continue;
    // The value is passed even for secrets; the secret flag lets settingProblemLine leave it out.
    lines.push_back(settingProblemLine(setting.variable, *value, setting.form.requirement, setting.form.secret));
  }
  return lines;
}

std::vector<std::string> LaunchSettings::currentProblems() { return problems(environmentValue); }

}  // namespace talvenor

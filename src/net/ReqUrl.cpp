/*
 * Builds each service operation's absolute URL by appending a fixed path to the origin that the
 * current configuration gives for its base. The "v1" operations go under HandleHostAndPro; every
 * other operation goes straight under its base's origin. Each getter reads the configuration
 * afresh through ServiceHosts, so a changed environment shows on the next call. Every getter
 * except getBankCoverUrl falls back to the default origin when the joined text does not parse.
 */
#include "net/ReqUrl.h"

#include <string_view>

#include "net/ServiceHosts.h"
#include "platform/foundation/format.h"

namespace talvenor {

namespace {

// Configured origins are checked to be plain origins and the paths are
// fixed ASCII, so the joined text always parses; the fallback only guards
// against a configuration that slipped past that check.
platform::URL urlFromText(const std::string& text) {
  if (auto url = platform::URL::URLWithString(text)) return *url;
  // The fallback drops the path as well, so such a request goes to the default origin itself.
  return *platform::URL::URLWithString(std::string(ServiceHosts::kDefaultOrigin));
}

platform::URL v1(std::string_view path) {
  return urlFromText(platform::format("%@%@", ReqUrl::HandleHostAndPro(), std::string(path)));
}

platform::URL ebookService(std::string_view path) {
  return urlFromText(ServiceHosts::current().ebookServiceHost() + std::string(path));
}

platform::URL webSite(std::string_view path) {
  return urlFromText(ServiceHosts::current().webSiteHost() + std::string(path));
}

platform::URL bankService(std::string_view path) {
  // Uses currentBankServiceHost instead of current(), so only the two bank settings are read; bank
  // lists build one URL per row.
  return urlFromText(ServiceHosts::currentBankServiceHost() + std::string(path));
}

platform::URL secondSite(std::string_view path) {
  return urlFromText(ServiceHosts::current().secondSiteHost() + std::string(path));
}

}  // namespace

std::string ReqUrl::HandleHostAndPro() {
  // The host is already normalized without a trailing "/", so joining it with "/api/" never
  // doubles the slash.
  return platform::format("%@/api/%@", ServiceHosts::current().ebookApiHost(), "v1");
}

platform::URL ReqUrl::getHelpUrl() { return v1("/help.php"); }
platform::URL ReqUrl::getBook_DetailUrl() { return v1("/book_detail.php"); }
platform::URL ReqUrl::getTopicUrl() { return webSite("/Virude/ajax/AppSpecial.ashx"); }
platform::URL ReqUrl::getFreeBooksUrl() { return webSite("/Virude/ajax/AppFreeEbook.ashx"); }
platform::URL ReqUrl::getPlomiBooksList() { return bankService("/app/GetEbookForOrder.ashx"); }
platform::URL ReqUrl::getClassDetail() { return bankService("/app/GetBooksListByTypeId.ashx"); }
platform::URL ReqUrl::getCooperateBooksUrl() { return bankService("/app/UserOrderOtherBuy.ashx"); }
platform::URL ReqUrl::getCorrelationBooksUrl() { return bankService("/app/ConfigEbook.ashx"); }
platform::URL ReqUrl::getUserOrderListUrl() { return bankService("/app/GetUserOrderList.ashx"); }
std::optional<platform::URL> ReqUrl::getBankCoverUrl(const std::string& examId) {
  // The id is appended as it stands and there is no fallback, so an id the parser rejects gives
  // nullopt instead of a default-origin URL; for example, id "42" ends the URL in
  // "GetImgUrl.ashx?id=42".
  return platform::URL::URLWithString(ServiceHosts::currentBankServiceHost() + "/app/GetImgUrl.ashx?id=" + examId);
}
platform::URL ReqUrl::getNewOnlineDoExcerciseURL() { return bankService("/app/GetClassList.ashx"); }
platform::URL ReqUrl::getPushNotifys() { return webSite("/Virude/ajax/GetUserFeedbackList.ashx"); }
platform::URL ReqUrl::getTellSeverIssueIsReaded() { return webSite("/Virude/ajax/IsReadReplyContent.ashx"); }
platform::URL ReqUrl::getDetailIssueInfoURL() { return webSite("/Virude/ajax/GetUserFeedbackDetail.ashx"); }
// Joined here instead of through a helper, but it falls back to the default origin in the same
// way.
platform::URL ReqUrl::getCheckUpdateURL() { return urlFromText(ServiceHosts::current().storeLookupHost() + "/lookup"); }

platform::URL ReqUrl::getUser_LoginUrl() { return ebookService("/EBookMobileService/MobileUserLogin.ashx"); }
platform::URL ReqUrl::getUser_RegUrl() { return ebookService("/EBookMobileService/MobileUserReg.ashx"); }
platform::URL ReqUrl::getDownlodBookUrl() { return ebookService("/EbookMobileService/MobileEbookDownloding.ashx"); }
platform::URL ReqUrl::getUser_ServiceUrl() { return v1("/user_service.php"); }
platform::URL ReqUrl::getUser_LoginOutUrl() { return v1("/user_loginout.php"); }
platform::URL ReqUrl::getUser_Other_LoginUrl() { return v1("/user_other_login.php"); }
platform::URL ReqUrl::getBook_ClassUrl() { return v1("/book_class.php"); }
platform::URL ReqUrl::getBook_ListUrl() { return v1("/book_list.php"); }
platform::URL ReqUrl::getStart_ImgUrl() { return v1("/start_img.php"); }
platform::URL ReqUrl::getAdvUrl() { return v1("/adv.php"); }
platform::URL ReqUrl::getCheck_VersionUrl() { return v1("/check_version.php"); }
platform::URL ReqUrl::getFeedBackUrl() { return v1("/feedback.php"); }
platform::URL ReqUrl::getAboutUrl() { return v1("/about.php"); }
platform::URL ReqUrl::getFullSetBooksInfoUrl() { return secondSite("/app/GetAllBooks.ashx"); }
// Gives the same URL as getFullSetBooksInfoUrl.
platform::URL ReqUrl::getFullSetBooksCuntUrl() { return secondSite("/app/GetAllBooks.ashx"); }

}  // namespace talvenor

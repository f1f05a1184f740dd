// The table of service URLs: one absolute URL per operation of the maker's
// services, made of a configured origin (ServiceHosts) and a fixed path.
//
// The "v1" operations sit under the e-book API base, the e-book API host
// followed by "/api/v1"; every other getter is its base's origin followed
// by its whole path. Some getters have no sender yet; they are kept so the
// table stays complete.
//
// Thread safety: stateless class operations; each call reads the current
// configuration (see ServiceHosts for its contract).
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/url.h"

namespace talvenor {

class ReqUrl final {
 public:
  ReqUrl() = delete;

  // The e-book API base: the e-book API host, "/api/" and the version "v1".
  static std::string HandleHostAndPro();

  // Operations the screens send.
  static platform::URL getHelpUrl();
  static platform::URL getBook_DetailUrl();
  static platform::URL getTopicUrl();
  static platform::URL getFreeBooksUrl();
  static platform::URL getPlomiBooksList();
  static platform::URL getClassDetail();
  static platform::URL getCooperateBooksUrl();
  static platform::URL getCorrelationBooksUrl();
  static platform::URL getNewOnlineDoExcerciseURL();
  static platform::URL getPushNotifys();
  static platform::URL getTellSeverIssueIsReaded();
  static platform::URL getDetailIssueInfoURL();
  static platform::URL getCheckUpdateURL();
  static platform::URL getUserOrderListUrl();
  // The cover of a bank by its id ("app/GetImgUrl.ashx?id="); none when
  // the id does not fit into an address.
  static std::optional<platform::URL> getBankCoverUrl(const std::string& examId);

  // Operations nothing sends yet.
  static platform::URL getUser_LoginUrl();
  static platform::URL getUser_RegUrl();
  static platform::URL getDownlodBookUrl();
  static platform::URL getUser_ServiceUrl();
  static platform::URL getUser_LoginOutUrl();
  static platform::URL getUser_Other_LoginUrl();
  static platform::URL getBook_ClassUrl();
  static platform::URL getBook_ListUrl();
  static platform::URL getStart_ImgUrl();
  static platform::URL getAdvUrl();
  static platform::URL getCheck_VersionUrl();
  static platform::URL getFeedBackUrl();
  static platform::URL getAboutUrl();
  static platform::URL getFullSetBooksInfoUrl();
  static platform::URL getFullSetBooksCuntUrl();
};

}  // namespace talvenor

// Every service URL getter, byte for byte, against configured hosts.
#include "net/ReqUrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "net/ServiceHosts.h"
#include "support/scoped_environment.h"

namespace talvenor {
namespace {

using testing::ScopedEnvironment;

class ReqUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set(ServiceHosts::kServiceHostVariable, "http://fallback.invalid");
    env_.set(ServiceHosts::kEbookApiHostVariable, "http://ebook-api.test");
    env_.set(ServiceHosts::kEbookServiceHostVariable, "http://ebook-service.test");
    env_.set(ServiceHosts::kWebSiteHostVariable, "http://web.test");
    env_.set(ServiceHosts::kBankServiceHostVariable, "http://bank.test");
    env_.set(ServiceHosts::kSecondSiteHostVariable, "http://second.test");
    env_.set(ServiceHosts::kStoreLookupHostVariable, "http://store.test");
  }
  ScopedEnvironment env_;
};

struct GetterCase {
  const char* name;
  std::function<platform::URL()> getter;
  const char* url;
};

TEST_F(ReqUrlTest, EveryGetterAnswersItsBaseAndPath) {
  const std::vector<GetterCase> cases = {
      {"getHelpUrl", ReqUrl::getHelpUrl, "http://ebook-api.test/api/v1/help.php"},
      {"getBook_DetailUrl", ReqUrl::getBook_DetailUrl, "http://ebook-api.test/api/v1/book_detail.php"},
      {"getTopicUrl", ReqUrl::getTopicUrl, "http://web.test/Virude/ajax/AppSpecial.ashx"},
      {"getFreeBooksUrl", ReqUrl::getFreeBooksUrl, "http://web.test/Virude/ajax/AppFreeEbook.ashx"},
      {"getPlomiBooksList", ReqUrl::getPlomiBooksList, "http://bank.test/app/GetEbookForOrder.ashx"},
      {"getClassDetail", ReqUrl::getClassDetail, "http://bank.test/app/GetBooksListByTypeId.ashx"},
      {"getCooperateBooksUrl", ReqUrl::getCooperateBooksUrl, "http://bank.test/app/UserOrderOtherBuy.ashx"},
      {"getCorrelationBooksUrl", ReqUrl::getCorrelationBooksUrl, "http://bank.test/app/ConfigEbook.ashx"},
      {"getNewOnlineDoExcerciseURL", ReqUrl::getNewOnlineDoExcerciseURL, "http://bank.test/app/GetClassList.ashx"},
      {"getPushNotifys", ReqUrl::getPushNotifys, "http://web.test/Virude/ajax/GetUserFeedbackList.ashx"},
      {"getTellSeverIssueIsReaded", ReqUrl::getTellSeverIssueIsReaded,
       "http://web.test/Virude/ajax/IsReadReplyContent.ashx"},
      {"getDetailIssueInfoURL", ReqUrl::getDetailIssueInfoURL,
       "http://web.test/Virude/ajax/GetUserFeedbackDetail.ashx"},
      {"getCheckUpdateURL", ReqUrl::getCheckUpdateURL, "http://store.test/lookup"},
      {"getUser_LoginUrl", ReqUrl::getUser_LoginUrl,
       "http://ebook-service.test/EBookMobileService/MobileUserLogin.ashx"},
      {"getUser_RegUrl", ReqUrl::getUser_RegUrl, "http://ebook-service.test/EBookMobileService/MobileUserReg.ashx"},
      {"getDownlodBookUrl", ReqUrl::getDownlodBookUrl,
       "http://ebook-service.test/EbookMobileService/MobileEbookDownloding.ashx"},
      {"getUser_ServiceUrl", ReqUrl::getUser_ServiceUrl, "http://ebook-api.test/api/v1/user_service.php"},
      {"getUser_LoginOutUrl", ReqUrl::getUser_LoginOutUrl, "http://ebook-api.test/api/v1/user_loginout.php"},
      {"getUser_Other_LoginUrl", ReqUrl::getUser_Other_LoginUrl,
       "http://ebook-api.test/api/v1/user_other_login.php"},
      {"getBook_ClassUrl", ReqUrl::getBook_ClassUrl, "http://ebook-api.test/api/v1/book_class.php"},
      {"getBook_ListUrl", ReqUrl::getBook_ListUrl, "http://ebook-api.test/api/v1/book_list.php"},
      {"getStart_ImgUrl", ReqUrl::getStart_ImgUrl, "http://ebook-api.test/api/v1/start_img.php"},
      {"getAdvUrl", ReqUrl::getAdvUrl, "http://ebook-api.test/api/v1/adv.php"},
      {"getCheck_VersionUrl", ReqUrl::getCheck_VersionUrl, "http://ebook-api.test/api/v1/check_version.php"},
      {"getFeedBackUrl", ReqUrl::getFeedBackUrl, "http://ebook-api.test/api/v1/feedback.php"},
      {"getAboutUrl", ReqUrl::getAboutUrl, "http://ebook-api.test/api/v1/about.php"},
      {"getFullSetBooksInfoUrl", ReqUrl::getFullSetBooksInfoUrl, "http://second.test/app/GetAllBooks.ashx"},
      {"getFullSetBooksCuntUrl", ReqUrl::getFullSetBooksCuntUrl, "http://second.test/app/GetAllBooks.ashx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.getter().absoluteString(), c.url);
  }
}

TEST_F(ReqUrlTest, TheEbookApiBaseIsTheHostTheApiFolderAndVersion) {
  EXPECT_EQ(ReqUrl::HandleHostAndPro(), "http://ebook-api.test/api/v1");
}

TEST(ReqUrlDefaults, WithoutConfigurationEveryGetterPointsAtTheLocalStandin) {
  ScopedEnvironment env;
  for (const char* name :
       {ServiceHosts::kServiceHostVariable, ServiceHosts::kEbookApiHostVariable,
        ServiceHosts::kBankServiceHostVariable, ServiceHosts::kWebSiteHostVariable}) {
    env.set(name, "");  // an empty value is not an origin and so is ignored
  }
  EXPECT_EQ(ReqUrl::getHelpUrl().absoluteString(), "http://127.0.0.1:18930/api/v1/help.php");
  EXPECT_EQ(ReqUrl::getPlomiBooksList().absoluteString(), "http://127.0.0.1:18930/app/GetEbookForOrder.ashx");
  EXPECT_EQ(ReqUrl::getTopicUrl().absoluteString(), "http://127.0.0.1:18930/Virude/ajax/AppSpecial.ashx");
}

TEST(ReqUrlDefaults, OneCommonHostMovesEveryBase) {
  ScopedEnvironment env;
  for (const char* name :
       {ServiceHosts::kEbookApiHostVariable, ServiceHosts::kEbookServiceHostVariable,
        ServiceHosts::kWebSiteHostVariable, ServiceHosts::kBankServiceHostVariable,
        ServiceHosts::kSecondSiteHostVariable, ServiceHosts::kStoreLookupHostVariable}) {
    env.set(name, "");
  }
  env.set(ServiceHosts::kServiceHostVariable, "http://127.0.0.1:40001/");
  EXPECT_EQ(ReqUrl::getAboutUrl().absoluteString(), "http://127.0.0.1:40001/api/v1/about.php");
  EXPECT_EQ(ReqUrl::getUser_RegUrl().absoluteString(),
            "http://127.0.0.1:40001/EBookMobileService/MobileUserReg.ashx");
  EXPECT_EQ(ReqUrl::getFullSetBooksInfoUrl().absoluteString(), "http://127.0.0.1:40001/app/GetAllBooks.ashx");
  EXPECT_EQ(ReqUrl::getCheckUpdateURL().absoluteString(), "http://127.0.0.1:40001/lookup");
}

// The bank service getters read that host alone; they must agree with the
// whole configuration whatever the two settings behind it hold.
TEST(ReqUrlDefaults, BankServiceUrlsFollowTheBankHostAsTheWholeConfigurationHasIt) {
  struct Setting {
    const char* common;  // nullptr: not set
    const char* bank;
    const char* origin;
  };
  const std::vector<Setting> settings = {
      {nullptr, nullptr, "http://127.0.0.1:18930"},
      {"http://common.test/", nullptr, "http://common.test"},
      {nullptr, "http://bank.test", "http://bank.test"},
      {"http://common.test", "https://bank.test:8443/", "https://bank.test:8443"},
      {"http://common.test", "http://bank.test/path", "http://common.test"},
      {"ftp://common.test", "", "http://127.0.0.1:18930"},
      // Changed back and forth: each change is seen.
      {nullptr, nullptr, "http://127.0.0.1:18930"},
      {"http://common.test", nullptr, "http://common.test"},
      {"http://other.test", nullptr, "http://other.test"},
      {"http://other.test", "http://bank.test", "http://bank.test"},
      {"http://other.test", nullptr, "http://other.test"},
  };
  for (const Setting& setting : settings) {
    ScopedEnvironment env;
    for (auto [name, value] : {std::pair{ServiceHosts::kServiceHostVariable, setting.common},
                               std::pair{ServiceHosts::kBankServiceHostVariable, setting.bank}}) {
      if (value) {
        env.set(name, value);
      } else {
        env.unset(name);
      }
    }
    const std::string origin = setting.origin;
    EXPECT_EQ(ServiceHosts::currentBankServiceHost(), ServiceHosts::current().bankServiceHost()) << origin;
    EXPECT_EQ(ServiceHosts::currentBankServiceHost(), origin);
    EXPECT_EQ(ReqUrl::getBankCoverUrl("41")->absoluteString(), origin + "/app/GetImgUrl.ashx?id=41");
    EXPECT_EQ(ReqUrl::getUserOrderListUrl().absoluteString(), origin + "/app/GetUserOrderList.ashx");
  }
}

}  // namespace
}  // namespace talvenor

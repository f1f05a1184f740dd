// The application's whole road as a user takes it, through the runner's
// driver commands, against both stand-ins in-process on loopback, in a
// fresh sandbox under the virtual clock: the first start with its
// temporary account, the catalogue, a bank downloaded and opened, practice
// online and offline, the bank's statistics, feedback and a pushed reply,
// sign-up and sign-in, Pim, Tarra Chirp and Tribu sign-ins through their
// web pages and the simulated Pim and Tribu applications, and the log-out
// entry. Afterwards nothing secret is in the sandbox in the clear
// and no connection went anywhere but loopback. A second road has the services misbehave once at chosen steps
// and still ends at its last step with nothing lost.
#include <gtest/gtest.h>

#include <string>

#include "net/ServiceHosts.h"
#include "road/road_fixture.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"
#include "sdk/MX/MX4PCUploadSettings.h"
#include "sdk/social/ChirpAppKeys.h"
#include "sdk/social/OpenSdkBase.h"
#include "sdk/social/TribuAppKeys.h"
#include "sdk/tribuold/ROWebPage.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

TEST_F(RoadTest, FromTheFirstStartToSigningInAgain) {
  firstStartWithATemporaryAccount();
  bankFromTheCatalogueAndAChapterOnline();
  bankDownloadedAndOpened();
  chapterAndPaperOffline();
  statisticsOfTheBank();
  feedbackWithAScreenshotAndAPushedReply();
  signUpThenSignIn();
  signInThroughPimByPageAndByApplication();
  signInThroughTarraChirpTwice();
  signInThroughTribuByPageAndByApplication();
  logOutEntryKeepsTheAccountUntilTheNextSignIn();
  EXPECT_FALSE(session_.anyFailed()) << out_.str();

  // Nothing secret lies in the sandbox in the clear: not the typed
  // password, not a token the peer stand-in issued, not a built-in secret.
  std::vector<std::string> secrets = {kReaderPassword,
                                      ServiceHosts::current().temporaryAccountPassword(),
                                      TribuAppKeys::current().secretKey,
                                      ChirpAppKeys::current().appSecret,
                                      MX4PCUploadSettings::current().analyticsKey,
                                      OpenSdkBase::getAppSecret(),
                                      IraveziOAuthText::loginSalt(),
                                      ROWebPage::userAgentToken()};
  for (const auto& token : peers_->pimAuthorizer().tokens()) secrets.push_back(token);
  // The tokens the peer stand-in issued come back on the calls made with them.
  std::size_t peerTokens = 0;
  for (const auto& request : peers_->requests().all()) {
    if (auto token = request.field("access_token"); token && !token->empty()) {
      secrets.push_back(*token);
      ++peerTokens;
    }
  }
  EXPECT_GT(peerTokens, 0u);
  for (const auto& secret : secrets) {
    ASSERT_FALSE(secret.empty());
    EXPECT_TRUE(filesHolding(secret).empty()) << secret << " in " << filesHolding(secret).front();
  }

  // The search above reads what the stores keep: the account's name is there.
  EXPECT_FALSE(filesHolding(kReaderMail).empty());

  // Every connection went to loopback.
  const auto addresses = connections();
  EXPECT_FALSE(addresses.empty());
  for (const auto& address : addresses) EXPECT_TRUE(address.starts_with("127.") || address == "::1") << address;
}

// The services misbehave once at chosen steps: a bank part's connection
// dropped, a reply poll dropped, a sign-in refused, the analytics
// collector failing during a Pim sign-in. The road still ends at its last
// step, and nothing is lost: the bank is whole, the reply is read, the
// account is signed in, every analytics event reaches the collector later.
TEST_F(RoadTest, MisbehavingServicesOnceOnTheWayStillEndAtTheLastStep) {
  firstStartWithATemporaryAccount();
  bankFromTheCatalogueAndAChapterOnline();
  bankDownloadedAndOpened(/*partDropped=*/true);
  chapterAndPaperOffline();
  statisticsOfTheBank();
  feedbackWithAScreenshotAndAPushedReply();
  unreadReplyPolledAfterARelaunch(/*firstPollFails=*/true);
  signUpThenSignIn(/*firstRefused=*/true);
  pimSignInsWhileTheCollectorFailsThenAnswers();
  logOutEntryKeepsTheAccountUntilTheNextSignIn();
  EXPECT_FALSE(session_.anyFailed()) << out_.str();
}

}  // namespace
}  // namespace talvenor::testing

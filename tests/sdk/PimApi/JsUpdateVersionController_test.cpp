/*
 * Exercises JsUpdateVersionController against a finaljs folder in the sandbox caches and the
 * standard user defaults. The fixture creates the folder, can write verify.json into it, and can
 * back-date the stored last update time that getTimerDelay reads. The tests cover storing and
 * clearing version info, which frequency values are kept, how the delay follows from frequency and
 * last update, and how the keys of verify.json become the ordered script paths returned by
 * getFinalJsPaths and getJsInfo.
 */
#include "sdk/PimApi/JsUpdateVersionController.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/user_defaults.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Date;
using platform::UserDefaults;
using platform::Value;

class JsUpdateVersionControllerTest : public SandboxTest {
 protected:
  // controller_ is declared after folder_, so it is built with the finished path; the folder
  // itself is created only in the body.
  JsUpdateVersionControllerTest() : folder_(sandbox().caches() + "/finaljs"), controller_(folder_) {
    platform::FileManager::defaultManager().createDirectoryAtPath(folder_, true);
  }
  void writeVerifyJson(const std::string& text) {
    platform::FileManager::defaultManager().writeData(platform::Data(text.begin(), text.end()),
                                                      folder_ + "/verify.json", true);
  }
  void setLastUpdate(double minutesAgo) {
    // Stores a date minutesAgo minutes before now under kLastUpdateTimeKey; a negative value puts
    // that date in the future.
    UserDefaults::standardUserDefaults()->setObject(
        Value(Date::dateWithTimeIntervalSince1970(Date::now().timeIntervalSince1970() - minutesAgo * 60)),
        JsUpdateVersionController::kLastUpdateTimeKey);
  }

  std::string folder_;
  JsUpdateVersionController controller_;
};

TEST_F(JsUpdateVersionControllerTest, VersionInfoIsStoredAndClearedWithoutTheLastUpdateTime) {
  EXPECT_FALSE(controller_.isUpdated());
  EXPECT_FALSE(JsUpdateVersionController::getVersion());
  EXPECT_EQ(controller_.getFinalFrequency(), 30);
  // With nothing stored, getFinalFrequency falls back to 30 and the delay is 0.
  EXPECT_EQ(controller_.getTimerDelay(), 0) << "no last update time";

  controller_.setVersionInfo("2", Value(45), false);
  EXPECT_TRUE(controller_.isUpdated());
  EXPECT_EQ(controller_.latestVersion(), "2");
  EXPECT_EQ(controller_.getFrequency(), 45);
  // Passing false records the version and frequency but sets no last update time.
  EXPECT_FALSE(controller_.getLastUpdateTime()) << "the built-in package has none";

  // Passing true stamps the last update time with the current time, so it must lie within five
  // seconds of now.
  controller_.setVersionInfo("3", Value(45), true);
  ASSERT_TRUE(controller_.getLastUpdateTime());
  EXPECT_LT(std::abs(controller_.getLastUpdateTime()->timeIntervalSinceNow()), 5.0);

  // Clearing resets the version and frequency, while the last update time stays.
  controller_.clearVersionInfo();
  EXPECT_FALSE(controller_.isUpdated());
  EXPECT_FALSE(controller_.latestVersion());
  EXPECT_EQ(controller_.getFrequency(), 0);
  EXPECT_TRUE(controller_.getLastUpdateTime()) << "kept";
}

// Only positive whole numbers are kept: 7.0 is stored as 7, while 2.5, a string, an absent value,
// a boolean and 1e300 (past the range of long) are all stored as 0, which getFinalFrequency turns
// into 30.
TEST_F(JsUpdateVersionControllerTest, FrequenciesThatAreNoPositiveWholeMinutesAreStoredAsZero) {
  struct Case {
    Value frequency;
    long stored;
  } cases[] = {{Value(30), 30},   {Value(1), 1},       {Value(0), 0},         {Value(-5), 0},
               {Value(2.5), 0},   {Value(7.0), 7},     {Value("30"), 0},      {Value(), 0},
               {Value(1e300), 0}, {Value(true), 0}};
  for (const Case& c : cases) {
    controller_.setVersionInfo("1", c.frequency, false);
    EXPECT_EQ(controller_.getFrequency(), c.stored) << c.frequency.description();
    EXPECT_EQ(controller_.getFinalFrequency(), c.stored == 0 ? 30 : c.stored);
  }
}

// The delay is the frequency minus the minutes since the last update, truncated and floored at 0;
// for example, 30 − 10.5 = 19.5 gives 19, and a date in the future gives the full 30.
TEST_F(JsUpdateVersionControllerTest, TheTimerDelayIsWhatIsLeftOfTheStoredFrequency) {
  VirtualClock clock;
  struct Case {
    long frequency;
    double minutesAgo;
    long delay;
  } cases[] = {
      {30, 10, 20},   // the Part's example
      {30, 10.5, 19}, // truncated to whole minutes
      {30, 31, 0},    // more than the frequency has passed
      {30, 30, 0},
      {0, 5, 0},      // a stored 0 starts at once, though checks come every 30
      {30, -60, 30},  // a last time in the future counts as now
  };
  for (const Case& c : cases) {
    controller_.setVersionInfo("1", Value(c.frequency), false);
    setLastUpdate(c.minutesAgo);
    EXPECT_EQ(controller_.getTimerDelay(), c.delay) << c.frequency << " / " << c.minutesAgo;
  }
}

// The init_js entry is placed first, and the rest keep their order in the file (zeta before
// alpha); a trailing _js becomes .js, and other keys are used as file names unchanged.
TEST_F(JsUpdateVersionControllerTest, ScriptsLoadInitFirstThenInTheListedOrder) {
  EXPECT_TRUE(controller_.getFinalJsPaths().empty()) << "no verify.json";
  EXPECT_FALSE(controller_.getJsInfo());

  writeVerifyJson(R"({"zeta_js":"a","init_js":"b","alpha_js":"c","plain":"d","my_lib_js":"e"})");
  const std::vector<std::string> expected = {folder_ + "/init.js", folder_ + "/zeta.js", folder_ + "/alpha.js",
                                             folder_ + "/plain", folder_ + "/my_lib.js"};
  EXPECT_EQ(controller_.getFinalJsPaths(), expected);
  // getJsInfo needs both a usable verify.json and an installed version.
  EXPECT_FALSE(controller_.getJsInfo()) << "nothing installed yet";
  controller_.setVersionInfo("1", Value(30), false);
  auto info = controller_.getJsInfo();
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->isUpdated());
  EXPECT_EQ(info->folder(), folder_);
  EXPECT_EQ(info->files(), expected);

  struct Case {
    const char* verifyJson;
  } unusable[] = {{"not json"}, {"[]"}, {"{}"}, {R"({"../x_js":"a"})"}, {R"({"a/b_js":"a"})"},
                  {R"({"a\\b_js":"a"})"}, {R"({"":"a"})"}, {R"({"init_js":"a","..":"b"})"}};
  for (const Case& c : unusable) {
    writeVerifyJson(c.verifyJson);
    EXPECT_TRUE(controller_.getFinalJsPaths().empty()) << c.verifyJson;
    EXPECT_FALSE(controller_.getJsInfo()) << c.verifyJson;
  }
}

}  // namespace
}  // namespace talvenor::testing

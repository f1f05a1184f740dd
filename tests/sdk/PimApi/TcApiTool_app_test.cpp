// The SDK tools that read the application: its Info dictionary's URL
// schemes and resource entry, and its windows, which slide aside while an
// SDK screen shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/bundle.h"
#include "platform/foundation/collections.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "sdk/PimApi/TcApiTool.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::Dictionary;
using platform::Rect;

// A main bundle whose Info.plist holds `entries` (XML plist text of the
// dictionary's inside) for the scope of a test.
class InfoDictionaryTest : public ::testing::Test {
 protected:
  // The main bundle path and the temporary folder are restored and removed even if the test failed
  // midway.
  ~InfoDictionaryTest() override {
    platform::Bundle::setMainBundlePath(previous_);
    std::filesystem::remove_all(folder_);
  }
  // Each call overwrites the same Info.plist, so cases in a loop replace one another instead of
  // adding up.
  void useInfo(const std::string& entries) {
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ + "/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << entries << "</dict>\n</plist>\n";
    platform::Bundle::setMainBundlePath(folder_);
  }

  // Declaration order matters: folder_'s initializer reads sandbox_, and previous_ is captured
  // before any useInfo repoints the bundle.
  testing::ScopedSandbox sandbox_;
  const std::string previous_ = platform::Bundle::mainBundle()->bundlePath();
  const std::string folder_ = sandbox_.temporary() + "/bundle";
};

TEST_F(InfoDictionaryTest, SchemeChecksReadTheUrlTypes) {
  struct Case {
    const char* name;
    const char* entries;
    bool registered;
  };
  // The list mixes entries the lookup has to get past: a dictionary without schemes, one whose
  // schemes is a string, an item that is not a dictionary, and last an array listing the scheme
  // second.
  const char* kTypes =
      "<key>CFBundleURLTypes</key><array>"
      "<dict><key>CFBundleURLName</key><string>other</string></dict>"
      "<dict><key>CFBundleURLSchemes</key><string>iravezi107364825</string></dict>"
      "<string>not a dictionary</string>"
      "<dict><key>CFBundleURLSchemes</key><array><string>first</string><string>iravezi107364825</string></array></dict>"
      "</array>";
  const Case cases[] = {
      {"listed", kTypes, true},
      {"no URL types", "<key>CFBundleName</key><string>x</string>", false},
      {"URL types not a list", "<key>CFBundleURLTypes</key><string>iravezi107364825</string>", false},
      {"schemes not a list anywhere",
       "<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLSchemes</key><integer>1</integer></dict></array>",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useInfo(c.entries);
    EXPECT_EQ(TcApiTool::isRegistSchemeInfoPlistFile("iravezi107364825"), c.registered);
    // Only the whole scheme matches, not a prefix, and no scheme at all is never registered.
    EXPECT_FALSE(TcApiTool::isRegistSchemeInfoPlistFile("iravezi1"));
    EXPECT_FALSE(TcApiTool::isRegistSchemeInfoPlistFile(std::nullopt));
    // The script-facing variant takes the scheme from "appSchema" and answers with the strings
    // "YES" or "NO".
    EXPECT_EQ(TcApiTool::jsIsRegistSchemeInfoPlistFile(Dictionary::make({{"appSchema", "iravezi107364825"}})),
              c.registered ? "YES" : "NO");
  }
  // A missing key or no dictionary gives no answer at all, while a non-string scheme gives "NO".
  EXPECT_EQ(TcApiTool::jsIsRegistSchemeInfoPlistFile(Dictionary::make()), std::nullopt);
  EXPECT_EQ(TcApiTool::jsIsRegistSchemeInfoPlistFile(nullptr), std::nullopt);
  EXPECT_EQ(TcApiTool::jsIsRegistSchemeInfoPlistFile(Dictionary::make({{"appSchema", 5}})), "NO");
}

TEST_F(InfoDictionaryTest, SdkResourceEntryOnlyAsADictionary) {
  // The resource entry is returned only when it is a dictionary; any other type gives null.
  useInfo("<key>iraveziSDKResource</key><dict><key>js</key><string>a</string></dict>");
  ASSERT_TRUE(TcApiTool::getAppDefinePath());
  EXPECT_EQ(TcApiTool::getAppDefinePath()->stringForKey("js"), "a");
  useInfo("<key>iraveziSDKResource</key><string>a</string>");
  EXPECT_EQ(TcApiTool::getAppDefinePath(), nullptr);
}

// The application's own Info dictionary registers the SDK's reply scheme.
TEST(AppInfoDictionaryTest, RegistersThePimReplyScheme) {
  // There is no fixture here, so this reads the test binary's own main bundle.
  EXPECT_TRUE(TcApiTool::isRegistSchemeInfoPlistFile("iravezi107364825"));
}

class WindowSlideTest : public ::testing::Test {
 protected:
  // The application is reset in both the constructor and the destructor, so windows from other
  // tests neither count nor leak out.
  WindowSlideTest() { platform::Application::reset(); }
  ~WindowSlideTest() override {
    platform::Application::reset();
    platform::Screen::mainScreen().resetToDefaults();
  }

  std::shared_ptr<platform::Window> shownWindow(Rect frame) {
    auto window = platform::Window::create(frame);
    window->setRootViewController(std::make_shared<platform::ViewController>());
    window->setHidden(false);
    return window;
  }

  testing::VirtualClock clock_;
};

// Five windows are shown: main, second, one already off to the right, the keyboard's and the
// alert's. Only main and second should slide right by one screen width. The excluded one stays,
// and so do the system-owned keyboard and alert windows.
TEST_F(WindowSlideTest, OnlyTheApplicationsOwnWindowsMove) {
  for (const bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "at once");
    platform::Application::reset();
    const double width = platform::Screen::mainScreen().bounds().width();
    auto main = shownWindow(Rect(0, 0, width, 568));
    main->makeKeyWindow();
    auto second = shownWindow(Rect(0, 20, width, 300));
    auto alreadyOff = shownWindow(Rect(width, 0, width, 568));  // an SDK screen's own window, left alone
    auto field = std::make_shared<platform::TextField>(Rect(0, 0, 100, 30));
    main->rootViewController()->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());  // the keyboard's window shows
    auto alert = std::make_shared<platform::AlertView>("t", "m", std::weak_ptr<platform::AlertViewDelegate>(), "OK");
    alert->show();  // the alert overlay window shows
    const auto windows = platform::Application::sharedApplication()->windows();
    ASSERT_EQ(windows.size(), 5u);
    std::vector<Rect> before;
    for (const auto& window : windows) before.push_back(window->frame());

    TcApiTool::MoveAllWindowOutOfScreen({alreadyOff}, animated);
    for (size_t i = 0; i < windows.size(); ++i) {
      const bool moves = windows[i] == main || windows[i] == second;
      EXPECT_EQ(windows[i]->frame(), moves ? before[i].offsetBy(width, 0) : before[i]) << windows[i]->description();
      // An animated slide adds a 0.3 s "position" animation to each moved window, and an immediate
      // slide adds none.
      const auto* animation = windows[i]->layer().animationForKey("position");
      EXPECT_EQ(animation != nullptr, animated && moves) << windows[i]->description();
      if (animation) {
        EXPECT_DOUBLE_EQ(animation->duration, 0.3);
      }
    }
    // The slides are left to finish before moving back, so the restored frames are not mixed with
    // running animations.
    testing::runFor(1);  // the slides run out

    // Moving in with the same exclusion restores every frame exactly, including those of windows
    // that never moved.
    TcApiTool::MoveAllWindowIntoScreen({alreadyOff}, animated);
    for (size_t i = 0; i < windows.size(); ++i) EXPECT_EQ(windows[i]->frame(), before[i]);
    // The alert is dismissed so the next pass starts without its overlay window.
    alert->dismissWithClickedButtonIndex(0, false);
  }
}

}  // namespace
}  // namespace talvenor

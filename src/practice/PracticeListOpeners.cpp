/*
 * Opens the pop-up menu's lists. The wrong-question and results openers name the current menu in
 * the user's MangerCache, configure a new list with the data mode and row values, push it animated
 * over host and return it. The settings opener returns nothing.
 */
#include "practice/PracticeListOpeners.h"

#include "shell/AppShellHost.h"
#include "shell/Unity.h"
#include "practice/VC_Performance.h"
#include "practice/VC_Set.h"
#include "practice/VC_WrongQuestions.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"

namespace talvenor {

std::shared_ptr<VC_WrongQuestions> pushWrongQuestions(const std::shared_ptr<platform::ViewController>& host,
                                                      const std::string& mode, const PracticeListRow& row) {
  MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID())->setStr_menuName(row.title);
  auto list = std::make_shared<VC_WrongQuestions>();
  list->str_isonline = mode;
  list->str_tittle = row.title;
  list->str_flag = row.flag;
  list->str_menuID = row.menuId;
  list->str_ModuleName = row.moduleName;
  Unity::pushToViewControllerCurrentViewController(host, list, true, [] {});
  return list;
}

std::shared_ptr<VC_Performance> pushPerformance(const std::shared_ptr<platform::ViewController>& host,
                                                const std::string& mode, const std::string& moduleName) {
  // The results list always takes the kResultsTitle name, whatever row opened it.
  MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID())->setStr_menuName(kResultsTitle);
  auto list = std::make_shared<VC_Performance>();
  list->str_isonline = mode;
  list->str_ModuleName = moduleName;
  Unity::pushToViewControllerCurrentViewController(host, list, true, [] {});
  return list;
}

void openDisplaySettings(const std::shared_ptr<platform::ViewController>& host) {
  auto settings = std::make_shared<VC_Set>();
  // The trailing false in the push below leaves out the push's own swipe, so going back by swipe
  // relies on isNeedAddSwipeGtr.
  settings->isNeedAddSwipeGtr = true;
  if (auto shell = AppShellHost::current()) {
    // Unlike the two lists, settings hide the custom tab bar themselves before the push.
    if (auto tabBar = shell->myCustomTabBar()) tabBar->setHidden(true);
  }
  Unity::pushToViewControllerCurrentViewController(host, settings, true, [] {}, false);
}

}  // namespace talvenor

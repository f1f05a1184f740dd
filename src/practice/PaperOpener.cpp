/*
 * Builds the question screen for a menu row's paper: questionScreenFor copies the row's values
 * onto a new screen and records the menu, paper id and paper name in MangerCache, and
 * openPaperScreen hands that screen to presentQuestionScreen.
 */
#include "practice/PaperOpener.h"

#include "practice/PracticeChrome.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"

namespace talvenor {

std::string sendStateForModule(const std::string& moduleName) {
  const bool practice =
      moduleName == "Chapter" || moduleName == "MenuLittle" || moduleName == "Homework" || moduleName == "MenuAdd";
  // Chapter, MenuLittle, Homework and MenuAdd answer "NO"; any other name, including an empty one,
  // answers "YES".
  return practice ? "NO" : "YES";
}

std::shared_ptr<VC_Question> questionScreenFor(const PaperToOpen& paper, const std::string& mode) {
  auto screen = std::make_shared<VC_Question>();
  screen->str_questionID = paper.questionId;
  screen->str_questionsType = paper.questionsType;
  screen->str_menuType = paper.title;
  screen->str_MenuName = paper.moduleName;
  screen->str_issend = paper.issend;
  screen->str_fromWhere = paper.title;
  screen->str_isonline = mode;
  // Without a cache the screen is still built and returned; only the cache values go unset.
  if (auto cache = MangerCache::getMangerCache()) {
    cache->setStr_menuName(paper.title);
    cache->setStr_testPaperID(paper.questionId);
    cache->setStr_testPaperName(paper.paperName);
  }
  return screen;
}

void openPaperScreen(platform::ViewController& host, const PaperToOpen& paper, const std::string& mode) {
  presentQuestionScreen(host, questionScreenFor(paper, mode));
}

}  // namespace talvenor

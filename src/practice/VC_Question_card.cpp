// The question screen's answer card: opening it stores the answers given
// so far and builds one numbered section per section of the set, coloured
// by the stored states; a button opens its question.
#include "shell/Unity.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "practice/QuestionSetWalk.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"

namespace talvenor {

using platform::Rect;

namespace {
constexpr double kCardSlideSeconds = 0.25;
constexpr double kCardTop = 102;

// The end of a slide of the card: the card hides unless it is open, and
// the loading overlay goes when the slide had one.
std::function<void(bool)> cardSlideEnded(const std::shared_ptr<VC_Question>& screen, bool hadOverlay) {
  return [weak = std::weak_ptr<VC_Question>(screen), hadOverlay](bool) {
    if (auto owner = weak.lock(); owner && !owner->btn_answerCard->isSelected()) owner->v_answerCard->setHidden(true);
    if (hadOverlay) Unity::removeLoadingView(nullptr, kSetLoadingTag);
  };
}
}  // namespace

void VC_Question::btn_answerCardClicked(platform::Button& button) {
  Unity::addLoadingView(view(), kSetLoadingTag, kLoadingCardText);
  const auto built = scr_answerCard->subviews();  // a copy: removing changes the list
  for (const auto& section : built) section->removeFromSuperview();

  const double y = TalvenorClient::getIOS7OriginY(kCardTop);
  const double height = answerCardHeight();
  auto card = v_answerCard;
  if (button.isSelected()) {
    button.setSelected(false);
    platform::View::animateWithDuration(kCardSlideSeconds, [card, y, height] { card->setFrame(Rect(320, y, 320, height)); },
                                        cardSlideEnded(self(), true));
    return;
  }
  // The card's colours come from the stored states: store the answers so
  // far, the choices on the page among them, and start new records for
  // answers given after this.
  collectPageAnswers();
  auto cache = MangerCache::getMangerCache();
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  // Answers a write did not take stay for the next save.
  if (cache && database && storeAnswerRecords(*database, cache)) cache->setMArr_answers(nullptr);
  button.setSelected(true);
  card->setHidden(false);
  platform::View::animateWithDuration(kCardSlideSeconds, [card, y, height] { card->setFrame(Rect(0, y, 320, height)); },
                                      cardSlideEnded(self(), true));
  initWithAnswerCard(dict_allQuestion);
}

platform::ArrayRef VC_Question::getNewAnswers(const std::vector<std::string>& questionIds) {
  auto items = platform::Array::make();
  for (const auto& id : questionIds) items->addObject(platform::Value(platform::Dictionary::make({{"id", platform::Value(id)}})));
  return items;
}

void VC_Question::initWithAnswerCard(const platform::DictionaryRef& sections) {
  double top = 0;
  const std::size_t count = mArr_allKeys ? mArr_allKeys->count() : 0;
  for (std::size_t n = 0; n < count; ++n) {
    const std::string name = mArr_allKeys->objectAtIndex(n).stringValue();
    const std::string cardTitle = std::to_string(n + 1) + "." + name;
    if (str_type.empty()) str_type = cardTitle;
    auto section = std::make_shared<CustomDAView>();
    section->setDelegate(std::static_pointer_cast<customDAViewDelegate>(self()));
    const platform::Value value = sections ? sections->objectForKey(name) : platform::Value();
    section->initWithDAViewWith(cardTitle, getNewAnswers(sectionQuestionIds(value)), str_isonline);
    Rect frame = section->frame();
    frame.origin.y = top;
    section->setFrame(frame);
    scr_answerCard->addSubview(section);
    top += frame.size.height;
  }
  scr_answerCard->setContentSize(platform::Size{CustomDAView::kWidth, top});
}

void VC_Question::selectQuestionWithType(const std::string& cardTitle, long index) {
  // The page's choices belong to the question being left.
  collectPageAnswers();
  auto card = v_answerCard;
  btn_answerCard->setSelected(false);
  platform::View::animateWithDuration(
      kCardSlideSeconds,
      [card] {
        Rect frame = card->frame();
        frame.origin.x = 320;
        card->setFrame(frame);
      },
      cardSlideEnded(self(), false));

  // The section is the card title's position, so a name holding "." still
  // opens its own section.
  const auto position = cardTitlePosition(cardTitle);
  const std::size_t count = mArr_allKeys ? mArr_allKeys->count() : 0;
  if (!position || static_cast<std::size_t>(*position) > count || index < 0) return;
  const std::string name = mArr_allKeys->objectAtIndex(static_cast<std::size_t>(*position - 1)).stringValue();
  const auto ids = sectionQuestionIds(dict_allQuestion ? dict_allQuestion->objectForKey(name) : platform::Value());
  // An index past the list opens nothing.
  if (static_cast<std::size_t>(index) >= ids.size()) return;
  lab_tittle->setText(name);
  curQtype = *position - 1;
  curQNO = index;
  const std::string& id = ids[static_cast<std::size_t>(index)];
  TheQuestionisCollected(id);
  if (isOnline()) {
    getOneQuestion(id);
    return;
  }
  auto cache = MangerCache::getMangerCache();
  Talvenor_VorqDB::clearDataBase();
  auto bank = Talvenor_VorqDB::sampleDataBase(cache ? cache->str_examid_offline() : std::nullopt);
  if (!bank) return;
  if (auto typeName = bank->GetTheNameForTittle(id)) lab_tittle->setText(*typeName);
  dict_curQuestion = bank->getTestQuestionsofflineFromTestPaperod(str_questionID, id);
  if (!dict_curQuestion) dict_curQuestion = platform::Dictionary::make();
  chooseQuestion();
}

}  // namespace talvenor

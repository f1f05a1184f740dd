// TommorowFreeBooksViewController: the screen "明日限免题库", tomorrow's
// free question banks. Under its title bar a scroll view holds the offer's
// description on a plate, a countdown to 12:00 of the next day (the start
// of the next day's first free window) and one tile per bank from y 198; a
// tile opens the bank's detail page. The home tab fetches the offer and
// hands it over (setRootDict) before it pushes the screen.
//
// The countdown's timer holds the screen weakly and is stopped when the
// user leaves or the screen goes.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "shell/BaseViewController.h"
#include "shell/CustomNavigationBar.h"
#include "catalogue/ST_Book_List.h"
#include "catalogue/STTableViewHeaderView_BookView.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/date.h"
#include "platform/foundation/timer.h"
#include "platform/foundation/value.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace talvenor {

inline constexpr double kFreeBankTilesTop = 198;  // y of the first tile in the scroll view

class TommorowFreeBooksViewController final : public BaseViewController, public CustomNavigationBarDelegate {
 public:
  ~TommorowFreeBooksViewController() override;

  // The "AppFreeEbook" dictionary of the home tab's reply; set before the
  // view loads.
  void setRootDict(platform::Value offer) { rootDict_ = std::move(offer); }

  // Builds the screen and shows a non-empty handed-over offer.
  void viewDidLoad() override;
  // Shows the offer's "Description" (measured in Arial 14, at most 95
  // points high) and its "BookInfo" as tiles, replacing earlier ones.
  void refreshTodayBooks(const platform::Value& offer);
  // Updates the countdown for the clock's present time.
  void watchTheTimeAccordingCurrentTime();
  void showCountdownAt(platform::Date now);
  // A tile's button: the bank of index tag - 879 opens its detail page.
  void freeGetBtnClicked(int tag);
  // Back: the screen stops its timer and leaves.
  void leftBtnPressed(platform::Button& button) override;
  // Fetches the offer itself under the loading overlay (tag 1); a reply
  // after the user has left is dropped. Nothing calls it: the home tab
  // hands the offer over.
  void getTodayFreeBooks();

  const std::vector<std::shared_ptr<ST_Book_List_Item>>& freeBooksArr() const { return freeBooksArr_; }
  const std::vector<std::shared_ptr<STTableViewHeaderView_BookView>>& tiles() const { return tiles_; }
  const std::shared_ptr<platform::ScrollView>& bgScrollView() const { return bgScrollView_; }
  const std::shared_ptr<platform::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<platform::Label>& contentLabel() const { return contentLabel_; }
  const std::shared_ptr<platform::Label>& dayLabel() const { return dayLabel_; }
  const std::shared_ptr<platform::Label>& hourLabel() const { return hourLabel_; }
  const std::shared_ptr<platform::Label>& minuteLabel() const { return minuteLabel_; }
  const std::shared_ptr<platform::Label>& secondLabel() const { return secondLabel_; }
  const std::shared_ptr<platform::Timer>& myTimer() const { return myTimer_; }
  bool isRelease() const { return isRelease_; }

 private:
  void buildCountdown();
  void addBooks();
  void stopTimer();

  platform::Value rootDict_;
  std::shared_ptr<platform::Timer> myTimer_;
  bool isRelease_ = false;
  std::shared_ptr<platform::Label> dayLabel_;
  std::shared_ptr<platform::Label> hourLabel_;
  std::shared_ptr<platform::Label> minuteLabel_;
  std::shared_ptr<platform::Label> secondLabel_;
  std::shared_ptr<platform::Label> contentLabel_;
  std::shared_ptr<platform::ScrollView> bgScrollView_;
  std::shared_ptr<platform::ImageView> bgImageView_;
  std::vector<std::shared_ptr<ST_Book_List_Item>> freeBooksArr_;
  std::vector<std::shared_ptr<STTableViewHeaderView_BookView>> tiles_;
  std::shared_ptr<WireFormDataRequest> request_;  // getTodayFreeBooks's, while on its way
};

}  // namespace talvenor

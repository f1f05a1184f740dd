// DetailCooperateBookView: one companion bank of the detail page's older
// strip, 107 x 143 points: the cover on top, the name, the download count
// and the size under it, and the free-download picture and button (hidden
// picture; the button covers the item). The older strip builder
// (VC_ThridType::addBooks), which nothing calls, lays these out.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "catalogue/ST_Book_List.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace talvenor {

inline constexpr double kCooperateItemWidth = 107;
inline constexpr double kCooperateItemHeight = 143;

class DetailCooperateBookView final : public platform::View {
 public:
  // Use create(): the item adds its parts while it is made.
  explicit DetailCooperateBookView(platform::Rect frame) : View(frame) {}
  static std::shared_ptr<DetailCooperateBookView> create(platform::Rect frame);

  // Shows the bank: the cover at item_Pic ("e_nopic.png" when it cannot be
  // loaded), the name, "下载：%@次" and "大小：%.2fM".
  void showBank(const ST_Book_List_Item& bank);

  // The parts, owned by the item's view tree.
  std::shared_ptr<platform::ImageView> bookImageView() const { return bookImageView_.lock(); }
  std::shared_ptr<platform::Label> bookNameLabel() const { return bookNameLabel_.lock(); }
  std::shared_ptr<platform::Label> bookDownCntLabel() const { return bookDownCntLabel_.lock(); }
  std::shared_ptr<platform::Label> bookSizeLabel() const { return bookSizeLabel_.lock(); }
  std::shared_ptr<platform::ImageView> freeGetBookImageView() const { return freeGetBookImageView_.lock(); }
  std::shared_ptr<platform::Button> freeGetBookBtn() const { return freeGetBookBtn_.lock(); }

 private:
  void build();

  std::weak_ptr<platform::ImageView> bookImageView_;
  std::weak_ptr<platform::Label> bookNameLabel_;
  std::weak_ptr<platform::Label> bookDownCntLabel_;
  std::weak_ptr<platform::Label> bookSizeLabel_;
  std::weak_ptr<platform::ImageView> freeGetBookImageView_;
  std::weak_ptr<platform::Button> freeGetBookBtn_;
};

}  // namespace talvenor

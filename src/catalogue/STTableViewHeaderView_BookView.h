// STTableViewHeaderView_BookView: one bank tile, 119 points high: the cover
// in a 105-point square on the left, the name (top aligned) to its right
// with the size and the download count under it, and the free-download
// badge (picture and label) with the tile's button over the whole tile.
// The detail page's recommended banks, the list header, the topic page and
// the free-banks page use it; showBank fills it for one bank.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "shell/VerticalAlignmentLabel.h"
#include "catalogue/ST_Book_List.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace talvenor {

inline constexpr double kBookTileHeight = 119;
inline constexpr int kBookTileButtonTagBase = 879;  // + the bank's index
inline constexpr double kBookTileCoverSide = 105;

// How a tile shows its bank.
struct BankTileStyle {
  bool decoratedName = true;  // the name framed as "[3Zor]%@[免费下载]" and coloured
  bool freeBadge = false;     // the free-download badge shown, the labels where they were
};

class STTableViewHeaderView_BookView final : public platform::View {
 public:
  // Use create(): the tile adds its parts while it is made.
  explicit STTableViewHeaderView_BookView(platform::Rect frame) : View(frame) {}
  static std::shared_ptr<STTableViewHeaderView_BookView> create(platform::Rect frame);

  // Shows the bank: the cover at item_Pic (the bundle's "tk_nopic.jpg"
  // when it cannot be loaded) fitted into the cover square once loaded,
  // the name (up to 100 lines, character wrapping), "大小：%.2fM" of the
  // size in megabytes and "下载：%@次" with the count in the shared red.
  // Without the badge, the badge is hidden and the size and download
  // labels move 20 points down. The button is left to the caller.
  void showBank(const ST_Book_List_Item& bank, BankTileStyle style);

  // Where the cover's square starts.
  static platform::Point coverCorner() { return {7, 7}; }

  // The parts, owned by the tile's view tree.
  std::shared_ptr<platform::ImageView> bookImageView() const { return bookImageView_.lock(); }
  std::shared_ptr<VerticalAlignmentLabel> bookNameLabel() const { return bookNameLabel_.lock(); }
  std::shared_ptr<platform::Label> bookDownCntLabel() const { return bookDownCntLabel_.lock(); }
  std::shared_ptr<platform::Label> bookSizeLabel() const { return bookSizeLabel_.lock(); }
  std::shared_ptr<platform::ImageView> freeGetBookImageView() const { return freeGetBookImageView_.lock(); }
  std::shared_ptr<platform::Button> freeGetBookBtn() const { return freeGetBookBtn_.lock(); }
  std::shared_ptr<platform::Label> freeGetLabel() const { return freeGetLabel_.lock(); }

 private:
  void build();

  std::weak_ptr<platform::ImageView> bookImageView_;
  std::weak_ptr<VerticalAlignmentLabel> bookNameLabel_;
  std::weak_ptr<platform::Label> bookDownCntLabel_;
  std::weak_ptr<platform::Label> bookSizeLabel_;
  std::weak_ptr<platform::ImageView> freeGetBookImageView_;
  std::weak_ptr<platform::Button> freeGetBookBtn_;
  std::weak_ptr<platform::Label> freeGetLabel_;
};

// Lays one tile per bank into `container`, one under the other from `top`,
// each as wide as `width` and filled with showBank; a tile's button gets
// the tag 879 + the bank's index and calls `onTap` with that tag on
// touch-up inside. Answers the tiles in order.
std::vector<std::shared_ptr<STTableViewHeaderView_BookView>> layBankTiles(
    platform::View& container, const std::vector<std::shared_ptr<ST_Book_List_Item>>& banks, double top,
    double width, BankTileStyle style, const std::function<void(int tag)>& onTap);

}  // namespace talvenor

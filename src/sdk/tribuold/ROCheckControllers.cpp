/*
 * Finishes the two order-list controllers on top of their base views. The dialog puts the order
 * table in the box's content rectangle. The page puts the table below the 44-point bar.
 * initWithResult stores the orders before init builds the table.
 */
#include "sdk/tribuold/ROCheckDialogViewController.h"
#include "sdk/tribuold/ROCheckNavigationViewController.h"

namespace talvenor {

// ---- Dialog ----

std::shared_ptr<ROCheckDialogViewController> ROCheckDialogViewController::lastShown() {
  return lastShownOfKind<ROCheckDialogViewController>();
}

void ROCheckDialogViewController::initWithNibName() {
  ROBaseDialogViewController::initWithNibName();
  buildOrderView(view(), fitOrientationFrame());
}

// ---- Navigation page ----

std::shared_ptr<ROCheckNavigationViewController> ROCheckNavigationViewController::initWithResult(
    std::vector<ROPayOrderInfo> result) {
  auto page = std::make_shared<ROCheckNavigationViewController>();
  // The orders are in place before the table first asks for them.
  page->setResult(std::move(result));
  page->init();
  return page;
}

std::shared_ptr<ROCheckNavigationViewController> ROCheckNavigationViewController::lastShown() {
  return lastShownOfKind<ROCheckNavigationViewController>();
}

void ROCheckNavigationViewController::init() {
  ROBaseNavigationViewController::init();
  const platform::Rect bounds = view()->frame();
  // The table starts at y = 44, the bar's height, and takes the rest of the page, for example 416
  // points of a 460-point page.
  buildOrderView(view(), platform::Rect{0, 44, bounds.size.width, bounds.size.height - 44});
}

void ROCheckNavigationViewController::selfChangeOption(ROBaseNavigationViewController& other) {
  // The new page reacts to the list first; only then does the list slide out.
  other.otherChangeOption(*this);
  close();
}

}  // namespace talvenor

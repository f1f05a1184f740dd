#include "sdk/tribuold/RODialogView.h"

#include "sdk/tribuold/Tribu.h"

namespace talvenor {

std::shared_ptr<ROPublishPhotoDialogModel> ROPublishPhotoDialogModel::modelWithTribu(std::shared_ptr<Tribu> tribu) {
  auto model = std::make_shared<ROPublishPhotoDialogModel>();
  model->tribu_ = std::move(tribu);
  return model;
}

void ROPublishPhotoDialogModel::tribuDidLogin(Tribu& tribu) { authorizeEnded(tribu, true); }

void ROPublishPhotoDialogModel::tribuDialogDidCancel(Tribu& tribu) { authorizeEnded(tribu, false); }

void ROPublishPhotoDialogModel::tribuLoginFailWithError(Tribu& tribu, const platform::ErrorRef&) {
  authorizeEnded(tribu, false);
}

void ROPublishPhotoDialogModel::authorizeEnded(Tribu& tribu, bool success) {
  if (&tribu != tribu_.get()) return;
  if (auto view = dialogView_.lock()) view->didTribuAuthorizeSuccess(success);
}

std::shared_ptr<RODialogView> RODialogView::dialogViewWithModel(
    const std::shared_ptr<ROPublishPhotoDialogModel>& model) {
  auto view = std::make_shared<RODialogView>();
  view->model_ = model;
  if (model) model->setDialogView(view);
  return view;
}

void RODialogView::show(bool) {
  if (!shown_) holdSelf(shared_from_this());
  shown_ = true;
}

void RODialogView::dismiss(bool) {
  shown_ = false;
  releaseSelf(this);
}

void RODialogView::waitForTribuAuthorize() {
  waiting_ = true;
  holdSelf(shared_from_this());
}

void RODialogView::didTribuAuthorizeSuccess(bool success) {
  if (!waiting_) return;
  waiting_ = false;
  auto keep = shared_from_this();
  releaseSelf(this);
  if (success) show(true);
}

}  // namespace talvenor

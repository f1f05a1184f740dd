// The older Tribu client's floating dialog view and the photo-publish
// dialog's model, in their minimal form: the model holds the facade, the
// picture and the caption and hears how the sign-in it waits for ends;
// the view shows, waits for the sign-in while keeping itself, and
// dismisses.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "sdk/tribuold/ROSelfOwned.h"
#include "sdk/tribuold/TribuDelegate.h"

namespace talvenor {

namespace platform {
class Image;
}

class RODialogView;

class ROPublishPhotoDialogModel final : public TribuDelegate,
                                        public std::enable_shared_from_this<ROPublishPhotoDialogModel> {
 public:
  static std::shared_ptr<ROPublishPhotoDialogModel> modelWithTribu(std::shared_ptr<Tribu> tribu);

  const std::shared_ptr<Tribu>& tribu() const { return tribu_; }
  const std::shared_ptr<platform::Image>& photo() const { return photo_; }
  void setPhoto(std::shared_ptr<platform::Image> photo) { photo_ = std::move(photo); }
  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption) { caption_ = std::move(caption); }
  std::shared_ptr<RODialogView> dialogView() const { return dialogView_.lock(); }
  void setDialogView(std::weak_ptr<RODialogView> view) { dialogView_ = std::move(view); }

  // How the sign-in ended, from the model's own facade only.
  void tribuDidLogin(Tribu& tribu) override;
  void tribuDialogDidCancel(Tribu& tribu) override;
  void tribuLoginFailWithError(Tribu& tribu, const platform::ErrorRef&) override;

 private:
  void authorizeEnded(Tribu& tribu, bool success);

  std::shared_ptr<Tribu> tribu_;
  std::shared_ptr<platform::Image> photo_;
  std::string caption_;
  std::weak_ptr<RODialogView> dialogView_;
};

class RODialogView final : public ROSelfOwned<RODialogView>, public std::enable_shared_from_this<RODialogView> {
 public:
  static std::shared_ptr<RODialogView> dialogViewWithModel(const std::shared_ptr<ROPublishPhotoDialogModel>& model);

  const std::shared_ptr<ROPublishPhotoDialogModel>& dialogModel() const { return model_; }
  bool isShown() const { return shown_; }
  bool isWaitingForAuthorize() const { return waiting_; }

  void show(bool animated);
  void dismiss(bool animated);
  // Keeps the view alive, unseen, until the sign-in ends.
  void waitForTribuAuthorize();
  // Ends the wait; shows the view on success.
  void didTribuAuthorizeSuccess(bool success);

 private:
  std::shared_ptr<ROPublishPhotoDialogModel> model_;
  bool shown_ = false;
  bool waiting_ = false;
};

}  // namespace talvenor

// The responder chain: objects that can receive touches and become the
// first responder. Touch handlers forward to nextResponder unless a
// subclass handles them, so a touch a view leaves alone reaches its
// controller, the superview, the window and the application in turn.
//
// Thread safety: main thread only, as every class of this folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor::platform {

class Touch;
class Event;
using TouchSet = std::vector<std::shared_ptr<Touch>>;

class Responder : public Object {
 public:
  // The next object of the chain, or nullptr at its end.
  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder() { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  virtual bool resignFirstResponder() { return true; }
  virtual bool isFirstResponder() const { return false; }

  virtual void touchesBegan(const TouchSet& touches, const Event* event);
  virtual void touchesMoved(const TouchSet& touches, const Event* event);
  virtual void touchesEnded(const TouchSet& touches, const Event* event);
  virtual void touchesCancelled(const TouchSet& touches, const Event* event);

  // The unqualified C++ class name of the dynamic type ("Label",
  // "QuestionCell"), for descriptions and the screen dump.
  std::string className() const override;

 protected:
  // This object as a shared pointer of its own type.
  // REQUIRES: the object is owned by a shared_ptr.
  template <typename T>
  std::shared_ptr<T> self() {
    return std::static_pointer_cast<T>(shared_from_this());
  }
  template <typename T>
  std::shared_ptr<const T> self() const {
    return std::static_pointer_cast<const T>(shared_from_this());
  }
};

}  // namespace talvenor::platform

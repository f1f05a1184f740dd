// Unity's screen convention: a screen opens as a child controller whose
// view slides in over its parent's view, and closes by sliding out.
#include "shell/Unity.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_controller.h"

namespace talvenor {

using platform::ViewController;

namespace {

// The push transition is put on the parent's layer, so the next subview added to or removed from
// that view slides in or out instead of appearing at once.
void addTransition(platform::View& view, const char* subtype) {
  platform::LayerAnimation transition;
  transition.type = platform::kTransitionPush;
  transition.subtype = subtype;
  transition.duration = kScreenTransitionDuration;
  transition.timingFunction = platform::kTimingEaseInEaseOut;
  view.layer().addAnimation(std::move(transition), "");
}

}  // namespace

void Unity::push(const std::shared_ptr<ViewController>& current, const std::shared_ptr<ViewController>& another,
                 const char* subtype, bool swipeBack) {
  if (!current || !another) return;
  current->addChildViewController(another);
  // The transition must be added before addSubview, or the child's view would appear without the
  // slide.
  addTransition(*current->view(), subtype);
  current->view()->addSubview(another->view());
  if (!swipeBack) return;
  // A right swipe on the child's view later pops it through swipGtr.
  auto swipe = std::make_shared<platform::SwipeGestureRecognizer>(
      [](platform::GestureRecognizer& recognizer) { swipGtr(recognizer); });
  swipe->setDirection(platform::kSwipeDirectionRight);
  another->view()->addGestureRecognizer(swipe);
}

void Unity::pop(const std::shared_ptr<ViewController>& controller, const char* subtype) {
  if (!controller) return;
  auto view = controller->view();
  // The slide goes on the superview before the view is removed, so the removal is animated.
  if (auto superview = view->superview()) addTransition(*superview, subtype);
  view->removeFromSuperview();
  controller->removeFromParentViewController();
}

void Unity::pushToViewControllerCurrentViewController(const std::shared_ptr<ViewController>& current,
                                                      const std::shared_ptr<ViewController>& another, bool,
                                                      const std::function<void()>&, bool swipeBack) {
  // The bool and the callback are ignored, and the screen slides in from the right.
  push(current, another, platform::kTransitionFromRight, swipeBack);
}

void Unity::pushAndAppear(const std::shared_ptr<ViewController>& current,
                          const std::shared_ptr<ViewController>& another) {
  pushToViewControllerCurrentViewController(current, another, true, {});
  // The appearance callbacks are driven by hand only when the new view is already in a window and
  // its controller still counts as Disappeared.
  if (!another || !another->view()->window()) return;
  if (another->appearanceState() != platform::AppearanceState::Disappeared) return;
  another->beginAppearanceTransition(true, false);
  another->endAppearanceTransition();
}

void Unity::pushToViewControllerCurrentViewControllerNew(const std::shared_ptr<ViewController>& current,
                                                         const std::shared_ptr<ViewController>& another, bool,
                                                         const std::function<void()>&) {
  // This mirrors the push above, but slides in from the left and never adds the swipe-back
  // gesture.
  push(current, another, platform::kTransitionFromLeft, false);
}

void Unity::swipGtr(platform::GestureRecognizer& recognizer) {
  auto swipe = dynamic_cast<platform::SwipeGestureRecognizer*>(&recognizer);
  if (!swipe || !(swipe->direction() & platform::kSwipeDirectionRight)) return;
  auto view = recognizer.view();
  if (!view) return;
  // A view's next responder is its controller when the view is that controller's root view, so the
  // swiped screen pops itself.
  popViewController(std::dynamic_pointer_cast<ViewController>(view->nextResponder()));
}

void Unity::popViewController(const std::shared_ptr<ViewController>& controller) {
  pop(controller, platform::kTransitionFromLeft);
}

void Unity::popViewControllerNew(const std::shared_ptr<ViewController>& controller) {
  pop(controller, platform::kTransitionFromRight);
}

void Unity::toViewController(platform::NavigationController& navigation, long lastCount) {
  const auto& stack = navigation.viewControllers();
  const long count = static_cast<long>(stack.size());
  if (lastCount < 1 || lastCount > count) return;
  // The lastCount value counts back from the top of the stack. With 5 controllers, lastCount 2
  // picks index 3, and lastCount 1 picks the top controller itself.
  navigation.popToViewController(stack[static_cast<std::size_t>(count - lastCount)].get(), true);
}

std::shared_ptr<ViewController> Unity::getViewController(const std::shared_ptr<platform::View>& view) {
  // The search starts at the superview, not at the view itself, so the result is the nearest
  // ancestor view's controller.
  for (auto next = view ? view->superview() : nullptr; next; next = next->superview()) {
    if (auto controller = std::dynamic_pointer_cast<ViewController>(next->nextResponder())) return controller;
  }
  return nullptr;
}

}  // namespace talvenor

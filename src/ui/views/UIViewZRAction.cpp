/*
 * Hands a closure to a new tap recogniser on the view; a repeated call adds another recogniser,
 * and an empty closure makes the tap do nothing.
 */
#include "ui/views/UIViewZRAction.h"

#include "platform/ui/GestureRecognizer.h"

void UIViewZRAction::zrAddTargetTapAction(platform::ui::View& view, std::weak_ptr<void> target,
                                          std::function<void()> action) {
  view.setUserInteractionEnabled(true);
  auto tap = platform::ui::TapGestureRecognizer::create();
  tap->addTarget(std::move(target), [action = std::move(action)](platform::ui::GestureRecognizer&) {
    if (action) action();
  });
  view.addGestureRecognizer(tap);
}

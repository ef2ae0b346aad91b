#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/NavigationController.h"

namespace base {
class Notification;
}

// What the mall's back commands do to the stack a run of its pages stands
// on, for the two kinds of mall page (the points mall and the welfare
// centre): each kind passes its own class and how a page is told the
// address to load when it shows again.
namespace web {

// The "url" of a command's notification, or empty.
std::string commandUrl(const base::Notification& notification);

// The first page of class `Page` on the stack, or null.
template <class Page>
std::shared_ptr<Page> firstPageOn(const platform::ui::NavigationController& navigation) {
  for (const auto& page : navigation.viewControllers()) {
    if (auto found = std::dynamic_pointer_cast<Page>(page)) return found;
  }
  return nullptr;
}

// Back one page; the page below, when it is a `Page`, loads `url` next.
template <class Page>
void backRefreshing(platform::ui::NavigationController& navigation, const std::string& url,
                    const std::function<void(Page&, const std::string&)>& refresh) {
  const auto& stack = navigation.viewControllers();
  if (stack.size() > 1) {
    if (auto below = std::dynamic_pointer_cast<Page>(stack[stack.size() - 2])) refresh(*below, url);
  }
  navigation.popViewControllerAnimated(true);
}

// Back to the first `Page` of the run (one page back when there is none);
// with `refresh`, that page loads `url` next.
template <class Page>
void backToFirst(platform::ui::NavigationController& navigation, const std::string& url = {},
                 const std::function<void(Page&, const std::string&)>& refresh = {}) {
  if (auto first = firstPageOn<Page>(navigation)) {
    if (refresh) refresh(*first, url);
    navigation.popToViewController(first, true);
  } else {
    navigation.popViewControllerAnimated(true);
  }
}

}  // namespace web

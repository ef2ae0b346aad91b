#pragma once

#include <memory>

namespace platform::ui {
class ViewController;
}

namespace web {

// The mall's entry page under the app server, for the signed-in user's id.
inline constexpr const char* kMallEntryPathFormat = "users/%@/credit/login";

// Opens the points mall over `opener`: the signed request for the entry page
// (app token and common parameters as header fields); on success, on the
// main queue and while the opener lives, a CreditWebViewController made for
// presenting with that request inside a CreditNavigationController in the
// mall's bar colour, presented animated. A request that cannot be signed
// shows nothing. Main thread only.
void presentPointsMall(const std::shared_ptr<platform::ui::ViewController>& opener);

}  // namespace web

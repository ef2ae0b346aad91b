/*
 * Joins the app server's host and the user's id into the entry address, has the request prepared,
 * and presents the mall once the answer comes. The function returns before that, so callers can't
 * expect the mall to be on screen yet.
 */
#include "web/PointsMallEntry.h"

#include "base/Format.h"
#include "cloud/network/KVNetworkCommon.h"
#include "cloud/network/KVWebViewRequestWithHeaders.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/ui/NavigationController.h"
#include "ui/style/UIColorExtension.h"
#include "web/CreditNavigationController.h"
#include "web/CreditWebViewController.h"

namespace web {

void presentPointsMall(const std::shared_ptr<platform::ui::ViewController>& opener) {
  const std::string address = KVNetworkCommon::appServerHost() +
                              base::stringWithFormat(kMallEntryPathFormat, KVUserInfo::defaultUserInfo()->getUserId());
  // The opener may be closed while the request is being prepared; a weak reference lets it go.
  std::weak_ptr<platform::ui::ViewController> weak = opener;
  auto builder = std::make_shared<KVWebViewRequestWithHeaders>();
  // The success callback captures builder, so the builder lives on after this function returns.
  builder->getRequestWithParametersWithURLStringSuccessError(
      address,
      [weak, builder](const platform::net::HttpRequest& prepared) {
        // The network and web layers have separate request types, so method, header fields and
        // body are carried over one by one.
        platform::web::URLRequest request = platform::web::URLRequest::requestWithURL(prepared.url);
        request.method = prepared.method;
        request.headers = prepared.headers;
        request.body = prepared.body;
        platform::mainQueue().async([weak, request] {
          auto from = weak.lock();
          if (!from) return;
          auto mall = platform::ui::NavigationController::withRootViewController<CreditNavigationController>(
              CreditWebViewController::initWithUrlRequestByPresent(request));
          mall->setNavColorStyle(UIColorExtension::colorWithHEXStr(CreditNavigationController::kMallBarColor));
          from->presentViewController(mall, true);
        });
      },
      [] {});
}

}  // namespace web

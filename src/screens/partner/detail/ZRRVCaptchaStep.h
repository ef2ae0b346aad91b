#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "screens/partner/ZRRVRegisterCodeView.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "social/PartnerError.h"

namespace screens::partner::detail {

// The captcha step before an SMS code goes to `phone`, for the registration
// and SMS screens: the screen is busy (`setBusy`) while the service is asked
// whether the number may have another SMS; a refusal shows the service's
// message in the screen's error line, else the captcha dialog opens with the
// screen as its delegate and loads its first picture, and its picture button
// loads another. The answer holds the screen until it has run. The screen has
// a request handle. Main thread.
template <class Screen>
void askQuotaThenCaptcha(const std::shared_ptr<Screen>& self, const std::string& phone) {
  self->setBusy(true);
  self->requestHandle->checkSMSQuotaWithPhoneNumberCompleteHandler(
      phone, [self](const std::optional<base::json>&, const std::optional<social::PartnerError>& error,
                    const std::optional<std::string>& message) {
        self->setBusy(false);
        if (error) return self->displayErrorTipLabelWithText(message.value_or(""));
        auto dialog = ZRRVRegisterCodeView::registerCodeView();
        self->registerCodeView = dialog;
        dialog->delegate = self;
        std::weak_ptr<Screen> weak = self;
        dialog->addTargetChangeImageAction(weak, [weak] {
          if (auto screen = weak.lock()) screen->changeCodeImage();
        });
        dialog->show();
        self->changeCodeImage();
      });
}

}  // namespace screens::partner::detail

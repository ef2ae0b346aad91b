#pragma once

#include <memory>
#include <string>

#include "screens/partner/ZRRVWebViewController.h"

// Help for SMS codes that do not arrive: the account host's
// "/pass/retrieve/prompt?externalId=<phone>&type=bind&_locale=<the "cn" text
// of the module's table>", both values percent-encoded. Main thread.
class ZRRVHelpViewController : public ZRRVWebViewController {
 public:
  UI_CONTROLLER_CLASS(ZRRVHelpViewController, ZRRVWebViewController)
  static std::shared_ptr<ZRRVHelpViewController> initWithPhoneNumber(std::string phoneNumber);

  std::string phoneNumberString;
  std::optional<std::string> loadWholeURLString() override;
};

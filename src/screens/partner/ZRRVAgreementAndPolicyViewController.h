#pragma once

#include <memory>
#include <string>

#include "screens/partner/ZRRVWebViewController.h"

// The user agreement or privacy policy: the given address under the given
// screen title. Main thread.
class ZRRVAgreementAndPolicyViewController : public ZRRVWebViewController {
 public:
  UI_CONTROLLER_CLASS(ZRRVAgreementAndPolicyViewController, ZRRVWebViewController)
  static std::shared_ptr<ZRRVAgreementAndPolicyViewController> initWithTitleLoadHTML(std::string title,
                                                                                     std::string address);

  std::optional<std::string> loadWholeURLString() override { return loadDefaultHTML_; }

 private:
  std::string loadDefaultHTML_;
};

/*
 * Makes a web page screen whose title and address are fixed at creation; loadWholeURLString later
 * hands the address to the base.
 */
#include "screens/partner/ZRRVAgreementAndPolicyViewController.h"

std::shared_ptr<ZRRVAgreementAndPolicyViewController> ZRRVAgreementAndPolicyViewController::initWithTitleLoadHTML(
    std::string title, std::string address) {
  auto page = std::make_shared<ZRRVAgreementAndPolicyViewController>();
  page->setTitle(std::move(title));
  page->loadDefaultHTML_ = std::move(address);
  return page;
}

/*
 * Makes the help page for one phone number and builds the address that it loads. The number is
 * stored as given and escaped only when loadWholeURLString runs, so a caller must pass it
 * unescaped or it would be encoded twice.
 */
#include "screens/partner/ZRRVHelpViewController.h"

#include "screens/partner/ZRRVRequestHandle.h"
#include "screens/partner/ZRRVResource.h"
#include "social/PartnerNetwork.h"

std::shared_ptr<ZRRVHelpViewController> ZRRVHelpViewController::initWithPhoneNumber(std::string phoneNumber) {
  auto page = std::make_shared<ZRRVHelpViewController>();
  page->phoneNumberString = std::move(phoneNumber);
  return page;
}

std::optional<std::string> ZRRVHelpViewController::loadWholeURLString() {
  return social::PartnerNetwork::hosts().account +
         "/pass/retrieve/prompt?externalId=" + ZRRVRequestHandle::percentEscapedStringFromString(phoneNumberString) +
         "&type=bind&_locale=" +
         ZRRVRequestHandle::percentEscapedStringFromString(ZRRVResource::localizedString(ZRRVResource::kLocaleKey));
}

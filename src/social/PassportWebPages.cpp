/*
 * Holds one process-wide maker of passport pages and uses it to build and show a page on request.
 */
#include "social/PassportWebPages.h"

#include "base/SharedInstance.h"

namespace social {

namespace {

base::SharedInstance<PassportWebPages::Maker>& makerSlot() {
  static auto* slot = new base::SharedInstance<PassportWebPages::Maker>();
  return *slot;
}

}  // namespace

void PassportWebPages::setMaker(Maker maker) { *makerSlot().get() = std::move(maker); }

std::shared_ptr<PassportWebPage> PassportWebPages::open(PassportWebPageRequest request) {
  std::shared_ptr<Maker> maker = makerSlot().get();
  // Calling an empty std::function would throw. A maker may also return null, hence the second
  // check.
  if (!*maker) return nullptr;
  std::shared_ptr<PassportWebPage> page = (*maker)(std::move(request));
  if (page) page->show();
  return page;
}

}  // namespace social

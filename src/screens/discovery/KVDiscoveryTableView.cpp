#include "screens/discovery/KVDiscoveryTableView.h"

#include "platform/ui/Constraints.h"
#include "platform/ui/NibRegistry.h"

using Attribute = platform::ui::LayoutConstraint::Attribute;

std::shared_ptr<KVDiscoveryTableView> KVDiscoveryTableView::create(const platform::ui::Rect& frame) {
  auto table = std::make_shared<KVDiscoveryTableView>(frame);
  table->setupView();
  return table;
}

std::shared_ptr<platform::ui::View> KVDiscoveryTableView::buildContentView() { return platform::ui::View::create(); }

void KVDiscoveryTableView::setupView() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  contentView_ = loaded.ok() ? loaded.value() : buildContentView();
  addSubview(contentView_);
  const auto self = selfAs<KVDiscoveryTableView>();
  namespace c = platform::ui::constraints;
  c::relate(*this, contentView_, Attribute::width, self, Attribute::width);
  c::relate(*this, contentView_, Attribute::height, self, Attribute::height);
  c::pin(self, contentView_, Attribute::centerX);
  c::pin(self, contentView_, Attribute::centerY);
}

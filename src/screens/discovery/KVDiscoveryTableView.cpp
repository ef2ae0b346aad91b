/*
 * Creates the table first and loads its content second, because the loader takes the shared
 * pointer that owns the table; buildContentView supplies the plain fallback view.
 */
#include "screens/discovery/KVDiscoveryTableView.h"

#include "screens/discovery/detail/DiscoveryLook.h"

std::shared_ptr<KVDiscoveryTableView> KVDiscoveryTableView::create(const platform::ui::Rect& frame) {
  auto table = std::make_shared<KVDiscoveryTableView>(frame);
  table->contentView_ = screens::discovery::detail::loadContentView(table, kNibName, &buildContentView);
  return table;
}

std::shared_ptr<platform::ui::View> KVDiscoveryTableView::buildContentView() { return platform::ui::View::create(); }

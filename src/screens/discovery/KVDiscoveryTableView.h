#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "discovery/KVDiscoveryActivityItem.h"
#include "discovery/KVDiscoveryShopItem.h"
#include "platform/ui/TableView.h"

namespace platform::ui {
class NavigationController;
}

// A table that holds the campaign and shop lists and the content of the
// interface file "KVDiscoveryTableView" (a plain view when the file is
// missing), kept at its size and centre. No screen uses it; it has no
// behaviour of its own. Main thread only.
class KVDiscoveryTableView : public platform::ui::TableView {
 public:
  UI_VIEW_CLASS(KVDiscoveryTableView, platform::ui::TableView)
  static constexpr const char* kNibName = "KVDiscoveryTableView";

  // Use create(), which loads the content once.
  explicit KVDiscoveryTableView(const platform::ui::Rect& frame) : TableView(frame) {}
  static std::shared_ptr<KVDiscoveryTableView> create(const platform::ui::Rect& frame = {});
  static std::shared_ptr<platform::ui::View> buildContentView();

  const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
  std::optional<std::vector<KVDiscoveryActivityItem>> activityArray;
  std::optional<std::vector<KVDiscoveryShopItem>> shoppingArray;
  std::weak_ptr<platform::ui::NavigationController> navViewController;

  void setupColors() {}

 private:
  std::shared_ptr<platform::ui::View> contentView_;
};

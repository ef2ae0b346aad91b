#pragma once

#include <memory>

#include "platform/ui/LinkLabel.h"

// The module's link label: its links look like the text around them (the
// using screen colours them), so both link attribute sets start empty.
class ZRRVAttributedLabel : public platform::ui::LinkLabel {
 public:
  UI_VIEW_CLASS(ZRRVAttributedLabel, platform::ui::LinkLabel)
  explicit ZRRVAttributedLabel(const platform::ui::Rect& frame = {});
  static std::shared_ptr<ZRRVAttributedLabel> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<ZRRVAttributedLabel>(frame);
  }
};

#pragma once

#include <memory>

#include "platform/ui/LinkLabel.h"

// The link label of the e-mail account screens: link attributes and active
// link attributes cleared, so links look like the text around them (the
// screens colour the link text themselves). Main thread.
class KVUSAttributedLabel : public platform::ui::LinkLabel {
 public:
  UI_VIEW_CLASS(KVUSAttributedLabel, platform::ui::LinkLabel)
  explicit KVUSAttributedLabel(const platform::ui::Rect& frame = {});
  static std::shared_ptr<KVUSAttributedLabel> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVUSAttributedLabel>(frame);
  }

 private:
  void initSettings();
};

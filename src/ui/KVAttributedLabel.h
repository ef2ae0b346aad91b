#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Label.h"

// A label that shows either its plain text (the label's own font, colour and
// alignment, centred vertically) or a styled text drawn from its top-left
// with the text's own attributes, as the platform's label does with an
// attributed text. Setting one clears the other. Main thread only.
class KVAttributedLabel : public platform::ui::Label {
 public:
  UI_VIEW_CLASS(KVAttributedLabel, Label)
  using Label::Label;
  static std::shared_ptr<KVAttributedLabel> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVAttributedLabel>(frame);
  }

  const std::optional<platform::graphics::AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(platform::graphics::AttributedString text);
  void setPlainText(std::string text);

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  std::optional<platform::graphics::AttributedString> attributed_;
};

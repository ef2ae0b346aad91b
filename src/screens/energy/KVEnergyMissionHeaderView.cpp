/*
 * Builds the section header and words its title by mission kind. buildLayout() creates the view
 * with its label, fromNib() loads it by name, and setMissionKind() then supplies the text, which
 * is not set before that even though missionKind() already returns 0.
 */
#include "screens/energy/KVEnergyMissionHeaderView.h"

#include <algorithm>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"

using platform::ui::Color;

std::shared_ptr<platform::ui::View> KVEnergyMissionHeaderView::buildLayout() {
  auto header = std::make_shared<KVEnergyMissionHeaderView>(platform::ui::Rect::make(0, 0, 320, kHeight));
  header->setBackgroundColor(Color::fromWhite(0.96));
  auto title = platform::ui::Label::create(platform::ui::Rect::make(16, 0, 288, kHeight));
  title->setFont(platform::ui::Font::systemFontOfSize(14));
  title->setTextColor(Color::fromWhite(0, 0.87));
  title->setAccessibilityIdentifier(kTitleId);
  header->addSubview(title);
  // A weak link; the header's subview list keeps the label alive.
  header->titleLbl = title;
  return header;
}

std::shared_ptr<KVEnergyMissionHeaderView> KVEnergyMissionHeaderView::fromNib() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  // Callers must expect null, both when loading fails and when the loaded object is of another
  // class.
  if (!loaded.ok()) return nullptr;
  return std::dynamic_pointer_cast<KVEnergyMissionHeaderView>(*loaded);
}

void KVEnergyMissionHeaderView::setMissionKind(int64_t kind) {
  missionKind_ = kind;
  auto title = titleLbl.lock();
  if (!title) return;
  if (kind == 1) {
    title->setText("特殊任务");
  } else if (kind == 0) {
    // Both parts use the label's own font, so they differ in opacity only.
    const platform::ui::Font font = title->font();
    platform::graphics::AttributedString text("日常任务", {.font = font, .foregroundColor = Color::fromWhite(0, 0.87)});
    text.append(platform::graphics::AttributedString("  (仅当日领取有效)",
                                                     {.font = font, .foregroundColor = Color::fromWhite(0, 0.56)}));
    title->setAttributedText(text);
  }
}

void KVEnergyMissionHeaderView::layoutSubviews() {
  View::layoutSubviews();
  if (auto title = titleLbl.lock()) {
    // The 32 covers the margins of 16 on both sides; a header narrower than that gets a width of 0
    // instead of a negative one.
    title->setFrame(platform::ui::Rect::make(16, 0, std::max(0.0, bounds().size.width - 32), bounds().size.height));
  }
}

/*
 * Builds a one-label title bar and fits the label to whatever width the bar is given. The label
 * belongs to the view tree; title only observes it, so setting the text does nothing once the
 * label is gone.
 */
#include "screens/training/KVTrainingDetailHeaderView.h"

#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "screens/training/detail/TrainingViews.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;

namespace {
constexpr const char* kTitleId = "trainingDetailHeader.title";
}

std::shared_ptr<View> KVTrainingDetailHeaderView::buildLayout() {
  auto header = std::make_shared<KVTrainingDetailHeaderView>(Rect::make(0, 0, 320, kHeight));
  header->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto label = Label::create();
  label->setAccessibilityIdentifier(kTitleId);
  label->setFont(KVAppFonts::boldSystemFontOfSize(15));
  label->setTextColor(KVAppColor::kvDarkTextColor());
  header->addSubview(label);
  header->title = label;
  auto holder = View::create();
  holder->addSubview(header);
  return holder;
}

// Returns null when the lookup yields no header, so check the result before setting a title. The
// caller's width is applied here, while the height stays kHeight.
std::shared_ptr<KVTrainingDetailHeaderView> KVTrainingDetailHeaderView::fromNib(double width) {
  auto header = screens::training::detail::firstViewOfNib<KVTrainingDetailHeaderView>(kNibName);
  if (!header) return nullptr;
  header->setFrame(Rect::make(0, 0, width, kHeight));
  return header;
}

void KVTrainingDetailHeaderView::setTitleString(const std::string& text) {
  if (auto label = title.lock()) label->setText(text);
}

void KVTrainingDetailHeaderView::layoutSubviews() {
  View::layoutSubviews();
  if (auto label = title.lock()) {
    // Leaves 16 points on both sides: a width of 320 gives a 288 wide label. Below 32 the width is
    // held at 0 instead of going negative.
    label->setFrame(Rect::make(16, 0, std::max(0.0, bounds().size.width - 32), bounds().size.height));
  }
}

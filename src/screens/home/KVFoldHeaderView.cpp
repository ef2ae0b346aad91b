/*
 * Builds, lays out and fills the header above a foldable timeline section. buildLayout creates the
 * subviews and hands them to weak outlets, layoutSubviews gives them their frames, and the setters
 * fill them, skipping an outlet whose view is gone. A tap travels from the covering button to
 * btnClick and on to the delegate with the stored section index. The header doesn't flip its own
 * fold state on a tap; its owner does that through setFold.
 */
#include "screens/home/KVFoldHeaderView.h"

#include <algorithm>
#include <numbers>

#include "foundation/KVLogger.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "screens/home/KVStatusCellModel.h"
#include "ui/style/KVAppFonts.h"
#include "screens/home/detail/HomeImages.h"

namespace {

std::shared_ptr<const platform::graphics::Image> image(const std::string& name) {
  return screens::home::detail::namedImage(name);
}

}  // namespace

std::shared_ptr<KVFoldHeaderView> KVFoldHeaderView::headerView() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  // Null as well, though not logged, when the loaded view is of another class.
  return std::dynamic_pointer_cast<KVFoldHeaderView>(loaded.value());
}

std::shared_ptr<platform::ui::View> KVFoldHeaderView::buildLayout() {
  auto header = std::make_shared<KVFoldHeaderView>();
  // Just a starting size; the subviews get their frames in layoutSubviews from the actual bounds.
  header->setFrame({{0, 0}, {375, kHeight}});
  header->setBackgroundColor(platform::ui::Color::white());
  auto line = platform::ui::View::create();
  line->setBackgroundColor(platform::ui::Color::fromWhite(0, 0.12));
  auto icon = platform::ui::ImageView::create();
  auto title = std::make_shared<platform::ui::Label>();
  title->setFont(KVAppFonts::systemFontOfSize(14));
  title->setTextColor(platform::ui::Color::fromWhite(0, 0.54));
  auto detail = std::make_shared<platform::ui::Label>();
  auto arrow = platform::ui::ImageView::withImage(image("status_fold_arrow"));
  auto button = platform::ui::Button::create();
  // The order is the stacking order: the button comes last, so it lies over the labels and images
  // and receives the taps.
  for (const auto& [view, id] :
       std::initializer_list<std::pair<std::shared_ptr<platform::ui::View>, const char*>>{{line, "topLine"},
                                                                                          {icon, "itemImageView"},
                                                                                          {title, "titleLabel"},
                                                                                          {detail, "detailLabel"},
                                                                                          {arrow, "arrowImageView"},
                                                                                          {button, "btn"}}) {
    view->setAccessibilityIdentifier(id);
    header->addSubview(view);
  }
  // The outlets are weak; once this function returns, the header's subview list is what keeps
  // these views alive.
  header->topLine = line;
  header->itemImageView = icon;
  header->titleLabel = title;
  header->detailLabel = detail;
  header->arrowImageView = arrow;
  header->btn = button;
  // The header owns the button and the button owns its action, so a strong reference here would
  // form a cycle and the header would never be freed.
  std::weak_ptr<KVFoldHeaderView> weak = header;
  button->addAction([weak] {
    if (auto self = weak.lock()) self->btnClick();
  });
  return header;
}

void KVFoldHeaderView::layoutSubviews() {
  View::layoutSubviews();
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  // A header taller than its content (the home screen's are 80 or 105 high) centres it.
  const double top = std::max(0.0, (h - kHeight) / 2);
  if (auto line = topLine.lock()) line->setFrame({{72, 0}, {w - 72, 0.5}});
  // With a height of 80, top is (80 - 56) / 2 = 12 and the icon runs from 24 to 56, centred. Below
  // 56, top stays 0 and the content keeps its offsets from the upper edge.
  if (auto icon = itemImageView.lock()) icon->setFrame({{20, top + 12}, {32, 32}});
  // Leaves 44 free on the right for the arrow: at a width of 375 the text ends at 331 and the
  // arrow starts at 339.
  if (auto title = titleLabel.lock()) title->setFrame({{72, top + 8}, {w - 72 - 44, 18}});
  if (auto detail = detailLabel.lock()) detail->setFrame({{72, top + 28}, {w - 72 - 44, 20}});
  // Centred by its own height of 16 instead of through top, which gives 32 in a header 80 high.
  if (auto arrow = arrowImageView.lock()) arrow->setFrame({{w - 36, (h - 16) / 2}, {16, 16}});
  if (auto button = btn.lock()) button->setFrame(bounds());
}

void KVFoldHeaderView::setItemImageWithCellModel(const KVStatusCellModel& model) {
  if (auto icon = itemImageView.lock()) icon->setImage(image(model.iconName()));
}

void KVFoldHeaderView::setFoldSectionHeaderViewWithTypeSectionCanFold(int64_t type, size_t section, bool canFold) {
  const auto& factory = KVStatusCellModelFactory::sharedInstance();
  setFoldSectionHeaderViewWithTitleDetailTypeSectionCanFold(factory.foldTimeContentWithSection(section),
                                                            factory.foldCountAndConsumeContentWithSection(section),
                                                            type, section, canFold);
}

void KVFoldHeaderView::setFoldSectionHeaderViewWithTitleDetailTypeSectionCanFold(
    const std::string& title, const platform::graphics::AttributedString& detail, int64_t type, size_t section,
    bool canFold) {
  if (auto label = titleLabel.lock()) {
    label->setHidden(false);
    label->setText(title);
  }
  if (auto label = detailLabel.lock()) {
    // For type 0 the old summary stays in the label but is hidden; any other type shows the label
    // again and replaces the text, which matters if a header is filled twice.
    label->setHidden(type == 0);
    if (type != 0) label->setAttributedText(detail);
  }
  // btnClick reports this index, so it must be set anew if the header is used for another section.
  this->section = section;
  this->canFold = canFold;
  if (auto arrow = arrowImageView.lock()) arrow->setHidden(!canFold);
}

void KVFoldHeaderView::setFold(bool fold) {
  this->fold = fold;
  if (auto arrow = arrowImageView.lock()) {
    // Sets an absolute transform instead of adding a turn, so repeating the same state changes
    // nothing. The delegate is not told.
    arrow->setTransform(fold ? platform::graphics::AffineTransform::rotation(std::numbers::pi)
                             : platform::graphics::AffineTransform());
  }
}

// A delegate that no longer exists is passed over silently.
void KVFoldHeaderView::btnClick() {
  if (!canFold) return;
  if (auto told = delegate.lock()) told->foldHeaderInSection(section);
}

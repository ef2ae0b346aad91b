/*
 * Builds the share sheet's views, slides them in and out, and turns taps into a dismissal or a
 * toast. The factory constructs the sheet, then builds, then connects, and that order is needed:
 * connecting uses the views just built and a sheet that is already shared. Showing and dismissing
 * are the two ends of one slide, which moves the panel and fades the background together. The grid
 * reads its cells by row from activityViewItem_, and the tap on a usable one reaches the delegate
 * through the completion of the dismissal.
 */
#include "social/ZRShareActivityView.h"

#include <cmath>

#include "base/Format.h"
#include "base/Localization.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Screen.h"
#include "social/ZRShareActivityViewItem.h"
#include "social/ZRShareCollectionViewCell.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/UIViewFrame.h"
#include "ui/views/UIViewZRAction.h"

using platform::ui::Color;
using platform::ui::ControlState;
using platform::ui::IndexPath;
using platform::ui::Rect;
using platform::ui::View;

namespace {

constexpr double kBackgroundAlpha = 0.6;
constexpr double kPanelWhite = 253.0 / 255.0;
constexpr double kCornerRadius = 5;
constexpr double kSeparatorHeight = 0.5;
constexpr double kSeparatorAlpha = 0.09;
constexpr double kCancelTitleAlpha = 0.87;
constexpr double kCancelFontSize = 16;

// The platform a greyed target asks the user to install.
std::string platformTitleOfTarget(uint64_t type) {
  // Targets that belong to one app share its title: a greyed Moments asks for the same app as
  // WeChat, and QZone for the same one as QQ. An unknown type gives an empty name, which leaves
  // the gap in the toast's text blank.
  switch (type) {
    case ZRShareActivityTypeWeChat:
    case ZRShareActivityTypeMoments:
      return base::localized("share_blog_weixin");
    case ZRShareActivityTypeWeibo:
      return base::localized("share_blog_weibo");
    case ZRShareActivityTypeQQ:
    case ZRShareActivityTypeQZone:
      return base::localized("share_blog_qq");
    case ZRShareActivityTypeFacebook:
      return base::localized("share_blog_facebook");
    default:
      return "";
  }
}

std::shared_ptr<const platform::graphics::Image> named(const char* name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

}  // namespace

std::shared_ptr<ZRShareActivityView> ZRShareActivityView::initWithActivityViewItemDelegate(
    std::shared_ptr<ZRShareActivityViewItem> activityViewItem, std::weak_ptr<ZRShareActivityViewDelegate> delegate) {
  auto sheet =
      std::make_shared<ZRShareActivityView>(platform::ui::Screen::main().bounds(), std::move(activityViewItem));
  sheet->delegate = std::move(delegate);
  sheet->build();
  sheet->connect();
  return sheet;
}

ZRShareActivityView::ZRShareActivityView(const Rect& frame, std::shared_ptr<ZRShareActivityViewItem> activityViewItem)
    : View(frame), activityViewItem_(std::move(activityViewItem)) {}

ZRShareActivityView::~ZRShareActivityView() = default;

void ZRShareActivityView::build() {
  const double w = bounds().size.width, h = bounds().size.height;
  backgroundView_ = View::create(bounds());
  backgroundView_->setBackgroundColor(Color::black().withAlpha(kBackgroundAlpha));
  // Starts invisible for showInView to fade in. This alpha multiplies the colour's own 0.6, so the
  // full value of 1 still lets the content behind show through.
  backgroundView_->setAlpha(0);

  const double panelWidth = w - 2 * kMargin;
  // On a 320 x 568 screen this is (8, 332) with a size of 304 x 228, so the panel ends at 560, one
  // margin above the lower edge. It is the resting place that showInView slides back to.
  contentView_ = View::create(Rect::make(kMargin, h - kPanelHeight - kMargin, panelWidth, kPanelHeight));
  contentView_->setBackgroundColor(Color{kPanelWhite, kPanelWhite, kPanelWhite, 1});
  contentView_->layer()->setCornerRadius(kCornerRadius);
  // Without clipping, the square corners of the cancel button's background would stick out of the
  // panel's rounded ones.
  contentView_->setClipsToBounds(true);

  auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  // Rounded down so that three items never add up to more than the panel's width, which would push
  // the third to the next row. A panel of 359 gives 119 each, 357 in all.
  layout->itemSize = {std::floor(panelWidth / 3), kItemHeight};
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  layout->sectionInset = {kGridTopInset, 0, 0, 0};
  // Two rows fill the grid exactly: 24 + 2 x 77 = 178, which is 228 - 50. Six items therefore fit
  // without scrolling; a change to one of these heights must be matched in the others.
  const double gridHeight = kPanelHeight - kCancelHeight;
  myCollectionView_ = platform::ui::CollectionView::create(Rect::make(0, 0, panelWidth, gridHeight), layout);
  myCollectionView_->setBackgroundColor(Color::clear());
  myCollectionView_->showsHorizontalScrollIndicator = false;
  myCollectionView_->registerCellForReuseIdentifier(
      ZRShareCollectionViewCell::kReuseIdentifier,
      [](const std::string&) -> std::shared_ptr<platform::ui::CollectionViewCell> {
        return ZRShareCollectionViewCell::loadFromInterfaceFile();
      });

  auto separator = View::create(Rect::make(0, gridHeight - kSeparatorHeight, panelWidth, kSeparatorHeight));
  separator->setBackgroundColor(Color::black().withAlpha(kSeparatorAlpha));

  cancelButton_ = platform::ui::Button::create(Rect::make(0, gridHeight, panelWidth, kCancelHeight));
  cancelButton_->setBackgroundImage(named("zr_share_cancel_bg_normal"), ControlState::normal);
  cancelButton_->setBackgroundImage(named("zr_share_cancel_bg_highlighted"), ControlState::highlighted);
  cancelButton_->setTitle(base::localized("public_cancel"), ControlState::normal);
  cancelButton_->setTitleColor(Color::black().withAlpha(kCancelTitleAlpha), ControlState::normal);
  cancelButton_->titleLabel()->setFont(KVAppFonts::systemFontOfSize(kCancelFontSize));
  cancelButton_->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);

  // Later subviews lie on top. The separator shares the last half point with the grid and must
  // follow it to be seen, and the panel must follow the background, or the dimming would cover it.
  contentView_->addSubview(myCollectionView_);
  contentView_->addSubview(cancelButton_);
  contentView_->addSubview(separator);
  addSubview(backgroundView_);
  addSubview(contentView_);
}

void ZRShareActivityView::connect() {
  auto self = selfAs<ZRShareActivityView>();
  // The blocks below capture only this weak reference. The sheet owns the views that hold them, so
  // a strong one would form a cycle and the sheet would never be freed.
  std::weak_ptr<ZRShareActivityView> weak = self;
  myCollectionView_->dataSource = std::weak_ptr<platform::ui::CollectionViewDataSource>(self);
  myCollectionView_->delegate = std::weak_ptr<platform::ui::ScrollViewDelegate>(self);
  UIViewZRAction::zrAddTargetTapAction(*backgroundView_, self, [weak] {
    if (auto sheet = weak.lock()) sheet->backgroundTapped();
  });
  cancelButton_->addAction([weak] {
    if (auto sheet = weak.lock()) sheet->cancelButtonAction();
  });
}

void ZRShareActivityView::showInView(const std::shared_ptr<View>& view) {
  // Without a view nothing is shown and nobody is told.
  if (!view) return;
  view->addSubview(shared_from_this());
  const double h = bounds().size.height;
  // Set outside the animation, so that the slide starts from just below the lower edge. With a
  // height of 568 the panel's top starts at 568 and its bottom edge ends at 560.
  UIViewZRFrame::setZrTop(*contentView_, h);
  auto background = backgroundView_;
  auto content = contentView_;
  View::animate(kSlideDuration, [background, content, h] {
    background->setAlpha(1);
    UIViewZRFrame::setZrBottom(*content, h - kMargin);
  });
}

void ZRShareActivityView::dismissViewControllerAnimatedCompletion(bool animated,
                                                                  std::function<void(bool finished)> completion) {
  const double h = bounds().size.height;
  // The animation block holds the two views themselves and not the sheet, so it stays valid
  // whatever becomes of the sheet.
  auto background = backgroundView_;
  auto content = contentView_;
  // The superview holds the sheet until the end of the slide.
  std::weak_ptr<ZRShareActivityView> weak = weakSelfAs<ZRShareActivityView>();
  // An unanimated dismissal takes the same path with a duration of 0, so the completion and the
  // clean-up below serve both cases.
  View::animate(
      animated ? kSlideDuration : 0,
      [background, content, h] {
        background->setAlpha(0);
        UIViewZRFrame::setZrTop(*content, h);
      },
      [weak, completion = std::move(completion)](bool finished) {
        // Run first, while the superview still holds the sheet: the block from
        // collectionViewDidSelectItemAtIndexPath locks the sheet weakly to reach its delegate.
        if (completion) completion(finished);
        auto sheet = weak.lock();
        if (!sheet) return;
        // From here on the grid has no source, and only the factory connects one, so each showing
        // needs a new sheet.
        sheet->myCollectionView_->dataSource.reset();
        sheet->myCollectionView_->delegate.reset();
        sheet->removeFromSuperview();
      });
}

void ZRShareActivityView::backgroundTapped() { dismissViewControllerAnimatedCompletion(true, nullptr); }

void ZRShareActivityView::cancelButtonAction() { dismissViewControllerAnimatedCompletion(true, nullptr); }

size_t ZRShareActivityView::collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, size_t) {
  // A missing item counts as an empty grid. That also keeps the cell method, which uses the item
  // without a null check, from being asked for a row.
  return activityViewItem_ ? activityViewItem_->shareCCCellItems.size() : 0;
}

std::shared_ptr<platform::ui::CollectionViewCell> ZRShareActivityView::collectionViewCellForItemAtIndexPath(
    platform::ui::CollectionView& collectionView, const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ZRShareCollectionViewCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(ZRShareCollectionViewCell::kReuseIdentifier,
                                                                        path));
  // A cell of another class gives a plain, empty one instead of a null pointer.
  if (!cell) return platform::ui::CollectionViewCell::make();
  // The row comes from the count above, so it is in range as long as the list is not shortened in
  // between; `at` throws if it is not.
  cell->setValuesWithCCCellItem(*activityViewItem_->shareCCCellItems.at(path.row));
  return cell;
}

void ZRShareActivityView::collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView&, const IndexPath& path) {
  // Checked again here, since a tap leads to a direct index that does no range check of its own.
  if (!activityViewItem_ || path.row >= activityViewItem_->shareCCCellItems.size()) return;
  const std::shared_ptr<ZRShareCollectionViewCellItem> item = activityViewItem_->shareCCCellItems[path.row];
  if (!item->enable) {
    ZRProgressHUD::showWithStatus(
        base::stringWithFormat(base::localized("please_install"), platformTitleOfTarget(item->type)));
    return;
  }
  std::weak_ptr<ZRShareActivityView> weak = weakSelfAs<ZRShareActivityView>();
  // The type is copied, so the block needs nothing from the item after the slide. It ignores the
  // finished flag: the delegate is told even when the animation was cut short.
  const uint64_t type = item->type;
  dismissViewControllerAnimatedCompletion(true, [weak, type](bool) {
    auto sheet = weak.lock();
    if (!sheet) return;
    if (auto listener = sheet->delegate.lock()) listener->shareActivityViewShareItemPressWithType(type);
  });
}

/*
 * Builds the section header of the training centre from a view tree, binds its parts by identifier
 * and shows or hides them by type and count; a small strip with two edge lines is made here too.
 * buildLayout makes the tree under the identifiers that initWithReuseIdentifier looks up, and
 * layoutSubviews computes the frames. The setters store their value first and then update the
 * bound parts. The type and the count both write the hidden state of the right part and the
 * enabled state of the header button, so the type has to be set before the count.
 */
#include "screens/training/KVTrainingCenterHeadView.h"

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "screens/training/detail/TrainingViews.h"

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;

using screens::training::detail::namedImage;
using screens::training::detail::with;

namespace {

constexpr const char* kTitleId = "trainingHead.title";
constexpr const char* kRightId = "trainingHead.right";
constexpr const char* kCountId = "trainingHead.count";
constexpr const char* kBmiViewId = "trainingHead.bmi";
constexpr const char* kBmiTitleId = "trainingHead.bmiTitle";
constexpr const char* kBmiButtonId = "trainingHead.bmiButton";
constexpr const char* kSelectId = "trainingHead.select";
constexpr const char* kArrowId = "trainingHead.arrow";

}  // namespace

std::shared_ptr<View> KVTrainingCenterHeadView::buildLayout() {
  auto root = View::create(Rect::make(0, 0, 320, kHeight));
  root->setBackgroundColor(Color::white());
  auto select = Button::create();
  select->setAccessibilityIdentifier(kSelectId);
  // The select button goes in first and so lies beneath the title, the count and the BMI part,
  // while covering the whole header.
  root->addSubview(select);
  auto title = Label::create();
  title->setAccessibilityIdentifier(kTitleId);
  title->setFont(KVAppFonts::boldSystemFontOfSize(16));
  title->setTextColor(KVAppColor::kvDarkTextColor());
  root->addSubview(title);
  auto right = View::create();
  right->setAccessibilityIdentifier(kRightId);
  // Without interaction the count and arrow let taps through to the select button beneath. The BMI
  // part keeps its interaction because it holds a button of its own.
  right->setUserInteractionEnabled(false);
  root->addSubview(right);
  auto count = Label::create();
  count->setAccessibilityIdentifier(kCountId);
  count->setFont(KVAppFonts::systemFontOfSize(13));
  count->setTextColor(KVAppColor::kvLightGrayTextColor());
  count->setTextAlignment(platform::ui::TextAlignment::right);
  right->addSubview(count);
  auto arrow = platform::ui::ImageView::withImage(namedImage("public_arrow_right"));
  arrow->setAccessibilityIdentifier(kArrowId);
  right->addSubview(arrow);
  auto bmi = View::create();
  bmi->setAccessibilityIdentifier(kBmiViewId);
  root->addSubview(bmi);
  auto bmiTitle = Label::create();
  bmiTitle->setAccessibilityIdentifier(kBmiTitleId);
  bmiTitle->setFont(KVAppFonts::systemFontOfSize(13));
  bmiTitle->setTextColor(KVAppColor::weekStepsColor());
  bmiTitle->setTextAlignment(platform::ui::TextAlignment::right);
  bmi->addSubview(bmiTitle);
  auto bmiButton = Button::create();
  bmiButton->setAccessibilityIdentifier(kBmiButtonId);
  bmiButton->setImage(namedImage("run_detail_help_icon"), platform::ui::ControlState::normal);
  bmi->addSubview(bmiButton);
  return root;
}

std::shared_ptr<KVTrainingCenterHeadView> KVTrainingCenterHeadView::initWithReuseIdentifier(
    const std::string& reuseIdentifier, double width) {
  auto header = std::make_shared<KVTrainingCenterHeadView>(Rect::make(0, 0, width, kHeight));
  header->reuseIdentifier_ = reuseIdentifier;
  header->contentView_ = View::create(header->bounds());
  header->addSubview(header->contentView_);
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  // On a failed load the caller still gets a header, with an empty content view and unset outlets;
  // the values given to the setters are stored all the same.
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return header;
  }
  const auto& root = loaded.value();
  root->setFrame(header->contentView_->bounds());
  header->contentView_->addSubview(root);
  using platform::ui::outlet;
  header->titleLabel = outlet<Label>(root, kTitleId);
  header->trainingRightView = outlet<View>(root, kRightId);
  header->trainingLabel = outlet<Label>(root, kCountId);
  header->bmiView = outlet<View>(root, kBmiViewId);
  header->bmiTitleLabel = outlet<Label>(root, kBmiTitleId);
  header->bmiButton = outlet<Button>(root, kBmiButtonId);
  header->headerSelectButton = outlet<Button>(root, kSelectId);
  // The header owns its buttons through the view tree, so the actions capture it weakly; a strong
  // capture would form a cycle that keeps the header alive.
  std::weak_ptr<KVTrainingCenterHeadView> weak = header;
  with<Button>(header->headerSelectButton, [weak](Button& button) {
    button.addAction([weak] {
      if (auto self = weak.lock()) self->headerSelectClick();
    });
  });
  with<Button>(header->bmiButton, [weak](Button& button) {
    button.addAction([weak] {
      if (auto self = weak.lock()) self->bmiButtonClick();
    });
  });
  return header;
}

// Places the parts by hand for the current size. At 320 by 50 the right part starts at 160 and is
// 148 wide: the count gets 126 and the arrow stands at 130, 16 from the top. The BMI part starts
// at 120 and is 192 wide: its text gets 152 and the 30-point button stands at 154, 10 from the
// top.
void KVTrainingCenterHeadView::layoutSubviews() {
  View::layoutSubviews();
  const double w = bounds().size.width, h = bounds().size.height;
  contentView_->setFrame(bounds());
  // The loaded tree is the sole child of the content view; there is none when the load failed.
  if (!contentView_->subviews().empty()) contentView_->subviews().front()->setFrame(Rect::make(0, 0, w, h));
  with<Button>(headerSelectButton, [&](Button& v) { v.setFrame(Rect::make(0, 0, w, h)); });
  with<Label>(titleLabel, [&](Label& v) { v.setFrame(Rect::make(16, 0, w / 2, h)); });
  with<View>(trainingRightView, [&](View& v) { v.setFrame(Rect::make(w / 2, 0, w / 2 - 12, h)); });
  with<Label>(trainingLabel, [&](Label& v) { v.setFrame(Rect::make(0, 0, w / 2 - 12 - 22, h)); });
  if (auto arrow = platform::ui::outlet<View>(contentView_, kArrowId)) {
    arrow->setFrame(Rect::make(w / 2 - 12 - 18, (h - 18) / 2, 18, 18));
  }
  with<View>(bmiView, [&](View& v) { v.setFrame(Rect::make(w / 2 - 40, 0, w / 2 + 40 - 8, h)); });
  with<Label>(bmiTitleLabel, [&](Label& v) { v.setFrame(Rect::make(0, 0, w / 2 + 40 - 8 - 40, h)); });
  with<Button>(bmiButton, [&](Button& v) { v.setFrame(Rect::make(w / 2 + 40 - 8 - 38, (h - 30) / 2, 30, 30)); });
}

void KVTrainingCenterHeadView::setHeadViewType(int64_t type) {
  // The early return also protects what setTraningCount did: setting the same type again does not
  // disable the link button a second time.
  if (type == headViewType_) return;
  headViewType_ = type;
  if (type < 1 || type > 3) return;
  with<View>(trainingRightView, [type](View& v) { v.setHidden(type != 1); });
  with<View>(bmiView, [type](View& v) { v.setHidden(type != 2); });
  // The button is off for each of the three types at first; setTraningCount turns it on when the
  // list is long enough for a link.
  with<Button>(headerSelectButton, [](Button& v) { v.setEnabled(false); });
}

void KVTrainingCenterHeadView::setTitleText(const std::string& text) {
  titleText_ = text;
  with<Label>(titleLabel, [&text](Label& v) { v.setText(text); });
}

// Decides whether the link to the full list is worth showing. With 3 trainings the right part is
// hidden and the button disabled; with 4 it reads "共 4 个训练" and can be tapped. The type is not
// checked here, so call it for a type 1 header, after setHeadViewType.
void KVTrainingCenterHeadView::setTraningCount(int64_t count) {
  traningCount_ = count;
  const bool link = count >= kCountLinkFrom;
  with<View>(trainingRightView, [link](View& v) { v.setHidden(!link); });
  with<Button>(headerSelectButton, [link](Button& v) { v.setEnabled(link); });
  if (link) {
    with<Label>(trainingLabel,
                [count](Label& v) { v.setText(base::stringWithFormat("共 %ld 个训练", static_cast<long>(count))); });
  }
}

void KVTrainingCenterHeadView::setBmiString(const std::string& text) {
  bmiString_ = text;
  with<Label>(bmiTitleLabel, [&text](Label& v) { v.setText(base::stringWithFormat("BMI %@", text)); });
}

void KVTrainingCenterHeadView::headerSelectClick() {
  auto delegate = selectDelegate.lock();
  // The type is tested again because the button's enabled state follows the count as well. The
  // locked pointer keeps the delegate alive during the call.
  if (delegate && headViewType_ == 1) delegate->trainingCenterHeaderYourTraining();
}

void KVTrainingCenterHeadView::bmiButtonClick() {
  auto delegate = selectDelegate.lock();
  if (delegate && headViewType_ == 2) delegate->trainingCenterHeaderBMIClick();
}

std::shared_ptr<KVTrainingCenterTopBottomLineView> KVTrainingCenterTopBottomLineView::initWithFrame(const Rect& frame) {
  std::shared_ptr<KVTrainingCenterTopBottomLineView> view(new KVTrainingCenterTopBottomLineView(frame));
  // The lines are added once a shared pointer owns the strip, since addTopBottomLineView asks for
  // a shared pointer to the view itself.
  view->addTopBottomLineView();
  return view;
}

void KVTrainingCenterTopBottomLineView::addTopBottomLineView() {
  namespace constraints = platform::ui::constraints;
  using Attribute = constraints::Attribute;
  auto self = selfAs<KVTrainingCenterTopBottomLineView>();
  top_ = View::create();
  bottom_ = View::create();
  // Each line is pinned to both sides and to its own edge, with a hairline as height, so the lines
  // follow the strip when it is resized and no layoutSubviews is needed. A line has to be a
  // subview before it can be constrained against the strip.
  for (const auto& [line, edge] : {std::pair{top_, Attribute::top}, std::pair{bottom_, Attribute::bottom}}) {
    line->setBackgroundColor(KVAppColor::kvTrainingCenterLineColor());
    addSubview(line);
    constraints::pinSides(self, line);
    constraints::pin(self, line, edge);
    constraints::fix(*self, line, Attribute::height, constraints::hairline());
  }
}

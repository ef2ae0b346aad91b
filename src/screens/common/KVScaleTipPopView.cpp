/*
 * Shows one body index's explanation and chart on a card over the key window, and goes away on a
 * touch outside the card's background. Create it with initWithFrame, set scaleArray and the colour
 * scheme, then call scaleSegmentPopTypeWithResultGenderAge, which hands texts, colours and bands
 * to the labels and the chart. showScaleSegmentPopView puts it on screen. The card's height
 * follows from the explanation's text and is worked out again at each layout.
 */
#include "screens/common/KVScaleTipPopView.h"

#include <algorithm>

#include "foundation/KVLogger.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Window.h"
#include "screens/common/KVChartSegmentView.h"
#include "screens/common/KVScaleSegmentPopItem.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::Label;
using platform::ui::Rect;

KVScaleTipPopView::KVScaleTipPopView(const Rect& frame) : View(frame) {}

std::shared_ptr<KVScaleTipPopView> KVScaleTipPopView::initWithFrame(const Rect& frame) {
  // The constructor alone leaves the parts null and the colours unset; the two calls below load
  // and choose them.
  auto pop = std::make_shared<KVScaleTipPopView>(frame);
  pop->setupView();
  pop->setColorType(0);
  return pop;
}

// The identifiers are the names setupView looks its outlets up by, so a rename has to be made in
// both places.
std::shared_ptr<platform::ui::View> KVScaleTipPopView::buildLayout() {
  auto root = platform::ui::View::create();
  root->setAccessibilityIdentifier("contentView");
  auto card = platform::ui::View::create();
  card->setAccessibilityIdentifier("showView");
  card->setBackgroundColor(platform::ui::Color::white());
  root->addSubview(card);
  auto title = Label::create();
  title->setAccessibilityIdentifier("titleLabel");
  title->setFont(KVAppFonts::boldSystemFontOfSize(17));
  title->setTextAlignment(platform::ui::TextAlignment::center);
  card->addSubview(title);
  auto text = Label::create();
  text->setAccessibilityIdentifier("subTitleLabel");
  text->setNumberOfLines(0);
  card->addSubview(text);
  auto chart = KVChartSegmentView::create();
  chart->setAccessibilityIdentifier("chartView");
  card->addSubview(chart);
  return root;
}

void KVScaleTipPopView::setupView() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  if (!loaded.ok()) {
    // Without the interface file the part pointers stay null, which is why later methods check
    // them before use.
    KVERR(loaded.error().message);
    return;
  }
  contentView = loaded.value();
  showView = platform::ui::outlet<platform::ui::View>(contentView, "showView");
  titleLabel = platform::ui::outlet<Label>(contentView, "titleLabel");
  subTitleLabel = platform::ui::outlet<Label>(contentView, "subTitleLabel");
  chartView = platform::ui::outlet<KVChartSegmentView>(contentView, "chartView");
  addSubview(contentView);
  contentView->setBackgroundColor(KVAppColor::kvFatScaleShadowColor());
  if (showView) {
    showView->layer()->setCornerRadius(5);
    showView->setClipsToBounds(true);
  }
  if (titleLabel) titleLabel->setTextColor(KVAppColor::kvDarkTextColor());
  if (subTitleLabel) subTitleLabel->setTextColor(KVAppColor::kvLightGrayTextColor());
}

// The colours are just stored here. The chart receives them at the next
// scaleSegmentPopTypeWithResultGenderAge, so a scheme set after that call does not reach a chart
// already filled. A type other than 0 or 1 is recorded but keeps the colours in force.
void KVScaleTipPopView::setColorType(int64_t type) {
  colorType_ = type;
  auto hex = [](const char* text, double alpha) { return UIColorExtension::colorWithHEXStrAlpha(text, alpha); };
  if (type == 0) {
    chartNormalColor = KVAppColor::kvFatScalePopBackgroundColor();
    chartSelectedColor = KVAppColor::kvFatScaleGreenColor();
    dashLineNormalColor = KVAppColor::kvFatScalePopDashLineColor();
    dashLineSelectedColor = KVAppColor::kvFatScalePopDashLineSelectGreenColor();
    lineViewColor = KVAppColor::kvFatScaleLineGreenColor();
    dotFillColor = KVAppColor::kvFatScaleDeepGreenColor();
    dotShadowColor = KVAppColor::kvFatScaleDeepGreenColor();
  } else if (type == 1) {
    chartNormalColor = KVAppColor::kvFatScalePopBackgroundColor();
    chartSelectedColor = hex("FA5D25", 0.36);
    // Both separator colours are equal in this scheme, so the selected band stands out by its fill
    // and not by its edges.
    dashLineNormalColor = hex("FA5D25", 0.88);
    dashLineSelectedColor = hex("FA5D25", 0.88);
    lineViewColor = hex("FA5D25", 0.64);
    dotFillColor = KVAppColor::weekStepsColor();
    dotShadowColor = KVAppColor::kvLightSeperatorColor();
  }
}

// Used for both the label and the measuring in contentLength; font or spacing changed in one place
// alone would make the card's height wrong for its text.
platform::graphics::AttributedString KVScaleTipPopView::resultSubtitleWithText(const std::string& text) {
  platform::graphics::ParagraphStyle paragraph;
  paragraph.lineSpacing = 8;
  paragraph.alignment = platform::graphics::TextAlignment::center;
  return platform::graphics::AttributedString(text, {.font = KVAppFonts::systemFontOfSize(14),
                                                     .foregroundColor = KVAppColor::kvLightGrayTextColor(),
                                                     .paragraphStyle = paragraph});
}

double KVScaleTipPopView::contentLength(const std::string& text, double width) {
  // Needs a text measurer to be installed beforehand; the pointer is used unchecked.
  return platform::graphics::TextMeasurer::installed()->sizeFor(resultSubtitleWithText(text), width).height;
}

void KVScaleTipPopView::scaleSegmentPopTypeWithResultGenderAge(int64_t type, double value, int64_t gender,
                                                               int64_t age) {
  // The item is shared, so its texts are passed on at once. Its unit is not used here, and a type
  // outside 0 to 5 brings back the texts of the previous fill.
  auto item = KVScaleSegmentPopItem::getTypeGenderAge(type, gender, age);
  if (titleLabel) titleLabel->setText(item->title);
  if (subTitleLabel) subTitleLabel->setAttributedText(resultSubtitleWithText(item->subTitle));
  if (chartView) {
    chartView->chartNormalColor = chartNormalColor;
    chartView->chartSelectedColor = chartSelectedColor;
    chartView->dashLineNormalColor = dashLineNormalColor;
    chartView->dashLineSelectedColor = dashLineSelectedColor;
    chartView->lineViewColor = lineViewColor;
    chartView->dotFillColor = dotFillColor;
    chartView->dotShadowColor = dotShadowColor;
    // Taken over at this moment: the caller has to set scaleArray before this call, and a later
    // change needs another call.
    chartView->scaleArray = scaleArray;
    chartView->scaleSegmentPopTypeWithResultGenderAge(type, value, gender, age);
  }
  // A new explanation can have another height, which moves the chart and resizes the card.
  setNeedsLayout();
}

void KVScaleTipPopView::showScaleSegmentPopView() {
  auto window = platform::ui::Window::keyWindow();
  // With no key window nothing is shown and the caller is not told. The frame is not adjusted
  // either, so the backdrop covers just the frame given at creation.
  if (!window) return;
  window->addSubview(shared_from_this());
}

std::shared_ptr<platform::ui::View> KVScaleTipPopView::hitTest(const platform::ui::Point& point) {
  auto hit = View::hitTest(point);
  if (!hit || hit == showView) return hit;
  // A hit on the backdrop or the chart is turned into a hit on the pop-up itself, so that
  // touchesBegan below receives it and the chart does not.
  return shared_from_this();
}

void KVScaleTipPopView::touchesBegan(const std::vector<platform::ui::Touch>&) { removeFromSuperview(); }

void KVScaleTipPopView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  if (contentView) contentView->setFrame(b);
  // For a width of 375 the card is 327 wide and the text 217. The lower limit of 0 keeps widths
  // from going negative in a very narrow frame, such as the default empty one.
  const double cardWidth = std::max(0.0, b.size.width - 2 * kCardInset);
  const double textWidth = std::max(0.0, cardWidth - 2 * kTextInset);
  const double textHeight = subTitleLabel ? contentLength(subTitleLabel->text(), textWidth) : 0;
  // kFixedHeight is the 60 above the text, the gap of 20, the chart's 95 and 24 left below it.
  // Text 100 high gives a card of 299 with the chart from 180 to 275. Changing one of these
  // lengths means changing kFixedHeight too.
  showViewHeight_ = textHeight + kFixedHeight;
  if (showView) {
    showView->setFrame(Rect::make(kCardInset, (b.size.height - showViewHeight_) / 2, cardWidth, showViewHeight_));
  }
  if (titleLabel) titleLabel->setFrame(Rect::make(0, kTitleTop, cardWidth, kTitleHeight));
  if (subTitleLabel) subTitleLabel->setFrame(Rect::make(kTextInset, kTextTop, textWidth, textHeight));
  if (chartView) {
    chartView->setFrame(Rect::make(kChartInset, kTextTop + textHeight + kChartGap,
                                   std::max(0.0, cardWidth - 2 * kChartInset), kChartHeight));
  }
}

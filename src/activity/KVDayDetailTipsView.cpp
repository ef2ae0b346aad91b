/*
 * Builds a tip card and a set of four grid lines, both from layouts loaded by name. Creation
 * follows a fixed order: set the frame, load the layout and fill the outlets, then apply content
 * or colours. Later steps use only outlets that were found, so a layout that fails to load gives
 * an empty view instead of a crash. The card gets its subview frames once, at creation, while the
 * lines are placed again in every layout pass.
 */
#include "activity/KVDayDetailTipsView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "foundation/KVLogger.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::ui::Label;
using platform::ui::LayoutConstraint;
using platform::ui::View;

// Serves both as the shadow's blur radius and as the distance its path reaches past the left and
// right edges.
constexpr double kShadowSpread = 6;

std::shared_ptr<View> loadNib(const char* name) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(name);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  return loaded.value();
}

std::shared_ptr<View> named(const char* id) {
  auto made = View::create();
  made->setAccessibilityIdentifier(id);
  return made;
}

// A missing key or a value that is not a string reads as empty text.
std::string textOf(const base::json& info, const char* key) {
  auto found = info.find(key);
  return found != info.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

// --- tip card

std::shared_ptr<KVDayDetailTipsView> KVDayDetailTipsView::initWithFrameWithTipsInfo(const platform::ui::Rect& frame,
                                                                                    const base::json& tipsInfo) {
  auto card = std::make_shared<KVDayDetailTipsView>();
  card->setFrame(frame);
  // Must come before the tip is displayed, since it fills the outlets that the display step writes
  // to.
  card->initContentView(frame);
  card->displayTipDatawithTipsInfo(tipsInfo);
  return card;
}

std::shared_ptr<View> KVDayDetailTipsView::buildLayout() {
  auto root = named("view");
  // The shadow has a view of its own because the container clips to its bounds, which would cut
  // off a shadow drawn outside them. It is added before the container and so lies beneath it.
  auto shadow = named("shadowView");
  shadow->setBackgroundColor(platform::ui::Color::white());
  auto container = named("tipViewContainer");
  container->setBackgroundColor(platform::ui::Color::white());
  auto image = platform::ui::ImageView::create({{16, 16}, {24, 24}});
  image->setAccessibilityIdentifier("tipImageView");
  auto title = std::make_shared<Label>();
  title->setAccessibilityIdentifier("tipTitleLabel");
  auto content = std::make_shared<Label>();
  content->setAccessibilityIdentifier("tipContentLabel");
  content->setNumberOfLines(0);
  container->addSubview(image);
  container->addSubview(title);
  container->addSubview(content);
  root->addSubview(shadow);
  root->addSubview(container);
  return root;
}

void KVDayDetailTipsView::initContentView(const platform::ui::Rect& rect) {
  auto root = loadNib(kNibName);
  if (!root) return;
  view = root;
  shadowView = platform::ui::outlet<View>(root, "shadowView");
  tipViewContainer = platform::ui::outlet<View>(root, "tipViewContainer");
  tipImageView = platform::ui::outlet<platform::ui::ImageView>(root, "tipImageView");
  tipTitleLabel = platform::ui::outlet<Label>(root, "tipTitleLabel");
  tipContentLabel = platform::ui::outlet<Label>(root, "tipContentLabel");
  // The card is as wide as the screen, whatever its frame says.
  const double W = platform::ui::Screen::main().bounds().size.width;
  const double h = rect.size.height;
  view->setFrame({{0, 0}, {W, h}});
  addSubview(view);
  const platform::ui::Rect panel{{16, 12}, {W - 32, h - 24}};
  if (tipViewContainer) {
    tipViewContainer->setFrame(panel);
    tipViewContainer->layer()->setCornerRadius(2);
    tipViewContainer->setClipsToBounds(true);
  }
  if (shadowView) {
    // The frame has to be set first, because addShadowToView takes the path from the view's bounds
    // at that moment.
    shadowView->setFrame(panel);
    addShadowToView(*shadowView);
  }
  // The title starts at 48, which is 8 past the 24 wide image at 16, and ends 16 before the
  // panel's right edge. The content below it leaves 16 at the bottom; its height is held at 0 once
  // the card is lower than 86, where it would turn negative.
  if (tipTitleLabel) tipTitleLabel->setFrame({{48, 16}, {panel.size.width - 64, 22}});
  if (tipContentLabel)
    tipContentLabel->setFrame({{16, 46}, {panel.size.width - 32, std::max(0.0, panel.size.height - 62)}});
}

void KVDayDetailTipsView::addShadowToView(View& target) {
  auto layer = target.layer();
  layer->setShadowColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.28));
  layer->setShadowOffset({0, 0});
  layer->setShadowOpacity(0.5);
  layer->setShadowRadius(kShadowSpread);
  const platform::ui::Rect b = target.bounds();
  // The path is widened sideways only and keeps the target's height: a panel 288 wide gives a path
  // from -6 to 294. It is computed once, so it does not follow a later change of the target's
  // size.
  shadowPath = platform::graphics::Path::rect(
      {{b.origin.x - kShadowSpread, b.origin.y}, {b.size.width + 2 * kShadowSpread, b.size.height}});
}

// Can be called again with other data: each part is replaced, and a key that is absent clears its
// part instead of leaving the previous tip's value.
void KVDayDetailTipsView::displayTipDatawithTipsInfo(const base::json& tipsInfo) {
  if (tipImageView) {
    const std::string image = textOf(tipsInfo, kImageKey);
    // An empty name skips the catalog and removes the image. Otherwise the image is asked for at
    // the main screen's scale.
    tipImageView->setImage(
        image.empty() ? nullptr
                      : platform::graphics::ImageCatalog::shared().named(image, platform::ui::Screen::main().scale()));
  }
  if (tipTitleLabel) {
    tipTitleLabel->setAttributedText(platform::graphics::AttributedString(
        textOf(tipsInfo, kTitleKey), {.font = platform::graphics::Font::fontWithNameSize("STHeitiSC-Medium", 16),
                                      .foregroundColor = KVAppColor::kvDayDetailSleepPurpleColor()}));
  }
  if (tipContentLabel) {
    platform::graphics::ParagraphStyle paragraph;
    paragraph.lineSpacing = 5;
    tipContentLabel->setAttributedText(platform::graphics::AttributedString(
        textOf(tipsInfo, kContentKey), {.font = KVAppFonts::systemFontOfSize(13),
                                        .foregroundColor = KVAppColor::kvDarkTextColor(),
                                        .paragraphStyle = paragraph}));
  }
}

// --- grid lines

std::shared_ptr<KVDayDetailLineView> KVDayDetailLineView::initWithFrame(const platform::ui::Rect& frame) {
  auto lines = std::make_shared<KVDayDetailLineView>();
  lines->setFrame(frame);
  lines->setupView();
  return lines;
}

std::shared_ptr<View> KVDayDetailLineView::buildLayout() {
  auto content = named("contentView");
  // Each name yields a view and a constraint, such as headerLineView and
  // headerLineHeightConstraint, which setupView looks up under those spellings.
  for (const char* name : {"headerLine", "centerLine", "footLine", "bottomLine"}) {
    auto line = named((std::string(name) + "View").c_str());
    content->addSubview(line);
    // The height of 1 is only a start; setupConstraints replaces it with one device pixel.
    auto height = LayoutConstraint::fixed(line, LayoutConstraint::Attribute::height, 1);
    height->identifier = std::string(name) + "HeightConstraint";
    content->addConstraint(height);
  }
  return content;
}

void KVDayDetailLineView::setupView() {
  auto content = loadNib(kNibName);
  if (!content) return;
  contentView = content;
  headerLineView = platform::ui::outlet<View>(content, "headerLineView");
  centerLineView = platform::ui::outlet<View>(content, "centerLineView");
  footLineView = platform::ui::outlet<View>(content, "footLineView");
  bottomLineView = platform::ui::outlet<View>(content, "bottomLineView");
  headerLineHeightConstraint = platform::ui::constraintOutlet(*content, "headerLineHeightConstraint");
  centerLineHeightConstraint = platform::ui::constraintOutlet(*content, "centerLineHeightConstraint");
  footLineHeightConstraint = platform::ui::constraintOutlet(*content, "footLineHeightConstraint");
  bottomLineHeightConstraint = platform::ui::constraintOutlet(*content, "bottomLineHeightConstraint");
  addSubview(content);
  // Colours and heights are applied through the outlets, so both calls have to follow the lookups
  // above.
  setupColors();
  updateConstraints();
}

void KVDayDetailLineView::setupColors() { setLineColor(UIColorExtension::colorWithHEXStrAlpha("FA8F2B", 0.12)); }

// Replaces the default tint from setupColors on all four lines; a call made before the outlets are
// filled has no effect.
void KVDayDetailLineView::setLineColor(const platform::ui::Color& color) {
  for (const auto& line : {headerLineView, centerLineView, footLineView, bottomLineView}) {
    if (line) line->setBackgroundColor(color);
  }
}

void KVDayDetailLineView::updateConstraints() { setupConstraints(); }

void KVDayDetailLineView::setupConstraints() {
  // One device pixel in points: 0.5 at scale 2, a third of a point at scale 3. The lines stay as
  // thin as the screen can show.
  const double pixel = 1 / platform::ui::Screen::main().scale();
  for (const auto& c :
       {headerLineHeightConstraint, centerLineHeightConstraint, footLineHeightConstraint, bottomLineHeightConstraint}) {
    if (c) c->setConstant(pixel);
  }
}

void KVDayDetailLineView::layoutSubviews() {
  View::layoutSubviews();
  if (!contentView) return;
  contentView->setFrame(bounds());
  // Settles the lines' heights from their constraints, since the loop below reads them back from
  // the frames.
  contentView->layoutIfNeeded();
  // The four lines evenly from the top to the bottom edge.
  const std::vector<std::shared_ptr<View>> lines = {headerLineView, centerLineView, footLineView, bottomLineView};
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  // The position in the list decides the place, and a missing line leaves its gap open without
  // shifting the others. Spreading h - height instead of h keeps the last line inside the bounds:
  // with h = 91 and a height of 1 the lines start at 0, 30, 60 and 90.
  for (size_t k = 0; k < lines.size(); ++k) {
    if (!lines[k]) continue;
    const double height = lines[k]->frame().size.height;
    lines[k]->setFrame({{0, (h - height) * static_cast<double>(k) / 3}, {w, height}});
  }
}

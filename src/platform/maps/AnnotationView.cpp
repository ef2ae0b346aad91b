/*
 * Keeps an annotation's view in step with its image, selection and callout text. The setters store
 * their value and call updateCallout, which takes the bubble down and builds a new one if it
 * should show. updateCallout fixes just the bubble's size; layoutSubviews places it, after giving
 * the view the size of its image or of contentSize. The pulsing kind adds two layers below the
 * image and sets them after the base layout has run, since they are centred in the bounds it
 * leaves.
 */
#include "platform/maps/AnnotationView.h"

#include <algorithm>
#include <cmath>

#include "platform/Console.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"

namespace platform::maps {

namespace {

constexpr double kCalloutPadding = 8;
constexpr double kCalloutGap = 4;
constexpr double kCalloutMaxWidth = 240;

std::shared_ptr<ui::Label> calloutLabel(const std::string& text, const graphics::Font& font,
                                        const graphics::Color& color) {
  auto label = ui::Label::create();
  label->setText(text);
  label->setFont(font);
  label->setTextColor(color);
  return label;
}

// Layer changes made while one lives show at once.
struct WithoutActions {
  WithoutActions() {
    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
  }
  // Committing in the destructor ends the transaction on whichever path leaves the scope.
  ~WithoutActions() { ui::Transaction::commit(); }
};

}  // namespace

// --- annotation view

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)),
      reuseIdentifier_(std::move(reuseIdentifier)),
      imageLayer_(ui::Layer::create()) {
  setBackgroundColor(std::nullopt);
  WithoutActions quiet;
  imageLayer_->name = "image";
  layer()->addSublayer(imageLayer_);
}

// The title and subtitle come from the annotation, so a new one means a new bubble. Null is
// accepted and takes the bubble down.
void AnnotationView::setAnnotation(std::shared_ptr<Annotation> annotation) {
  annotation_ = std::move(annotation);
  updateCallout();
}

void AnnotationView::setImage(std::shared_ptr<const graphics::Image> image) {
  WithoutActions quiet;
  imageLayer_->setContents(std::move(image));
  // A different image can mean a different size, which layoutSubviews applies.
  setNeedsLayout();
}

void AnnotationView::setCenterOffset(graphics::Point offset) {
  centerOffset_ = offset;
  // The offset is added by the map when it lays out its annotation views, so it is the superview
  // that needs the pass. Without one the value just waits.
  if (auto map = superview()) map->setNeedsLayout();
}

void AnnotationView::setCanShowCallout(bool can) {
  canShowCallout_ = can;
  updateCallout();
}

void AnnotationView::setSelected(bool selected) {
  selected_ = selected;
  updateCallout();
}

void AnnotationView::prepareForReuse() {
  // Set directly, as one updateCallout at the end is enough to take the bubble down. The
  // annotation, the centre offset and canShowCallout_ stay as they were.
  selected_ = false;
  imageLayer_->setContents(nullptr);
  updateCallout();
}

void AnnotationView::layoutSubviews() {
  const graphics::Size size = image() ? image()->size() : contentSize();
  if (bounds().size.width != size.width || bounds().size.height != size.height) {
    // The centre is read first and put back, so a change of size leaves the view over the same map
    // point.
    const graphics::Point middle = center();
    setBounds({{0, 0}, size});
    setCenter(middle);
  }
  {
    WithoutActions quiet;
    imageLayer_->setFrame({{0, 0}, size});
  }
  if (callout_) {
    const graphics::Size fits = callout_->bounds().size;
    // Centred above the view, in its own coordinates. For a 16 by 16 view and a 100 by 40 bubble
    // the origin is (8 - 50, -4 - 40) = (-42, -44), which leaves the gap of 4 above the top edge.
    callout_->setFrame({{size.width / 2 - fits.width / 2, -kCalloutGap - fits.height}, fits});
  }
  View::layoutSubviews();
}

// The texts are read at this moment; a title that changes inside the annotation shows at the next
// call.
void AnnotationView::updateCallout() {
  const std::string title = annotation_ ? annotation_->title() : std::string();
  const bool shows = selected_ && canShowCallout_ && !title.empty();
  if (callout_) {
    callout_->removeFromSuperview();
    callout_.reset();
  }
  if (!shows) return;
  callout_ = ui::View::create();
  callout_->setAccessibilityIdentifier("map.callout");
  callout_->setBackgroundColor(graphics::Color::white());
  callout_->layer()->setCornerRadius(6);
  callout_->layer()->setShadowOpacity(0.25);
  callout_->layer()->setShadowRadius(3);
  auto titleLabel = calloutLabel(title, graphics::Font::boldSystemFontOfSize(15), graphics::Color::black());
  // annotation_ is not null here, since a title that isn't empty came from it.
  const std::string subtitle = annotation_->subtitle();
  auto subtitleLabel = subtitle.empty()
                           ? nullptr
                           : calloutLabel(subtitle, graphics::Font::systemFontOfSize(12), graphics::Color::darkGray());
  const graphics::Size limit{kCalloutMaxWidth - 2 * kCalloutPadding, 100};
  graphics::Size titleSize = titleLabel->sizeThatFits(limit);
  // The label may ask for more than the limit; cutting its width to 224 keeps the bubble within
  // kCalloutMaxWidth once the padding is back.
  titleSize.width = std::min(titleSize.width, limit.width);
  graphics::Size subtitleSize = subtitleLabel ? subtitleLabel->sizeThatFits(limit) : graphics::Size{};
  subtitleSize.width = std::min(subtitleSize.width, limit.width);
  titleLabel->setFrame({{kCalloutPadding, kCalloutPadding}, titleSize});
  callout_->addSubview(titleLabel);
  double height = kCalloutPadding + titleSize.height;
  if (subtitleLabel) {
    subtitleLabel->setFrame({{kCalloutPadding, height + 2}, subtitleSize});
    callout_->addSubview(subtitleLabel);
    height += 2 + subtitleSize.height;
  }
  const double width = std::max(titleSize.width, subtitleSize.width) + 2 * kCalloutPadding;
  // With a title 18 high and a subtitle 15 high, the height runs 8 + 18 = 26, then 26 + 2 + 15 =
  // 43, and 51 with the lower padding.
  callout_->setBounds({{0, 0}, {width, height + kCalloutPadding}});
  addSubview(callout_);
  setNeedsLayout();
}

// --- pulsing marker

PulsingAnnotationView::PulsingAnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)),
      halo_(ui::Layer::create()),
      dot_(ui::Layer::create()) {
  WithoutActions quiet;
  halo_->name = "halo";
  dot_->name = "dot";
  // The base constructor has already added the image layer, so indexes 0 and 1 give the order
  // halo, dot, image from the back.
  layer()->insertSublayerAtIndex(halo_, 0);
  layer()->insertSublayerAtIndex(dot_, 1);
  dot_->setBorderColor(graphics::Color::white());
  dot_->setBorderWidth(kRingWidth);
  dot_->setShadowOpacity(0.3);
  dot_->setShadowRadius(2);
  // Passing the default through the setter is what colours both new layers.
  setAnnotationColor(annotationColor_);
  restartPulse();
}

void PulsingAnnotationView::setAnnotationColor(const graphics::Color& color) {
  annotationColor_ = color;
  WithoutActions quiet;
  dot_->setBackgroundColor(color);
  halo_->setBackgroundColor(color);
}

void PulsingAnnotationView::setPulseScaleFactor(double factor) {
  // NaN compares false with 1, so the finite test is needed to refuse it. Exactly 1 passes: the
  // halo then grows to the dot's own size.
  if (!std::isfinite(factor) || factor < 1) {
    Console::write("PulsingAnnotationView: a pulse scale of " + std::to_string(factor) + " is refused");
    return;
  }
  pulseScaleFactor_ = factor;
  restartPulse();
}

void PulsingAnnotationView::layoutSubviews() {
  AnnotationView::layoutSubviews();
  const graphics::Size size = bounds().size;
  const graphics::Rect dot{{size.width / 2 - kDotSize / 2, size.height / 2 - kDotSize / 2}, {kDotSize, kDotSize}};
  WithoutActions quiet;
  dot_->setFrame(dot);
  dot_->setCornerRadius(kDotSize / 2);
  dot_->setHidden(image() != nullptr);
  // The halo has the dot's frame and the pulse scales it from there: at 5.3 it reaches 16 * 5.3 =
  // 84.8 across.
  halo_->setFrame(dot);
  halo_->setCornerRadius(kDotSize / 2);
}

void PulsingAnnotationView::restartPulse() {
  auto grow = ui::BasicAnimation::withKeyPath("transform.scale");
  grow->fromValue = 0.0;
  grow->toValue = pulseScaleFactor_;
  grow->timingFunction = ui::TimingFunction::easeOut();
  auto fade = ui::BasicAnimation::withKeyPath("opacity");
  fade->fromValue = kHaloOpacity;
  fade->toValue = 0.0;
  auto pulse = ui::AnimationGroup::make();
  pulse->animations = {grow, fade};
  pulse->duration = kPulseSeconds;
  // Both parts last as long as the group, so the halo is fully faded just as it is largest and
  // each repeat starts unseen.
  grow->duration = fade->duration = kPulseSeconds;
  pulse->repeatCount = ui::Animation::kForever;
  WithoutActions quiet;
  // The layer's own opacity is zero, so the halo shows only through the animated value.
  halo_->setOpacity(0);
  halo_->addAnimation(pulse, kPulseAnimationKey);
}

}  // namespace platform::maps

#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/maps/Overlay.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Label;
}

namespace platform::maps {

// The view that shows one annotation on a map, its centre at the
// annotation's point plus `centerOffset`. An image, when set, is shown in
// the image layer and gives the view its size. A selected view whose
// annotation has a title and that may show a callout shows a bubble with the
// title and subtitle above itself. Views leaving the map wait for reuse under
// their identifier (MapView::dequeueReusableAnnotationViewWithIdentifier).
// Main thread only.
class AnnotationView : public ui::View {
 public:
  UI_VIEW_CLASS(AnnotationView, View)
  AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);

  const std::shared_ptr<Annotation>& annotation() const { return annotation_; }
  void setAnnotation(std::shared_ptr<Annotation> annotation);
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

  const std::shared_ptr<const graphics::Image>& image() const { return imageLayer_->contents(); }
  void setImage(std::shared_ptr<const graphics::Image> image);
  const std::shared_ptr<ui::Layer>& imageLayer() const { return imageLayer_; }

  graphics::Point centerOffset() const { return centerOffset_; }
  void setCenterOffset(graphics::Point offset);

  bool canShowCallout() const { return canShowCallout_; }
  void setCanShowCallout(bool can);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  // The bubble while shown; null otherwise.
  std::shared_ptr<ui::View> calloutView() const { return callout_; }

  // Before the map hands the view out again: unselected, no image.
  virtual void prepareForReuse();

 protected:
  // The view's own size without an image.
  virtual graphics::Size contentSize() const { return {}; }
  void layoutSubviews() override;

 private:
  void updateCallout();

  std::shared_ptr<Annotation> annotation_;
  std::string reuseIdentifier_;
  std::shared_ptr<ui::Layer> imageLayer_;
  graphics::Point centerOffset_;
  bool canShowCallout_ = false;
  bool selected_ = false;
  std::shared_ptr<ui::View> callout_;
};

// The pulsing location marker: a dot of the annotation colour in a white
// ring, over a halo of the same colour that grows from nothing to
// `pulseScaleFactor` times the dot while it fades, again and again. An image
// replaces the dot; the halo stays.
class PulsingAnnotationView : public AnnotationView {
 public:
  UI_VIEW_CLASS(PulsingAnnotationView, AnnotationView)
  static constexpr double kDotSize = 16;
  static constexpr double kRingWidth = 3;
  static constexpr double kHaloOpacity = 0.45;
  static constexpr double kPulseSeconds = 1.5;
  static constexpr const char* kPulseAnimationKey = "pulse";

  PulsingAnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);

  const graphics::Color& annotationColor() const { return annotationColor_; }
  void setAnnotationColor(const graphics::Color& color);
  double pulseScaleFactor() const { return pulseScaleFactor_; }
  // Not finite or below 1 is refused with a console line.
  void setPulseScaleFactor(double factor);

  const std::shared_ptr<ui::Layer>& haloLayer() const { return halo_; }
  const std::shared_ptr<ui::Layer>& dotLayer() const { return dot_; }

 protected:
  graphics::Size contentSize() const override { return {kDotSize, kDotSize}; }
  void layoutSubviews() override;

 private:
  void restartPulse();

  graphics::Color annotationColor_{0, 0.478, 1, 1};
  double pulseScaleFactor_ = 5.3;
  std::shared_ptr<ui::Layer> halo_;
  std::shared_ptr<ui::Layer> dot_;
};

}  // namespace platform::maps

#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/maps/Overlay.h"

// A run map's marker: a place with a title and subtitle, and the colour and
// pulse scale of the pulsing marker view that shows it. Made on any thread,
// then read on the main thread.
class KVTrackAnnotation : public platform::maps::Annotation {
 public:
  explicit KVTrackAnnotation(platform::maps::Coordinate2D coordinate) : coordinate_(coordinate) {}
  static std::shared_ptr<KVTrackAnnotation> initWithCoordinate(platform::maps::Coordinate2D coordinate) {
    return std::make_shared<KVTrackAnnotation>(coordinate);
  }

  std::string title() const override { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  std::string subtitle() const override { return subtitle_; }
  void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }
  const platform::graphics::Color& annotationColor() const { return annotationColor_; }
  void setAnnotationColor(const platform::graphics::Color& color) { annotationColor_ = color; }
  double pulseScaleFactor() const { return pulseScaleFactor_; }
  void setPulseScaleFactor(double factor) { pulseScaleFactor_ = factor; }
  platform::maps::Coordinate2D coordinate() const override { return coordinate_; }
  void setCoordinate(platform::maps::Coordinate2D coordinate) { coordinate_ = coordinate; }

 private:
  std::string title_;
  std::string subtitle_;
  platform::graphics::Color annotationColor_;
  double pulseScaleFactor_ = 0;
  platform::maps::Coordinate2D coordinate_;
};

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

class GetUserLocation;

// Told when a finger lands on the drag frame and when it lifts; both optional.
class TouchMoveViewDelegate {
 public:
  virtual ~TouchMoveViewDelegate() = default;
  virtual void touchViewStartTouch() {}
  virtual void touchViewEndTouch() {}
};

// A frame around one view that follows a finger within its parent: while
// touched it comes to the front, darkens and shows a dashed white outline.
// Each move adds the finger's latest step to the centre, and on the side it
// moves towards the centre stays half the frame's size inside the parent, so
// a frame that starts inside never leaves it. A touch that the platform
// cancels ends the drag as a lift does. Main thread.
class TouchMoveView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(TouchMoveView, View)
  static constexpr double kOutlineWidth = 0.7;
  static constexpr double kDash = 5;
  static constexpr double kTouchedAlpha = 0.6;

  // The frame takes `content`'s frame and holds it.
  static std::shared_ptr<TouchMoveView> initWithContentView(const std::shared_ptr<platform::ui::View>& content);
  explicit TouchMoveView(const platform::ui::Rect& frame) : View(frame) {}

  void reSetFrame(const platform::ui::Rect& frame);
  // Replaces the outline with a dashed rectangle as large as the bounds.
  void addSideLine();
  // Starts a lookup of the phone's current place, whose text goes to `block`.
  void setupGetCurrentLocation(std::function<void(const std::string& place)> block);

  void touchesBegan(const std::vector<platform::ui::Touch>& touches) override;
  void touchesMoved(const std::vector<platform::ui::Touch>& touches) override;
  void touchesEnded(const std::vector<platform::ui::Touch>& touches) override;
  void touchesCancelled(const std::vector<platform::ui::Touch>& touches) override;

  std::weak_ptr<TouchMoveViewDelegate> delegate;
  std::shared_ptr<platform::ui::ShapeLayer> shapeLayer;
  platform::ui::Point beginpoint;

 private:
  void endTouch();

  std::function<void(const std::string&)> block_;
  std::shared_ptr<GetUserLocation> getUserLocation_;
};

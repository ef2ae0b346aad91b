#pragma once

#include <memory>

#include "platform/ui/Layer.h"

namespace platform::ui {

// A layer that draws its sublayers `instanceCount` times. Instance i (from
// 0) is drawn with the instance transform applied i times in the
// replicator's space, shown as it was `i * instanceDelay` seconds earlier, and with its colours
// multiplied by the instance colour plus i times each offset (components
// clamped to 0..1).
class ReplicatorLayer : public Layer {
 public:
  ReplicatorLayer() = default;
  static std::shared_ptr<ReplicatorLayer> create() { return std::make_shared<ReplicatorLayer>(); }
  const char* className() const override { return "ReplicatorLayer"; }

  int instanceCount = 1;
  double instanceDelay = 0;
  Transform3D instanceTransform;
  Color instanceColor = Color::white();
  double instanceRedOffset = 0, instanceGreenOffset = 0, instanceBlueOffset = 0, instanceAlphaOffset = 0;

  // The colour instance i multiplies by.
  Color colorOfInstance(int i) const;

 protected:
  ReplicatorLayer(const ReplicatorLayer&) = default;
  std::shared_ptr<Layer> clone() const override { return std::shared_ptr<Layer>(new ReplicatorLayer(*this)); }
};

}  // namespace platform::ui

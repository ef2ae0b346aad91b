#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"

namespace platform::graphics {
class GraphicsContext;
class Image;
}  // namespace platform::graphics

namespace platform::web::detail {

// What a laid-out page draws, in page coordinates, in painting order: the
// layout engine walks the whole tree once to fill it, and every frame then
// draws only the operations that meet the area shown. Each operation keeps
// the clip it was drawn under (rectangles only). Used on the thread of its document.
class DisplayList {
 public:
  struct Operation {
    enum class Kind { fill, text, image };
    Kind kind = Kind::fill;
    graphics::Rect bounds;  // what it covers (a text's box, an image's rectangle)
    std::optional<graphics::Rect> clip;
    graphics::Color color;                // fill, text
    std::optional<graphics::Path> shape;  // fill: a path instead of the bounds (rounded corners, rings)
    graphics::FillRule rule = graphics::FillRule::nonZero;
    std::string text;  // text: one word, in `font` and `color`
    graphics::Font font;
    graphics::Point textOrigin;                    // text: the top-left its one line is drawn from
    std::shared_ptr<const graphics::Image> image;  // image
  };

  void clear();
  void add(Operation operation);
  size_t size() const { return operations_.size(); }
  const std::vector<Operation>& operations() const { return operations_; }

  // Draws every operation that meets `area` into `context` under its
  // current transform, in painting order.
  void draw(graphics::GraphicsContext& context, const graphics::Rect& area) const;

  // The operations that meet `area`, in painting order.
  std::vector<const Operation*> operationsIn(const graphics::Rect& area) const;

 private:
  // Operations by bands of kBand points down the page, each index once per
  // band it meets.
  static constexpr double kBand = 256;
  std::vector<Operation> operations_;
  std::vector<std::vector<uint32_t>> bands_;
};

}  // namespace platform::web::detail

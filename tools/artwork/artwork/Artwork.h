#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace artwork {

// The application's pictures that no asset file brought: the application
// icon, the band pictures, the help pictures of binding, weighing and the
// run's cadence, the sign-in background and its field icons, the share
// sheet's platform icons in their three states, the band rows' clock, the
// wearing pictures and the training card's two pictures. Each is drawn in points at
// its size and written at the scales the catalog reads (<name>@2x.png and
// <name>@3x.png), the same bytes on every run.
struct Piece {
  std::string name;
  platform::graphics::Size size;  // points
  std::function<void(platform::graphics::GraphicsContext& c, const platform::graphics::Size& size)> draw;
};

inline constexpr double kScales[] = {2, 3};

const std::vector<Piece>& pieces();
// One piece at one scale; an error for an unknown name.
base::Result<platform::graphics::Image> drawPiece(const std::string& name, double scale);
// Every piece at every scale into `folder`; the first failure.
base::Status writePieces(const std::string& folder);

}  // namespace artwork

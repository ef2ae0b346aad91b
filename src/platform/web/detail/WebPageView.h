#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"
#include "platform/web/WebDocument.h"

namespace platform::graphics {
class Image;
}

namespace platform::web::detail {

// The page as a web view draws it, inside the view's scroll view: the view
// covers the part of the page shown (showArea moves it with the offset) and
// draws that part from tiles of the page, kTileWidth by kTileHeight points at
// the main screen's scale, drawn once per layout and kept (at most
// kKeptTiles, the least used dropped first), so that scrolling composes
// bitmaps and draws only the tiles that come into view. A tap on a link of
// the page is handed to onLink. Its accessibility elements are the page's
// texts in view. Main thread.
class WebPageView : public ui::View {
 public:
  UI_VIEW_CLASS(WebPageView, ui::View)
  static constexpr double kTileWidth = 384;
  static constexpr double kTileHeight = 256;
  static constexpr size_t kKeptTiles = 16;

  WebPageView();
  static std::shared_ptr<WebPageView> create();

  // The page to draw, laid out by its holder (null: nothing).
  void setDocument(std::shared_ptr<WebDocument> document);
  const std::shared_ptr<WebDocument>& document() const { return document_; }
  // Covers `area` of the page (page coordinates, the scroll view's content).
  void showArea(const ui::Rect& area);

  std::function<void(const WebDocument::Link& link)> onLink;

  void drawRect(graphics::GraphicsContext& context, const ui::Rect& rect) override;
  std::vector<ui::AccessibilityElement> accessibilityElements() const override;

 private:
  struct Tile {
    int64_t column = 0;
    int64_t row = 0;
    uint64_t layout = 0;
    double scale = 0;
    std::shared_ptr<const graphics::Image> image;
    uint64_t lastUse = 0;
  };
  std::shared_ptr<const graphics::Image> tile(int64_t column, int64_t row, double scale);
  void tapped(const ui::Point& inView);

  std::shared_ptr<WebDocument> document_;
  std::vector<Tile> tiles_;
  uint64_t uses_ = 0;
};

}  // namespace platform::web::detail

/*
 * Draws the visible part of a page by composing cached bitmaps, and turns taps into link
 * callbacks. The view's frame is expressed in page coordinates, so its origin is the scrolled
 * position, and drawing, hit testing and accessibility each convert through it. drawRect works out
 * which tiles the frame touches and asks tile() for each one, which reuses a bitmap or has the
 * document draw a new one. A document must have been laid out by its holder before anything shows.
 */
#include "platform/web/detail/WebPageView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"

namespace platform::web::detail {

WebPageView::WebPageView() : View(ui::Rect{}) {}

std::shared_ptr<WebPageView> WebPageView::create() {
  auto view = std::make_shared<WebPageView>();
  auto tap = ui::TapGestureRecognizer::create();
  std::weak_ptr<WebPageView> weak = view;
  // The action holds the view weakly, so the recogniser attached to the view does not keep that
  // view alive.
  tap->addAction([weak](ui::GestureRecognizer& recogniser) {
    auto page = weak.lock();
    if (page && recogniser.state() == ui::GestureRecognizer::State::ended) {
      page->tapped(recogniser.locationInView(page.get()));
    }
  });
  // The page's own touches still reach it (a press on a link shows nothing
  // of its own here, but the scroll view's drag must not wait on the tap).
  tap->cancelsTouchesInView = false;
  view->addGestureRecognizer(tap);
  return view;
}

void WebPageView::setDocument(std::shared_ptr<WebDocument> document) {
  // Tiles are matched by layout count, not by document, and two documents can have the same count.
  // Without this clearing, a new page could show the old page's bitmaps.
  if (document != document_) tiles_.clear();
  document_ = std::move(document);
  setNeedsDisplay();
}

void WebPageView::showArea(const ui::Rect& area) {
  if (area == frame()) return;
  setFrame(area);
  setNeedsDisplay();
}

// Needs a document. Returns null when the bitmap cannot be made; nothing is cached then, so the
// next draw tries again.
std::shared_ptr<const graphics::Image> WebPageView::tile(int64_t column, int64_t row, double scale) {
  const uint64_t layout = document_->layoutCount();
  ++uses_;
  for (Tile& t : tiles_) {
    if (t.column == column && t.row == row && t.layout == layout && t.scale == scale) {
      t.lastUse = uses_;
      return t.image;
    }
  }
  // Tiles of an older layout or another scale show nothing any more.
  std::erase_if(tiles_, [&](const Tile& t) { return t.layout != layout || t.scale != scale; });
  // uses_ grows by one on each call, so the smallest lastUse marks the tile asked for longest ago.
  // Dropping it cannot hurt a caller still drawing it, as images are handed out as shared
  // pointers.
  if (tiles_.size() >= kKeptTiles) {
    tiles_.erase(std::min_element(tiles_.begin(), tiles_.end(),
                                  [](const Tile& a, const Tile& b) { return a.lastUse < b.lastUse; }));
  }
  auto canvas = graphics::CairoContext::imageContext({kTileWidth, kTileHeight}, scale);
  if (!canvas.ok()) return nullptr;
  const ui::Rect area = ui::Rect::make(column * kTileWidth, row * kTileHeight, kTileWidth, kTileHeight);
  // Moves the page under the canvas so that the document can draw in page coordinates: column 1,
  // row 2 covers the page from (384, 512), which lands at the bitmap's (0, 0).
  canvas.value()->translateCTM(-area.origin.x, -area.origin.y);
  document_->draw(*canvas.value(), area);
  auto drawn = graphics::CairoContext::imageOf(std::move(canvas.value()));
  if (!drawn.ok()) return nullptr;
  auto image = std::make_shared<const graphics::Image>(std::move(drawn.value()));
  tiles_.push_back({column, row, layout, scale, image, uses_});
  return image;
}

void WebPageView::drawRect(graphics::GraphicsContext& context, const ui::Rect&) {
  if (!document_ || document_->layoutCount() == 0) return;
  const double scale = std::max(1.0, ui::Screen::main().scale());
  const ui::Rect area = frame();  // the part of the page this view covers
  if (area.size.width <= 0 || area.size.height <= 0) return;
  const auto firstColumn = static_cast<int64_t>(std::floor(std::max(0.0, area.origin.x) / kTileWidth));
  // The small subtraction keeps an edge that falls exactly on a tile boundary from pulling in
  // another tile: a frame from 0 to 384 needs column 0 only, where 384 / 384 would give column 1.
  const auto lastColumn = static_cast<int64_t>(std::floor(std::max(0.0, area.maxX() - 1e-9) / kTileWidth));
  const auto firstRow = static_cast<int64_t>(std::floor(std::max(0.0, area.origin.y) / kTileHeight));
  const auto lastRow = static_cast<int64_t>(std::floor(std::max(0.0, area.maxY() - 1e-9) / kTileHeight));
  for (int64_t row = firstRow; row <= lastRow; ++row) {
    for (int64_t column = firstColumn; column <= lastColumn; ++column) {
      if (auto image = tile(column, row, scale)) {
        // From page to view coordinates: with the frame's origin at y 300, row 1 starts at 256 and
        // is drawn at -44.
        context.drawImage(image, ui::Rect::make(column * kTileWidth - area.origin.x, row * kTileHeight - area.origin.y,
                                                kTileWidth, kTileHeight));
      }
    }
  }
}

std::vector<ui::AccessibilityElement> WebPageView::accessibilityElements() const {
  std::vector<ui::AccessibilityElement> out;
  if (!document_ || document_->layoutCount() == 0) return out;
  const ui::Rect area = frame();
  for (const WebDocument::TextBlock& block : document_->textBlocks()) {
    const ui::Rect inView = ui::Rect::make(block.frame.origin.x - area.origin.x, block.frame.origin.y - area.origin.y,
                                           block.frame.size.width, block.frame.size.height);
    // A block counts as in view when its middle is, so one showing just a sliver at an edge is
    // left out.
    if (bounds().contains({inView.midX(), inView.midY()})) out.push_back({block.text, inView});
  }
  return out;
}

void WebPageView::tapped(const ui::Point& inView) {
  if (!document_ || !onLink) return;
  // A tap at y 20 in a view whose frame starts at page y 300 looks for a link at page y 320.
  const ui::Point onPage{inView.x + frame().origin.x, inView.y + frame().origin.y};
  if (auto link = document_->linkAt(onPage)) onLink(*link);
}

}  // namespace platform::web::detail

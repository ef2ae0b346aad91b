#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {
class GraphicsContext;
class Image;
}  // namespace platform::graphics

namespace platform::web {

// An HTML page with its CSS, laid out by litehtml and drawn through a
// GraphicsContext with the pinned fonts, as the web views show it.
//
// Bounds, so that no page can take the process down: a page over
// kMaxDocumentBytes, nested deeper than kMaxNestingDepth or with more than
// kMaxNodes elements and text pieces is refused before it is parsed (the
// engine keeps a few hundred bytes a node and walks trees recursively);
// style sheets, rules, images and background tiles are cut at the limits of
// the document container. Images are drawn as they are decoded, within
// graphics::Image's limits.
//
// What it does not do: scripts inside the page are not run; forms are drawn
// but not sent; no video, audio, frames, fonts of the page's own or fixed
// positioning against the window (a fixed element scrolls with the page).
// One thread at a time: a document made and laid out on a queue may be
// handed over to the main thread, which then alone uses it.
class WebDocument {
 public:
  static constexpr size_t kMaxDocumentBytes = 1 << 20;
  static constexpr int kMaxNestingDepth = 256;
  static constexpr size_t kMaxNodes = 150000;
  static constexpr const char* kErrorDomain = "platform.web.document";
  static constexpr long kErrorTooLarge = 1;
  static constexpr long kErrorTooDeep = 2;
  static constexpr long kErrorTooManyNodes = 3;

  // What the page refers to, as the engine has fetched it.
  struct Resources {
    // The text of a style sheet by absolute address; none when not at hand.
    std::function<std::optional<std::string>(const std::string& url)> styleSheet;
    // A decoded image by absolute address; null when not at hand.
    std::function<std::shared_ptr<const graphics::Image>(const std::string& url)> image;
  };

  // Parses `html` (UTF-8) shown at `url` (relative references resolve
  // against it, or against its <base>; "" or "about:blank" keep them
  // relative). Style sheets and images are asked of `resources` while it
  // parses and lays out.
  static base::Result<std::shared_ptr<WebDocument>> parse(std::string_view html, const std::string& url,
                                                          Resources resources = {});
  ~WebDocument();
  WebDocument(const WebDocument&) = delete;
  WebDocument& operator=(const WebDocument&) = delete;

  const std::string& url() const;
  // The text of the first <title>, as written ("" without one).
  const std::string& title() const;
  const std::string& baseURL() const;
  // The style sheets and images the page refers to, absolute, each once, in
  // the order met.
  const std::vector<std::string>& styleSheetURLs() const;
  const std::vector<std::string>& imageURLs() const;

  // Lays the page out in a viewport (its width is the width lines fill;
  // media queries see both sides) and gives the page's size, at least the
  // viewport's width. Lays out again only when the viewport changed or
  // setNeedsLayout was called.
  graphics::Size layout(const graphics::Size& viewport);
  // An image the page shows arrived: the next layout lays out again.
  void setNeedsLayout();
  graphics::Size size() const;
  // Counts the layouts done; drawings of an older count are stale.
  uint64_t layoutCount() const;

  // Draws the part of the laid-out page inside `area` (page coordinates)
  // into `context` under its current transform. The page is walked once per
  // layout; a draw then costs only what meets the area.
  void draw(graphics::GraphicsContext& context, const graphics::Rect& area);
  // Walks the laid-out page now, as the first draw after a layout would:
  // so that a document laid out off the main thread arrives ready to draw.
  void recordDrawing();

  // The link (an <a> with href) at a point of the page: its address made
  // absolute, and whether it asks for a new window (target "_blank").
  struct Link {
    std::string url;
    bool newWindow = false;
    bool operator==(const Link&) const = default;
  };
  std::optional<Link> linkAt(const graphics::Point& point) const;

  // The texts a person reads on the laid-out page (headings, paragraphs,
  // list items, cells, links) with their boxes, blanks collapsed, in the
  // order of the page: an element before those it holds.
  struct TextBlock {
    std::string text;
    graphics::Rect frame;
  };
  std::vector<TextBlock> textBlocks() const;

  // --- what page scripts see. An element is a handle valid while the
  // document lives; null is none. Attributes set by a script are kept beside
  // the page's own (they change what scripts read, not how the page looks).
  using Element = const void*;
  Element documentElement() const;
  Element body() const;
  Element elementById(std::string_view id) const;
  std::string tagName(Element element) const;
  std::optional<std::string> attribute(Element element, std::string_view name) const;
  void setAttribute(Element element, std::string_view name, std::string value);
  void removeAttribute(Element element, std::string_view name);
  // The element's text, blanks as written.
  std::string textContent(Element element) const;

 private:
  struct Impl;
  explicit WebDocument(std::unique_ptr<Impl> impl);
  void paintCanvas(const graphics::Size& whole);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::web

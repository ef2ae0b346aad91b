/*
 * Parses a page with litehtml and answers for its layout, drawing, links, text and attributes.
 * parse() checks the limits and builds the document; layout() must run before draw(), linkAt() and
 * textBlocks() give anything. Each render raises a counter, and drawing replays a recorded display
 * list that is rebuilt when the counter has moved on. Element handles are plain pointers into the
 * parsed tree, and script changes to attributes sit in a separate map laid over it.
 */
#include "platform/web/WebDocument.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "platform/graphics/GraphicsContext.h"
#include "platform/web/detail/DisplayList.h"
#include "platform/web/detail/DocumentContainer.h"
#include "platform/web/detail/HtmlBounds.h"
#include "platform/web/detail/MasterStyleSheet.h"

namespace platform::web {

namespace {

using detail::DocumentContainer;

// The engine's context holds the master style sheet, parsed once.
litehtml::context& engineContext() {
  // Made on first use and never deleted, so it is still there for documents destroyed while the
  // program exits.
  static auto* context = [] {
    auto* made = new litehtml::context;
    made->load_master_stylesheet(detail::masterStyleSheet());
    return made;
  }();
  return *context;
}

std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string collapsedBlanks(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      // A run of blanks becomes one space, written only when another character follows. Leading
      // blanks are dropped because out is still empty, trailing ones because nothing follows: "  a
      // b " gives "a b".
      blank = !out.empty();
    } else {
      if (blank) out.push_back(' ');
      blank = false;
      out.push_back(c);
    }
  }
  return out;
}

litehtml::element* elementOf(WebDocument::Element handle) {
  return const_cast<litehtml::element*>(static_cast<const litehtml::element*>(handle));
}

// Every element under `root`, parents first, without recursion.
template <typename F>
void walk(const litehtml::element::ptr& root, F visit) {
  if (!root) return;
  std::vector<litehtml::element*> pending{root.get()};
  while (!pending.empty()) {
    litehtml::element* el = pending.back();
    pending.pop_back();
    // False ends the whole walk, not just this branch.
    if (!visit(*el)) return;
    // Pushed last to first because the next element is taken from the back: with children A and B,
    // A and all under it come before B.
    for (size_t i = el->get_children_count(); i > 0; --i)
      pending.push_back(el->get_child(static_cast<int>(i - 1)).get());
  }
}

bool isTag(const litehtml::element& el, const char* name) {
  const char* tag = el.get_tagName();
  return tag != nullptr && litehtml::t_strcasecmp(tag, name) == 0;
}

graphics::Rect rectOf(const litehtml::position& p) { return graphics::Rect::make(p.x, p.y, p.width, p.height); }

bool isInline(const litehtml::element& el) {
  const litehtml::style_display display = el.get_display();
  return display == litehtml::display_inline || display == litehtml::display_inline_text;
}

// Where an element shows on the page. The engine places an inline element
// only through what it holds: the union of its words' boxes.
std::optional<graphics::Rect> frameOf(litehtml::element& el) {
  if (!isInline(el)) {
    const litehtml::position p = el.get_placement();
    if (p.width <= 0 || p.height <= 0) return std::nullopt;
    return rectOf(p);
  }
  std::optional<graphics::Rect> frame;
  walk(el.shared_from_this(), [&frame](litehtml::element& part) {
    // Leaves alone count, and blanks are skipped so that they do not widen the frame.
    if (part.get_children_count() > 0 || part.is_white_space()) return true;
    const litehtml::position p = part.get_placement();
    if (p.width <= 0 || p.height <= 0) return true;
    const graphics::Rect r = rectOf(p);
    if (!frame) {
      frame = r;
    } else {
      const double left = std::min(frame->origin.x, r.origin.x), top = std::min(frame->origin.y, r.origin.y);
      const double right = std::max(frame->maxX(), r.maxX()), bottom = std::max(frame->maxY(), r.maxY());
      frame = graphics::Rect::make(left, top, right - left, bottom - top);
    }
    return true;
  });
  return frame;
}

// The boxes of an element's lines: its words' boxes joined line by line (an
// inline link may run over lines; the blanks between its words count).
std::vector<graphics::Rect> lineBoxes(litehtml::element& el) {
  std::vector<graphics::Rect> lines;
  walk(el.shared_from_this(), [&lines](litehtml::element& part) {
    if (part.get_children_count() > 0) return true;
    const litehtml::position p = part.get_placement();
    if (p.width <= 0 || p.height <= 0) return true;
    const graphics::Rect r = rectOf(p);
    for (graphics::Rect& line : lines) {
      // Boxes share a line when their vertical extents overlap. Touching is not enough: 0 to 16
      // and 10 to 26 join, while 0 to 16 and 16 to 32 stay two lines.
      if (r.origin.y < line.maxY() && line.origin.y < r.maxY()) {
        const double left = std::min(line.origin.x, r.origin.x), top = std::min(line.origin.y, r.origin.y);
        const double right = std::max(line.maxX(), r.maxX()), bottom = std::max(line.maxY(), r.maxY());
        line = graphics::Rect::make(left, top, right - left, bottom - top);
        return true;
      }
    }
    lines.push_back(r);
    return true;
  });
  return lines;
}

// Where a press reaches the element: an inline one's lines, a block's whole
// box with its padding and border (a card drawn around a link's text is the link).
std::vector<graphics::Rect> pressedBoxes(litehtml::element& el) {
  if (isInline(el)) return lineBoxes(el);
  const litehtml::position p = el.get_placement();
  const litehtml::margins padding = el.get_paddings(), border = el.get_borders();
  // The placement is the content box, so it grows outwards: x 20 and width 100 with padding 8 and
  // border 1 on each side give left 11 and width 118.
  const double left = p.x - padding.left - border.left, top = p.y - padding.top - border.top;
  const double width = p.width + padding.left + padding.right + border.left + border.right;
  const double height = p.height + padding.top + padding.bottom + border.top + border.bottom;
  if (width <= 0 || height <= 0) return {};
  return {graphics::Rect::make(left, top, width, height)};
}

}  // namespace

struct WebDocument::Impl {
  std::string url;
  std::unique_ptr<DocumentContainer> container;
  // Declared after the container so that it is destroyed first; the document calls the container
  // through a plain pointer.
  litehtml::document::ptr document;
  graphics::Size viewport;
  bool needsLayout = true;
  uint64_t layouts = 0;
  detail::DisplayList displayList;
  uint64_t recordedLayout = 0;  // the layout the display list shows; 0 none
  // What scripts have changed, by element and lower-case name. A missing entry means the parsed
  // value holds; an entry without a value means the attribute was removed.
  std::map<std::pair<Element, std::string>, std::optional<std::string>> scriptAttributes;
};

WebDocument::WebDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, as the unique_ptr needs that to delete it.
WebDocument::~WebDocument() = default;

base::Result<std::shared_ptr<WebDocument>> WebDocument::parse(std::string_view html, const std::string& url,
                                                              Resources resources) {
  // The limits are checked before the engine sees the page, the cheap size test first. A page
  // exactly at a limit passes.
  if (html.size() > kMaxDocumentBytes) {
    return base::Error{kErrorDomain, kErrorTooLarge,
                       "the page at " + url + " has " + std::to_string(html.size()) + " bytes, more than " +
                           std::to_string(kMaxDocumentBytes)};
  }
  const detail::HtmlShape shape = detail::measureHtml(html);
  if (shape.depth > kMaxNestingDepth) {
    return base::Error{kErrorDomain, kErrorTooDeep,
                       "the page at " + url + " nests elements " + std::to_string(shape.depth) + " deep, more than " +
                           std::to_string(kMaxNestingDepth)};
  }
  if (shape.elements + shape.textNodes > kMaxNodes) {
    return base::Error{kErrorDomain, kErrorTooManyNodes,
                       "the page at " + url + " has " + std::to_string(shape.elements + shape.textNodes) +
                           " elements and text pieces, more than " + std::to_string(kMaxNodes)};
  }
  auto impl = std::make_unique<Impl>();
  impl->url = url;
  impl->container = std::make_unique<DocumentContainer>(
      url == "about:blank" ? "" : url,
      DocumentContainer::Resources{std::move(resources.styleSheet), std::move(resources.image)});
  // The engine reads a NUL-terminated text.
  const std::string text(html);
  // A NUL inside the page therefore ends what the engine reads. The context is shared by all
  // documents.
  impl->document = litehtml::document::createFromUTF8(text.c_str(), impl->container.get(), &engineContext());
  return std::shared_ptr<WebDocument>(new WebDocument(std::move(impl)));
}

const std::string& WebDocument::url() const { return impl_->url; }
const std::string& WebDocument::title() const { return impl_->container->title(); }
const std::string& WebDocument::baseURL() const { return impl_->container->baseURL(); }
const std::vector<std::string>& WebDocument::styleSheetURLs() const { return impl_->container->styleSheetURLs(); }
const std::vector<std::string>& WebDocument::imageURLs() const { return impl_->container->imageURLs(); }

graphics::Size WebDocument::layout(const graphics::Size& viewport) {
  Impl& d = *impl_;
  const bool resized = viewport.width != d.viewport.width || viewport.height != d.viewport.height;
  // needsLayout starts true, so the first call lays out even if the viewport equals the default
  // one; after that, an unchanged viewport is skipped until setNeedsLayout() is called.
  if (resized || d.needsLayout) {
    d.viewport = viewport;
    // The container must know the new viewport before media_changed(), which asks it for the sizes
    // the media queries are tested against.
    d.container->setViewport(viewport);
    if (resized) d.document->media_changed();
    // The width is cut to whole pixels and never negative: 320.7 renders at 320, -5 at 0.
    d.document->render(std::max(0, static_cast<int>(viewport.width)));
    d.needsLayout = false;
    ++d.layouts;
  }
  return size();
}

void WebDocument::setNeedsLayout() { impl_->needsLayout = true; }

graphics::Size WebDocument::size() const {
  const Impl& d = *impl_;
  // At least as wide as the viewport, but only as high as the content: a 400 by 800 viewport with
  // a 300 by 200 page gives 400 by 200.
  return {std::max(d.viewport.width, static_cast<double>(d.document->width())),
          static_cast<double>(d.document->height())};
}

uint64_t WebDocument::layoutCount() const { return impl_->layouts; }

// Called before the document draws, so the fill is the list's first operation and lies under all
// the rest.
void WebDocument::paintCanvas(const graphics::Size& whole) {
  // As in every browser, the page's canvas takes the root's background
  // colour, or the body's when the root has none.
  litehtml::element::ptr root = impl_->document->root();
  if (!root) return;
  const litehtml::background* background = root->get_background(true);
  if (background == nullptr || background->m_color.alpha == 0) {
    auto* body = elementOf(this->body());
    background = body != nullptr ? body->get_background(true) : nullptr;
  }
  if (background == nullptr || background->m_color.alpha == 0) return;
  detail::DisplayList::Operation canvas;
  canvas.kind = detail::DisplayList::Operation::Kind::fill;
  // Reaches down to the viewport's bottom on a short page: a 200 high page in an 800 high view is
  // filled to 800.
  canvas.bounds = graphics::Rect::make(0, 0, whole.width, std::max(whole.height, impl_->viewport.height));
  const litehtml::web_color& c = background->m_color;
  canvas.color = {c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
  impl_->displayList.add(std::move(canvas));
}

void WebDocument::draw(graphics::GraphicsContext& context, const graphics::Rect& area) {
  if (impl_->layouts == 0) return;
  recordDrawing();
  impl_->displayList.draw(context, area);
}

void WebDocument::recordDrawing() {
  Impl& d = *impl_;
  // Repainting reuses the list; only a new layout, say count 3 against a recorded 2, records
  // again.
  if (d.layouts != 0 && d.recordedLayout != d.layouts) {
    d.displayList.clear();
    d.container->setRecording(&d.displayList);
    const graphics::Size whole = size();
    paintCanvas(whole);
    // The clip is the whole page, not the area asked for, so one recording serves every later
    // draw.
    const litehtml::position clip(0, 0, static_cast<int>(whole.width), static_cast<int>(whole.height));
    d.document->draw(0, 0, 0, &clip);
    d.container->setRecording(nullptr);
    d.recordedLayout = d.layouts;
  }
}

std::optional<WebDocument::Link> WebDocument::linkAt(const graphics::Point& point) const {
  const Impl& d = *impl_;
  std::optional<Link> found;
  if (d.layouts == 0) return found;
  // The innermost link pressed at the point: later links in the walk are
  // nested in earlier ones.
  walk(d.document->root(), [&](litehtml::element& el) {
    if (!isTag(el, "a") || el.get_display() == litehtml::display_none) return true;
    const char* href = el.get_attr("href");
    if (href == nullptr || *href == '\0') return true;
    for (const graphics::Rect& box : pressedBoxes(el)) {
      if (!box.contains(point)) continue;
      const char* target = el.get_attr("target");
      // The target is matched without regard to case, so _BLANK asks for a new window too; a
      // missing target does not.
      found = Link{d.container->resolve(href), target != nullptr && litehtml::t_strcasecmp(target, "_blank") == 0};
      break;
    }
    return true;
  });
  return found;
}

std::vector<WebDocument::TextBlock> WebDocument::textBlocks() const {
  const Impl& d = *impl_;
  std::vector<TextBlock> out;
  if (d.layouts == 0) return out;
  static const char* const kReadTags[] = {"h1",         "h2",         "h3",  "h4",     "h5",   "h6", "p",
                                          "li",         "td",         "th",  "dt",     "dd",   "a",  "caption",
                                          "figcaption", "blockquote", "pre", "button", "label"};
  walk(d.document->root(), [&](litehtml::element& el) {
    const bool read =
        std::any_of(std::begin(kReadTags), std::end(kReadTags), [&](const char* tag) { return isTag(el, tag); });
    // True goes on into the children, so a p inside an li gives a block of its own besides the
    // li's.
    if (!read || el.get_display() == litehtml::display_none) return true;
    std::string text;
    el.get_text(text);
    text = collapsedBlanks(text);
    const std::optional<graphics::Rect> frame = frameOf(el);
    if (!text.empty() && frame) out.push_back({std::move(text), *frame});
    return true;
  });
  return out;
}

WebDocument::Element WebDocument::documentElement() const { return impl_->document->root().get(); }

WebDocument::Element WebDocument::body() const {
  Element found = nullptr;
  walk(impl_->document->root(), [&](litehtml::element& el) {
    if (isTag(el, "body")) found = &el;
    return found == nullptr;
  });
  return found;
}

WebDocument::Element WebDocument::elementById(std::string_view id) const {
  Element found = nullptr;
  // An empty id finds nothing, even if an element carries an empty id attribute.
  if (id.empty()) return found;
  walk(impl_->document->root(), [&](litehtml::element& el) {
    // Read through attribute(), so an id set or removed by a script counts.
    const std::optional<std::string> own = attribute(&el, "id");
    if (own && *own == id) found = &el;
    return found == nullptr;
  });
  return found;
}

std::string WebDocument::tagName(Element element) const {
  if (element == nullptr) return "";
  const char* tag = elementOf(element)->get_tagName();
  std::string name = tag != nullptr ? tag : "";
  // Upper case, as the DOM names HTML elements: a div gives DIV.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::optional<std::string> WebDocument::attribute(Element element, std::string_view name) const {
  if (element == nullptr) return std::nullopt;
  const std::string key = lowerCase(name);
  // An entry wins over the parsed page even when it holds no value, which is how a removed
  // attribute reads as missing.
  if (auto set = impl_->scriptAttributes.find({element, key}); set != impl_->scriptAttributes.end()) return set->second;
  const char* value = elementOf(element)->get_attr(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void WebDocument::setAttribute(Element element, std::string_view name, std::string value) {
  // The parsed element is left alone and no layout is asked for. The name is lowered as in
  // attribute(), so ID and id share one entry.
  if (element != nullptr) impl_->scriptAttributes[{element, lowerCase(name)}] = std::move(value);
}

void WebDocument::removeAttribute(Element element, std::string_view name) {
  // Stores an entry without a value rather than erasing: with no entry, attribute() would fall
  // back to the value from the page.
  if (element != nullptr) impl_->scriptAttributes[{element, lowerCase(name)}] = std::nullopt;
}

std::string WebDocument::textContent(Element element) const {
  std::string text;
  if (element != nullptr) elementOf(element)->get_text(text);
  return text;
}

}  // namespace platform::web

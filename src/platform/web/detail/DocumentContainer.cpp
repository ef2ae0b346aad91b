#include "platform/web/detail/DocumentContainer.h"

#include <litehtml/el_anchor.h>
#include <litehtml/el_body.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_para.h>
#include <litehtml/el_space.h>
#include <litehtml/el_style.h>
#include <litehtml/el_td.h>
#include <litehtml/el_text.h>
#include <litehtml/el_tr.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/web/detail/DisplayList.h"
#include "platform/web/detail/HtmlBounds.h"
#include "platform/web/detail/PageText.h"
#include "platform/web/detail/WebAddress.h"

namespace platform::web::detail {

namespace {

using Operation = DisplayList::Operation;

// Beyond any page: the open side of a clip that bounds one axis only.
constexpr double kUnbounded = 1e7;

graphics::Color colorOf(const litehtml::web_color& c) {
  return {c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
}

graphics::Rect rectOf(const litehtml::position& p) { return graphics::Rect::make(p.x, p.y, p.width, p.height); }

std::optional<graphics::Rect> intersection(const std::optional<graphics::Rect>& a, const graphics::Rect& b) {
  if (!a) return b;
  const double left = std::max(a->origin.x, b.origin.x), top = std::max(a->origin.y, b.origin.y);
  const double right = std::min(a->maxX(), b.maxX()), bottom = std::min(a->maxY(), b.maxY());
  return graphics::Rect::make(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

int largestRadius(const litehtml::border_radiuses& r) {
  return std::max({r.top_left_x, r.top_left_y, r.top_right_x, r.top_right_y, r.bottom_right_x, r.bottom_right_y,
                   r.bottom_left_x, r.bottom_left_y, 0});
}

bool same(const litehtml::web_color& a, const litehtml::web_color& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

bool visible(const litehtml::border& b) {
  return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden &&
         b.color.alpha > 0;
}

// A <style> element whose text is cut to the limits before the engine parses
// it (the engine's own element hands any length on).
class BoundedStyle final : public litehtml::el_style {
 public:
  BoundedStyle(const std::shared_ptr<litehtml::document>& doc, DocumentContainer& container)
      : el_style(doc), container_(container) {}

  bool appendChild(const ptr& el) override {
    children_.push_back(el);
    return true;
  }
  void parse_attributes() override {
    if (!container_.admitStyleSheet()) return;
    litehtml::tstring text;
    for (const auto& child : children_) {
      child->get_text(text);
      if (text.size() > DocumentContainer::kMaxStyleSheetBytes) break;
    }
    get_document()->add_stylesheet(DocumentContainer::bounded(std::move(text)).c_str(), nullptr, nullptr);
  }

 private:
  DocumentContainer& container_;
  litehtml::elements_vector children_;
};

// A word or a blank that keeps what it asks of the elements around it: a
// layout asks each of the page's thousands of text pieces for its font, line
// height, white-space and position several times, and litehtml answers each
// time by a walk up the tree. The answers hold from one reading of the
// styles to the next.
template <class Piece>
class KeptPiece final : public Piece {
 public:
  KeptPiece(const litehtml::tchar_t* text, const std::shared_ptr<litehtml::document>& doc) : Piece(text, doc) {}

  void parse_styles(bool is_reparse) override {
    kept_ = false;
    Piece::parse_styles(is_reparse);
    kept_ = false;
  }
  litehtml::uint_ptr get_font(litehtml::font_metrics* fm) override {
    keep();
    if (fm != nullptr) *fm = metrics_;
    return font_;
  }
  int line_height() const override {
    keep();
    return lineHeight_;
  }
  litehtml::white_space get_white_space() const override {
    keep();
    return whiteSpace_;
  }
  litehtml::element_position get_element_position(litehtml::css_offsets* offsets) const override {
    keep();
    // Offsets are told only for a relative position, as the piece's own answer does.
    if (offsets != nullptr && position_ == litehtml::element_position_relative) *offsets = offsets_;
    return position_;
  }

 private:
  void keep() const {
    if (kept_) return;
    font_ = const_cast<KeptPiece*>(this)->Piece::get_font(&metrics_);
    lineHeight_ = Piece::line_height();
    whiteSpace_ = Piece::get_white_space();
    position_ = Piece::get_element_position(&offsets_);
    kept_ = true;
  }

  mutable bool kept_ = false;
  mutable litehtml::uint_ptr font_ = 0;
  mutable litehtml::font_metrics metrics_{};
  mutable int lineHeight_ = 0;
  mutable litehtml::white_space whiteSpace_ = litehtml::white_space_normal;
  mutable litehtml::element_position position_ = litehtml::element_position_static;
  mutable litehtml::css_offsets offsets_;
};

// What marks a PieceHolder.
class HoldsPieces {
 public:
  virtual ~HoldsPieces() = default;
};

// The words and blanks of `text` appended to `parent` as KeptPieces, within
// the container's count.
template <class Append>
void appendPieces(const litehtml::tstring& text, const std::shared_ptr<litehtml::document>& doc,
                  DocumentContainer& container, const Append& append) {
  std::string piece;
  splitWords(
      text,
      [&](std::string_view word) {
        if (!container.admitTextPiece()) return;
        piece.assign(word);
        append(std::make_shared<KeptPiece<litehtml::el_text>>(piece.c_str(), doc));
      },
      [&](std::string_view blank) {
        if (!container.admitTextPiece()) return;
        piece.assign(blank);
        append(std::make_shared<KeptPiece<litehtml::el_space>>(piece.c_str(), doc));
      });
}

bool isWholeText(const litehtml::element& el) { return typeid(el) == typeid(litehtml::el_text); }

// An element litehtml made itself (a list item) holds its texts whole, as
// split_text handed them on: split them when it joins a PieceHolder. Its
// children, and theirs, are all in place by then.
void splitTextsOf(const litehtml::element::ptr& el, DocumentContainer& container) {
  if (dynamic_cast<const HoldsPieces*>(el.get()) != nullptr) return;
  const char* tag = el->get_tagName();
  if (tag == nullptr || litehtml::t_strcasecmp(tag, "title") == 0 || litehtml::t_strcasecmp(tag, "script") == 0 ||
      litehtml::t_strcasecmp(tag, "style") == 0 || litehtml::t_strcasecmp(tag, "table") == 0) {
    return;
  }
  std::vector<litehtml::element::ptr> children;
  bool whole = false;
  for (int i = 0; i < static_cast<int>(el->get_children_count()); ++i) {
    children.push_back(el->get_child(i));
    whole = whole || isWholeText(*children.back());
  }
  for (const auto& child : children) {
    if (!isWholeText(*child)) splitTextsOf(child, container);
  }
  if (!whole) return;
  for (const auto& child : children) el->removeChild(child);
  for (const auto& child : children) {
    if (!isWholeText(*child)) {
      el->appendChild(child);
      continue;
    }
    litehtml::tstring text;
    child->get_text(text);
    appendPieces(text, child->get_document(), container,
                 [&el](const litehtml::element::ptr& piece) { el->appendChild(piece); });
  }
}

// An element of the page whose words and blanks are KeptPieces. A text of
// the page reaches it whole (split_text hands litehtml a text with any word
// in it as one piece) and is split here, so that litehtml's own pieces are
// not made only to be replaced.
template <class Tag>
class PieceHolder final : public Tag, public HoldsPieces {
 public:
  PieceHolder(const std::shared_ptr<litehtml::document>& doc, DocumentContainer& container)
      : Tag(doc), container_(container) {}

  bool appendChild(const litehtml::element::ptr& el) override {
    if (!el) return Tag::appendChild(el);
    if (typeid(*el) == typeid(litehtml::el_space)) {
      litehtml::tstring blank;
      el->get_text(blank);
      return Tag::appendChild(std::make_shared<KeptPiece<litehtml::el_space>>(blank.c_str(), el->get_document()));
    }
    if (!isWholeText(*el)) {
      splitTextsOf(el, container_);
      return Tag::appendChild(el);
    }
    litehtml::tstring text;
    el->get_text(text);
    appendPieces(text, el->get_document(), container_,
                 [this](const litehtml::element::ptr& piece) { Tag::appendChild(piece); });
    return true;
  }

 private:
  DocumentContainer& container_;
};

}  // namespace

DocumentContainer::DocumentContainer(std::string documentURL, Resources resources)
    : documentURL_(std::move(documentURL)),
      baseURL_(documentURL_),
      resources_(std::move(resources)),
      measurer_(graphics::TextMeasurer::installed()) {}

DocumentContainer::~DocumentContainer() = default;

std::string DocumentContainer::resolve(const std::string& reference, const std::string& base) const {
  return resolveAddress(base.empty() ? baseURL_ : base, reference);
}

std::string DocumentContainer::bounded(std::string css) {
  if (css.size() > kMaxStyleSheetBytes) css.resize(kMaxStyleSheetBytes);
  const std::string_view kept = firstRulesOf(css, kMaxStyleRules);
  css.resize(kept.size());
  // A comment left open runs to the sheet's end; closed here, for the engine
  // strips comments in a loop that never ends on one opened at the second
  // character and never closed.
  for (size_t open = css.find("/*"); open != std::string::npos; open = css.find("/*", open)) {
    const size_t close = css.find("*/", open + 2);
    if (close == std::string::npos) {
      css += "*/";
      break;
    }
    open = close + 2;
  }
  return css;
}

const DocumentContainer::FontEntry* DocumentContainer::fontOf(litehtml::uint_ptr handle) const {
  if (handle == 0 || handle > fonts_.size()) return nullptr;
  return fonts_[handle - 1].get();
}

litehtml::uint_ptr DocumentContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                                  litehtml::font_style italic, unsigned int decoration,
                                                  litehtml::font_metrics* fm) {
  const graphics::Font font = graphics::Font::fontWithNameSize(
      pinnedFontName(faceName != nullptr ? faceName : "", weight, italic == litehtml::fontStyleItalic),
      std::clamp(size, 1, 1000));
  litehtml::uint_ptr handle = 0;
  for (size_t i = 0; i < fonts_.size() && handle == 0; ++i) {
    if (fonts_[i]->font == font && fonts_[i]->decoration == decoration) handle = i + 1;
  }
  if (handle == 0) {
    auto entry = std::make_unique<FontEntry>();
    entry->font = font;
    entry->metrics = measurer_->fontMetrics(font);
    entry->ascent = static_cast<int>(std::lround(entry->metrics.ascent));
    entry->decoration = decoration;
    fonts_.push_back(std::move(entry));
    handle = fonts_.size();
  }
  if (fm != nullptr) {
    const FontEntry& entry = *fonts_[handle - 1];
    fm->ascent = entry.ascent;
    fm->descent = static_cast<int>(std::lround(entry.metrics.descent));
    fm->height = fm->ascent + fm->descent;
    fm->x_height = std::max(1, static_cast<int>(std::lround(entry.metrics.xHeight)));
    // Blanks are drawn only where a line runs under or through them.
    fm->draw_spaces = decoration != litehtml::font_decoration_none;
  }
  return handle;
}

int DocumentContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) {
  auto* entry = const_cast<FontEntry*>(fontOf(handle));
  if (entry == nullptr || text == nullptr) return 0;
  // Asked again for each of the page's words at every parse of its styles.
  if (auto known = entry->widths.find(std::string_view(text)); known != entry->widths.end()) return known->second;
  graphics::TextAttributes attributes;
  attributes.font = entry->font;
  const int width = static_cast<int>(std::lround(measurer_->lineWidth(graphics::AttributedString(text, attributes))));
  entry->widths.emplace(text, width);
  return width;
}

void DocumentContainer::draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr handle,
                                  litehtml::web_color color, const litehtml::position& pos) {
  const FontEntry* entry = fontOf(handle);
  if (recording_ == nullptr || entry == nullptr || text == nullptr) return;
  // A box taller than the font (a list's number, given its whole line) holds
  // the text in its middle, as the line's own words sit.
  const int extra = std::max(0, pos.height - (entry->ascent + static_cast<int>(std::lround(entry->metrics.descent))));
  const double baseline = pos.y + (extra + 1) / 2 + entry->ascent;
  Operation op;
  op.kind = Operation::Kind::text;
  op.bounds = rectOf(pos);
  op.clip = currentClip();
  op.text = text;
  op.font = entry->font;
  op.color = colorOf(color);
  op.textOrigin = {static_cast<double>(pos.x), baseline - entry->metrics.ascent};
  recording_->add(std::move(op));
  const double size = entry->font.pointSize;
  const double thickness = std::max(1.0, size / 16);
  auto line = [&](double y) { fill(graphics::Rect::make(pos.x, y, pos.width, thickness), color); };
  if ((entry->decoration & litehtml::font_decoration_underline) != 0) line(baseline + size / 10);
  if ((entry->decoration & litehtml::font_decoration_linethrough) != 0) line(baseline - entry->metrics.xHeight / 2);
  if ((entry->decoration & litehtml::font_decoration_overline) != 0) line(pos.y);
}

void DocumentContainer::draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) {
  if (recording_ == nullptr) return;
  const graphics::Rect box = rectOf(marker.pos);
  if (!marker.image.empty()) {
    if (resources_.image) {
      drawImage(resources_.image(resolve(marker.image, marker.baseurl != nullptr ? marker.baseurl : "")), box);
    }
    return;
  }
  // The bullet: a square of the box's size, centred on its line.
  const double side = std::max(2.0, std::min(box.size.width, box.size.height));
  const graphics::Rect dot = graphics::Rect::make(box.origin.x, box.midY() - side / 2, side, side);
  Operation op;
  op.kind = Operation::Kind::fill;
  op.bounds = dot;
  op.clip = currentClip();
  op.color = colorOf(marker.color);
  switch (marker.marker_type) {
    case litehtml::list_style_type_none:
      return;
    case litehtml::list_style_type_square:
      break;
    case litehtml::list_style_type_circle: {
      graphics::Path ring = graphics::Path::ellipseInRect(dot);
      const double inset = std::max(1.0, side / 5);
      ring.addEllipseInRect(
          graphics::Rect::make(dot.origin.x + inset, dot.origin.y + inset, side - 2 * inset, side - 2 * inset));
      op.shape = std::move(ring);
      op.rule = graphics::FillRule::evenOdd;
      break;
    }
    default:
      op.shape = graphics::Path::ellipseInRect(dot);
      break;
  }
  recording_->add(std::move(op));
}

void DocumentContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
  if (src == nullptr || *src == '\0') return;
  const std::string url = resolve(src, baseurl != nullptr ? baseurl : "");
  if (imageURLs_.size() >= kMaxImages) return;
  if (std::find(imageURLs_.begin(), imageURLs_.end(), url) == imageURLs_.end()) imageURLs_.push_back(url);
}

void DocumentContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                       litehtml::size& sz) {
  sz.width = sz.height = 0;
  if (src == nullptr || *src == '\0' || !resources_.image) return;
  if (auto image = resources_.image(resolve(src, baseurl != nullptr ? baseurl : ""))) {
    sz.width = image->pixelWidth();
    sz.height = image->pixelHeight();
  }
}

void DocumentContainer::fill(const graphics::Rect& rect, const litehtml::web_color& color) {
  if (recording_ == nullptr || color.alpha == 0) return;
  Operation op;
  op.kind = Operation::Kind::fill;
  op.bounds = rect;
  op.clip = currentClip();
  op.color = colorOf(color);
  recording_->add(std::move(op));
}

void DocumentContainer::drawImage(const std::shared_ptr<const graphics::Image>& image, const graphics::Rect& rect) {
  if (recording_ == nullptr || !image) return;
  Operation op;
  op.kind = Operation::Kind::image;
  op.bounds = rect;
  op.clip = currentClip();
  op.image = image;
  recording_->add(std::move(op));
}

void DocumentContainer::draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) {
  if (recording_ == nullptr) return;
  const graphics::Rect box = rectOf(bg.clip_box);
  if (bg.color.alpha > 0) {
    Operation op;
    op.kind = Operation::Kind::fill;
    op.bounds = box;
    op.clip = currentClip();
    op.color = colorOf(bg.color);
    if (const int radius = largestRadius(bg.border_radius); radius > 0)
      op.shape = graphics::Path::roundedRect(box, radius);
    recording_->add(std::move(op));
  }
  if (bg.image.empty() || !resources_.image) return;
  auto image = resources_.image(resolve(bg.image, bg.baseurl));
  if (!image) return;
  const double w = bg.image_size.width > 0 ? bg.image_size.width : image->pixelWidth();
  const double h = bg.image_size.height > 0 ? bg.image_size.height : image->pixelHeight();
  if (w <= 0 || h <= 0) return;
  const bool repeatX =
      bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
  const bool repeatY =
      bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
  // The first tile at or before the box's edge, in step with the placed one.
  const double x0 = repeatX ? bg.position_x - std::ceil((bg.position_x - box.origin.x) / w) * w : bg.position_x;
  const double y0 = repeatY ? bg.position_y - std::ceil((bg.position_y - box.origin.y) / h) * h : bg.position_y;
  const double columns = repeatX ? std::ceil((box.maxX() - x0) / w) : 1;
  const double rows = repeatY ? std::ceil((box.maxY() - y0) / h) : 1;
  if (columns * rows > static_cast<double>(kMaxBackgroundTiles)) return;
  clips_.push_back(intersection(currentClip(), box));
  for (int row = 0; row < static_cast<int>(rows); ++row) {
    for (int column = 0; column < static_cast<int>(columns); ++column) {
      drawImage(image, graphics::Rect::make(x0 + column * w, y0 + row * h, w, h));
    }
  }
  clips_.pop_back();
}

void DocumentContainer::draw_borders(litehtml::uint_ptr, const litehtml::borders& borders,
                                     const litehtml::position& pos, bool) {
  if (recording_ == nullptr) return;
  const graphics::Rect box = rectOf(pos);
  const litehtml::border& t = borders.top;
  const int radius = largestRadius(borders.radius);
  const bool uniform = visible(t) && t.width == borders.right.width && t.width == borders.bottom.width &&
                       t.width == borders.left.width && same(t.color, borders.right.color) &&
                       same(t.color, borders.bottom.color) && same(t.color, borders.left.color) &&
                       visible(borders.right) && visible(borders.bottom) && visible(borders.left);
  if (radius > 0 && uniform) {
    // A ring between the outer and the inner rounded outline.
    graphics::Path ring = graphics::Path::roundedRect(box, radius);
    const double inner = std::max(0.0, radius - static_cast<double>(t.width));
    ring.addRoundedRect(graphics::Rect::make(box.origin.x + t.width, box.origin.y + t.width,
                                             std::max(0.0, box.size.width - 2.0 * t.width),
                                             std::max(0.0, box.size.height - 2.0 * t.width)),
                        inner);
    Operation op;
    op.kind = Operation::Kind::fill;
    op.bounds = box;
    op.clip = currentClip();
    op.color = colorOf(t.color);
    op.shape = std::move(ring);
    op.rule = graphics::FillRule::evenOdd;
    recording_->add(std::move(op));
    return;
  }
  // Every other style draws as a solid line of its width.
  if (visible(t)) fill(graphics::Rect::make(box.origin.x, box.origin.y, box.size.width, t.width), t.color);
  const litehtml::border& b = borders.bottom;
  if (visible(b)) fill(graphics::Rect::make(box.origin.x, box.maxY() - b.width, box.size.width, b.width), b.color);
  const litehtml::border& l = borders.left;
  if (visible(l)) fill(graphics::Rect::make(box.origin.x, box.origin.y, l.width, box.size.height), l.color);
  const litehtml::border& r = borders.right;
  if (visible(r)) fill(graphics::Rect::make(box.maxX() - r.width, box.origin.y, r.width, box.size.height), r.color);
}

void DocumentContainer::set_caption(const litehtml::tchar_t* caption) {
  // The first <title> names the document.
  if (titled_) return;
  titled_ = true;
  if (caption != nullptr) title_ = caption;
}

void DocumentContainer::set_base_url(const litehtml::tchar_t* base_url) {
  if (base_url != nullptr && *base_url != '\0') baseURL_ = resolveAddress(documentURL_, base_url);
}

void DocumentContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  // Letters of ASCII only: the pages' own languages have no case or are
  // written as they are to be shown.
  bool wordStart = true;
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (tt == litehtml::text_transform_uppercase) c = static_cast<char>(std::toupper(u));
    if (tt == litehtml::text_transform_lowercase) c = static_cast<char>(std::tolower(u));
    if (tt == litehtml::text_transform_capitalize && wordStart) c = static_cast<char>(std::toupper(u));
    wordStart = std::isspace(u) != 0;
  }
}

void DocumentContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
  text.clear();
  // Imports import too: the count stops a sheet that imports itself.
  if (!admitStyleSheet() || url.empty()) return;
  const std::string address = resolve(url, baseurl);
  if (std::find(styleSheetURLs_.begin(), styleSheetURLs_.end(), address) == styleSheetURLs_.end()) {
    styleSheetURLs_.push_back(address);
  }
  if (resources_.styleSheet) {
    if (auto sheet = resources_.styleSheet(address)) text = bounded(std::move(*sheet));
  }
  baseurl = address;
}

std::optional<graphics::Rect> DocumentContainer::currentClip() const {
  return clips_.empty() ? std::nullopt : clips_.back();
}

void DocumentContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool valid_x,
                                 bool valid_y) {
  graphics::Rect clip = rectOf(pos);
  if (!valid_x) {
    clip.origin.x = -kUnbounded;
    clip.size.width = 2 * kUnbounded;
  }
  if (!valid_y) {
    clip.origin.y = -kUnbounded;
    clip.size.height = 2 * kUnbounded;
  }
  clips_.push_back(intersection(currentClip(), clip));
}

void DocumentContainer::del_clip() {
  if (!clips_.empty()) clips_.pop_back();
}

void DocumentContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, static_cast<int>(viewport_.width), static_cast<int>(viewport_.height));
}

std::shared_ptr<litehtml::element> DocumentContainer::create_element(const litehtml::tchar_t* tag_name,
                                                                     const litehtml::string_map&,
                                                                     const std::shared_ptr<litehtml::document>& doc) {
  if (tag_name == nullptr) return nullptr;
  const auto is = [tag_name](const char* name) { return litehtml::t_strcasecmp(tag_name, name) == 0; };
  if (is("style")) return std::make_shared<BoundedStyle>(doc, *this);
  // The element litehtml would make, as a PieceHolder for each that holds
  // text the page lays out; those that read their text whole (title,
  // script), drop it (table) or hold none are litehtml's own, and so is a
  // list item (its class is litehtml's alone: its texts are split by the
  // PieceHolder it joins).
  if (is("br") || is("img") || is("table") || is("link") || is("title") || is("base") || is("script") || is("li")) {
    return nullptr;
  }
  if (is("p")) return std::make_shared<PieceHolder<litehtml::el_para>>(doc, *this);
  if (is("a")) return std::make_shared<PieceHolder<litehtml::el_anchor>>(doc, *this);
  if (is("td") || is("th")) return std::make_shared<PieceHolder<litehtml::el_td>>(doc, *this);
  if (is("tr")) return std::make_shared<PieceHolder<litehtml::el_tr>>(doc, *this);
  if (is("body")) return std::make_shared<PieceHolder<litehtml::el_body>>(doc, *this);
  if (is("div")) return std::make_shared<PieceHolder<litehtml::el_div>>(doc, *this);
  if (is("font")) return std::make_shared<PieceHolder<litehtml::el_font>>(doc, *this);
  return std::make_shared<PieceHolder<litehtml::html_tag>>(doc, *this);
}

void DocumentContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = media.device_width = static_cast<int>(viewport_.width);
  media.height = media.device_height = static_cast<int>(viewport_.height);
  media.color = 8;
  media.color_index = 256;
  media.monochrome = 0;
  media.resolution = 192;  // two pixels a point
}

void DocumentContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "en";
  culture.clear();
}

void DocumentContainer::split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                                   const std::function<void(const litehtml::tchar_t*)>& on_space) {
  if (text == nullptr) return;
  const std::string_view whole(text);
  // A text with a word in it goes on whole, for the PieceHolder it is
  // appended to to split; blanks alone are blanks.
  if (whole.find_first_not_of(" \t\n\r\f") != std::string_view::npos) {
    on_word(text);
    return;
  }
  std::string piece;
  for (const char blank : whole) {
    if (!admitTextPiece()) return;
    piece.assign(1, blank);
    on_space(piece.c_str());
  }
}

}  // namespace platform::web::detail

#pragma once

#include <litehtml/litehtml.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextMeasurer.h"

namespace platform::graphics {
class Image;
}

namespace platform::web::detail {

class DisplayList;

// The layout engine's window on the platform: fonts by CSS family mapped onto
// the pinned faces and measured by the installed TextMeasurer (so a page
// measures text as every label does), text split for line breaking, images
// and style sheets from what the engine has fetched, and drawing recorded into
// a DisplayList. Bounds what a page may ask for: style sheets (count, size and
// rules, imports included), images, background tiles and text nodes.
// One per document, on the thread that uses the document.
class DocumentContainer final : public litehtml::document_container {
 public:
  static constexpr size_t kMaxStyleSheets = 16;
  static constexpr size_t kMaxStyleSheetBytes = 512 * 1024;
  static constexpr size_t kMaxStyleRules = 4096;
  static constexpr size_t kMaxImages = 128;
  static constexpr size_t kMaxBackgroundTiles = 2048;
  static constexpr size_t kMaxTextNodes = 200000;
  // CSS pixels are points; a page names sizes in points at 96 to the inch.
  static constexpr int kDefaultFontSize = 16;

  struct Resources {
    // The text of a style sheet by absolute address; none when not at hand.
    std::function<std::optional<std::string>(const std::string& url)> styleSheet;
    // A decoded image by absolute address; null when not at hand.
    std::function<std::shared_ptr<const graphics::Image>(const std::string& url)> image;
  };

  DocumentContainer(std::string documentURL, Resources resources);
  ~DocumentContainer();

  // The viewport the page is laid out for (media queries, percentages of the
  // window).
  void setViewport(const graphics::Size& viewport) { viewport_ = viewport; }
  // Where drawing goes while the document draws (hdc carries nothing).
  void setRecording(DisplayList* list) { recording_ = list; }

  const std::string& title() const { return title_; }
  // The address relative references resolve against: a <base> element's
  // (itself resolved) or the document's.
  const std::string& baseURL() const { return baseURL_; }
  std::string resolve(const std::string& reference, const std::string& base = "") const;
  // What the page asked for, absolute, in order, each once, within the limits.
  const std::vector<std::string>& styleSheetURLs() const { return styleSheetURLs_; }
  const std::vector<std::string>& imageURLs() const { return imageURLs_; }
  // Style sheets the page holds or imports, counted against kMaxStyleSheets.
  bool admitStyleSheet() { return styleSheets_++ < kMaxStyleSheets; }
  // Words and blanks of the page, counted against kMaxTextNodes.
  bool admitTextPiece() { return textNodes_++ < kMaxTextNodes; }
  // The style sheet text cut to the limits.
  static std::string bounded(std::string css);

  // --- litehtml::document_container
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override { return pt * 4 / 3; }
  int get_default_font_size() const override { return kDefaultFontSize; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                    bool root) override;
  void set_caption(const litehtml::tchar_t* caption) override;
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool valid_x,
                bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                    const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
  void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                  const std::function<void(const litehtml::tchar_t*)>& on_space) override;

 private:
  struct FontEntry {
    graphics::Font font;
    graphics::FontMetrics metrics;
    int ascent = 0;  // as the layout got it, whole points
    unsigned decoration = 0;
    struct TextHash {
      using is_transparent = void;
      size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> widths;
  };

  const FontEntry* fontOf(litehtml::uint_ptr handle) const;
  std::optional<graphics::Rect> currentClip() const;
  void fill(const graphics::Rect& rect, const litehtml::web_color& color);
  void drawImage(const std::shared_ptr<const graphics::Image>& image, const graphics::Rect& rect);

  std::string documentURL_;
  std::string baseURL_;
  Resources resources_;
  std::shared_ptr<const graphics::TextMeasurer> measurer_;
  graphics::Size viewport_{375, 667};
  DisplayList* recording_ = nullptr;
  std::string title_;
  bool titled_ = false;
  std::vector<std::string> styleSheetURLs_;
  std::vector<std::string> imageURLs_;
  size_t styleSheets_ = 0;
  size_t textNodes_ = 0;
  std::vector<std::unique_ptr<FontEntry>> fonts_;
  std::vector<std::optional<graphics::Rect>> clips_;
};

}  // namespace platform::web::detail

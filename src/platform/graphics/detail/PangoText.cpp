#include "platform/graphics/detail/PangoText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <optional>
#include <string_view>
#include <string>
#include <tuple>
#include <unordered_map>

namespace platform::graphics::detail {

namespace {

// Pango takes widths in whole units of 1/1024 point and as an int.
constexpr double kWidestWrap = 1e6;
// Enough for every text of a few screens, each measured and drawn.
constexpr size_t kCachedLayouts = 512;

bool wraps(double width) { return width > 0 && width < kWidestWrap; }

}  // namespace

PangoFontDescription* describe(const Font& font) {
  const FontFace face = FontRegistry::faceForName(font.name);
  // The Chinese names draw their Latin letters, digits and signs with the
  // sans face, as the phone's Chinese faces carry Latin of that design: an
  // English sentence in one of them reads like its neighbours in the system
  // font. Their Chinese comes from the CJK face either way.
  const std::string families = face.family == FontRegistry::kFallbackFamily
                                   ? std::string(FontRegistry::kLatinFamily) + "," + face.family
                                   : face.family + "," + FontRegistry::kFallbackFamily;
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, families.c_str());
  pango_font_description_set_weight(d, static_cast<PangoWeight>(face.weight));
  if (face.italic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
  const double size = std::isfinite(font.pointSize) ? std::clamp(font.pointSize, 0.0, 10000.0) : 0.0;
  pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
  return d;
}

FontMetrics fontMetrics(const FontRegistry& registry, const Font& font) {
  // A page asks for a handful of fonts, many times each.
  static auto* known = new std::map<std::tuple<const FontRegistry*, std::string, double>, FontMetrics>;
  const auto key = std::make_tuple(&registry, font.name, font.pointSize);
  if (auto found = known->find(key); found != known->end()) return found->second;
  PangoLayout* layout = pango_layout_new(registry.impl().context);
  PangoFontDescription* d = describe(font);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  pango_layout_set_text(layout, "x", 1);
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout, &ink, &logical);
  const double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
  g_object_unref(layout);
  FontMetrics metrics{baseline - logical.y / double(PANGO_SCALE),
                      (logical.y + logical.height) / double(PANGO_SCALE) - baseline, ink.height / double(PANGO_SCALE)};
  if (known->size() < 256) known->emplace(key, metrics);
  return metrics;
}

namespace {

guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

PangoAttrList* attributeList(const AttributedString& text) {
  PangoAttrList* list = pango_attr_list_new();
  // A word cut at a character shows no hyphen, and none is measured.
  pango_attr_list_insert(list, pango_attr_insert_hyphens_new(FALSE));
  for (const AttributedString::Run& run : text.runs()) {
    const auto start = static_cast<guint>(text.byteOffset(run.range.location));
    const auto end = static_cast<guint>(text.byteOffset(run.range.end()));
    auto add = [&](PangoAttribute* a) {
      a->start_index = start;
      a->end_index = end;
      pango_attr_list_insert(list, a);
    };
    PangoFontDescription* d = describe(run.attributes.font.value_or(TextAttributes::defaultFont()));
    add(pango_attr_font_desc_new(d));
    pango_font_description_free(d);
    const Color c = run.attributes.foregroundColor.value_or(Color::black());
    add(pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue)));
    add(pango_attr_foreground_alpha_new(std::max<guint16>(channel(c.alpha), 1)));
    switch (run.attributes.underlineStyle.value_or(UnderlineStyle::none)) {
      case UnderlineStyle::none:
        break;
      case UnderlineStyle::single:
        add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        break;
      case UnderlineStyle::thick:
        add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE_LINE));
        break;
      case UnderlineStyle::doubled:
        add(pango_attr_underline_new(PANGO_UNDERLINE_DOUBLE));
        break;
    }
    // The layout engine colours an underline without alpha.
    if (const auto& u = run.attributes.underlineColor) {
      add(pango_attr_underline_color_new(channel(u->red), channel(u->green), channel(u->blue)));
    }
    if (const auto& offset = run.attributes.baselineOffset; offset && std::isfinite(*offset)) {
      add(pango_attr_rise_new(static_cast<int>(std::lround(std::clamp(*offset, -1000.0, 1000.0) * PANGO_SCALE))));
    }
    if (const auto& a = run.attributes.attachment) {
      // One shape per attachment character: the engine reserves its box, the renderer draws the image.
      const Rect& b = a->bounds;
      PangoRectangle box{0, static_cast<int>(std::lround(-(b.origin.y + b.size.height) * PANGO_SCALE)),
                         static_cast<int>(std::lround(std::max(0.0, b.origin.x + b.size.width) * PANGO_SCALE)),
                         static_cast<int>(std::lround(std::max(0.0, b.size.height) * PANGO_SCALE))};
      const std::string_view character = AttributedString::kAttachmentCharacter;
      for (size_t at = text.string().find(character, start); at != std::string::npos && at < end;
           at = text.string().find(character, at + character.size())) {
        PangoAttribute* shape = pango_attr_shape_new(&box, &box);
        shape->start_index = static_cast<guint>(at);
        shape->end_index = static_cast<guint>(at + character.size());
        pango_attr_list_insert(list, shape);
      }
    }
  }
  return list;
}

// The code point at `at` of UTF-8 text, and the byte after it.
char32_t codePointAt(const std::string& text, size_t& at) {
  const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  const unsigned lead = byte(at);
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) code = (code << 6) | (byte(at + size_t(i)) & 0x3F);
  at += size_t(extra) + 1;
  return code;
}

bool isCjkCharacter(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF);
}

// What may end a line after its last character: closing punctuation and stops.
bool isClosing(char32_t c) {
  static const std::u32string closing =
      U"\u3002\uFF0C\u3001\uFF01\uFF1F\uFF1A\uFF1B\uFF09\u300D\u300F\u3011"
      U"\u300B\u3009\u2026\u201D\u2019.,!?:;)\"' \n";
  return closing.find(c) != std::u32string::npos;
}

// A line that is one Chinese or Japanese character and its closing
// punctuation ("确。"): it reads as a runt.
bool isRunt(const std::string& text, size_t start, size_t end) {
  int characters = 0;
  bool cjk = false;
  for (size_t at = start; at < end && at < text.size();) {
    const char32_t c = codePointAt(text, at);
    if (isClosing(c)) continue;
    if (++characters > 1) return false;
    cjk = isCjkCharacter(c);
  }
  return characters == 1 && cjk;
}

bool endsInRunt(PangoLayout* layout, const std::string& text) {
  PangoLayoutLine* last = pango_layout_get_line_readonly(layout, pango_layout_get_line_count(layout) - 1);
  return last != nullptr &&
         isRunt(text, static_cast<size_t>(last->start_index), static_cast<size_t>(last->start_index + last->length));
}

// Wrapped Chinese text whose last line is a runt is laid out narrower, a
// character's width at a time, until the character before it comes down too;
// never at the cost of another line. As the phone does for these scripts.
void keepRuntsCompany(PangoLayout* layout, const std::string& text, double width) {
  const int lines = pango_layout_get_line_count(layout);
  if (lines < 2 || !endsInRunt(layout, text)) return;
  PangoLayoutLine* last = pango_layout_get_line_readonly(layout, lines - 1);
  PangoRectangle character;
  pango_layout_index_to_pos(layout, last->start_index, &character);
  const double step = std::max(1.0, character.width / double(PANGO_SCALE));
  for (int narrower = 1; narrower <= 3 && width - narrower * step > step; ++narrower) {
    pango_layout_set_width(layout, static_cast<int>((width - narrower * step) * PANGO_SCALE));
    if (pango_layout_get_line_count(layout) != lines) break;
    if (!endsInRunt(layout, text)) return;
  }
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
}

}  // namespace

std::mutex& textMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

PangoTextLayout::PangoTextLayout(const FontRegistry& registry, const AttributedString& text, double width) {
  if (text.length() == 0) return;
  layout_ = pango_layout_new(registry.impl().context);
  // The engine stops at a zero byte; a space of the same length keeps every offset.
  std::string laid = text.string();
  std::replace(laid.begin(), laid.end(), '\0', ' ');
  pango_layout_set_text(layout_, laid.data(), static_cast<int>(laid.size()));
  for (const AttributedString::Run& run : text.runs()) {
    if (!run.attributes.attachment) continue;
    const size_t start = text.byteOffset(run.range.location), end = text.byteOffset(run.range.end());
    const std::string_view character = AttributedString::kAttachmentCharacter;
    for (size_t at = text.string().find(character, start); at != std::string::npos && at < end;
         at = text.string().find(character, at + character.size())) {
      attachments_.emplace(at, *run.attributes.attachment);
    }
  }
  PangoAttrList* attributes = attributeList(text);
  pango_layout_set_attributes(layout_, attributes);
  pango_attr_list_unref(attributes);
  // The layout's own default font matters only for empty lines without attributes.
  PangoFontDescription* d = describe(TextAttributes::defaultFont());
  pango_layout_set_font_description(layout_, d);
  pango_font_description_free(d);
  pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
  if (wraps(width)) {
    pango_layout_set_width(layout_, static_cast<int>(width * PANGO_SCALE));
    keepRuntsCompany(layout_, laid, width);
  }

  double top = 0;
  double spacingAfterPrevious = 0;
  for (GSList* l = pango_layout_get_lines_readonly(layout_); l != nullptr; l = l->next) {
    auto* line = static_cast<PangoLayoutLine*>(l->data);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    const double natural = logical.height / double(PANGO_SCALE);
    const double ascent = -logical.y / double(PANGO_SCALE);
    const size_t start = text.utf16Index(static_cast<size_t>(line->start_index));
    const size_t end = text.utf16Index(static_cast<size_t>(line->start_index + line->length));
    const ParagraphStyle style =
        text.attributesAt(std::min(start, text.length() - 1)).valueOr({}).paragraphStyle.value_or(ParagraphStyle{});
    double height = std::max(natural, style.minimumLineHeight);
    if (style.maximumLineHeight > 0) height = std::min(height, style.maximumLineHeight);
    if (!lines_.empty()) top += lines_.back().box.height + spacingAfterPrevious;
    // Extra height from a minimum goes above the glyphs, as a taller line box does.
    const double baseline = top + height - (natural - ascent);
    lines_.push_back(
        {line, {{start, end - start}, logical.width / double(PANGO_SCALE), top, height}, baseline, style.alignment});
    spacingAfterPrevious = std::max(0.0, style.lineSpacing);
    widestUnits_ = std::max(widestUnits_, logical.width);
  }
  wrapped_ = pango_layout_is_wrapped(layout_);
}

bool PangoTextLayout::laysOutAlikeIn(double width) const {
  if (wrapped_) return false;
  return !wraps(width) || widestUnits_ <= static_cast<int>(width * PANGO_SCALE);
}

std::vector<PangoTextLayout::Placed> PangoTextLayout::attachmentsOn(const Line& line) const {
  std::vector<Placed> out;
  if (attachments_.empty()) return out;
  double x = 0;
  for (GSList* r = line.line->runs; r != nullptr; r = r->next) {
    const auto* run = static_cast<const PangoGlyphItem*>(r->data);
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
      const auto byte = static_cast<size_t>(run->item->offset + run->glyphs->log_clusters[i]);
      if (auto found = attachments_.find(byte); found != attachments_.end()) out.push_back({x, found->second});
      x += run->glyphs->glyphs[i].geometry.width / double(PANGO_SCALE);
    }
  }
  return out;
}

PangoTextLayout::~PangoTextLayout() {
  if (layout_) g_object_unref(layout_);
}

namespace {

struct CachedLayout {
  const FontRegistry* registry;
  AttributedString text;
  double width;  // 0 for every width that does not wrap
  std::shared_ptr<const PangoTextLayout> layout;
};

// Most recently used first; guarded by textMutex().
struct LayoutCache {
  std::list<CachedLayout> entries;
  std::unordered_multimap<size_t, std::list<CachedLayout>::iterator> byHash;
};

LayoutCache& layoutCache() {
  static auto* cache = new LayoutCache;
  return *cache;
}

// Of the text alone: the layouts of one text in every width share a chain.
size_t hashOf(const FontRegistry* registry, const AttributedString& text) {
  size_t h = std::hash<std::string>{}(text.string());
  for (size_t part : {std::hash<const void*>{}(registry), text.runs().size()}) {
    h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return h;
}

}  // namespace

std::shared_ptr<const PangoTextLayout> cachedLayout(const FontRegistry& registry, const AttributedString& text,
                                                    double width) {
  LayoutCache& cache = layoutCache();
  const double key = wraps(width) ? width : 0;
  const size_t hash = hashOf(&registry, text);
  std::optional<std::list<CachedLayout>::iterator> alike;
  for (auto [at, end] = cache.byHash.equal_range(hash); at != end; ++at) {
    const CachedLayout& entry = *at->second;
    if (entry.registry != &registry || !(entry.text == text)) continue;
    if (entry.width == key) {
      cache.entries.splice(cache.entries.begin(), cache.entries, at->second);
      return entry.layout;
    }
    if (!alike && entry.layout->laysOutAlikeIn(key)) alike = at->second;
  }
  if (alike) {
    cache.entries.splice(cache.entries.begin(), cache.entries, *alike);
    return (*alike)->layout;
  }
  auto layout = std::make_shared<const PangoTextLayout>(registry, text, key);
  cache.entries.push_front({&registry, text, key, layout});
  cache.byHash.emplace(hash, cache.entries.begin());
  if (cache.entries.size() > kCachedLayouts) {
    const CachedLayout& oldest = cache.entries.back();
    const size_t oldHash = hashOf(oldest.registry, oldest.text);
    for (auto [at, end] = cache.byHash.equal_range(oldHash); at != end; ++at) {
      if (at->second == std::prev(cache.entries.end())) {
        cache.byHash.erase(at);
        break;
      }
    }
    cache.entries.pop_back();
  }
  return layout;
}

}  // namespace platform::graphics::detail

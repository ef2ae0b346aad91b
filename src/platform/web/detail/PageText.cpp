/*
 * Turns a CSS font-family list into a font face name, and cuts text into words and blanks for line
 * breaking. pinnedFontName cleans each entry of the list, looks it up in a constant table and adds
 * weight and style to the first hit. splitWords decodes the text one code point at a time, sorts
 * each into blank, closing, opening, CJK or other, and reports pieces in text order through its
 * two callbacks. No state is kept between calls.
 */
#include "platform/web/detail/PageText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

namespace platform::web::detail {

namespace {

enum class Family { sans, narrow, serif, mono, cjk };

// Expects a name already cleaned by trimmedLower, since the keys are lower case without quotes. An
// unknown name also returns sans, so `known` is what tells a miss from a real sans family.
Family familyOf(std::string_view name, bool* known) {
  static const std::map<std::string, Family, std::less<>> table = {
      {"sans-serif", Family::sans},
      {"arial", Family::sans},
      {"helvetica", Family::sans},
      {"helvetica neue", Family::sans},
      {"verdana", Family::sans},
      {"roboto", Family::sans},
      {"system-ui", Family::sans},
      {"-apple-system", Family::sans},
      {"liberation sans", Family::sans},
      {"arial narrow", Family::narrow},
      {"liberation sans narrow", Family::narrow},
      {"serif", Family::serif},
      {"times", Family::serif},
      {"times new roman", Family::serif},
      {"georgia", Family::serif},
      {"liberation serif", Family::serif},
      {"monospace", Family::mono},
      {"courier", Family::mono},
      {"courier new", Family::mono},
      {"menlo", Family::mono},
      {"monaco", Family::mono},
      {"consolas", Family::mono},
      {"liberation mono", Family::mono},
      {"pingfang sc", Family::cjk},
      {"pingfang tc", Family::cjk},
      {"hiragino sans gb", Family::cjk},
      {"microsoft yahei", Family::cjk},
      {"heiti sc", Family::cjk},
      {"stheiti", Family::cjk},
      {"simhei", Family::cjk},
      {"noto sans cjk sc", Family::cjk},
      {"source han sans", Family::cjk},
      {"wenquanyi micro hei", Family::cjk},
  };
  auto found = table.find(name);
  *known = found != table.end();
  return *known ? found->second : Family::sans;
}

// Quotes go first and blanks after, so blanks just inside the quotes are trimmed too. An entry of
// blanks alone becomes "", which the table does not hold, and is passed over.
std::string trimmedLower(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\'') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  const size_t begin = out.find_first_not_of(" \t\n\r");
  if (begin == std::string::npos) return "";
  return out.substr(begin, out.find_last_not_of(" \t\n\r") - begin + 1);
}

// One code point at `at` and its length in bytes; a bad byte counts alone.
char32_t decode(std::string_view s, size_t at, size_t* length) {
  const auto c = static_cast<unsigned char>(s[at]);
  size_t n = c < 0x80 ? 1 : c >= 0xF8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  // A sequence cut off by the end of the text counts as one byte; without this the loops below
  // would read past the end.
  if (at + n > s.size()) n = 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) n = 1;
  }
  *length = n;
  // A bad byte comes back as its own value, at most 0xFF, which splitWords treats as an ordinary
  // character.
  if (n == 1) return c;
  // The mask keeps the lead byte's payload bits. For E4 B8 AD, n is 3 and the mask 0x0F: 0x4, then
  // 0x138, then 0x4E2D.
  char32_t cp = c & (0xFF >> (n + 1));
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
  return cp;
}

// The ranges also cover CJK and full-width punctuation, so splitWords has to test for closing and
// opening marks first.
bool isCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

// 0x2019 also serves as an apostrophe: as a closing mark it only extends the word, so a
// contraction written with it stays whole.
bool isClosing(char32_t c) {
  static constexpr char32_t kClosing[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F,
                                          0xFF01, 0xFF09, 0x300D, 0x300F, 0x3011, 0x300B, 0x3009,
                                          0x3015, 0xFF3D, 0xFF5D, 0x201D, 0x2019, 0x2026, 0x30FC};
  return std::find(std::begin(kClosing), std::end(kClosing), c) != std::end(kClosing);
}

bool isOpening(char32_t c) {
  static constexpr char32_t kOpening[] = {0xFF08, 0x300C, 0x300E, 0x3010, 0x300A, 0x3008,
                                          0x3014, 0xFF3B, 0xFF5B, 0x201C, 0x2018};
  return std::find(std::begin(kOpening), std::end(kOpening), c) != std::end(kOpening);
}

bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

std::string pinnedFontName(std::string_view families, int weight, bool italic) {
  Family family = Family::sans;
  size_t at = 0;
  // The bound includes size(), so an empty list still gets one look at an empty name; after the
  // last entry `at` is size() + 1 and the loop ends.
  while (at <= families.size()) {
    size_t comma = families.find(',', at);
    if (comma == std::string_view::npos) comma = families.size();
    bool known = false;
    const Family candidate = familyOf(trimmedLower(families.substr(at, comma - at)), &known);
    if (known) {
      family = candidate;
      break;
    }
    at = comma + 1;
  }
  const bool bold = weight >= 600;
  // The narrow and CJK faces have names for bold only, so italic is dropped for them.
  switch (family) {
    case Family::narrow:
      return bold ? "LiberationSansNarrow-Bold" : "LiberationSansNarrow";
    case Family::cjk:
      return bold ? "WenQuanYiMicroHei-Bold" : "WenQuanYiMicroHei";
    default:
      break;
  }
  std::string name = family == Family::serif  ? "LiberationSerif"
                     : family == Family::mono ? "LiberationMono"
                                              : "LiberationSans";
  // At 700 and italic, "Foo, Georgia" skips the unknown Foo and gives
  // "LiberationSerif-BoldItalic"; a plain face gets no dash.
  if (bold || italic) name += std::string("-") + (bold ? "Bold" : "") + (italic ? "Italic" : "");
  return name;
}

void splitWords(std::string_view text, const std::function<void(std::string_view word)>& onWord,
                const std::function<void(std::string_view blank)>& onBlank) {
  size_t start = 0;          // of the word being gathered
  size_t end = 0;            // its end so far (start == end: none)
  bool breakAfter = false;   // the word ends with a CJK character: the next one starts a new word
  bool openingOnly = false;  // the word holds opening punctuation alone
  // Emits nothing for an empty word. The flags describe the word just ended, so they are cleared
  // here and callers set them again afterwards.
  auto flush = [&] {
    if (end > start) onWord(text.substr(start, end - start));
    breakAfter = openingOnly = false;
  };
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    const char32_t c = decode(text, at, &length);
    // Most of a page is ASCII, which holds no CJK character or punctuation.
    const bool wide = c >= 0x80;
    if (isBlank(c)) {
      flush();
      onBlank(text.substr(at, length));
      // Leaves an empty word behind the blank, so two spaces in a row give two blanks and no word
      // between them.
      start = end = at + length;
    } else if (wide && isClosing(c)) {
      // The flags stay as they are: after a CJK character and its full stop, a following letter
      // still starts a new word.
      end = at + length;  // stays with what came before
    } else if (wide && isOpening(c)) {
      // Several opening marks in a row gather in one word, which the next character then joins.
      if (!openingOnly) {
        flush();
        start = at;
      }
      end = at + length;
      openingOnly = true;
    } else if (wide && isCjk(c)) {
      if (!openingOnly) {
        flush();
        start = at;
      }
      end = at + length;
      openingOnly = false;
      breakAfter = true;
    } else {
      // Latin letters run on until a blank, an opening mark or a CJK character; only directly
      // after a CJK word do they need a new start.
      if (breakAfter) {
        flush();
        start = at;
      }
      end = at + length;
      openingOnly = false;
    }
    at += length;
  }
  // The last word has no blank behind it to push it out.
  flush();
}

}  // namespace platform::web::detail

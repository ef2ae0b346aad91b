/*
 * Loads fonts from a fixed list of package folders into a private Fontconfig configuration, checks
 * that the expected families and versions are there, and puts a Pango font map and context on top
 * for layout. The constructor does this in one pass: scan folders, collect families with their
 * versions, compare them with the packages, then build the Pango objects. A failed check does not
 * stop it; the first error stays in status_ and the map is built from whatever was found.
 * Separately, a static table turns application font names into a family, weight and slant, without
 * looking at what was loaded.
 */
#include "platform/graphics/FontRegistry.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "platform/graphics/detail/PangoText.h"

namespace platform::graphics {

namespace {

constexpr const char* kErrorDomain = "platform.graphics.fonts";
constexpr long kErrorMissingFonts = 1;
constexpr long kErrorWrongVersion = 2;

// These must match the family names inside the font files exactly, since the constructor looks
// them up as plain strings.
constexpr const char* kSans = "Liberation Sans";
constexpr const char* kNarrow = "Liberation Sans Narrow";
constexpr const char* kSerif = "Liberation Serif";
constexpr const char* kMono = "Liberation Mono";

// The application's font names and the pinned faces drawing them: sans for
// the system and the neo-grotesque names, narrow for the condensed and
// display names, serif for Georgia, the CJK face for the Chinese names.
const std::map<std::string, FontFace, std::less<>>& faceTable() {
  // std::less<> lets find() and contains() take a string_view without building a std::string.
  static const std::map<std::string, FontFace, std::less<>> table = {
      {"System", {kSans, 400}},
      {"System-Bold", {kSans, 700}},
      {"AvenirNextCondensed-DemiBold", {kNarrow, 700}},
      {"AvenirNextCondensed-Medium", {kNarrow, 400}},
      {"HelveticaNeue", {kSans, 400}},
      {"HelveticaNeue-Light", {kSans, 400}},
      {"HelveticaNeue-Medium", {kSans, 400}},
      {"HelveticaNeue-Bold", {kSans, 700}},
      {"Georgia", {kSerif, 400}},
      {"Georgia-Bold", {kSerif, 700}},
      {"STHeitiSC-Light", {FontRegistry::kFallbackFamily, 400}},
      {"STHeitiSC-Medium", {FontRegistry::kFallbackFamily, 400}},
      {"STHeitiTC-Light", {FontRegistry::kFallbackFamily, 400}},
      {"PingFang-SC-Light", {FontRegistry::kFallbackFamily, 400}},
      {"RTWSShangGoG0v1-Bold", {FontRegistry::kFallbackFamily, 700}},
      {"Norwester", {kNarrow, 700}},
      {"Captureit", {kNarrow, 700}},
      // The pinned faces by their own names.
      {"LiberationSans", {kSans, 400}},
      {"LiberationSans-Bold", {kSans, 700}},
      {"LiberationSans-Italic", {kSans, 400, true}},
      {"LiberationSans-BoldItalic", {kSans, 700, true}},
      {"LiberationSansNarrow", {kNarrow, 400}},
      {"LiberationSansNarrow-Bold", {kNarrow, 700}},
      {"LiberationSerif", {kSerif, 400}},
      {"LiberationSerif-Bold", {kSerif, 700}},
      {"LiberationSerif-Italic", {kSerif, 400, true}},
      {"LiberationSerif-BoldItalic", {kSerif, 700, true}},
      {"LiberationMono", {kMono, 400}},
      {"LiberationMono-Bold", {kMono, 700}},
      {"LiberationMono-Italic", {kMono, 400, true}},
      {"LiberationMono-BoldItalic", {kMono, 700, true}},
      {"WenQuanYiMicroHei", {FontRegistry::kFallbackFamily, 400}},
      {"WenQuanYiMicroHei-Bold", {FontRegistry::kFallbackFamily, 700}},
  };
  return table;
}

base::Error missing(const FontPackage& p, const std::string& what) {
  return {kErrorDomain, kErrorMissingFonts,
          what + " of the package " + p.package + " (folder " + p.folder + "): install it with apt-get install " +
              p.package};
}

// The zero padding matters: 107 gives "1.07", not "1.7".
std::string versionText(int hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
  return text;
}

}  // namespace

FontRegistry::Impl::~Impl() {
  if (context) g_object_unref(context);
  if (fontMap) g_object_unref(fontMap);
}

// Versions are in hundredths, so 107 means 1.07; 0 accepts whichever version is installed.
std::vector<FontPackage> FontRegistry::pinnedPackages() {
  return {
      {"fonts-liberation", "/usr/share/fonts/truetype/liberation", {kSans, kNarrow, kSerif, kMono}, 107},
      {"fonts-wqy-microhei", "/usr/share/fonts/truetype/wqy", {kFallbackFamily}, 0},
      {"fonts-font-awesome", "/usr/share/fonts/truetype/font-awesome", {kIconFamily}, 0},
  };
}

// The first call scans the folders, and concurrent first callers wait for it. The registry is
// never deleted, so references stay valid even while other statics are destroyed at exit.
const FontRegistry& FontRegistry::shared() {
  static const FontRegistry* registry = new FontRegistry(pinnedPackages());
  return *registry;
}

FontRegistry::FontRegistry(const std::vector<FontPackage>& packages) : impl_(std::make_unique<Impl>()) {
  // Starts empty: the system's Fontconfig files are not loaded, so fonts installed elsewhere
  // cannot be matched.
  FcConfig* config = FcConfigCreate();
  std::map<std::string, std::set<int>> versionsByFamily;  // font versions in hundredths
  for (const FontPackage& p : packages) {
    // File by file in name order: no font cache is read or written, so
    // nothing outside the folder (and no stale cache) decides what is found.
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With the error code overload, a folder that cannot be opened yields no entries instead of
    // throwing, and is reported below as missing. Subfolders are not entered, and extensions match
    // in lower case.
    for (const auto& entry : std::filesystem::directory_iterator(p.folder, ec)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file(ec) && (ext == ".ttf" || ext == ".ttc" || ext == ".otf")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    // status_ tests true while there is no error, so this guard, repeated below, keeps the first
    // failure from being overwritten by later ones.
    if (files.empty() && status_) status_ = missing(p, "the font folder");
    for (const auto& file : files) {
      FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
    }
  }
  if (FcFontSet* set = FcConfigGetFonts(config, FcSetApplication)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      int version = 0;
      // The version is 16.16 fixed point, so 1.07 is stored as about 70124; divided by 65536 and
      // times 100 that is 107.0007, rounded to 107. Rounding is needed because a value stored
      // slightly low, such as 70123, would truncate to 106.
      FcPatternGetInteger(set->fonts[i], FC_FONTVERSION, 0, &version);
      // A face may carry several family names, for instance in different languages; each is
      // recorded so that a package can be checked by any of them.
      for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k) {
        versionsByFamily[reinterpret_cast<const char*>(family)].insert(
            static_cast<int>(std::lround(version / 65536.0 * 100)));
      }
    }
  }
  // Map order leaves families_ sorted and free of duplicates.
  for (const auto& [family, versions] : versionsByFamily) families_.push_back(family);
  for (const FontPackage& p : packages) {
    for (const std::string& family : p.families) {
      auto found = versionsByFamily.find(family);
      // A pinned family passes when its faces all share the pinned version. Faces at 1.07 and 2.00
      // together fail, even though one of them matches.
      if (found == versionsByFamily.end()) {
        if (status_) status_ = missing(p, "the family \"" + family + "\"");
      } else if (p.version != 0 && (found->second.size() != 1 || *found->second.begin() != p.version)) {
        if (status_) {
          status_ = base::Error{kErrorDomain, kErrorWrongVersion,
                                "the family \"" + family + "\" of " + p.package + " is version " +
                                    versionText(*found->second.rbegin()) + ", not " + versionText(p.version) +
                                    ": install that version of " + p.package};
        }
      }
    }
  }

  // The FreeType backend is asked for by name because its map is a PangoFcFontMap, which the cast
  // on the next call relies on.
  impl_->fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(impl_->fontMap), config);
  FcConfigDestroy(config);  // the font map keeps its own reference

  impl_->context = pango_font_map_create_context(impl_->fontMap);
  // Without hinting, outlines and advances are not snapped to whole pixels, so text keeps its
  // proportions at different scales. The context copies the options, which is why they can be
  // destroyed straight after.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(impl_->context, options);
  cairo_font_options_destroy(options);
  // At 72 dots per inch a point equals one unit, so a 17 point font is laid out 17 units high.
  pango_cairo_context_set_resolution(impl_->context, 72);
  pango_context_set_round_glyph_positions(impl_->context, FALSE);
  // A fixed language, so that the machine's locale never picks other glyphs.
  pango_context_set_language(impl_->context, pango_language_from_string("en"));
}

FontRegistry::~FontRegistry() = default;

// Names match exactly, including case. An unlisted name such as "georgia" gets regular sans
// instead of an error; isKnownName tells the two cases apart.
FontFace FontRegistry::faceForName(std::string_view name) {
  auto found = faceTable().find(name);
  return found != faceTable().end() ? found->second : FontFace{kSans, 400};
}

bool FontRegistry::isKnownName(std::string_view name) { return faceTable().contains(name); }

}  // namespace platform::graphics

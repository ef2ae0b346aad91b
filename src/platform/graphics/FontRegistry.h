#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace platform::graphics {

// The installed face that draws a font name: a family, a weight (400
// regular, 700 bold) and whether it is the italic face.
struct FontFace {
  std::string family;
  int weight = 400;
  bool italic = false;
  bool operator==(const FontFace&) const = default;
};

// One Debian font package the text depends on: the folder its files are in,
// the families it must give and, when set, the font version (hundredths,
// 107 for 1.07) every face of those families must have.
struct FontPackage {
  std::string package;
  std::string folder;
  std::vector<std::string> families;
  int version = 0;
};

// The fonts that measure and draw every text. A private font configuration
// holds only the files of the pinned packages (nothing else installed on a
// machine changes a result), handed to the text layout as its only font
// source. Built once per registry; the registry is thread safe after
// construction.
class FontRegistry {
 public:
  // Liberation 1.07 (fonts-liberation; version 2 has no Sans Narrow; its Mono
  // draws web pages' monospace text),
  // WenQuanYi Micro Hei (fonts-wqy-microhei) and the icon face of Font
  // Awesome 4.7 (fonts-font-awesome) from their Debian folders.
  static std::vector<FontPackage> pinnedPackages();
  // The process's registry over the pinned packages, built on first use.
  static const FontRegistry& shared();

  explicit FontRegistry(const std::vector<FontPackage>& packages);
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // Ok when every package gave its families at its version; otherwise the
  // first fault, naming the package to install. Text still lays out with
  // what was found, so a fault shows in the first test that checks this.
  const base::Status& status() const { return status_; }
  // Every family found, sorted.
  const std::vector<std::string>& families() const { return families_; }

  // The table from the application's font names to pinned faces; the pinned
  // faces also answer to their own names ("LiberationSerif-BoldItalic",
  // "WenQuanYiMicroHei"), which web pages draw with. Names are matched
  // exactly; an unknown name draws with the system face.
  static FontFace faceForName(std::string_view name);
  static bool isKnownName(std::string_view name);
  // The family drawing characters the face lacks (CJK, Hangul).
  static constexpr const char* kFallbackFamily = "WenQuanYi Micro Hei";
  // The icon face the image catalog draws stand-in icons with; no text
  // font name maps to it.
  static constexpr const char* kIconFamily = "FontAwesome";

  // The text layout's font source; stays behind this header (detail/PangoText.h).
  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  base::Status status_;
  std::vector<std::string> families_;
};

}  // namespace platform::graphics

// Feeds arbitrary bytes as a page and its style sheet to the document
// container: the bytes before the first NUL are the style sheet every
// <link> and @import receives, the rest the HTML. The page is parsed (or
// refused within its limits), laid out at two widths, drawn whole, hit
// tested and read as a person would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics/GraphicsContext.h"
#include "platform/web/WebDocument.h"
#include "support/FuzzCheck.h"

// The font configuration keeps what it loads behind pointers the leak
// checker cannot follow (as in the tests' main).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string css(split == std::string_view::npos ? std::string_view() : input.substr(0, split));
  const std::string_view html = split == std::string_view::npos ? input : input.substr(split + 1);
  platform::web::WebDocument::Resources resources;
  resources.styleSheet = [&css](const std::string&) -> std::optional<std::string> { return css; };
  auto parsed = platform::web::WebDocument::parse(html, "https://pages.example/a/page.html", resources);
  if (!parsed.ok()) {
    check(parsed.error().domain == platform::web::WebDocument::kErrorDomain);
    return 0;
  }
  auto& document = *parsed.value();
  for (double width : {320.0, 375.0}) {
    const platform::graphics::Size size = document.layout({width, 568});
    check(size.width >= width && size.height >= 0);
    platform::graphics::RecordingContext recording;
    document.draw(recording, platform::graphics::Rect::make(0, 0, size.width, size.height));
    for (const auto& block : document.textBlocks()) {
      check(!block.text.empty());
      (void)document.linkAt({block.frame.midX(), block.frame.midY()});
    }
  }
  check(document.layoutCount() == 2);
  return 0;
}

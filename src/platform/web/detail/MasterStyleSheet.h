#pragma once

namespace platform::web::detail {

// The engine's own style sheet, under every page's: how HTML elements show
// unless a page says otherwise (block and table display, margins, heading
// sizes, lists, links, emphasis, hidden elements).
const char* masterStyleSheet();

}  // namespace platform::web::detail

/*
 * Supplies the default look of HTML elements as one CSS text compiled into the program. The text
 * is a string literal, so the pointer stays valid for the whole run and the caller must not free
 * it.
 */
#include "platform/web/detail/MasterStyleSheet.h"

namespace platform::web::detail {

// Order matters among rules of equal specificity, where the later one wins. The side margins of
// blockquote and figure must follow the "margin: 1em 0" rule, whose shorthand would otherwise
// reset them to 0, and the zero margins of nested lists must follow the general list rule. The
// [hidden] rule does not depend on its place: an attribute selector outranks a plain element name,
// so it also hides a table, although the table rule comes later. The text is a raw string, so a
// note inside it has to be a CSS comment, or it becomes part of the style sheet.
const char* masterStyleSheet() {
  return R"css(
html, address, article, aside, blockquote, body, center, dd, details, dialog, dir, div, dl, dt, fieldset,
figcaption, figure, footer, form, h1, h2, h3, h4, h5, h6, header, hgroup, hr, legend, main, menu, nav, ol, p, pre,
section, summary, ul { display: block; }
li { display: list-item; list-style-position: outside; }
head, script, style, title, meta, link, base, template, noscript, datalist, param, area, map { display: none; }
[hidden] { display: none; }
table { display: table; border-spacing: 2px; border-collapse: separate; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
col { display: table-column; }
colgroup { display: table-column-group; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
img, button, input, select, textarea { display: inline-block; }
br { display: block; }

body { margin: 8px; }
h1 { font-size: 2em; margin: 0.67em 0; }
h2 { font-size: 1.5em; margin: 0.83em 0; }
h3 { font-size: 1.17em; margin: 1em 0; }
h4 { margin: 1.33em 0; }
h5 { font-size: 0.83em; margin: 1.67em 0; }
h6 { font-size: 0.67em; margin: 2.33em 0; }
h1, h2, h3, h4, h5, h6, b, strong { font-weight: bold; }
p, dl, figure, blockquote, fieldset, form, menu { margin: 1em 0; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
ol, ul, menu, dir { margin: 1em 0; padding-left: 40px; }
ol { list-style-type: decimal; }
ul, menu, dir { list-style-type: disc; }
ul ul, ol ul { list-style-type: circle; }
ol ol, ol ul, ul ol, ul ul { margin-top: 0; margin-bottom: 0; }
hr { border: 1px solid #888888; margin: 0.5em 0; }

i, cite, em, var, address, dfn { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; margin: 1em 0; }
big { font-size: 1.17em; }
small, sub, sup { font-size: 0.83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
s, strike, del { text-decoration: line-through; }
u, ins { text-decoration: underline; }
center { text-align: center; }
a { color: #0000EE; text-decoration: underline; cursor: pointer; }
button { padding: 2px 6px; border: 1px solid #767676; background-color: #EFEFEF; }
input, textarea, select { border: 1px solid #767676; padding: 1px 2px; }
)css";
}

}  // namespace platform::web::detail

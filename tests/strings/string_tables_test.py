#!/usr/bin/env python3
"""Every key the code asks the string tables for is in its table in every
shipped language (resources/strings/<language>/<table>.json).

The keys are read from the sources: the calls of `localized` and of the
helpers that hand one of their parameters on to it as the key, with the
table each call names ("Localizable" when it names none)."""

import json
import os
import re
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DEFAULT_TABLE = "Localizable"
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
IDENTIFIER = re.compile(r"^[A-Za-z_][\w:]*$")
# A parameter as declared ("const std::string& key"): a type, then a name.
DECLARED = re.compile(r"^(?:const\s+)?[\w:]+(?:<[^()]*>)?(?:\s*[&*]\s*|\s+)(?:const\s*[&*]?\s*)?\w+(?:\s*=.*)?$")


def literal_end(text, i):
    """The index just past the string or character literal starting at `i`."""
    quote, j = text[i], i + 1
    while j < len(text) and text[j] != quote:
        j += 2 if text[j] == "\\" else 1
    return j + 1


def strip_comments(text):
    """The text with comments blanked out, string and character literals kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c in "\"'":
            j = literal_end(text, i)
            out.append(text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def closing(text, start, open_char, close_char):
    """The index of the bracket closing the one at `start`, skipping literals."""
    depth, i = 0, start
    while i < len(text):
        c = text[i]
        if c in "\"'":
            i = literal_end(text, i) - 1
        elif c == open_char:
            depth += 1
        elif c == close_char:
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return -1


def split_arguments(text, angles=False):
    """Top-level comma-separated parts of an argument list (of a parameter
    list with `angles`, where template brackets nest too)."""
    opening, closing_chars = ("([{<", ")]}>") if angles else ("([{", ")]}")
    parts, depth, current, i = [], 0, [], 0
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = literal_end(text, i)
            current.append(text[i:j])
            i = j
            continue
        if c in opening:
            depth += 1
        elif c in closing_chars:
            depth -= 1
        if c == "," and depth == 0:
            parts.append("".join(current).strip())
            current = []
        else:
            current.append(c)
        i += 1
    if current or parts:
        parts.append("".join(current).strip())
    return parts


def unescape(body):
    """The text of a C++ string literal's body: escapes as C++ reads them,
    other characters (UTF-8 in the source) as they are."""
    out, i = bytearray(), 0
    simple = {"n": b"\n", "t": b"\t", "r": b"\r", "0": b"\0", "\\": b"\\", '"': b'"', "'": b"'", "?": b"?"}
    while i < len(body):
        c = body[i]
        if c != "\\" or i + 1 == len(body):
            out += c.encode("utf-8")
            i += 1
            continue
        e = body[i + 1]
        if e == "x":
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "uU":
            width = 4 if e == "u" else 8
            out += chr(int(body[i + 2:i + 2 + width], 16)).encode("utf-8")
            i += 2 + width
        else:
            out += simple.get(e, e.encode("utf-8"))
            i += 2
    return out.decode("utf-8", "replace")


def literals(expression):
    """The string literals of an expression, adjacent ones joined as C++ joins them."""
    texts, last_end = [], None
    for m in LITERAL.finditer(expression):
        text = unescape(m.group(1))
        if last_end is not None and not expression[last_end:m.start()].strip():
            texts[-1] += text
        else:
            texts.append(text)
        last_end = m.end()
    return texts


class Function:
    """A function or lambda of a source: its name, parameter names and body."""

    def __init__(self, name, parameters, body_start, body_end):
        self.name, self.parameters, self.body_start, self.body_end = name, parameters, body_start, body_end


def parameter_names(parameters):
    names = []
    for part in split_arguments(parameters, angles=True):
        part = part.split("=")[0].strip()
        # A reference to an array, "const Row (&rows)[N]", is named inside its parentheses.
        m = re.search(r"\(\s*[&*]\s*(\w+)\s*\)\s*\[[^\]]*\]\s*$", part) or re.search(r"(\w+)\s*$", part)
        names.append(m.group(1) if m and part else "")
    return names


FUNCTION = re.compile(r"(?:(\b[\w:~]+)|(\[[^\[\]]*\]))\s*\(")


def functions(text):
    """Function and lambda definitions: a parameter list followed by a body."""
    found = []
    for m in FUNCTION.finditer(text):
        open_at = m.end() - 1
        close_at = closing(text, open_at, "(", ")")
        if close_at < 0:
            continue
        after = re.match(r"\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:->\s*[\w:<>,\s*&]+?)?\s*(?::[^{;]*)?\{",
                         text[close_at + 1:])
        if not after:
            continue
        name = m.group(1) or "<lambda>"
        if name in ("if", "for", "while", "switch", "catch", "return", "sizeof"):
            continue
        body_start = close_at + after.end()
        body_end = closing(text, body_start - 1, "{", "}")
        if body_end > 0:
            found.append(Function(name, parameter_names(text[open_at + 1:close_at]), body_start, body_end))
    return found


def innermost(funcs, position):
    best = None
    for f in funcs:
        if f.body_start <= position < f.body_end and (best is None or f.body_start > best.body_start):
            best = f
    return best


class Source:
    def __init__(self, path, text):
        self.path = path
        self.text = strip_comments(text)
        self.functions = functions(self.text)


class Scan:
    """The keys of every source, by table, with where each is asked for."""

    def __init__(self, root):
        self.sources = []
        for folder in ("src", "app"):
            for base, _, names in os.walk(os.path.join(root, folder)):
                for name in sorted(names):
                    if name.endswith((".cpp", ".h")):
                        path = os.path.join(base, name)
                        with open(path, encoding="utf-8") as f:
                            self.sources.append(Source(os.path.relpath(path, root), f.read()))
        self.constants = {}  # name and Class::name -> text
        for source in self.sources:
            for m in re.finditer(r"constexpr\s+(?:const\s+)?char\s*(?:const\s*)?\*\s*(?:const\s+)?(\w+)\s*=\s*"
                                 r"\"((?:[^\"\\]|\\.)*)\"", source.text):
                self.constants.setdefault(m.group(1), m.group(2))
                cls = self.enclosing_class(source.text, m.start())
                if cls:
                    self.constants[cls + "::" + m.group(1)] = m.group(2)
        self.keys = {}  # (table, key) -> [place]
        self.unresolved = []
        self.run()

    @staticmethod
    def enclosing_class(text, position):
        best = None
        for m in re.finditer(r"\b(?:class|struct)\s+(\w+)[^;{]*\{", text[:position]):
            end = closing(text, m.end() - 1, "{", "}")
            if end < 0 or end > position:
                best = m.group(1)
        return best

    def resolve(self, source, function, expression, position):
        """The texts an expression can have: its literals, a named constant,
        or a local variable's initial literals. None when it is a parameter
        (the caller decides) or cannot be read."""
        expression = expression.strip()
        if expression.startswith("{") and expression.endswith("}"):
            texts = []
            for element in split_arguments(expression[1:-1]):
                each = self.resolve(source, function, element, position)
                if each is None:
                    return None
                texts.extend(each)
            return texts
        found = literals(expression)
        if found:
            return found
        member = re.fullmatch(r"(\w+)\.(\w+)", expression)
        if member and function:
            return self.member_of_table(source, function, member.group(1), member.group(2), position)
        if not IDENTIFIER.match(expression):
            return None
        if expression in self.constants:
            return [self.constants[expression]]
        short = expression.split("::")[-1]
        if function:
            body = source.text[function.body_start:position]
            local = list(re.finditer(r"\b" + re.escape(short) + r"\s*=\s*([^;]+);", body))
            if local:
                return literals(local[-1].group(1)) or None
        if short in self.constants:
            return [self.constants[short]]
        return None

    def member_of_table(self, source, function, variable, member, position):
        """The texts of a field across a constant table of structures that a
        range-for walks: `for (const Row& r : kRows) localized(r.key)`."""
        body = source.text[function.body_start:position]
        loop = re.search(r"for\s*\(\s*(?:const\s+)?(\w+)\s*&?\s*" + re.escape(variable) + r"\s*:\s*(\w+)\s*\)", body)
        if not loop:
            return None
        kind, table = loop.group(1), loop.group(2)
        declaration = re.search(r"\bstruct\s+" + re.escape(kind) + r"\s*\{", source.text)
        if not declaration:
            return None
        # The table walked, or, when the loop walks a parameter, every table
        # of that row type in the file.
        if table in function.parameters:
            tables = list(re.finditer(r"\b" + re.escape(kind) + r"\s+\w+\s*\[\s*\]\s*=\s*\{", source.text))
        else:
            tables = list(re.finditer(r"\b" + re.escape(table) + r"\s*\[\s*\]\s*=\s*\{", source.text))
        if not tables:
            return None
        fields_end = closing(source.text, declaration.end() - 1, "{", "}")
        fields = [f.split("=")[0].split()[-1].strip("*&") for f in source.text[declaration.end():fields_end].split(";")
                  if f.strip()]
        if member not in fields:
            return None
        index = fields.index(member)
        texts = []
        for rows in tables:
            rows_end = closing(source.text, rows.end() - 1, "{", "}")
            for row in split_arguments(source.text[rows.end():rows_end]):
                row = row.strip()
                if not row:
                    continue  # after a final comma
                if not (row.startswith("{") and row.endswith("}")):
                    return None
                values = split_arguments(row[1:-1])
                found = literals(values[index]) if index < len(values) else []
                if not found:
                    return None
                texts.extend(found)
        return texts

    def parameter_of(self, source, function, expression, position):
        """(index, each) when the expression is a parameter of the function,
        or the variable of a range-for over one (each: a list of keys)."""
        if not function or not IDENTIFIER.match(expression):
            return None
        if expression in function.parameters:
            return function.parameters.index(expression), False
        body = source.text[function.body_start:position]
        loop = re.search(r"for\s*\([^:;()]*\b" + re.escape(expression) + r"\s*:\s*(\w+)\s*\)", body)
        if loop and loop.group(1) in function.parameters:
            return function.parameters.index(loop.group(1)), True
        return None

    def calls(self, source, name):
        """(position, argument texts) of the calls of `name` in a source."""
        pattern = re.compile(r"(?<![\w.>])" + re.escape(name) + r"\s*\(") if "::" in name else \
            re.compile(r"(?<![\w])" + re.escape(name) + r"\s*\(")
        for m in pattern.finditer(source.text):
            open_at = m.end() - 1
            close_at = closing(source.text, open_at, "(", ")")
            if close_at > 0:
                yield m.start(), split_arguments(source.text[open_at + 1:close_at])

    def run(self):
        # A forwarder: (source or None for every source, callable name, key
        # parameter, table parameter or table, whether the key is a list).
        work = [(None, "localized", 0, 1, False, DEFAULT_TABLE)]
        seen = set()
        while work:
            scope, name, key_at, table_at, each, default_table = work.pop()
            if (scope, name, key_at) in seen:
                continue
            seen.add((scope, name, key_at))
            for source in self.sources:
                if scope is not None and source is not scope:
                    continue
                for position, arguments in self.calls(source, name):
                    if any(DECLARED.match(a) for a in arguments):
                        continue  # a declaration or definition, not a call
                    function = innermost(source.functions, position)
                    place = "%s:%d" % (source.path, source.text.count("\n", 0, position) + 1)
                    if len(arguments) <= key_at:
                        continue
                    key_expr = arguments[key_at]
                    table = default_table
                    if isinstance(table_at, int):
                        table_parameter = None
                        if len(arguments) > table_at:
                            table_texts = self.resolve(source, function, arguments[table_at], position)
                            if table_texts:
                                table = table_texts[0]
                            else:
                                table_parameter = self.parameter_of(source, function, arguments[table_at], position)
                                if table_parameter is None:
                                    self.unresolved.append("%s: table %s" % (place, arguments[table_at]))
                                    continue
                    forwarded = self.parameter_of(source, function, key_expr, position)
                    if forwarded is not None and function.name != name.split("::")[-1]:
                        if function.name == "<lambda>":
                            continue  # plumbing that hands keys on; its callers go through `localized`
                        index, list_of_keys = forwarded
                        table_next = table_parameter[0] if isinstance(table_at, int) and table_parameter else None
                        public = "::" in function.name
                        work.append((None if public else source, function.name, index,
                                     table_next, list_of_keys, table))
                        continue
                    if forwarded is not None:
                        continue  # a forwarder of the same name (a wrapper of `localized`)
                    texts = self.resolve(source, function, key_expr, position)
                    if texts is None:
                        self.unresolved.append("%s: key %s" % (place, key_expr))
                        continue
                    for text in texts:
                        self.keys.setdefault((table, text), []).append(place)


def tables(root):
    """language -> table -> keys, of resources/strings and of the resource
    bundles' own tables (resources/<name>.bundle/strings)."""
    out = {}
    resources = os.path.join(root, "resources")
    bases = [os.path.join(resources, "strings")]
    bases += [os.path.join(resources, name, "strings") for name in sorted(os.listdir(resources))
              if name.endswith(".bundle") and os.path.isdir(os.path.join(resources, name, "strings"))]
    for base in bases:
        for language in sorted(os.listdir(base)):
            folder = os.path.join(base, language)
            if not os.path.isdir(folder):
                continue
            out.setdefault(language, {})
            for name in sorted(os.listdir(folder)):
                if name.endswith(".json"):
                    with open(os.path.join(folder, name), encoding="utf-8") as f:
                        out[language].setdefault(name[:-5], {}).update(json.load(f))
    return out


def problems(root):
    scan = Scan(root)
    shipped = tables(root)
    found = ["cannot read %s" % u for u in scan.unresolved]
    for (table, key), places in sorted(scan.keys.items()):
        for language, by_table in shipped.items():
            text = by_table.get(table, {}).get(key)
            if not isinstance(text, str) or not text:
                found.append('"%s" of %s missing in %s (asked at %s)' % (key, table, language, places[0]))
    return found, scan


class StringTablesTest(unittest.TestCase):
    def test_every_key_asked_for_is_in_every_shipped_language(self):
        found, scan = problems(ROOT)
        self.assertGreater(len(scan.keys), 50, "the scan found too few keys to be reading the calls")
        self.assertEqual(found, [])

    def test_the_scan_reads_each_form_of_call(self):
        """Keys behind helpers, constants, conditions and lists are found."""
        source = r'''
constexpr const char* kTable = "T";
constexpr const char* kLow = "k_low";
namespace {
std::string text(const char* key) { return base::localized(key, kTable); }
std::vector<std::string> all(std::initializer_list<const char*> keys) {
  std::vector<std::string> out;
  for (const char* key : keys) out.push_back(base::localized(key, "U"));
  return out;
}
}
void Widget::show(bool b) {
  // base::localized("k_in_comment");
  label.setText(text("k_helper"));
  auto words = all({kLow, "k_list"});
  const char* key = b ? "k_then" : "k_else";
  title(base::localized(key));
  other(base::localized(b ? "k_a" : "k_b", "V"));
  other(base::localized(n < 2 ? "k_one" : "k_many", "V"), base::localized("k_" "joined"));
}
void Widget::label(const std::string& key) { set(base::localized(key)); }
void use() { Widget::label("k_public"); }
struct Row {
  int kind;
  const char* titleKey;
  const char* image;
};
constexpr Row kRows[] = {{1, "k_row_one", "image_one"}, {2, "k_row_two", "image_two"}};
void rows() {
  for (const Row& r : kRows) add(base::localized(r.titleKey));
}
constexpr Row kMoreRows[] = {{3, "k_row_three", "image_three"}};
template <size_t N>
void anyRows(const Row (&rows)[N]) {
  for (const Row& r : rows) add(base::localized(r.titleKey));
}
'''
        tree = tempfile.mkdtemp(prefix="strings-")
        os.makedirs(os.path.join(tree, "src"))
        with open(os.path.join(tree, "src", "Widget.cpp"), "w", encoding="utf-8") as f:
            f.write(source)
        scan = Scan(tree)
        self.assertEqual(scan.unresolved, [])
        self.assertEqual(sorted(scan.keys), sorted([
            ("T", "k_helper"), ("U", "k_low"), ("U", "k_list"), (DEFAULT_TABLE, "k_then"),
            (DEFAULT_TABLE, "k_else"), ("V", "k_a"), ("V", "k_b"), ("V", "k_one"), ("V", "k_many"),
            (DEFAULT_TABLE, "k_joined"), (DEFAULT_TABLE, "k_public"), (DEFAULT_TABLE, "k_row_one"),
            (DEFAULT_TABLE, "k_row_two"), (DEFAULT_TABLE, "k_row_three")]))


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--list":
        missing, _ = problems(ROOT)
        print("\n".join(missing))
        sys.exit(0)
    unittest.main()

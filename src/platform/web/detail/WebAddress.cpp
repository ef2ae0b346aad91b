/*
 * Resolves the references of a page against a base address, and extracts schemes and origins.
 * split cuts an address into its components, resolveAddress takes each one from the reference or
 * the base, removeDotSegments cleans the path and join writes the result. The components are
 * views, so the strings that were split must outlive them. Nothing is percent-decoded or
 * validated.
 */
#include "platform/web/detail/WebAddress.h"

#include <cctype>
#include <vector>

namespace platform::web::detail {

namespace {

// The flags tell an absent part from an empty one: "a?" has a query of no characters, and join
// must write its "?" back.
struct Parts {
  std::string_view scheme;  // without ":"
  bool hasAuthority = false;
  std::string_view authority;
  std::string_view path;
  bool hasQuery = false;
  std::string_view query;
  bool hasFragment = false;
  std::string_view fragment;
};

bool isSchemeStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// The order matters: the fragment is cut first because it may hold a "?", then the query, so that
// a ":" or "/" in either is not taken for a scheme or path.
Parts split(std::string_view s) {
  Parts p;
  if (size_t hash = s.find('#'); hash != std::string_view::npos) {
    p.hasFragment = true;
    p.fragment = s.substr(hash + 1);
    s = s.substr(0, hash);
  }
  if (size_t mark = s.find('?'); mark != std::string_view::npos) {
    p.hasQuery = true;
    p.query = s.substr(mark + 1);
    s = s.substr(0, mark);
  }
  // A scheme needs a ":" right after its run of characters. "a/b:c" stops at the slash and has
  // none, while "localhost:80" reads as scheme "localhost".
  if (!s.empty() && isSchemeStart(s[0])) {
    size_t i = 1;
    while (i < s.size() && isSchemeChar(s[i])) ++i;
    if (i < s.size() && s[i] == ':') {
      p.scheme = s.substr(0, i);
      s = s.substr(i + 1);
    }
  }
  if (s.substr(0, 2) == "//") {
    p.hasAuthority = true;
    s = s.substr(2);
    const size_t slash = s.find('/');
    p.authority = s.substr(0, slash);
    s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
  }
  p.path = s;
  return p;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view path) {
  // Segments kept so far; ".." drops the last, or nothing at the top. "/a/b/../c" gives "/a/c",
  // and "/../a" gives "/a".
  std::vector<std::string_view> out;
  const bool absolute = !path.empty() && path[0] == '/';
  size_t at = absolute ? 1 : 0;
  bool trailingSlash = false;
  // With `<=`, a path ending in "/" yields a final empty segment, which keeps that slash in the
  // result.
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(at, end - at);
    const bool last = end == path.size();
    if (segment == ".") {
      // A final "." or ".." names a folder, so "/a/b/.." becomes "/a/" and not "/a".
      trailingSlash = last;
    } else if (segment == "..") {
      if (!out.empty()) out.pop_back();
      trailingSlash = last;
    } else {
      out.push_back(segment);
      trailingSlash = false;
    }
    at = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += '/';
    result += out[i];
  }
  if (trailingSlash && !result.empty() && result.back() != '/') result += '/';
  return result;
}

// The path comes separately because a resolved path is a new string, while the other parts are
// still views.
std::string join(const Parts& p, const std::string& path) {
  std::string out;
  if (!p.scheme.empty()) {
    out += p.scheme;
    out += ':';
  }
  if (p.hasAuthority) {
    out += "//";
    out += p.authority;
  }
  out += path;
  if (p.hasQuery) {
    out += '?';
    out += p.query;
  }
  if (p.hasFragment) {
    out += '#';
    out += p.fragment;
  }
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string resolveAddress(std::string_view base, std::string_view reference) {
  // Blanks around an attribute's value are not part of the address.
  while (!reference.empty() && std::isspace(static_cast<unsigned char>(reference.front()))) reference.remove_prefix(1);
  while (!reference.empty() && std::isspace(static_cast<unsigned char>(reference.back()))) reference.remove_suffix(1);
  const Parts r = split(reference);
  if (!r.scheme.empty()) {
    Parts t = r;
    // Only hierarchical paths have dot segments ("mailto:a/../b" keeps its text).
    const std::string path = t.hasAuthority ? removeDotSegments(t.path) : std::string(t.path);
    return join(t, path);
  }
  const Parts b = split(base);
  // A base that is no hierarchy ("about:blank", "mailto:...") resolves nothing.
  if (b.scheme.empty() || (!b.hasAuthority && (b.path.empty() || b.path[0] != '/'))) return std::string(reference);
  Parts t;
  t.scheme = b.scheme;
  std::string path;
  // An authority in the reference replaces the base's path and query as well; just the scheme is
  // inherited.
  if (r.hasAuthority) {
    t.hasAuthority = true;
    t.authority = r.authority;
    path = removeDotSegments(r.path);
    t.hasQuery = r.hasQuery;
    t.query = r.query;
  } else {
    t.hasAuthority = b.hasAuthority;
    t.authority = b.authority;
    if (r.path.empty()) {
      path = std::string(b.path);
      t.hasQuery = r.hasQuery || b.hasQuery;
      t.query = r.hasQuery ? r.query : b.query;
    } else {
      if (r.path[0] == '/') {
        path = removeDotSegments(r.path);
      } else {
        std::string merged;
        if (b.hasAuthority && b.path.empty()) {
          merged = "/" + std::string(r.path);
        } else {
          // The base's last segment is dropped: "/a/b" with "../c" merges to "/a/../c" and
          // resolves to "/c".
          const size_t slash = b.path.rfind('/');
          merged = (slash == std::string_view::npos ? std::string() : std::string(b.path.substr(0, slash + 1))) +
                   std::string(r.path);
        }
        path = removeDotSegments(merged);
      }
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    }
  }
  // The base's fragment is never inherited, so an empty reference gives the base without it.
  t.hasFragment = r.hasFragment;
  t.fragment = r.fragment;
  return join(t, path);
}

std::string schemeOf(std::string_view address) { return lower(split(address).scheme); }

std::string originOf(std::string_view address) {
  const Parts p = split(address);
  if (p.scheme.empty() || !p.hasAuthority) return "";
  return lower(p.scheme) + "://" + lower(p.authority);
}

}  // namespace platform::web::detail

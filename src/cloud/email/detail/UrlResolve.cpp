#include "cloud/email/detail/UrlResolve.h"

#include <cctype>
#include <optional>

namespace cloud::detail {

namespace {

// An absent component differs from an empty one: "a?" has an empty query and keeps its "?" in
// compose, while "a" has none.
struct Uri {
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

Uri parse(const std::string& text) {
  Uri uri;
  std::string rest = text;
  // The fragment is cut off before the query is looked for, because a "?" after "#" is part of it:
  // "p#a?b" has the fragment "a?b" and no query.
  if (size_t hash = rest.find('#'); hash != std::string::npos) {
    uri.fragment = rest.substr(hash + 1);
    rest.resize(hash);
  }
  if (size_t question = rest.find('?'); question != std::string::npos) {
    uri.query = rest.substr(question + 1);
    rest.resize(question);
  }
  size_t colon = rest.find(':');
  if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    bool scheme = true;
    // The colon ends a scheme only if scheme characters alone precede it; in "a/b:c" the slash
    // shows that it belongs to the path.
    for (size_t i = 0; i < colon; ++i) {
      char c = rest[i];
      if (c == '/' || !(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) {
        scheme = false;
        break;
      }
    }
    if (scheme) {
      uri.scheme = rest.substr(0, colon);
      rest = rest.substr(colon + 1);
    }
  }
  if (rest.rfind("//", 0) == 0) {
    size_t end = rest.find('/', 2);
    uri.authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    rest = end == std::string::npos ? std::string() : rest.substr(end);
  }
  uri.path = rest;
  return uri;
}

// RFC 3986, 5.2.4.
std::string removeDotSegments(std::string input) {
  std::string output;
  while (!input.empty()) {
    if (input.rfind("../", 0) == 0) {
      input.erase(0, 3);
    } else if (input.rfind("./", 0) == 0) {
      input.erase(0, 2);
    } else if (input.rfind("/./", 0) == 0) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.rfind("/../", 0) == 0 || input == "/..") {
      // For "/a/b/../c" the output is "/a/b" when "/../c" is reached; the input becomes "/c", the
      // output shrinks to "/a", and the result is "/a/c". With nothing left to remove, the output
      // stays empty, so "/../x" gives "/x".
      input = input == "/.." ? "/" : input.substr(3);
      size_t last = output.rfind('/');
      output.resize(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      // The search starts behind a leading slash; from 0 it would find that same slash, move
      // nothing and never end the loop.
      size_t next = input.find('/', input[0] == '/' ? 1 : 0);
      output += input.substr(0, next);
      input = next == std::string::npos ? std::string() : input.substr(next);
    }
  }
  return output;
}

std::string merge(const Uri& base, const std::string& path) {
  if (base.authority && base.path.empty()) return "/" + path;
  size_t slash = base.path.rfind('/');
  return slash == std::string::npos ? path : base.path.substr(0, slash + 1) + path;
}

std::string compose(const Uri& uri) {
  std::string text;
  if (uri.scheme) text += *uri.scheme + ":";
  if (uri.authority) text += "//" + *uri.authority;
  text += uri.path;
  if (uri.query) text += "?" + *uri.query;
  if (uri.fragment) text += "#" + *uri.fragment;
  return text;
}

}  // namespace

std::string resolveReference(const std::string& baseText, const std::string& reference) {
  Uri base = parse(baseText);
  // Without a scheme the base cannot make the reference absolute, so it is returned as it came,
  // dot segments included.
  if (!base.scheme) return reference;
  Uri ref = parse(reference);
  Uri target;
  if (ref.scheme) {
    target = ref;
    target.path = removeDotSegments(ref.path);
  } else {
    if (ref.authority) {
      target.authority = ref.authority;
      target.path = removeDotSegments(ref.path);
      target.query = ref.query;
    } else {
      if (ref.path.empty()) {
        target.path = base.path;
        target.query = ref.query ? ref.query : base.query;
      } else {
        target.path = removeDotSegments(ref.path[0] == '/' ? ref.path : merge(base, ref.path));
        target.query = ref.query;
      }
      target.authority = base.authority;
    }
    target.scheme = base.scheme;
  }
  // Taken from the reference alone; a fragment of the base is dropped even when the reference is
  // empty.
  target.fragment = ref.fragment;
  return compose(target);
}

}  // namespace cloud::detail

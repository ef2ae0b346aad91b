/*
 * Turns XML bytes into XMPPElement trees by driving libxml2's push parser through SAX callbacks.
 * parseData and parseElement cut their input into chunks for feed; while a chunk is parsed, the
 * callbacks track the depth, keep open elements on a stack and pass finished trees to the
 * listener. Stream mode reports the root's children, at depth 2, and document mode the root
 * itself, at depth 1. The first failure sets failedFlag, after which callbacks and further chunks
 * have no effect. The listener is guarded by a mutex; the rest of the state belongs to the parsing
 * thread.
 */
#include "push/detail/XMPPParser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace push::detail {

namespace {

// kNotWellFormed also covers a parser that could not be created and a text that yields no element.
enum ParserErrorCode : long { kNotWellFormed = 1, kDtdRefused = 2, kTooDeep = 3, kTooLarge = 4 };

// libxml2 passes null for an absent prefix or namespace; it becomes an empty string here.
std::string text(const xmlChar* value) { return value ? reinterpret_cast<const char*>(value) : ""; }

std::string qualified(const xmlChar* prefix, const xmlChar* localname) {
  return prefix ? text(prefix) + ":" + text(localname) : text(localname);
}

// Without entity substitution libxml2 hands over an "&" of an attribute value
// or a namespace (written "&amp;" or as a character reference) as the five
// characters "&#38;", for a tree builder to decode; no other "&" can be left.
std::string decodedValue(std::string_view raw) {
  constexpr std::string_view kAmpersand = "&#38;";
  std::string value;
  value.reserve(raw.size());
  size_t at = 0;
  // One pass, never rescanning its output: "a&#38;b&#38;c" is found at 1 and 7 and becomes
  // "a&b&c", while "&#38;#38;" becomes "&#38;" and stays so.
  for (size_t found; (found = raw.find(kAmpersand, at)) != std::string_view::npos; at = found + kAmpersand.size()) {
    value.append(raw.substr(at, found - at));
    value += '&';
  }
  value.append(raw.substr(at));
  return value;
}

}  // namespace

struct XMPPParser::Impl {
  Impl(Listener l, bool document) : listener(std::make_shared<const Listener>(std::move(l))), documentMode(document) {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    xmlSAXHandler sax{};
    // Without this marker libxml2 does not use the namespace-aware element callbacks set below.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &Impl::startElement;
    sax.endElementNs = &Impl::endElement;
    sax.characters = &Impl::characters;
    sax.cdataBlock = &Impl::characters;
    sax.internalSubset = &Impl::refuseDtd;
    sax.externalSubset = &Impl::refuseDtd;
    sax.entityDecl = &Impl::refuseEntity;
    sax.serror = &Impl::structuredError;
    // libxml2 copies the handler table, so the local one may go out of scope. Passing this as user
    // data is what lets the static callbacks find their Impl.
    context = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
    if (context) xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOCDATA);
  }

  ~Impl() {
    if (context) xmlFreeParserCtxt(context);
  }

  void fail(long code, std::string message) {
    if (failedFlag) return;
    // Set before the parser is stopped and the error reported, so callbacks still to come return
    // early and a listener cannot trigger a second report.
    failedFlag = true;
    if (context) xmlStopParser(context);
    auto reports = currentListener();
    if (reports && reports->onError) reports->onError(base::Error{kXMPPParserErrorDomain, code, std::move(message)});
  }

  void feed(const char* data, int size, bool terminate) {
    if (failedFlag) return;
    if (!context) {
      fail(kNotWellFormed, "the XML parser could not be created");
      return;
    }
    int rc = xmlParseChunk(context, data, size, terminate ? 1 : 0);
    // A callback may have failed during the chunk with a more exact code, such as kTooDeep; that
    // report stands.
    if (failedFlag) return;
    if (rc != 0 || !context->wellFormed) {
      const xmlError* error = xmlCtxtGetLastError(context);
      std::string message = error && error->message ? error->message : "XML not well-formed";
      while (!message.empty() && message.back() == '\n') message.pop_back();
      fail(kNotWellFormed, message + (error ? " (line " + std::to_string(error->line) + ")" : ""));
    }
  }

  // libxml2 hands the SAX callbacks the user data given at creation.
  static Impl* self(void* ctx) { return static_cast<Impl*>(ctx); }

  static void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                           int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int /*nbDefaulted*/,
                           const xmlChar** attributes) {
    Impl* impl = self(ctx);
    if (impl->failedFlag) return;
    // Counted before the checks, so the root is at depth 1; depth 64 is still accepted and 65
    // fails.
    ++impl->depth;
    if (impl->depth > kMaxDepth) {
      impl->fail(kTooDeep, "elements nested deeper than " + std::to_string(kMaxDepth));
      return;
    }
    auto element = std::make_shared<XMPPElement>(qualified(prefix, localname));
    // Adds up names, namespaces and attribute values, not the markup around them: <a b="cd">
    // counts 1 + 1 + 2 = 4.
    size_t bytes = element->name().size();
    for (int i = 0; i < nbNamespaces; ++i) {
      std::string nsPrefix = text(namespaces[2 * i]);
      std::string nsUri = decodedValue(text(namespaces[2 * i + 1]));
      bytes += nsPrefix.size() + nsUri.size();
      element->addNamespaceDeclaration(std::move(nsPrefix), std::move(nsUri));
    }
    element->setResolvedXmlns(decodedValue(text(uri)));
    for (int i = 0; i < nbAttributes; ++i) {
      // libxml2 gives five pointers per attribute: local name, prefix, namespace, value start and
      // value end. The value is not null-terminated, so its length is the difference of the last
      // two.
      const xmlChar** a = attributes + 5 * i;
      std::string name = qualified(a[1], a[0]);
      std::string value =
          decodedValue(std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3])));
      bytes += name.size() + value.size();
      element->addAttribute(name, std::move(value));
    }
    impl->finishStart(element, bytes);
  }

  void finishStart(const std::shared_ptr<XMPPElement>& element, size_t bytes) {
    int topDepth = documentMode ? 1 : 2;
    // Reached only for the root in stream mode. It is not put on the stack, so its children do not
    // pile up under it for the life of the stream.
    if (depth < topDepth) {
      auto reports = currentListener();
      if (reports && reports->onRoot) reports->onRoot(element);
      return;
    }
    // A new top-level element starts its own size budget; deeper ones are linked to the element on
    // top of the stack and share that budget.
    if (depth == topDepth) {
      elementBytes = 0;
      stack.clear();
    } else if (!stack.empty()) {
      stack.back()->addChild(element);
    }
    elementBytes += bytes;
    if (elementBytes > kMaxElementBytes) {
      fail(kTooLarge, "an element larger than " + std::to_string(kMaxElementBytes) + " bytes");
      return;
    }
    stack.push_back(element);
  }

  static void endElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    Impl* impl = self(ctx);
    if (impl->failedFlag) return;
    int topDepth = impl->documentMode ? 1 : 2;
    // For <s><m><b/></m></s> in stream mode, the end of b at depth 3 only pops, the end of m at
    // depth 2 pops and reports the tree, and the end of s at depth 1 reports the end of the
    // stream.
    if (impl->depth >= topDepth && !impl->stack.empty()) {
      auto element = impl->stack.back();
      impl->stack.pop_back();
      if (impl->depth == topDepth) {
        auto reports = impl->currentListener();
        if (reports && reports->onElement) reports->onElement(element);
      }
    } else if (impl->depth == 1 && !impl->documentMode) {
      auto reports = impl->currentListener();
      if (reports && reports->onEnd) reports->onEnd();
    }
    // Lowered last, because the tests above need the depth of the element being closed.
    --impl->depth;
  }

  static void characters(void* ctx, const xmlChar* ch, int len) {
    Impl* impl = self(ctx);
    // Text outside a top-level element, such as keep-alive spaces between stanzas, is neither kept
    // nor counted.
    if (impl->failedFlag || impl->stack.empty()) return;
    impl->elementBytes += static_cast<size_t>(len);
    if (impl->elementBytes > kMaxElementBytes) {
      impl->fail(kTooLarge, "an element larger than " + std::to_string(kMaxElementBytes) + " bytes");
      return;
    }
    impl->stack.back()->appendText(std::string_view(reinterpret_cast<const char*>(ch), static_cast<size_t>(len)));
  }

  static void refuseDtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    self(ctx)->fail(kDtdRefused, "a document type declaration is not allowed in the stream");
  }

  static void refuseEntity(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    self(ctx)->fail(kDtdRefused, "an entity declaration is not allowed in the stream");
  }

  // Errors reach feed() through the chunk's result; warnings are dropped here.
  static void structuredError(void*, xmlErrorPtr) {}

  // The listener a report goes to; held for the report, so that clearing it
  // on another thread meanwhile does not destroy a callback while it runs.
  std::shared_ptr<const Listener> currentListener() {
    std::lock_guard lock(listenerMutex);
    return listener;
  }

  std::mutex listenerMutex;  // guards listener
  std::shared_ptr<const Listener> listener;
  bool documentMode;
  xmlParserCtxtPtr context = nullptr;
  bool failedFlag = false;
  int depth = 0;
  size_t elementBytes = 0;
  // Open elements of the current top-level tree, outermost first; in stream mode it holds two
  // entries at depth 3.
  std::vector<std::shared_ptr<XMPPElement>> stack;
};

XMPPParser::XMPPParser(Listener listener) : impl_(std::make_unique<Impl>(std::move(listener), false)) {}

XMPPParser::~XMPPParser() = default;

void XMPPParser::parseData(const uint8_t* data, size_t size) {
  // libxml2 takes the chunk length as an int, so larger input is split; this also lets the loop
  // stop soon after a failure.
  constexpr size_t kChunk = 1 << 16;
  while (size > 0 && !impl_->failedFlag) {
    size_t n = std::min(size, kChunk);
    impl_->feed(reinterpret_cast<const char*>(data), static_cast<int>(n), false);
    data += n;
    size -= n;
  }
}

void XMPPParser::clearListener() {
  // Declared before the lock, so it is destroyed after the mutex is released. Destructors of the
  // callbacks' captures therefore never run while the mutex is held.
  std::shared_ptr<const Listener> dropped;
  std::lock_guard lock(impl_->listenerMutex);
  dropped = std::exchange(impl_->listener, nullptr);
}

bool XMPPParser::failed() const { return impl_->failedFlag; }

base::Result<std::shared_ptr<XMPPElement>> parseElement(const std::string& xml) {
  std::shared_ptr<XMPPElement> result;
  std::optional<base::Error> error;
  XMPPParser::Listener listener;
  listener.onElement = [&](std::shared_ptr<XMPPElement> element) {
    if (!result) result = std::move(element);
  };
  listener.onError = [&](base::Error e) {
    if (!error) error = std::move(e);
  };
  XMPPParser::Impl impl(std::move(listener), true);
  size_t offset = 0;
  constexpr size_t kChunk = 1 << 16;
  // Runs at least once, so an empty text still gets its closing call. The last flag tells libxml2
  // that the input is complete, which turns an unclosed element into an error.
  do {
    size_t n = std::min(xml.size() - offset, kChunk);
    bool last = offset + n == xml.size();
    impl.feed(xml.data() + offset, static_cast<int>(n), last);
    offset += n;
  } while (offset < xml.size() && !impl.failedFlag);
  // An error outweighs an element already reported: "<a/><b/>" yields a, then fails on the extra
  // content, and the failure is returned.
  if (error) return *error;
  if (!result) return base::Error{kXMPPParserErrorDomain, kNotWellFormed, "no element in the text"};
  return result;
}

}  // namespace push::detail

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/Error.h"
#include "base/Result.h"
#include "push/XMPPElement.h"

namespace push::detail {

base::Result<std::shared_ptr<XMPPElement>> parseElement(const std::string& xml);

inline constexpr const char* kXMPPParserErrorDomain = "XMPPParserErrorDomain";

// The stream's incremental XML reader over libxml2's push parser. Reports the
// root element (attributes and namespace declarations, no children) when its
// start tag is read, each top-level child as a tree of its own once its end
// tag is read, the root's end, and the first failure. After a failure every
// later chunk is ignored.
//
// Refused as failures: input that is not well-formed, any DTD or entity
// declaration, undeclared entities, nesting deeper than kMaxDepth and a
// top-level element larger than kMaxElementBytes; so memory stays bounded.
// One thread at a time parses; clearListener may be called from any thread,
// also while a chunk is being parsed on another.
class XMPPParser {
 public:
  static constexpr int kMaxDepth = 64;
  static constexpr size_t kMaxElementBytes = 1 << 20;

  struct Listener {
    std::function<void(std::shared_ptr<XMPPElement>)> onRoot;
    std::function<void(std::shared_ptr<XMPPElement>)> onElement;
    std::function<void()> onEnd;
    std::function<void(base::Error)> onError;
  };

  explicit XMPPParser(Listener listener);
  ~XMPPParser();
  XMPPParser(const XMPPParser&) = delete;
  XMPPParser& operator=(const XMPPParser&) = delete;

  void parseData(const uint8_t* data, size_t size);
  // Drops the listener: later reports go nowhere. A report already under
  // way finishes with the listener it started with.
  void clearListener();
  bool failed() const;

 private:
  friend base::Result<std::shared_ptr<XMPPElement>> parseElement(const std::string& xml);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Parses a document of one element into a tree (the element and everything in it).
base::Result<std::shared_ptr<XMPPElement>> parseElement(const std::string& xml);

}  // namespace push::detail

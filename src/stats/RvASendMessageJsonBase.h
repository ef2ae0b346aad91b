#pragma once

#include <optional>

#include "base/Json.h"

// The base of the statistics document's builders: each gives its content as
// one dictionary, or none when it is empty, so that containers leave empty
// parts out. Builders hold no locks: one thread fills and reads a document.
class RvASendMessageJsonBase {
 public:
  virtual ~RvASendMessageJsonBase();
  // None here; every builder overrides it.
  virtual std::optional<base::json> getSource() const;
};

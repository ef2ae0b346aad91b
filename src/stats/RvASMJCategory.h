#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "stats/RvASendMessageJsonBase.h"

// What the custom, basic and session categories share: a name and the
// dictionaries of the items added, taken when each item is added.
class RvASMJItemCategory : public RvASendMessageJsonBase {
 public:
  ~RvASMJItemCategory() override;

  // Keeps the item's content when it is a non-empty dictionary; an item
  // without content is dropped.
  void addItem(const RvASendMessageJsonBase& item);
  // None without items; else {"category": name, "values": [items]}.
  std::optional<base::json> getSource() const override;

  const std::string& strCategory() const { return strCategory_; }
  const std::vector<base::json>& arrValues() const { return arrValues_; }

 protected:
  explicit RvASMJItemCategory(std::string name);

 private:
  const std::string strCategory_;
  std::vector<base::json> arrValues_;
};

// The application's own events and properties under the name it gave.
class RvASMJCustomCategory : public RvASMJItemCategory {
 public:
  RvASMJCustomCategory();  // "user_defined"
  // The name as given.
  explicit RvASMJCustomCategory(std::string name);
};

// Device and installation facts: "rvstat_basic".
class RvASMJBasicCategory : public RvASMJItemCategory {
 public:
  RvASMJBasicCategory();
};

// Usage sessions: "rvstat_session".
class RvASMJTimeCategory : public RvASMJItemCategory {
 public:
  RvASMJTimeCategory();
};

// Page views per session: "rvstat_pv", the page names once each and, per
// session, the 0-based positions of the pages it showed (-1 for none).
class RvASMJPVCategory : public RvASendMessageJsonBase {
 public:
  // A non-empty name is appended.
  void addIndex(const std::string& page);
  // A non-empty list is appended.
  void addValue(const std::vector<int64_t>& positions);

  // None unless there are names and lists; else {"category": "rvstat_pv",
  // "index": the names joined by ",", "values": one text per list, its
  // positions counted from 1 and joined by "," with negative ones left out}.
  std::optional<base::json> getSource() const override;

  const std::string& strCategory() const { return strCategory_; }
  const std::vector<std::string>& arrIndex() const { return arrIndex_; }
  const std::vector<std::vector<int64_t>>& arrValues() const { return arrValues_; }

 private:
  const std::string strCategory_ = "rvstat_pv";
  std::vector<std::string> arrIndex_;
  std::vector<std::vector<int64_t>> arrValues_;
};

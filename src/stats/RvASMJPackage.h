#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "stats/RvASendMessageJsonBase.h"

class RvASMJCustomCategory;

// One package of the document: a time span and its categories. The
// categories are kept as objects and asked for their content only when the
// package's own content is taken, so a category may still get items after it
// was added.
class RvASMJPackage : public RvASendMessageJsonBase {
 public:
  // Seconds since 1970.
  void setTsWithStartEnd(double start, double end);
  // Appends the category (a null one is ignored).
  void addCategory(std::shared_ptr<RvASendMessageJsonBase> category);
  // The package's custom category of that name ("user_defined" for none or
  // ""), made and appended when there is none yet.
  std::shared_ptr<RvASMJCustomCategory> getCustomCategory(const std::optional<std::string>& name);

  // None without categories; else {"content": [the categories' non-empty
  // contents], "startTS", "endTS"} with the times in whole milliseconds
  // ("0" when never set). The content may be an empty list.
  std::optional<base::json> getSource() const override;

  std::optional<double> nStart() const { return nStart_; }
  std::optional<double> nEnd() const { return nEnd_; }
  const std::vector<std::shared_ptr<RvASendMessageJsonBase>>& arrContent() const { return arrContent_; }

 private:
  std::optional<double> nStart_;
  std::optional<double> nEnd_;
  std::vector<std::shared_ptr<RvASendMessageJsonBase>> arrContent_;
};

// The whole document: the packages' contents, taken when each package is
// added, written as one compact JSON text.
class RvASMJRoot : public RvASendMessageJsonBase {
 public:
  // Keeps the package's content when it is a non-empty dictionary; null does nothing.
  void addPackage(const RvASMJPackage* package);
  // None without packages; else {"stat_value": the JSON text of the list of
  // packages}, spaces inside names and values kept.
  std::optional<base::json> getSource() const override;

  const std::vector<base::json>& arrLists() const { return arrLists_; }

 private:
  std::vector<base::json> arrLists_;
};

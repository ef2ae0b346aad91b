#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "stats/RvASendMessageJsonBase.h"

// One event or property of the document.
class RvASMJCustomStatItem : public RvASendMessageJsonBase {
 public:
  // The parameters as the application gave them (null for none).
  RvASMJCustomStatItem(std::string key, std::string type, std::string value, const base::json& param);
  ~RvASMJCustomStatItem() override;

  // None unless key and value are not empty; else {"key", "type", "value"},
  // with "params" when the parameters are a non-empty dictionary.
  std::optional<base::json> getSource() const override;

  const std::string& strKey() const { return strKey_; }
  const std::string& strType() const { return strType_; }
  const std::string& strValue() const { return strValue_; }
  const base::json& dicParam() const { return *dicParam_; }

 private:
  const std::string strKey_;
  const std::string strType_;
  const std::string strValue_;
  const std::unique_ptr<const base::json> dicParam_;
};

// One usage session of the document.
class RvASMJTimeStatItem : public RvASendMessageJsonBase {
 public:
  // Start and end in seconds since 1970; none stands for a value that is not a number.
  RvASMJTimeStatItem(std::optional<double> start, std::optional<double> end);
  ~RvASMJTimeStatItem() override;

  // Adds the dictionary's entries to the parameters (a key already there
  // takes the new value); parameters that are empty start afresh.
  void addParam(const base::json& entries);

  // None unless start and end are both there; else {"start", "end"} in whole
  // milliseconds, then every parameter at the top level or, without any,
  // "env": the network type at the moment the document is built.
  std::optional<base::json> getSource() const override;

  std::optional<double> nStart() const { return nStart_; }
  std::optional<double> nEnd() const { return nEnd_; }
  // Null until the first addParam.
  const base::json* dicParam() const { return dicParam_.get(); }

 private:
  const std::optional<double> nStart_;
  const std::optional<double> nEnd_;
  std::unique_ptr<base::json> dicParam_;
};

/*
 * Defines the base's destructor and its default answer, no content.
 */
#include "stats/RvASendMessageJsonBase.h"

#include <nlohmann/json.hpp>

RvASendMessageJsonBase::~RvASendMessageJsonBase() = default;

std::optional<base::json> RvASendMessageJsonBase::getSource() const { return std::nullopt; }

#pragma once

#include <vector>

#include "foundation/SchemaMigrations.h"

namespace foundation {

// The per-user database "data.s3db" in the user's folder of the documents
// area.
inline constexpr const char* kUserDatabaseFileName = "data.s3db";

// The schema history of the per-user database, in order; every connection on
// the file (the mapping layer's and the band data tables' own) runs it on
// open. The tables of model classes follow their classes through the mapping
// layer (created on first use, newer columns added); what the mapping layer
// cannot do, and every table kept outside it, is a step here. A change of the
// schema is a new step at the end, never an edit of an old one.
const std::vector<SchemaMigration>& userDatabaseMigrations();

}  // namespace foundation

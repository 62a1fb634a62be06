// What every HyperText work file must give through the programs, for the property tests and the fuzz
// targets alike.
#pragma once

#include <string>
#include <string_view>

namespace scv::testkit {

// Writes `work_bytes` as a work file in the folder `dir` and builds its database, then holds what the
// programs do with it to what they must give: a refused build leaves no database; a built one passes
// the file check; its work file, extracted and built again, gives the same entries and then the same
// work file; deleting its first, a middle and its last entry each leaves a database that passes the
// check and holds the other entries. Empty when all held, otherwise what did not.
std::string WorkFileRoundTrip(const std::string& dir, std::string_view work_bytes);

}  // namespace scv::testkit

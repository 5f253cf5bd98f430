#pragma once

#include <string>
#include <vector>

namespace srb {

class ClassInfo;
class SRB;

// Resolves every constant-pool entry of a class file just read into the entries of `srb`: string,
// double and integer constants, calls of the file's own methods (with their method records),
// built-in ids, the successor call, selector conversions and constants, and the element classes
// of new arrays. Problems are appended to `errors` in pool order and loading goes on; only
// malformed descriptors and unknown selector types throw.
void linkClass(const ClassInfo& classInfo, SRB& srb, std::vector<std::wstring>& errors);

} // namespace srb

#pragma once

#include "gnr/Annotation.h"
#include "rulefile/RuleFileInfoImpl.h"
#include "util/Version.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace srb {

class AnnotationInfo;
class ClassInfo;
class ConstantPool;
class SRB;

using ValueType = gnr::AnnotationArgumentType;

// The rule compiler version this runtime is made for; older files are advised to recompile.
inline constexpr util::Version CURRENT_COMPILER_VERSION{1, 19};
inline constexpr util::Version RECOMPILE_BELOW_VERSION{1, 19};

// Decodes the type that starts at `pos` of `descriptor` and returns the position just after it;
// stores its value type in `type` when given. `inArray` is set while inside "[". A position
// that starts no type (also one at or past the end, or a class name without ";") throws
// gnrx::StatusException (status 33) "decodeType() failed, desc was " + descriptor.
std::size_t decodeType(const std::string& descriptor, std::size_t pos, ValueType* type = nullptr, bool inArray = false);

// Decodes a method descriptor: the return type goes to element 0 of `types`, the parameter
// types follow. Returns the number of parameters; with no `types` it only counts. A descriptor
// without "(" or ")" fails as decodeType does.
std::size_t decodeMethodTypes(const std::string& descriptor, std::vector<ValueType>* types = nullptr);

// The return type of a method descriptor, checked as above.
ValueType decodeReturnType(const std::string& descriptor);

// The position at which each parameter of a method descriptor starts, checked as above.
std::vector<std::size_t> parameterPositions(const std::string& descriptor);

// One rule-language annotation nested in the container annotation of the class file.
core::AnnotationImpl decodeAnnotation(const AnnotationInfo& annotation, const ConstantPool& pool);

// The rule file info of a class file being loaded: its attributes and rules (sorted by group
// order, group, order and name) and the file annotations.
std::unique_ptr<core::RuleFileInfoImpl> buildRuleFileInfo(const ClassInfo& classInfo);

struct Versions {
    util::Version compiler;
    util::Version language;
};

// The compiler and language versions of "@_VERSION"; when neither is given, the defaults of an
// unreleased compiler and a warning.
Versions readVersions(const core::RuleFileInfoImpl& info, std::vector<std::wstring>& warnings);

// Compares a file's compiler version with the runtime's: a newer major version is an error,
// other differences are warnings.
void checkCompilerVersion(const util::Version& version, std::vector<std::wstring>& errors,
                          std::vector<std::wstring>& warnings);

// Records every attribute without parameters in the SRB's attribute types, under its name and
// its alternative names; an attribute of a type no attribute can have adds an error.
void recordAttributeTypes(const core::RuleFileInfoImpl& info, SRB& srb, std::vector<std::wstring>& errors);

} // namespace srb

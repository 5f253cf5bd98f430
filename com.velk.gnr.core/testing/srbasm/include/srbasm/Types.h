#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace srbasm {

// A mistake of the test writer, found when a rule file is built. The text names the method and,
// for code, the byte offset.
class AsmError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Value types as class-file descriptor pieces.
namespace type {
inline const std::string Void = "V";
inline const std::string Int = "I";
inline const std::string Bool = "Z";
inline const std::string Float = "D";
inline const std::string String = "Ljava/lang/String;";
inline const std::string FloatArray = "Lcom/velk/gc/FloatArray;";
inline const std::string BoolArray = "Lcom/velk/gc/BoolArray;";
inline const std::string StringArray = "Lcom/velk/gc/StringArray;";
inline const std::string SplitNode = "Lcom/velk/gc/SplitNode;";
// A selector type by its simple name, e.g. selector("CompSelector").
std::string selector(const std::string& typeName);
// A class-file vector of elements of `element` ("[D", "[Ljava/lang/String;").
std::string vector(const std::string& element);
} // namespace type

struct Param {
    std::string name;
    std::string type;
};

// One argument of a rule-language annotation: a bool, a float or a string, with an optional key.
struct AnnotationArg {
    char kind = 's'; // 'b', 'f' or 's'
    std::string key;
    bool b = false;
    double f = 0.0;
    std::string s;

    static AnnotationArg boolean(bool value, std::string key = {});
    static AnnotationArg number(double value, std::string key = {});
    static AnnotationArg text(std::string value, std::string key = {});
};

struct Annotation {
    std::string name;
    std::vector<AnnotationArg> args;
};

// Comparisons of the conditional jumps; the left operand is pushed first.
enum class Cmp { Eq, Ne, Lt, Le, Gt, Ge };

} // namespace srbasm

/*
 * Writes description objects as XML fragments to a stream and returns that stream. The writers
 * nest: a rule-file entry writes its parameters, both write annotation lists, and each annotation
 * writes its arguments. Names, keys and string values pass through one helper that escapes them
 * and converts them to UTF-8, while type names are written as they come. Null children are skipped
 * at each level.
 */
#include "xml/DescriptionXML.h"

#include "gnrx/Extension.h"
#include "util/base/StringConversion.h"
#include "xml/XMLWriters.h"

#include <locale>
#include <sstream>
#include <stdexcept>

namespace util {

namespace {

// A null text becomes an empty string, so callers can pass a getter's result directly and still
// get a complete attribute.
std::string escaped(const wchar_t* text) {
    return toUTF8FromUTF16(escapeXML(text != nullptr ? text : L""));
}

// Serves both parameters and entries, which offer the same two accessors. Null pointers are kept
// in the list, since xmlWriteAnnotations skips them. The pointers are borrowed, so the container
// must outlive the list.
template <class Container> std::vector<const gnr::Annotation*> annotationsOf(const Container& container) {
    std::vector<const gnr::Annotation*> list;
    const std::size_t count = container.getAnnotationCount();
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(container.getAnnotation(i));
    return list;
}

} // namespace

std::string classicNumberText(double value) {
    std::ostringstream out;
    // A new stream takes the global locale, which could bring a decimal comma or digit grouping;
    // 2.5 must not turn into "2,5".
    out.imbue(std::locale::classic());
    // Default precision rounds longer values: 1234567 becomes "1.23457e+06".
    out << value;
    return out.str();
}

std::ostream& xmlWriteContentType(std::ostream& out, gnr::ContentType type) {
    // Tested before the type is converted or anything is written, so a rejected type leaves the
    // stream untouched.
    if (type < gnr::CT_UNDEFINED || type >= gnr::CT_COUNT)
        throw std::invalid_argument("content type is out of range");
    std::string name = "CT_";
    for (const wchar_t c : gnrx::Extension::toString(type))
        name.push_back(c >= L'a' && c <= L'z' ? static_cast<char>(c - L'a' + 'A') : static_cast<char>(c));
    return out << "\n\t<Type>" << name << "</Type>";
}

std::ostream& xmlWriteAnnotationArgument(std::ostream& out, const gnr::AnnotationArgument& argument) {
    const gnr::AnnotationArgumentType type = argument.getType();
    out << "<argument type=\"" << annotationTypeName(type) << '"';
    const wchar_t* key = argument.getKey();
    // A null key and an empty key are treated alike: the attribute is left out.
    if (key != nullptr && *key != L'\0')
        out << " key=\"" << escaped(key) << '"';
    out << " value=\"";
    // The type decides which getter is called. A type outside the three cases still yields a
    // complete element, with "?" as its value.
    switch (static_cast<std::int32_t>(type)) {
    case gnr::AAT_BOOL:
        out << (argument.getBool() ? "true" : "false");
        break;
    case gnr::AAT_FLOAT:
        out << classicNumberText(argument.getFloat());
        break;
    case gnr::AAT_STR:
        out << escaped(argument.getStr());
        break;
    default:
        out << '?';
    }
    return out << "\"/>";
}

std::ostream& xmlWriteAnnotation(std::ostream& out, const gnr::Annotation& annotation) {
    out << "<annotation name=\"" << escaped(annotation.getName()) << "\"><arguments>";
    const std::size_t count = annotation.getArgumentCount();
    for (std::size_t i = 0; i < count; ++i) {
        if (const gnr::AnnotationArgument* argument = annotation.getArgument(i))
            xmlWriteAnnotationArgument(out, *argument);
    }
    return out << "</arguments></annotation>";
}

std::ostream& xmlWriteAnnotations(std::ostream& out, const std::vector<const gnr::Annotation*>& annotations) {
    out << "<annotations>\n";
    for (const gnr::Annotation* annotation : annotations) {
        if (annotation != nullptr)
            xmlWriteAnnotation(out, *annotation);
    }
    return out << "</annotations>\n";
}

std::ostream& xmlWriteRuleFileEntry(std::ostream& out, const gnr::RuleFileInfo::Entry& entry) {
    out << "<entry returntype=\"" << annotationTypeName(entry.getReturnType()) << "\" name=\""
        << escaped(entry.getName()) << "\"><parameters>";
    const std::size_t count = entry.getParameterCount();
    for (std::size_t i = 0; i < count; ++i) {
        const gnr::RuleFileInfo::Parameter* parameter = entry.getParameter(i);
        // A null parameter leaves no placeholder, so the output can hold fewer parameter elements
        // than the count.
        if (parameter == nullptr)
            continue;
        out << "<parameter type=\"" << annotationTypeName(parameter->getType()) << "\" name=\""
            << escaped(parameter->getName()) << "\">";
        // Written even when there are no annotations, so each parameter element contains an
        // annotations element.
        xmlWriteAnnotations(out, annotationsOf(*parameter));
        out << "</parameter>";
    }
    out << "</parameters>";
    // The entry's own annotations follow the closed parameter list, which keeps them apart from
    // those nested in the parameters.
    xmlWriteAnnotations(out, annotationsOf(entry));
    return out << "</entry>";
}

} // namespace util

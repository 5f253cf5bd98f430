#pragma once

#include "gnr/Annotation.h"
#include "gnr/ContentType.h"
#include "gnr/RuleFileInfo.h"

#include <ostream>
#include <string>
#include <vector>

// XML writers of the description objects (encoder and decoder info, annotations, rule-file
// info). Names and keys composed into attributes here are escaped here, once.
namespace util {

// A number as the standard stream writes a double (six significant digits: "1000", "2.5"),
// always with the classic locale.
std::string classicNumberText(double value);

// "\n\t<Type>CT_" + the upper-cased content type text + "</Type>"; std::invalid_argument
// "content type is out of range" outside 0 to 13.
std::ostream& xmlWriteContentType(std::ostream& out, gnr::ContentType type);

// <argument type="float" key="order" value="2.5"/>; the key only when not empty.
std::ostream& xmlWriteAnnotationArgument(std::ostream& out, const gnr::AnnotationArgument& argument);
// <annotation name="n"><arguments>...</arguments></annotation>
std::ostream& xmlWriteAnnotation(std::ostream& out, const gnr::Annotation& annotation);
// "<annotations>\n", the annotations, "</annotations>\n"; null entries are skipped.
std::ostream& xmlWriteAnnotations(std::ostream& out, const std::vector<const gnr::Annotation*>& annotations);
// <entry returntype="t" name="n"><parameters>...</parameters>annotations</entry>
std::ostream& xmlWriteRuleFileEntry(std::ostream& out, const gnr::RuleFileInfo::Entry& entry);

} // namespace util

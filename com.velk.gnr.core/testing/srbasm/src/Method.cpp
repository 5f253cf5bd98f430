#include "srbasm/Method.h"

#include "srbasm/RuleFile.h"

namespace srbasm {

Method::Method(RuleFile& file, Kind kind, std::string name, std::vector<Param> params, std::string returnType)
    : mFile(&file), mKind(kind), mName(std::move(name)), mParams(std::move(params)),
      mReturnType(std::move(returnType)) {
    std::string descriptor(1, '(');
    for (const Param& param : mParams)
        descriptor.append(param.type);
    mDescriptor = std::move(descriptor);
    mDescriptor += ')';
    mDescriptor += mReturnType;
    mCode.reset(new Code(*this));
}

Method& Method::annotate(Annotation annotation) {
    mAnnotations.push_back(std::move(annotation));
    return *this;
}

Method& Method::order(double value) { return annotate({"$Order", {AnnotationArg::number(value)}}); }

Method& Method::group(const std::vector<std::string>& names, double order) {
    Annotation annotation{"$Group", {}};
    for (const std::string& name : names)
        annotation.args.push_back(AnnotationArg::text(name));
    annotation.args.push_back(AnnotationArg::number(order));
    return annotate(std::move(annotation));
}

Method& Method::setAccessFlags(std::uint16_t flags) {
    mAccessFlags = flags;
    return *this;
}

} // namespace srbasm

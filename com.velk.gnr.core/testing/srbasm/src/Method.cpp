/*
 * Holds the declaration of one method: kind, name, typed parameters, result, annotations and
 * flags, plus the Code object that receives its body. The setters return the method so that calls
 * can be chained.
 */
#include "srbasm/Method.h"

#include "srbasm/RuleFile.h"

namespace srbasm {

Method::Method(RuleFile& file, Kind kind, std::string name, std::vector<Param> params, Type returnType,
               std::string descriptor)
    : mFile(&file), mKind(kind), mName(std::move(name)), mParams(std::move(params)), mReturnType(std::move(returnType)),
      mDescriptor(std::move(descriptor)) {
    // An empty descriptor is derived from the types; raw methods pass their own, which may hold
    // pieces that Type cannot express.
    if (mDescriptor.empty()) {
        mDescriptor = "(";
        for (const Param& param : mParams)
            mDescriptor += descriptorPiece(param.type);
        mDescriptor += ")" + descriptorPiece(mReturnType);
    }
    // Created last, because Code is handed this method and the descriptor has to be final by then.
    mCode.reset(new Code(*this));
}

Method& Method::annotate(SrlAnnotation annotation) {
    mAnnotations.push_back(std::move(annotation));
    return *this;
}

Method& Method::order(double value) {
    return annotate({"$Order", {AnnArg{'f', "", false, value, ""}}});
}

Method& Method::group(std::vector<std::string> strings, double order) {
    SrlAnnotation annotation{"$Group", {}};
    for (std::string& s : strings)
        annotation.args.push_back(AnnArg{'s', "", false, 0, std::move(s)});
    annotation.args.push_back(AnnArg{'f', "", false, order, ""});
    return annotate(std::move(annotation));
}

Method& Method::flags(std::uint16_t accessFlags) {
    mAccessFlags = accessFlags;
    return *this;
}

Local Method::param(std::size_t i) const {
    if (i >= mParams.size())
        throw AsmError("method " + mName + mDescriptor + ": no parameter " + std::to_string(i));
    return mCode->localAt(i);
}

} // namespace srbasm

/*
 * Runs the init method once on the context's initial shape and moves what the run produced into
 * the context; a failed run is logged and thrown before any of it is stored.
 */
#include "generate/InitializeFromSRB.h"

#include "derivation/DerivationContext.h"
#include "interpreter/Processor.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"

#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace core {

void initializeFromSRB(DerivationContext& context, bool trackReadAttributes) {
    // The interpreter shares the context; a context not owned by a shared pointer lends itself
    // for the interpreter's lifetime, which ends here.
    std::shared_ptr<DerivationContext> self = context.weak_from_this().lock();
    // The aliasing constructor with an empty owner gives a pointer that counts no references and
    // never deletes the context.
    if (!self)
        self = std::shared_ptr<DerivationContext>(std::shared_ptr<void>(), &context);
    srb::Processor processor(self, trackReadAttributes, false);
    const srb::SRB::MethodRecord* init = context.ruleFile ? context.ruleFile->findMethod(L"_$init", L"()V") : nullptr;
    srb::RunOutput output = processor.run(context.initialShape.get(), init, nullptr, 0);
    if (output.failed()) {
        // Written out before the throw, because the processor and its output end with this
        // function.
        std::wostringstream dump;
        processor.dump(dump, output);
        gnrx::LogFormatter(gnr::LOG_ERROR, L"DerivationContext::initializeFromSRB() : initializing DC failed.\n%ls") %
            dump.str();
        throw std::runtime_error("DerivationContext::initializeFromSRB() : initializing DC failed.");
    }
    // A run can succeed without a result shape; the initial shape then keeps its attributes.
    if (const Shape* top = output.result.get())
        context.initialShape->attrIndexSet = top->attrIndexSet;
    // An empty output leaves what the context already held.
    if (!output.record.print.empty())
        context.initPrintOutput = std::move(output.record.print);
    if (!output.record.srlErrors.empty())
        context.initErrors = std::move(output.record.srlErrors);
    if (trackReadAttributes && processor.attributeAccess)
        context.readAttributes = std::move(processor.attributeAccess->dependencies);
}

} // namespace core

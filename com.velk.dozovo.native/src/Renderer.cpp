#include "Renderer.h"

namespace dozovo {

std::optional<browserengine::EvaluationReply>
Renderer::OnProcessMessageReceived(ScriptContext* mainFrameContext, const browserengine::EvaluationRequest& message) {
    if (message.name != browserengine::EVALUATION_MESSAGE) {
        return std::nullopt;
    }
    browserengine::EvaluationReply reply;
    reply.key = message.key;
    if (mainFrameContext == nullptr) {
        reply.text = NO_SCRIPT_CONTEXT;
        reply.status = browserengine::EVALUATION_EXCEPTION;
        return reply;
    }
    const ScriptContext::Result result =
        mainFrameContext->Eval(browserengine::evaluationCode(message.script), "about:blank", 0);
    reply.text = result.text;
    reply.status = result.exception ? browserengine::EVALUATION_EXCEPTION : browserengine::EVALUATION_OK;
    return reply;
}

} // namespace dozovo

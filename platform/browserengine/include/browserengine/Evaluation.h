#pragma once

#include <cstdint>
#include <string>

namespace browserengine {

// The name of the evaluation exchange between the browser half and the render half.
inline constexpr const char* EVALUATION_MESSAGE = "evaljs";

// Evaluation statuses as the reply carries them.
inline constexpr int EVALUATION_OK = 0;
inline constexpr int EVALUATION_EXCEPTION = 1;

// The request: the key (8 bytes, copied back unchanged) and the script body.
struct EvaluationRequest {
    std::string name = EVALUATION_MESSAGE;
    std::uint64_t key = 0;
    std::string script;
};

// The reply: the request's key, the result's JSON text (or the exception's message) and the status.
struct EvaluationReply {
    std::string name = EVALUATION_MESSAGE;
    std::uint64_t key = 0;
    std::string text;
    int status = EVALUATION_OK;
};

// The code evaluated for a script: the script is the body of a function whose return value is
// serialised, so a script yields a value only through `return`.
inline std::string evaluationCode(const std::string& script) {
    return "JSON.stringify((function() {" + script + "}()))";
}

} // namespace browserengine

#pragma once

#include "App.h"

#include "browserengine/Evaluation.h"

#include <optional>
#include <string>

namespace dozovo {

// A frame's script context as the render half sees it.
class ScriptContext {
public:
    struct Result {
        bool exception = false;
        std::string text; // the result's string value, or the exception's message
    };
    virtual ~ScriptContext() = default;
    virtual Result Eval(const std::string& code, const std::string& scriptURL, int startLine) = 0;
};

// The application object of every sub-process but renderers.
class Unknown : public AppBase {};

// The application object of renderers: it answers the evaluation exchange.
class Renderer : public AppBase {
public:
    void* GetRenderProcessHandler() override { return this; }

    void OnWebKitInitialized() {}
    void OnBrowserCreated() {}
    void OnBrowserDestroyed() {}
    void* GetLoadHandler() { return nullptr; }
    void OnContextCreated() {}
    void OnContextReleased() {}
    void OnUncaughtException() {}
    void OnFocusedNodeChanged() {}

    // Answers an "evaljs" request evaluated in the main frame's context (null: the frame has
    // none, answered as an exception "no script context"); nothing for a message of another name.
    std::optional<browserengine::EvaluationReply>
    OnProcessMessageReceived(ScriptContext* mainFrameContext, const browserengine::EvaluationRequest& message);
};

inline constexpr const char* NO_SCRIPT_CONTEXT = "no script context";

} // namespace dozovo

#include "SchemeHandler.h"

#include "Callbacks.h"
#include "Startup.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

namespace dozovo {

SchemeHandler::SchemeHandler(std::shared_ptr<Peer> peer, std::string allowOrigin)
    : mPeer(std::move(peer)), mAllowOrigin(std::move(allowOrigin)) {}

bool SchemeHandler::Open(const std::vector<std::string>& bodyElements) {
    if (bodyElements.size() != 1 ||
        bodyElements[0].size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) {
        return false;
    }
    const std::string& body = bodyElements[0];
    bool answered = false;
    mPeer->with([&](JNIEnv* env, jobject peer) {
        jbyteArray request = env->NewByteArray(static_cast<jsize>(body.size()));
        if (request == nullptr) {
            return;
        }
        env->SetByteArrayRegion(request, 0, static_cast<jsize>(body.size()),
                                reinterpret_cast<const jbyte*>(body.data()));
        auto answer =
            static_cast<jbyteArray>(env->CallObjectMethod(peer, javaMethod(JavaMethod::ON_FUNCTION_CALL), request));
        env->DeleteLocalRef(request);
        if (env->ExceptionCheck() || answer == nullptr) {
            return;
        }
        mResponse.resize(static_cast<std::size_t>(env->GetArrayLength(answer)));
        env->GetByteArrayRegion(answer, 0, static_cast<jsize>(mResponse.size()),
                                reinterpret_cast<jbyte*>(mResponse.data()));
        env->DeleteLocalRef(answer);
        answered = true;
    });
    return answered;
}

ChannelResponse SchemeHandler::GetResponseHeaders() const {
    ChannelResponse r;
    r.headers.emplace_back("Access-Control-Allow-Origin", mAllowOrigin);
    r.length = mResponse.size();
    return r;
}

bool SchemeHandler::Read(std::uint8_t* out, std::size_t toRead, std::size_t& read) {
    read = std::min(toRead, mResponse.size() - mOffset);
    if (read == 0) {
        return false;
    }
    std::memcpy(out, mResponse.data() + mOffset, read);
    mOffset += read;
    return true;
}

RefPtr<SchemeHandler> SchemeHandlerFactory::Create(const std::shared_ptr<Peer>& peer, const std::string& allowOrigin) {
    return RefPtr<SchemeHandler>(new SchemeHandler(peer, allowOrigin));
}

void serveFunctionCall(Client& client, const browserengine::Event& call) {
    const std::shared_ptr<browserengine::Engine> engine = currentEngine();
    if (!engine) {
        return;
    }
    if (!call.mainFrame || !client.loadedOrigin(call.origin, call.mainFrameUrl)) {
        engine->failRequest(call.browser, call.token);
        return;
    }
    static SchemeHandlerFactory* const factory = [] {
        auto* f = new SchemeHandlerFactory; // one per process, never released
        f->AddRef();
        return f;
    }();
    RefPtr<SchemeHandler> handler = factory->Create(client.peer(), call.origin);
    // A slow answer holds only its own request: never the engine thread or the pipe's reader.
    std::thread([engine, handler, call] {
        if (!handler->Open(call.bodyElements)) {
            engine->failRequest(call.browser, call.token);
            return;
        }
        const ChannelResponse response = handler->GetResponseHeaders();
        std::string body(response.length, '\0');
        std::size_t at = 0;
        std::size_t read = 0;
        while (at < body.size() &&
               handler->Read(reinterpret_cast<std::uint8_t*>(body.data()) + at, body.size() - at, read)) {
            at += read;
        }
        engine->fulfillRequest(call.browser, call.token, body, response.headers.front().second);
    }).detach();
}

} // namespace dozovo

#pragma once

#include "Client.h"
#include "RefCounted.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dozovo {

// The response of the native channel as the engine is told it.
struct ChannelResponse {
    int status = 200;
    std::string mimeType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::size_t length = 0;
};

// One request of the native channel: its body goes to the browser's Java peer through
// on_function_call, whose answer is the response body. Used by one request on one thread.
class SchemeHandler : public RefCounted {
public:
    SchemeHandler(std::shared_ptr<Peer> peer, std::string allowOrigin);

    // Calls Java with the body's one element; false (the request fails) for no or several
    // elements, a null answer, an exception, or a peer already gone.
    bool Open(const std::vector<std::string>& bodyElements);
    ChannelResponse GetResponseHeaders() const;
    // Copies at most `toRead` of the bytes left, in order; false at the end (0 read).
    bool Read(std::uint8_t* out, std::size_t toRead, std::size_t& read);

private:
    std::shared_ptr<Peer> mPeer;
    std::string mAllowOrigin;
    std::vector<std::uint8_t> mResponse;
    std::size_t mOffset = 0;
};

// Makes the handler of a channel request of a browser.
class SchemeHandlerFactory : public RefCounted {
public:
    RefPtr<SchemeHandler> Create(const std::shared_ptr<Peer>& peer, const std::string& allowOrigin);
};

// Answers a FUNCTION_CALL of a listed browser: Java is called on a library thread of its own for a
// request of the browser's main frame whose origin Java loaded, the answer goes to the engine; every
// other request fails at once.
void serveFunctionCall(Client& client, const browserengine::Event& call);

} // namespace dozovo

#pragma once

#include "Client.h"
#include "RefCounted.h"

#include <jni.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dozovo {

class App;

// A custom scheme as registered with the engine.
struct SchemeRegistration {
    std::string scheme;
    int options = 0;
};

// Scheme options as the engine numbers them.
inline constexpr int SCHEME_OPTION_STANDARD = 1;
inline constexpr int SCHEME_OPTION_SECURE = 8;

// The engine's application object, shared by every process of the engine.
class AppBase : public RefCounted {
public:
    virtual void OnBeforeCommandLineProcessing(std::vector<std::string>& commandLine);
    // Registers "https" as standard and secure.
    virtual void OnRegisterCustomSchemes(std::vector<SchemeRegistration>& registrar);
    virtual void* GetResourceBundleHandler();
    virtual App* GetBrowserProcessHandler();
    virtual void* GetRenderProcessHandler();
};

class Client;

// One browser of the list: what a handle names.
struct BrowserRecord {
    jlong handle = 0;
    int engineId = 0; // the engine's id of the browser
    RefPtr<Client> client;
};

// The application object of the browser process: the windowless flag, the browser list in
// creation order and the registry that maps the opaque handles Java holds to its entries.
class App : public AppBase {
public:
    explicit App(bool windowless);

    App* GetBrowserProcessHandler() override;
    void OnContextInitialized();
    void OnBeforeChildProcessLaunch();
    // Hands the request to the process's pump, if one exists (any thread).
    void OnScheduleMessagePumpWork(std::int64_t delayMs);
    void* GetDefaultClient();

    bool windowless() const { return mWindowless; }

    // Appends a browser and answers its new handle (never 0).
    jlong add(std::shared_ptr<BrowserRecord> browser);
    // The browser of a handle, or null for 0 and for a handle not (or no longer) listed.
    std::shared_ptr<BrowserRecord> find(jlong handle) const;
    // The listed browser of an engine id, or null.
    std::shared_ptr<BrowserRecord> findByEngineId(int engineId) const;
    void remove(jlong handle);
    std::vector<std::shared_ptr<BrowserRecord>> browsers() const;

private:
    const bool mWindowless;
    mutable std::mutex mMutex;
    std::vector<std::shared_ptr<BrowserRecord>> mBrowsers;
    jlong mNextHandle = 1;
};

} // namespace dozovo

/*
 * Keeps the browser list and answers the engine's application callbacks, most of them with nothing
 * or null. The list and the handle counter share one mutex, held only for the list operation
 * itself. Lookups hand out shared pointers, so a record found before its removal stays usable
 * afterwards.
 */
#include "App.h"

#include "Startup.h"

#include <algorithm>

namespace dozovo {

void AppBase::OnBeforeCommandLineProcessing(std::vector<std::string>&) {}

void AppBase::OnRegisterCustomSchemes(std::vector<SchemeRegistration>& registrar) {
    registrar.push_back({"https", SCHEME_OPTION_STANDARD | SCHEME_OPTION_SECURE});
}

void* AppBase::GetResourceBundleHandler() {
    return nullptr;
}

App* AppBase::GetBrowserProcessHandler() {
    return nullptr;
}

void* AppBase::GetRenderProcessHandler() {
    return nullptr;
}

App::App(bool windowless) : mWindowless(windowless) {}

// Overrides the null answer of AppBase, so the engine finds this object's callbacks.
App* App::GetBrowserProcessHandler() {
    return this;
}

// Nothing to register: the engine pauses the native channel's requests in every browser.
void App::OnContextInitialized() {}

void App::OnBeforeChildProcessLaunch() {}

void App::OnScheduleMessagePumpWork(std::int64_t delayMs) {
    schedulePumpWork(delayMs);
}

void* App::GetDefaultClient() {
    return nullptr;
}

// The browser must not be null, since its handle is written here.
jlong App::add(std::shared_ptr<BrowserRecord> browser) {
    std::lock_guard lock(mMutex);
    // Handles run 1, 2, 3 and are not reused after a removal, so a stale handle finds nothing
    // instead of a newer browser.
    browser->handle = mNextHandle++;
    mBrowsers.push_back(std::move(browser));
    // Read from the list, because the parameter has been moved from.
    return mBrowsers.back()->handle;
}

std::shared_ptr<BrowserRecord> App::find(jlong handle) const {
    if (handle == 0) {
        return nullptr;
    }
    std::lock_guard lock(mMutex);
    const auto it =
        std::find_if(mBrowsers.begin(), mBrowsers.end(), [&](const auto& b) { return b->handle == handle; });
    return it != mBrowsers.end() ? *it : nullptr;
}

std::shared_ptr<BrowserRecord> App::findByEngineId(int engineId) const {
    std::lock_guard lock(mMutex);
    const auto it =
        std::find_if(mBrowsers.begin(), mBrowsers.end(), [&](const auto& b) { return b->engineId == engineId; });
    return it != mBrowsers.end() ? *it : nullptr;
}

void App::remove(jlong handle) {
    std::lock_guard lock(mMutex);
    const auto it =
        std::find_if(mBrowsers.begin(), mBrowsers.end(), [&](const auto& b) { return b->handle == handle; });
    // An unknown handle is ignored, so removing twice is harmless.
    if (it != mBrowsers.end()) {
        mBrowsers.erase(it);
    }
}

// Answers a copy, which callers can walk without the lock while the list changes.
std::vector<std::shared_ptr<BrowserRecord>> App::browsers() const {
    std::lock_guard lock(mMutex);
    return mBrowsers;
}

} // namespace dozovo

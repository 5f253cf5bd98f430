#pragma once

// Shared support of the codecs plug-in's tests: log capture and a manager that records what it
// is given.

#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/Callbacks.h"
#include "gnr/InitialShape.h"
#include "gnr/Log.h"
#include "gnr/LogHandler.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/InitialShape.h"

#include "RecordingManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace codecstest {

struct LogRecord {
    gnr::LogLevel level;
    std::wstring message;
};

// Records every log message at warning level or above while it lives.
class LogCapture : public gnr::LogHandler {
public:
    LogCapture() {
        gnr::setLogLevel(gnr::LOG_TRACE);
        gnr::addLogHandler(this);
    }
    ~LogCapture() override { gnr::removeLogHandler(this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override {
        if (level < gnr::LOG_WARNING)
            return;
        std::lock_guard lock(mMutex);
        mRecords.push_back({level, message});
    }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        *count = gnr::LogHandler::ALL_COUNT;
        return gnr::LogHandler::ALL;
    }
    void getRecordFormat(bool* dateTime, bool* level) override {
        *dateTime = false;
        *level = false;
    }
    std::vector<LogRecord> records() const {
        std::lock_guard lock(mMutex);
        return mRecords;
    }
    std::vector<std::wstring> messages(gnr::LogLevel level) const {
        std::vector<std::wstring> result;
        for (const LogRecord& record : records())
            if (record.level == level)
                result.push_back(record.message);
        return result;
    }
    void clear() {
        std::lock_guard lock(mMutex);
        mRecords.clear();
    }

private:
    mutable std::mutex mMutex;
    std::vector<LogRecord> mRecords;
};

// Starts the runtime with the codecs plug-in once per process and keeps it up until the process
// ends: unloading the plug-in at exit would leave LeakSanitizer a stale thread-local block of the
// plug-in to scan (it crashes on it). Tests that need a runtime that never ran, or its shut-down,
// run in a child process.
inline void ensureRuntime() {
    struct Runtime {
        Runtime() {
            const std::wstring plugin = std::filesystem::path(GNR_CODECS_PLUGIN).wstring();
            const wchar_t* paths[] = {plugin.c_str()};
            gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
            handle = gnr::init(paths, 1, gnr::LOG_WARNING, &status);
        }
        const gnr::Object* handle = nullptr;
    };
    static const Runtime* const runtime = new Runtime(); // never destroyed, see above
    ASSERT_NE(runtime->handle, nullptr);
}

template <class T> using Owned = gnrx::GNRUtils::ObjectPtr<T>;

inline Owned<const gnr::AttributeMap> makeMap(const std::function<void(gnr::AttributeMapBuilder&)>& fill) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    fill(*builder);
    return Owned<const gnr::AttributeMap>(builder->createAttributeMap());
}

// A unit square initial shape over (x0, 0, z0)-(x0 + size, height, z0 + size) with the
// attributes (null for none); the map must outlive the shape.
inline Owned<const gnr::InitialShape> makeShape(const gnr::AttributeMap* attributes, double x0 = 0.0, double z0 = 0.0,
                                                double size = 1.0) {
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    const double vertices[] = {x0, 0, z0, x0 + size, 0, z0, x0 + size, 0, z0 + size, x0, 0, z0 + size};
    const uint32_t indices[] = {0, 1, 2, 3};
    const uint32_t faces[] = {4};
    EXPECT_EQ(builder->setGeometry(vertices, 12, indices, 4, faces, 1), gnr::STATUS_OK);
    EXPECT_EQ(builder->setAttributes(L"rules.srb", L"Lot", 0, L"shape", attributes), gnr::STATUS_OK);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    Owned<const gnr::InitialShape> shape(builder->createInitialShape(&status));
    EXPECT_EQ(status, gnr::STATUS_OK);
    return shape;
}

// An initial shape without an attribute map (the builder never makes one).
class MaplessShape : public gnrx::InitialShape {
public:
    const char* toXML(char*, size_t* size, gnr::Status* status) const override {
        if (size != nullptr)
            *size = 0;
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        return nullptr;
    }
    const wchar_t* getRuleFile() const override { return L""; }
    const wchar_t* getStartRule() const override { return L""; }
    const wchar_t* getName() const override { return L"mapless"; }
    int32_t getRandomSeed() const override { return 0; }
    const gnr::AttributeMap* getAttributeMap() const override { return nullptr; }
    const wchar_t* getKey() const override { return L"mapless"; }
    std::shared_ptr<gnrx::Geometry> getGeometry() const override { return nullptr; }
    const std::wstring& getWarnings() const override { return mWarnings; }
    const gnrx::ResolveMap* getResolveMap() const override { return nullptr; }

private:
    std::wstring mWarnings;
};

// A generate context over the given initial shapes.
class ShapesContext : public gnrx::GenerateContext {
public:
    explicit ShapesContext(const std::vector<const gnr::InitialShape*>& shapes)
        : gnrx::GenerateContext(shapes.data(), nullptr, shapes.size(), nullptr, nullptr, {}) {}
};

struct GenerateErrorCall {
    std::size_t index;
    gnr::Status status;
    std::wstring message;
};

// Records generateError and the report calls in order.
class RecordingCallbacks : public gnr::Callbacks {
public:
    gnr::Status generateError(size_t isIndex, gnr::Status status, const wchar_t* message) override {
        errors.push_back({isIndex, status, message != nullptr ? message : L"(null)"});
        return gnr::STATUS_OK;
    }
    gnr::Status assetError(size_t, std::int32_t, const wchar_t*, const wchar_t*, const wchar_t*) override {
        return gnr::STATUS_OK;
    }
    gnr::Status srlError(size_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const wchar_t*) override {
        return gnr::STATUS_OK;
    }
    gnr::Status srlPrint(size_t, std::int32_t, const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status srlReportBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) override {
        return report(isIndex, shapeID, key, value ? L"bool true" : L"bool false");
    }
    gnr::Status srlReportFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) override {
        return report(isIndex, shapeID, key, L"float " + std::to_wstring(value));
    }
    gnr::Status srlReportString(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                const wchar_t* value) override {
        return report(isIndex, shapeID, key, std::wstring(L"string ") + value);
    }
    gnr::Status evalBool(size_t, std::int32_t, const wchar_t*, bool) override { return gnr::STATUS_OK; }
    gnr::Status evalFloat(size_t, std::int32_t, const wchar_t*, double) override { return gnr::STATUS_OK; }
    gnr::Status evalString(size_t, std::int32_t, const wchar_t*, const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status evalBoolArray(size_t, std::int32_t, const wchar_t*, const bool*, size_t, size_t) override {
        return gnr::STATUS_OK;
    }
    gnr::Status evalFloatArray(size_t, std::int32_t, const wchar_t*, const double*, size_t, size_t) override {
        return gnr::STATUS_OK;
    }
    gnr::Status evalStringArray(size_t, std::int32_t, const wchar_t*, const wchar_t* const*, size_t, size_t) override {
        return gnr::STATUS_OK;
    }
    ~RecordingCallbacks() override = default;

    std::vector<GenerateErrorCall> errors;
    // "<index>/<shape id> <key>: <type> <value>"
    std::vector<std::wstring> reports;

private:
    gnr::Status report(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const std::wstring& value) {
        reports.push_back(std::to_wstring(isIndex) + L"/" + std::to_wstring(shapeID) + L" " + key + L": " + value);
        return gnr::STATUS_UNSPECIFIED_ERROR; // ignored by the caller
    }
};

} // namespace codecstest

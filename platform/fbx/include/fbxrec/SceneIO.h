#pragma once

// Export of a scene to a file and import of a file into a scene, through the record layer and a
// stream. The writer id (PluginRegistry.h) chooses binary 7500 or text; with the setting
// "Export|AdvOptGrp|Fbx|EMBEDDED" (binary only) every distinct file texture's file is read from
// disk into the "Content" of one video. Ids come from the scene's objects and the creation time
// is injectable, so equal scenes give equal bytes. The importer reads and checks the whole
// record tree in `initialize`; `import` builds the scene and offers every binary video with
// content to the embedded-file callback (nothing is written to disk).

#include "fbxrec/Record.h"
#include "fbxrec/RecordWalk.h"
#include "fbxrec/Scene.h"
#include "fbxrec/Stream.h"

#include <functional>
#include <string>

namespace fbxrec {

inline constexpr const char* kEmbeddedPath = "Export|AdvOptGrp|Fbx|EMBEDDED";

struct CreationTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Exporter : public Object {
public:
    Exporter(Manager& manager, std::string name) : Object(manager, std::move(name)) {}
    std::string_view className() const override { return "Exporter"; }

    // Opens the stream with `streamData` (a NUL-terminated block name, may be null). False with
    // an error text when the writer id is unknown or the stream refuses to open.
    bool initialize(Stream* stream, void* streamData, int writerId, IOSettings* settings);
    // Writes the scene and closes the stream. False with an error text naming the object or
    // file: "FBX export: cannot read texture file '<path>'", "FBX export: stream error after
    // <n> bytes", "FBX export: cannot close '<name>'".
    bool exportScene(const Scene* scene);
    const std::string& errorText() const { return m_error; }

    void setCreationTime(const CreationTime& time) { m_time = time; }
    // The runner the binary writer deflates a mesh's arrays through (WriteOptions::parallel).
    void setParallel(std::function<void(std::size_t, const std::function<void(std::size_t)>&)> parallel) {
        m_parallel = std::move(parallel);
    }

private:
    Stream* m_stream = nullptr;
    std::string m_blockName;
    int m_writerId = -1;
    IOSettings* m_settings = nullptr;
    CreationTime m_time;
    std::function<void(std::size_t, const std::function<void(std::size_t)>&)> m_parallel;
    std::string m_error;
};

class Importer : public Object {
public:
    Importer(Manager& manager, std::string name) : Object(manager, std::move(name)) {}
    std::string_view className() const override { return "Importer"; }

    // Reads and checks the whole record tree; false with the record level's text as status text.
    bool initialize(Stream* stream, int fileFormat = -1, IOSettings* settings = nullptr);
    bool importScene(Scene* scene);
    const std::string& statusText() const { return m_status; }
    bool isBinary() const { return m_document.binary; }
    std::uint32_t fileVersion() const { return m_document.version; }

    void setEmbeddedFileCallback(const EmbeddedFileCallback* callback) { m_callback = callback; }

private:
    Document m_document;
    bool m_ready = false;
    std::string m_status;
    const EmbeddedFileCallback* m_callback = nullptr;
};

// Object names in files: "Name\0\x01Class" in binary files, "Class::Name" in text files.
std::string objectNameInFile(std::string_view name, std::string_view className, bool binary);
std::string objectNameFromFile(std::string_view fileName, bool binary);

} // namespace fbxrec

/*
 * Gives the stage tests their input and a way to compare results. Text and package files go to
 * disk through the write helpers, and packageBytes runs a package through a temporary file to get
 * it as a string. A Warnings object has to exist before the layer call whose messages it should
 * catch. dumpStage reduces a stage to sorted text, so two stages can be compared as strings even
 * when their prims are visited in another order or their asset paths are anchored differently.
 */
#pragma once

// Layer sets for the stage tests: files written as given, packages written with minizip (stored
// or deflated members), the layer's warnings collected by a delegate, and a canonical dump of a
// composed stage.

#include "usdl/Diagnostics.h"
#include "usdl/Stage.h"
#include "usdl/UsdaWriter.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace usdtest {

namespace fs = std::filesystem;

// Missing parent folders are made first, as a stream does not create them. The stream is a
// temporary that closes at the end of its statement, so the content is on disk when the function
// returns.
inline void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Binary mode matters for packages, whose bytes must not be translated. A file that cannot be
// opened reads as an empty string.
inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Member {
    std::string name;
    std::string bytes;
    bool deflated = false;
};

// Members in the order given, each stored unless deflated.
inline void writePackage(const fs::path& path, const std::vector<Member>& members) {
    fs::create_directories(path.parent_path());
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        throw std::runtime_error("cannot create " + path.string());
    for (const Member& member : members) {
        // The zeroed info carries no clock time, so the entry does not depend on when the test
        // runs.
        zip_fileinfo info{};
        // Method 0 stores the bytes as they are and Z_DEFLATED compresses them; the level follows
        // the same choice. The last 0 leaves the large-file form of the entry off.
        zipOpenNewFileInZip64(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              member.deflated ? Z_DEFLATED : 0, member.deflated ? Z_DEFAULT_COMPRESSION : 0, 0);
        // An empty member still gets its entry in the archive, just without data.
        if (!member.bytes.empty())
            zipWriteInFileInZip(zip, member.bytes.data(), static_cast<unsigned>(member.bytes.size()));
        // One entry must be closed before the next is opened, because the zip handle has a single
        // current entry.
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory, without which readers cannot find the members.
    zipClose(zip, nullptr);
}

inline std::string packageBytes(const std::vector<Member>& members) {
    // The package writer takes a path, so the bytes make a detour through the temporary folder,
    // and the file is removed once it is read.
    const fs::path path = fs::temp_directory_path() / ("usdtest-" + std::to_string(std::rand()) + ".usdz");
    writePackage(path, members);
    std::string bytes = readText(path);
    fs::remove(path);
    return bytes;
}

// The warnings of the layer while it lives.
class Warnings : public usdl::TfDiagnosticMgr::Delegate {
public:
    // The object is registered for exactly its own lifetime, and the manager is handed its
    // address. Copying is deleted below because a copy would have another address that was never
    // added, yet its destructor would try to remove it.
    Warnings() { usdl::TfDiagnosticMgr::GetInstance().AddDelegate(this); }
    ~Warnings() override { usdl::TfDiagnosticMgr::GetInstance().RemoveDelegate(this); }
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;

    // Errors, fatal errors and warnings land in one list, so has and count do not tell them apart.
    // Status messages are dropped.
    void IssueError(const std::string& m) override { messages.push_back(m); }
    void IssueFatalError(const std::string& m) override { messages.push_back(m); }
    void IssueStatus(const std::string&) override {}
    void IssueWarning(const std::string& m) override { messages.push_back(m); }

    bool has(const std::string& text) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const auto& m) { return m.find(text) != std::string::npos; });
    }
    // Counts the messages that contain the text; a message that contains it twice counts once.
    std::size_t count(const std::string& text) const {
        return static_cast<std::size_t>(std::count_if(
            messages.begin(), messages.end(), [&](const auto& m) { return m.find(text) != std::string::npos; }));
    }
    std::vector<std::string> messages;
};

// The file name of an asset path, also of a package member ("p.usdz[dir/a.png]" gives "a.png").
inline std::string assetFileName(std::string path) {
    if (!path.empty() && path.back() == ']') {
        // The last bracket is the innermost one, so "a.usdz[b.usdz[c.png]]" gives "c.png".
        const std::size_t open = path.find_last_of('[');
        // For "p.usdz[dir/a.png]" the brackets are at 6 and 16, so 9 characters are taken from
        // position 7: "dir/a.png". The file name is then cut from that.
        path = path.substr(open + 1, path.find(']', open) - open - 1);
    }
    return fs::path(path).filename().string();
}

// Every active composed prim by path (flattening drops inactive ones): type, defined, abstract;
// authored attributes with their default values (asset paths by file name: flattening anchors
// them), connections and relationship targets.
inline std::string dumpStage(usdl::UsdStage& stage) {
    std::vector<usdl::UsdPrim> prims;
    std::vector<usdl::UsdPrim> work{stage.GetPseudoRoot()};
    while (!work.empty()) {
        // Copied, not referenced, because pop_back destroys the element.
        const usdl::UsdPrim prim = work.back();
        work.pop_back();
        // Skipping here also leaves out the whole subtree, as the children are pushed further
        // down.
        if (!prim.IsActive())
            continue;
        // The pseudo-root is the start of the walk and has no line of its own.
        if (!prim.IsPseudoRoot())
            prims.push_back(prim);
        for (const usdl::UsdPrim& child : prim.GetAllChildren())
            work.push_back(child);
    }
    // The stack yields siblings in reverse, and sorting by path makes the text independent of the
    // walk.
    std::sort(prims.begin(), prims.end(), [](const auto& a, const auto& b) { return a.GetPath() < b.GetPath(); });
    std::ostringstream out;
    for (const usdl::UsdPrim& prim : prims) {
        out << prim.GetPath().GetString() << " " << prim.GetTypeName().GetString()
            << (prim.IsDefined() ? " defined" : " undefined") << (prim.IsAbstract() ? " abstract" : "") << "\n";
        for (const usdl::UsdAttribute& attribute : prim.GetAttributes()) {
            // Attributes that exist without an authored opinion, such as schema built-ins, are
            // left out.
            if (!attribute.IsAuthored())
                continue;
            std::vector<usdl::SdfPath> sources;
            attribute.GetConnections(&sources);
            usdl::VtValue value;
            // An attribute may have connections and no value; its line then goes straight from the
            // type to the arrows.
            const bool hasValue = attribute.Get(&value);
            out << "  " << attribute.GetName().GetString() << " " << attribute.GetTypeName().GetAsToken();
            if (hasValue) {
                if (value.IsHolding<usdl::SdfAssetPath>())
                    value = usdl::VtValue(usdl::SdfAssetPath{assetFileName(value.Get<usdl::SdfAssetPath>().path)});
                out << " = " << usdl::formatValue(value);
            }
            for (const usdl::SdfPath& source : sources)
                out << " <- " << source.GetString();
            out << "\n";
        }
        for (const usdl::UsdRelationship& relationship : prim.GetRelationships()) {
            std::vector<usdl::SdfPath> targets;
            relationship.GetTargets(&targets);
            out << "  rel " << relationship.GetName().GetString();
            for (const usdl::SdfPath& target : targets)
                out << " " << target.GetString();
            out << "\n";
        }
    }
    return out.str();
}

} // namespace usdtest

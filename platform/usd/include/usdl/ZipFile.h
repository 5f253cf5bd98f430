#pragma once

// A USDZ package read as the ZIP archive it is (minizip over the bytes in memory): its members in
// directory order, each with its stored size, the offset of its data and whether it is compressed
// or encrypted. The data of a compressed or encrypted member are never handed out.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace usdl {

class UsdZipFile {
public:
    struct FileInfo {
        std::uint64_t dataOffset = 0; // of the member's data in the archive
        std::uint64_t size = 0;       // stored size
        std::uint64_t uncompressedSize = 0;
        std::uint32_t crc = 0;
        std::uint16_t compressionMethod = 0;
        bool encrypted = false;
    };
    struct Member {
        std::string name;
        FileInfo info;
    };

    class Iterator {
    public:
        Iterator(const UsdZipFile* zip, std::size_t index) : mZip(zip), mIndex(index) {}
        const std::string& operator*() const { return mZip->mMembers[mIndex].name; }
        const FileInfo& GetFileInfo() const { return mZip->mMembers[mIndex].info; }
        // The stored data; none for a compressed or encrypted member.
        std::optional<std::string_view> GetFile() const;
        Iterator& operator++() {
            ++mIndex;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        const UsdZipFile* mZip;
        std::size_t mIndex;
    };

    UsdZipFile() = default;
    // The archive at the path, or one over bytes; an invalid file when it is no ZIP archive.
    static UsdZipFile Open(const std::string& path);
    static UsdZipFile OpenBytes(std::shared_ptr<const std::string> bytes);

    explicit operator bool() const { return mBytes != nullptr; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, mMembers.size()); }
    Iterator Find(const std::string& name) const;
    const std::vector<Member>& members() const { return mMembers; }
    const std::shared_ptr<const std::string>& bytes() const { return mBytes; }

private:
    std::shared_ptr<const std::string> mBytes;
    std::vector<Member> mMembers;
};

} // namespace usdl

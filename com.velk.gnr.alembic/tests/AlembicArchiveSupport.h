#pragma once

// What the Alembic tests share: archives kept for the independent Ogawa checker and output
// callbacks that hold a seekable byte entity (the walks over read archives are abcr/Tree.h's).

#include "abcr/Reader.h"
#include "abcr/Tree.h"

#include "RecordingCallbacks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace abctest {

using abcr::tree::forEachObject;
using abcr::tree::objectAt;
using abcr::tree::propertyAt;
using abcr::tree::stringsOf;
using abcr::tree::valuesOf;
using abcr::tree::worldGeometry;
using abcr::tree::WorldGeometry;

// Keeps the archive in the folder $GNR_ALEMBIC_KEEP names, when it names one, for the
// independent Ogawa checker's CTest entry.
inline void keep(const std::vector<std::uint8_t>& bytes) {
    const char* folder = std::getenv("GNR_ALEMBIC_KEEP");
    if (folder == nullptr || *folder == 0)
        return;
    static int count = 0;
    const std::filesystem::path dir(folder);
    std::filesystem::create_directories(dir);
    const std::string name =
        std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(++count);
    std::ofstream out(dir / (name + ".abc"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Recording callbacks whose byte entities are written at a position of their own, as a file is,
// so that an archive's header can be patched by seeking back. A handle that open did not hand out
// (a failed open answers 0) is refused with status 8 by write, seek, tell and close.
class ArchiveCallbacks : public objtest::RecordingCallbacks {
public:
    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override {
        if (!valid(handle))
            return gnr::STATUS_ILLEGAL_VALUE;
        Entity& e = entities[handle - 1];
        ++e.byteWrites;
        e.byteWriteSizes.push_back(size);
        if (auto it = writeStatus.find(e.name); it != writeStatus.end() && it->second != gnr::STATUS_OK)
            return it->second;
        std::uint64_t& at = position(handle);
        if (e.bytes.size() < at + size)
            e.bytes.resize(at + size);
        std::memcpy(e.bytes.data() + at, bytes, size);
        at += size;
        return gnr::STATUS_OK;
    }
    gnr::Status write(std::uint64_t handle, const wchar_t* text) override {
        if (!valid(handle))
            return gnr::STATUS_ILLEGAL_VALUE;
        return RecordingCallbacks::write(handle, text);
    }
    gnr::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        calls.push_back(L"seek " + std::to_wstring(handle) + L" " + std::to_wstring(offset) + L" " +
                        std::to_wstring(static_cast<int>(origin)));
        if (!valid(handle))
            return gnr::STATUS_ILLEGAL_VALUE;
        std::uint64_t& at = position(handle);
        const std::int64_t base = origin == SO_BEGIN     ? 0
                                  : origin == SO_CURRENT ? static_cast<std::int64_t>(at)
                                                         : static_cast<std::int64_t>(entities[handle - 1].bytes.size());
        if (base + offset < 0)
            return gnr::STATUS_ILLEGAL_VALUE;
        at = static_cast<std::uint64_t>(base + offset);
        return gnr::STATUS_OK;
    }
    std::uint64_t tell(std::uint64_t handle, gnr::Status* status = nullptr) override {
        calls.push_back(L"tell " + std::to_wstring(handle));
        if (status != nullptr)
            *status = valid(handle) ? gnr::STATUS_OK : gnr::STATUS_ILLEGAL_VALUE;
        return valid(handle) ? position(handle) : 0;
    }
    gnr::Status logStats(std::uint64_t handle, const std::uint64_t* indices, size_t count, gnr::ContentType type,
                         const gnr::AttributeMap* map) override {
        calls.push_back(L"logStats " + std::to_wstring(handle));
        return RecordingCallbacks::logStats(handle, indices, count, type, map);
    }
    gnr::Status close(std::uint64_t handle, const std::uint64_t* indices = nullptr, size_t count = 0) override {
        if (!valid(handle)) {
            calls.push_back(L"close " + std::to_wstring(handle));
            return gnr::STATUS_ILLEGAL_VALUE;
        }
        return RecordingCallbacks::close(handle, indices, count);
    }

    // The archive of the entity, read by the test reader (and kept for the Ogawa checker); a
    // failure when there is none.
    abcr::Archive archive(const std::wstring& name = L"base_name.abc") const {
        const Entity* e = find(name);
        if (e == nullptr) {
            ADD_FAILURE() << "no entity " << std::string(name.begin(), name.end());
            return {};
        }
        keep(e->bytes);
        return abcr::read(e->bytes);
    }

private:
    bool valid(std::uint64_t handle) const { return handle >= 1 && handle <= entities.size(); }
    std::uint64_t& position(std::uint64_t handle) {
        if (mPositions.size() < entities.size())
            mPositions.resize(entities.size(), 0);
        return mPositions[handle - 1];
    }
    std::vector<std::uint64_t> mPositions;
};

} // namespace abctest

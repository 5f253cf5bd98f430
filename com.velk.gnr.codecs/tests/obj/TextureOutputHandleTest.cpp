/*
 * Follows a texture file's output handle from the existingFiles option through the open call to
 * its closing. The option picks the open mode, the callbacks answer with a status, and the handle
 * ends up opened, left unopened with a log record, or not constructed because a StatusException
 * was thrown. RecordingCallbacks supplies the answers and keeps what was opened and written, while
 * LogRecorder keeps the messages. The handle has to be destroyed before the recorded entity is
 * examined, since its destructor does the closing.
 */
#include "common/TextureOutputHandle.h"

#include "LogRecorder.h"
#include "RecordingCallbacks.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using objtest::RecordingCallbacks;
using MapPtr = std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer>;

// Builds the option map in three forms: a null existingFiles leaves the key out, asString puts the
// text in, and otherwise an integer is stored so that the key exists with the wrong type.
MapPtr options(const wchar_t* existingFiles, bool asString = true) {
    std::unique_ptr<gnr::AttributeMapBuilder, gnrx::GNRUtils::ObjectDestroyer> b(gnr::AttributeMapBuilder::create());
    if (existingFiles != nullptr) {
        if (asString)
            b->setString(L"existingFiles", existingFiles);
        else
            b->setInt(L"existingFiles", 1);
    }
    return MapPtr(b->createAttributeMap());
}

struct Case {
    const char* what;
    // A null pointer held by the optional differs from nullopt: a map is made, but without the
    // key.
    std::optional<const wchar_t*> existingFiles; // nullopt: no map at all
    bool asString;
    bool entityExists;
    // Status forced on the open call; when empty, the callbacks answer by themselves.
    std::optional<gnr::Status> openAnswer;
    // Compared just for cases that end up opened, as the others record no entity.
    gnr::SimpleOutputCallbacks::OpenMode mode;
    // False together with an empty thrown is the skip outcome: construction succeeds, but there is
    // no entity behind the handle.
    bool opened;
    std::optional<gnr::Status> thrown;
    const wchar_t* logged; // start of the one warning or error record, or null
};

TEST(TextureOutputHandle, OpensAsExistingFilesAsks) {
    // The value is matched by case, so "skip" opens with ALWAYS just as a missing key does. An
    // existing file under IF_NOT_EXISTING ends quietly with an unopened handle, whereas the
    // file-already-exists status under ALWAYS is thrown like any other open error.
    const Case cases[] = {
        {"no map", std::nullopt, true, true, {}, gnr::SimpleOutputCallbacks::ALWAYS, true, {}, nullptr},
        {"key absent", nullptr, true, true, {}, gnr::SimpleOutputCallbacks::ALWAYS, true, {}, nullptr},
        {"not a string", L"", false, true, {}, gnr::SimpleOutputCallbacks::ALWAYS, true, {}, nullptr},
        {"OVERWRITE", L"OVERWRITE", true, true, {}, gnr::SimpleOutputCallbacks::ALWAYS, true, {}, nullptr},
        {"unknown value", L"skip", true, true, {}, gnr::SimpleOutputCallbacks::ALWAYS, true, {}, nullptr},
        {"SKIP, new", L"SKIP", true, false, {}, gnr::SimpleOutputCallbacks::IF_NOT_EXISTING, true, {}, nullptr},
        {"SKIP, exists",
         L"SKIP",
         true,
         true,
         {},
         gnr::SimpleOutputCallbacks::IF_NOT_EXISTING,
         false,
         {},
         L"Texture tex.png already exists and open mode is set to IF_NOT_EXISTING, refusing to overwrite."},
        {"7 in mode 0", L"OVERWRITE", true, false, gnr::STATUS_FILE_ALREADY_EXISTS, gnr::SimpleOutputCallbacks::ALWAYS,
         false, gnr::STATUS_FILE_ALREADY_EXISTS,
         L"Could not open texture file for writing at tex.png; got error status: File already exists."},
        {"8", L"SKIP", true, false, gnr::STATUS_COULD_NOT_OPEN_FILE, gnr::SimpleOutputCallbacks::IF_NOT_EXISTING, false,
         gnr::STATUS_COULD_NOT_OPEN_FILE,
         L"Could not open texture file for writing at tex.png; got error status: Could not open file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New recorders for each case keep the first handle at 1 and the log free of records from
        // earlier cases.
        RecordingCallbacks callbacks;
        objtest::LogRecorder log;
        if (c.entityExists)
            callbacks.existing.insert(L"tex.png");
        if (c.openAnswer)
            callbacks.openStatus[L"tex.png"] = *c.openAnswer;
        // The condition asks whether the optional holds anything, not whether the pointer is null.
        MapPtr map = c.existingFiles ? options(*c.existingFiles, c.asString) : MapPtr();
        std::optional<gnr::Status> thrown;
        try {
            // The handle's life ends with the try block, so the closed flag and the entity list
            // are final when they are checked further down.
            common::TextureOutputHandle handle(&callbacks, L"com.velk.gnr.codecs.PNGEncoder", L"tex.png", map.get());
            EXPECT_EQ(handle.isOpened(), c.opened);
            if (handle.isOpened()) {
                EXPECT_EQ(handle.getHandle(), 1u);
                const std::uint8_t bytes[] = {1, 2};
                callbacks.write(handle.getHandle(), bytes, 2);
            } else {
                // EXPECT_THROW checks the type alone. The inner try compares the message and
                // rethrows, so that the outer check still sees the exception.
                EXPECT_THROW(
                    {
                        try {
                            handle.getHandle();
                        } catch (const std::runtime_error& e) {
                            EXPECT_STREQ(e.what(), "Cannot get handle of invalid entity.");
                            throw;
                        }
                    },
                    std::runtime_error);
            }
        } catch (const gnrx::StatusException& e) {
            thrown = e.getStatus();
        }
        // Two empty optionals compare equal, so this also proves that nothing was thrown where
        // nothing is expected.
        EXPECT_EQ(thrown, c.thrown);
        if (c.opened) {
            ASSERT_EQ(callbacks.entities.size(), 1u);
            const auto& e = callbacks.entities[0];
            EXPECT_EQ(e.mode, c.mode);
            EXPECT_EQ(e.type, gnr::CT_TEXTURE);
            EXPECT_EQ(e.encoding, gnr::SimpleOutputCallbacks::SE_NATIVE);
            EXPECT_EQ(e.encoderId, L"com.velk.gnr.codecs.PNGEncoder");
            EXPECT_TRUE(e.closed);
            EXPECT_EQ(e.bytes.size(), 2u);
        } else {
            EXPECT_TRUE(callbacks.entities.empty());
        }
        // Warnings and errors go into one list, as the table does not tell the level; comparing
        // the whole list also rules out a second record.
        std::vector<std::wstring> problems = log.at(gnr::LOG_WARNING);
        for (const auto& m : log.at(gnr::LOG_ERROR))
            problems.push_back(m);
        if (c.logged != nullptr)
            EXPECT_EQ(problems, std::vector<std::wstring>{c.logged});
        else
            EXPECT_TRUE(problems.empty());
    }
}

TEST(TextureOutputHandle, CloseFailureIsLoggedOnly) {
    RecordingCallbacks callbacks;
    objtest::LogRecorder log;
    callbacks.closeStatus[L"tex.png"] = gnr::STATUS_COULD_NOT_CLOSE_FILE;
    // The handle is created and destroyed inside the braces, so the failed close has already been
    // logged when the log is read.
    EXPECT_NO_THROW({ common::TextureOutputHandle handle(&callbacks, L"id", L"tex.png", nullptr); });
    EXPECT_EQ(
        log.at(gnr::LOG_ERROR),
        std::vector<std::wstring>{L"Could not close entity with handle 1; got error status: Could not close file."});
}

} // namespace

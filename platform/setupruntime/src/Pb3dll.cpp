// pb3dll.so: the payload unpacker. The payload is the 7z archive that the overlay header of the
// program file places at its offset 18; it is read over that byte range alone and written with
// the safe extraction (no item leaves the destination, no write goes through a link).
#include "Pb3dll.h"

#include "setupruntime/Overlay.h"
#include "setupruntime/ReadOnlyFile.h"
#include "setupruntime/SetupRuntime.h"
#include "setupruntime/Text.h"

#include "gnrarchive/ArchiveReader.h"
#include "gnrarchive/Extraction.h"
#include "gnrarchive/LocaleGuard.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

using namespace setupruntime;

namespace {

// Filled by SetRequest and read by unpack when the item callback answers 3, so the callback must
// set PB_REQUEST_ITEM_NAME before it returns that answer. A text stays until the same kind is set
// again; slot 0 is out of SetRequest's range.
std::u16string gRequest[4]; // by SetRequest kind

// 100 ns units since 1601-01-01 UTC.
std::uint64_t fileTime(const std::optional<timespec>& time) {
    // A missing time gives 0, which no present time can give, since even 1970 is a large number on
    // this scale.
    if (!time)
        return 0;
    constexpr std::uint64_t EPOCH_DIFFERENCE = 11644473600ULL;
    // Seconds before 1970 are clamped to 0 so the cast to unsigned can't wrap. With tv_sec 1 and
    // tv_nsec 500 the result is 11644473601 * 10000000 + 5 = 116444736010000005.
    const auto seconds = static_cast<std::uint64_t>(std::max<time_t>(time->tv_sec, 0)) + EPOCH_DIFFERENCE;
    return seconds * 10000000ULL + static_cast<std::uint64_t>(time->tv_nsec) / 100;
}

// The callbacks take 64-bit numbers as two halves: 0x100000005 goes out as low 5 and high 1.
std::uint32_t low(std::uint64_t value) {
    return static_cast<std::uint32_t>(value);
}

std::uint32_t high(std::uint64_t value) {
    return static_cast<std::uint32_t>(value >> 32);
}

// Gives 0 on success or a PB_UNPACK_ code. Events go out in the order 1, then 5 and 2 after an
// item that was not skipped, then a last 2; event 4 asks what to do about a failed write.
int unpack(const std::string& program, const std::string& destination, PBUnpackNotify notify, PBUnpackItem item) {
    const ReadOnlyFile file(program);
    OverlayHeader header;
    if (file.get() < 0 || !readOverlayHeader(file.get(), header))
        return PB_UNPACK_NO_PAYLOAD;
    const UTF8LocaleGuard locale;
    std::string folderPath = destination;
    // The prefix test and the cut for renamed items below count on exactly one slash after the
    // folder, so "/opt/app//" becomes "/opt/app". A lone "/" is kept, or the root would turn into
    // an empty path.
    while (folderPath.size() > 1 && folderPath.back() == '/')
        folderPath.pop_back();
    try {
        SevenZipReader reader(file.get(), header.payloadStart(), header.payloadLength, "payload");
        // The function's address is tested before the call because a build may leave it undefined;
        // 0 then selects the default budget.
        const std::uint64_t budget =
            &testseams::payloadExtractionBudget != nullptr ? testseams::payloadExtractionBudget() : 0;
        gnrarchive::ExtractionFolder folder(folderPath, budget);
        // The total is the payload's length inside the program file, not the sum of the unpacked
        // sizes. The closing event 2 reports the same number.
        if (notify(1, low(header.payloadLength), high(header.payloadLength), nullptr) == -1)
            return PB_UNPACK_ABORTED;
        for (; !reader.atEnd(); reader.next()) {
            std::string relative;
            for (const std::string& component : gnrarchive::itemPathComponents(reader.itemName()))
                relative += (relative.empty() ? "" : "/") + component;
            // Folders are made without asking the item callback and without an event. A failure
            // here is outside the retry loop, so it ends the unpacking with
            // PB_UNPACK_REFUSED_NAME.
            if (reader.entryType() == SevenZipReader::EntryType::DIRECTORY) {
                folder.extract(reader, relative);
                continue;
            }
            if (reader.entryType() != SevenZipReader::EntryType::FILE)
                return PB_UNPACK_REFUSED_NAME;
            const std::u16string target = toUTF16(folderPath + "/" + relative);
            const std::uint64_t size = reader.declaredSize();
            const std::uint64_t time = fileTime(reader.modificationTime());
            // Answer 1 skips the item, 2 stops, 3 takes the name from gRequest, and other values
            // extract under the archive's own name.
            const int answer = item(0, target.c_str(), low(size), high(size), low(time), high(time));
            if (answer == 1)
                continue;
            if (answer == 2)
                return PB_UNPACK_ABORTED;
            std::u16string written = target;
            if (answer == 3) {
                // A new name must stay inside the destination.
                written = gRequest[PB_REQUEST_ITEM_NAME];
                const std::string renamed = toUTF8(written);
                // The slash is part of the test: with "/opt/app", the name "/opt/app/b.txt" passes
                // and becomes "b.txt", while "/opt/app2/b.txt" is refused. The rest is then split
                // by the same function as names from the archive.
                if (renamed.rfind(folderPath + "/", 0) != 0)
                    return PB_UNPACK_REFUSED_NAME;
                relative.clear();
                for (const std::string& component :
                     gnrarchive::itemPathComponents(renamed.substr(folderPath.size() + 1)))
                    relative += (relative.empty() ? "" : "/") + component;
            }
            for (;;) {
                try {
                    folder.extract(reader, relative);
                    break;
                } catch (const gnrarchive::ExtractionBudgetError&) {
                    // A throw from a handler passes over its sibling handlers, so event 4 is not
                    // sent and the outer budget handler gives PB_UNPACK_WRITE_FAILED.
                    throw; // nothing to try again: the unpacking ends
                } catch (const gnrarchive::ExtractionError& error) {
                    const int choice = notify(4, 0, 0, written.c_str());
                    // Another try needs the item's data still unread in the archive. Once some has
                    // been read, trying again counts as continuing and the loop ends.
                    if (choice == PB_IDTRYAGAIN && !error.dataRead())
                        continue;
                    if (choice == PB_IDCONTINUE || choice == PB_IDTRYAGAIN)
                        break;
                    return PB_UNPACK_WRITE_FAILED;
                }
            }
            if (notify(5, 0, 0, written.c_str()) == -1)
                return PB_UNPACK_ABORTED;
            const std::uint64_t done = reader.bytesConsumed();
            if (notify(2, low(done), high(done), nullptr) == -1)
                return PB_UNPACK_ABORTED;
        }
        // Skipped items and folders send no event 2, so this one brings the progress to the full
        // length whatever the last items were.
        const std::uint64_t done = header.payloadLength;
        if (notify(2, low(done), high(done), nullptr) == -1)
            return PB_UNPACK_ABORTED;
    } catch (const gnrarchive::ExtractionBudgetError&) {
        return PB_UNPACK_WRITE_FAILED;
    } catch (const gnrarchive::ExtractionError&) {
        // Errors of file items are settled in the retry loop; what arrives here comes from outside
        // it, such as a folder item.
        return PB_UNPACK_REFUSED_NAME;
    } catch (const std::exception&) {
        return PB_UNPACK_BAD_ARCHIVE;
    }
    return 0;
}

} // namespace

extern "C" {

// The text is copied, so the caller may free its buffer afterwards. Null clears the slot, and a
// kind outside 1 to 3 is ignored.
__attribute__((visibility("default"))) void SetRequest(int kind, const char16_t* text) {
    if (kind >= 1 && kind <= 3)
        gRequest[kind] = text != nullptr ? text : u"";
}

__attribute__((visibility("default"))) int GUnpackArchive(void* /*instance*/, const char16_t* program,
                                                          const char16_t* destination, int /*flags*/,
                                                          PBUnpackNotify notify, PBUnpackItem item) {
    // Checked before the conversions and the first callback; a null argument gives the same code
    // as a program without a payload.
    if (program == nullptr || destination == nullptr || notify == nullptr || item == nullptr)
        return PB_UNPACK_NO_PAYLOAD;
    return unpack(toUTF8(program), toUTF8(destination), notify, item);
}

} // extern "C"

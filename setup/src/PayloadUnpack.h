#pragma once

#include "setupruntime/SetupRuntime.h"

#include <atomic>
#include <cstdint>
#include <string>

// The unpacking of the product payload through pb3dll.so: progress window, password and
// overwrite questions, and the per-item check.
namespace setup {

// Gives 0 write, 1 skip, 2 abort; may rewrite `name` (a buffer of NAME_UNITS units).
using ItemCheck = int (*)(char16_t* name, std::uint32_t sizeLow, std::uint32_t sizeHigh, std::uint32_t& timeHigh,
                          std::uint32_t& timeLow);

inline constexpr std::size_t NAME_UNITS = 782;
// The result when pb3dll.so cannot be loaded.
inline constexpr int UNPACKER_MISSING = -99;

struct UnpackState {
    std::atomic<bool> cancelled{false};
    bool silent = false;
    ItemCheck check = nullptr;
    PBWindow progress = nullptr;
    PBWindow bar = nullptr;
    PBWindow text = nullptr;
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    int overwriteMode = 2; // 0 overwrite all, 1 skip all, 2 ask
    unsigned extractedFiles = 0;
    std::u16string destination; // of the payload being unpacked
};

UnpackState& unpackState();

int UnpackPayload(const std::u16string& archive, const std::u16string& destination, const std::u16string* password,
                  bool silent, PBDialogCallback progressCallback, ItemCheck check);

int OnUnpackNotify(int code, std::uint32_t a, std::uint32_t b, const char16_t* c);
int OnUnpackFile(int ignored, const char16_t* item, std::uint32_t sizeLow, std::uint32_t sizeHigh,
                 std::uint32_t timeLow, std::uint32_t timeHigh);
int CheckTargetFile(char16_t* name, std::uint32_t sizeLow, std::uint32_t sizeHigh, std::uint32_t& timeHigh,
                    std::uint32_t& timeLow);
void SetProgressText(const std::u16string& item);
void SetProgressPosition();
int ProgressDialogProc(int event, PBWindow dialog, int control);
int PasswordDialogProc(int event, PBWindow dialog, int control);
int OverwriteDialogProc(int event, PBWindow dialog, int control);
// 0 with the password (at most 390 characters), 2 when cancelled, 4 when closed with 4.
int AskArchivePassword(std::u16string& password);
bool AskCancelExtraction(PBWindow owner);
void DescribeOverwriteFiles(const std::u16string& target, std::uint32_t sizeLow, std::uint32_t sizeHigh,
                            std::uint32_t timeHigh, std::uint32_t timeLow);

} // namespace setup

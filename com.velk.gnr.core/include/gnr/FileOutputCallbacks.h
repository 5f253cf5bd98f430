#pragma once

#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"

namespace gnr {

// Output callbacks that write every block as a file under a base directory. Report callbacks
// become lines of the rule-error, print and report blocks and of the generate-error log.
// Blocks may be opened and closed from any thread; one block is written by one thread at a time.
class GNR_API FileOutputCallbacks : public SimpleOutputCallbacks, public Object {
public:
    // `baseDir` (non-null) is joined with "/" in front of every block name; "\" in a block name
    // separates folders, and a name must not lead out of a non-empty base directory. Missing
    // parent folders are created when the base directory exists. A non-empty `generateErrorLog`
    // opens that block at once; when it cannot be opened, create answers null and that status.
    // Released with destroy(), which closes every block still open.
    static FileOutputCallbacks* create(const wchar_t* baseDir, StringEncoding encoding = SE_NATIVE,
                                       const wchar_t* generateErrorLog = nullptr, Status* status = nullptr);

protected:
    FileOutputCallbacks() = default;
    FileOutputCallbacks(const FileOutputCallbacks&) = default;
    FileOutputCallbacks& operator=(const FileOutputCallbacks&) = default;
    ~FileOutputCallbacks() override;
};

} // namespace gnr

#pragma once

#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"

namespace gnr {

// Output callbacks that write every block as a file under a base directory. Report callbacks
// become lines of the rule-error, print and report blocks and of the generate-error log.
// Blocks may be opened and closed from any thread; one block is written by one thread at a time.
//
// One object never writes a file twice. Encoders may give several blocks one name (the
// shape-buffer encoder names the model block of every initial shape "-1_model"); when a name
// repeats, open in mode ALWAYS writes the block under the name with "_1", "_2", ... before the
// extension of its last component ("-1_model_1"; "a/b.obj" gives "a/b_1.obj"), taking the next
// number whose file this object has not written, so that a later block named like a suffixed one
// gets a suffix of its own. Numbers follow the order of the opens (encoders open in initial-shape
// order); names are compared as lexically normal paths ("a\b" and "a/./b" repeat "a/b"). An
// encoder that records the name of a file it wrote asks for the name the file got while its block
// is open (gnrx::WrittenBlockNames, which this object implements). Mode
// IF_NOT_EXISTING refuses a name this object wrote as an existing file. Files of earlier objects
// are replaced as before: a host that writes into one folder again creates a new object for it.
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

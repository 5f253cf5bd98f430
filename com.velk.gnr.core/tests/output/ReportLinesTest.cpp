// The lines that rule errors, prints, reports and evaluated attributes become in the blocks of
// both output callbacks, byte for byte.
#include "OutputTestSupport.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <locale>
#include <memory>
#include <string>
#include <tuple>

using gnr::SimpleOutputCallbacks;
using outputtest::asciiAs;
using outputtest::bytes;

namespace {

// One kind of output callbacks with a way to read a block back by name.
class Output {
public:
    // Virtual because makeOutput returns the derived objects through a pointer to this base.
    virtual ~Output() = default;
    virtual gnr::SimpleOutputCallbacks& callbacks() = 0;
    virtual std::string block(const std::wstring& name) = 0; // the bytes, "<none>" when never opened
    virtual std::string byteOrderMark() const = 0;           // what a UTF-16 block starts with
};

// Writes into a temporary directory of its own, where block names are file names. The encoding is
// kept because it decides whether a file starts with a byte order mark.
class FileOutput : public Output {
public:
    FileOutput(SimpleOutputCallbacks::StringEncoding encoding, const wchar_t* log)
        : mOut(gnr::FileOutputCallbacks::create(mDir.path().wstring().c_str(), encoding, log)), mEncoding(encoding) {}
    SimpleOutputCallbacks& callbacks() override { return *mOut; }
    std::string block(const std::wstring& name) override {
        const auto path = mDir / name;
        return std::filesystem::exists(path) ? outputtest::readFile(path) : "<none>";
    }
    std::string byteOrderMark() const override {
        return mEncoding == SimpleOutputCallbacks::SE_UTF16 ? bytes({0xFF, 0xFE}) : "";
    }
    // Destroys the callbacks, so references obtained from callbacks() are dangling from here on.
    // The directory stays, and block() can still read the files.
    void finish() { mOut.reset(); }

private:
    // Must stay declared before mOut: members are initialized in this order, and create needs the
    // path of the directory. Destruction runs the other way, so the callbacks are gone before the
    // directory object.
    gnrtest::TempDir mDir;
    outputtest::FileOutputPtr mOut;
    SimpleOutputCallbacks::StringEncoding mEncoding;
};

// Finds blocks by name, although the callbacks address them by index and allow equal names.
class MemoryOutput : public Output {
public:
    MemoryOutput(SimpleOutputCallbacks::StringEncoding encoding, const wchar_t* log)
        : mOut(gnr::MemoryOutputCallbacks::create(encoding, log)) {}
    SimpleOutputCallbacks& callbacks() override { return *mOut; }
    std::string block(const std::wstring& name) override {
        std::string result = "<none>";
        int found = 0;
        for (size_t i = 0; i < mOut->getNumBlocks(); ++i) {
            // The loop goes on after a match, so a second block with the same name is reported
            // instead of hidden behind the first.
            if (name == mOut->getBlockName(i)) {
                result = outputtest::memoryBlock(*mOut, i);
                ++found;
            }
        }
        return found > 1 ? "<opened twice>" : result;
    }
    std::string byteOrderMark() const override { return ""; }
    // Gives access to the block count, which Output does not offer.
    gnr::MemoryOutputCallbacks& memory() { return *mOut; }

private:
    outputtest::MemoryOutputPtr mOut;
};

std::unique_ptr<Output> makeOutput(bool file, SimpleOutputCallbacks::StringEncoding encoding,
                                   const wchar_t* log = nullptr) {
    if (file)
        return std::make_unique<FileOutput>(encoding, log);
    return std::make_unique<MemoryOutput>(encoding, log);
}

// Changes the decimal point only; the other number formatting stays as in the base facet.
template <typename Char> struct CommaPoint : std::numpunct<Char> {
    Char do_decimal_point() const override { return Char(','); }
};

// A global locale with a decimal comma for the scope of a test.
class DecimalCommaLocale {
public:
    // std::locale::global returns the previous locale, which is kept for the destructor. Narrow
    // and wide streams look up separate facets, so both are installed. The locale owns the facets
    // made with new and deletes them.
    DecimalCommaLocale()
        : mSaved(std::locale::global(
              std::locale(std::locale(std::locale::classic(), new CommaPoint<char>), new CommaPoint<wchar_t>))) {}
    // Runs on an early return from a failed ASSERT too, so later tests do not inherit the comma.
    ~DecimalCommaLocale() { std::locale::global(mSaved); }

private:
    std::locale mSaved;
};

// The first parameter selects file or memory callbacks, the second the encoding, and each test
// runs for all four combinations.
class ReportLines : public testing::TestWithParam<std::tuple<bool, SimpleOutputCallbacks::StringEncoding>> {
protected:
    bool file() const { return std::get<0>(GetParam()); }
    SimpleOutputCallbacks::StringEncoding encoding() const { return std::get<1>(GetParam()); }
    // The expected ASCII lines in the test's encoding, LF written as CR LF.
    std::string expected(const Output& out, const std::string& lines) const {
        // The CR is inserted while the text still has one byte per character; only then is it
        // widened for UTF-16. The byte order mark goes in front once, so the result describes a
        // block from its very start. In a UTF-16 file, "a\n" becomes FF FE 61 00 0D 00 0A 00.
        std::string crlf;
        for (const char c : lines) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        return out.byteOrderMark() + asciiAs(crlf, encoding());
    }
};

} // namespace

TEST_P(ReportLines, EveryLineForm) {
    // Numbers do not follow a decimal-comma global locale.
    const DecimalCommaLocale decimalComma;
    // Created after the comma locale is in place, so that both the creation and the later writing
    // happen under it.
    auto out = makeOutput(file(), encoding(), L"generate.log");
    ASSERT_NE(out, nullptr);
    SimpleOutputCallbacks& cb = out->callbacks();
    ASSERT_EQ(cb.openSRLError(L"SRLError.txt"), gnr::STATUS_OK);
    ASSERT_EQ(cb.openSRLPrint(L"SRLPrint.txt"), gnr::STATUS_OK);
    ASSERT_EQ(cb.openSRLReport(L"SRLReport.txt"), gnr::STATUS_OK);
    // A second open keeps the first block and name.
    EXPECT_EQ(cb.openSRLReport(L"Other.txt"), gnr::STATUS_OK);

    const double matrix[] = {1, 2, 3, 4, 5, 6};
    const double row[] = {0.5, 12.5, -3};
    const bool flags[] = {true, false};
    const wchar_t* const texts[] = {L"a", nullptr, L"c d"};
    EXPECT_EQ(cb.srlReportBool(1, 2, L"flag", true), gnr::STATUS_OK);
    // Report numbers keep six significant digits: 1/3 becomes 0.333333 and 1.5e6 becomes 1.5e+06.
    EXPECT_EQ(cb.srlReportFloat(1, 2, L"third", 1.0 / 3.0), gnr::STATUS_OK);
    EXPECT_EQ(cb.srlReportFloat(1, 2, L"big", 1.5e6), gnr::STATUS_OK);
    EXPECT_EQ(cb.srlReportString(1, 2, L"s", L"v w"), gnr::STATUS_OK);
    EXPECT_EQ(cb.evalBool(0, 0, L"b", false), gnr::STATUS_OK);
    // Evaluated numbers are printed with up to 20 significant digits, which exposes the binary
    // value of 0.1 as 0.10000000000000000555. Trailing zeros are dropped, so 12.5 stays 12.5.
    EXPECT_EQ(cb.evalFloat(0, 0, L"tenth", 0.1), gnr::STATUS_OK);
    EXPECT_EQ(cb.evalFloat(0, 0, L"exact", 12.5), gnr::STATUS_OK);
    EXPECT_EQ(cb.evalString(0, 0, L"s", nullptr), gnr::STATUS_OK);
    // Six values with a last argument of 2 are shown as (2x3). With 1 or 0 there, as in the calls
    // below, only the count is shown. The index 123456 is wider than its 3-character column and
    // pushes the rest to the right instead of being cut.
    EXPECT_EQ(cb.evalFloatArray(123456, 7, L"m", matrix, 6, 2), gnr::STATUS_OK);
    EXPECT_EQ(cb.evalFloatArray(0, 0, L"r", row, 3, 1), gnr::STATUS_OK);
    // A null array is accepted along with a count of 0 and gives an empty list.
    EXPECT_EQ(cb.evalBoolArray(0, 0, L"e", nullptr, 0, 1), gnr::STATUS_OK);
    EXPECT_EQ(cb.evalBoolArray(0, 0, L"f", flags, 2, 0), gnr::STATUS_OK);
    // Texts inside an array are not quoted, and a null entry appears as (null).
    EXPECT_EQ(cb.evalStringArray(0, -1, L"t", texts, 3, 1), gnr::STATUS_OK);

    EXPECT_EQ(cb.assetError(3, 0, L"k", L"u", L"m"), gnr::STATUS_OK);
    EXPECT_EQ(cb.assetError(3, 1, L"k", L"u", L"m"), gnr::STATUS_OK);
    // Level 2 is the odd one out: it returns an error status and leaves no line in the error
    // block. Levels 0 and 1 select the prefixes AssetError and AssetWarning, and level 7 gives a
    // line without a prefix.
    EXPECT_EQ(cb.assetError(3, 2, L"k", L"u", L"m"), gnr::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(cb.assetError(3, 7, nullptr, L"u", L"m"), gnr::STATUS_OK);
    // The fifth argument is printed in hexadecimal, padded with spaces to 8 characters, so 31
    // becomes 0x followed by six spaces and 1f. Levels 0, 1 and 2 choose the prefix; level 9 has
    // none.
    EXPECT_EQ(cb.srlError(5, 6, 0, 7, 31, L"bad"), gnr::STATUS_OK);
    EXPECT_EQ(cb.srlError(5, 6, 1, 7, 0x7fffffff, L"odd"), gnr::STATUS_OK);
    EXPECT_EQ(cb.srlError(5, 6, 2, -1, 0, L"fyi"), gnr::STATUS_OK);
    EXPECT_EQ(cb.srlError(5, 6, 9, 0, 255, nullptr), gnr::STATUS_OK);

    // Prints are copied without their two numbers and without an added line end. The second text
    // therefore follows directly after the line end of the first.
    EXPECT_EQ(cb.srlPrint(0, 0, L"printed\n"), gnr::STATUS_OK);
    EXPECT_EQ(cb.srlPrint(1, 0, L"more"), gnr::STATUS_OK);
    EXPECT_EQ(cb.generateError(9, gnr::STATUS_UNSPECIFIED_ERROR, nullptr), gnr::STATUS_OK);

    EXPECT_EQ(cb.closeSRLError(), gnr::STATUS_OK);
    EXPECT_EQ(cb.closeSRLPrint(), gnr::STATUS_OK);
    EXPECT_EQ(cb.closeSRLReport(), gnr::STATUS_OK);
    // Closing a report that is already closed is not an error.
    EXPECT_EQ(cb.closeSRLReport(), gnr::STATUS_OK);
    // After the close, lines for the report block go nowhere.
    EXPECT_EQ(cb.srlReportBool(1, 2, L"late", true), gnr::STATUS_OK);
    // The cast gives null for memory callbacks, whose blocks can be read at any time. After finish
    // the reference cb must not be used for file callbacks.
    if (auto* f = dynamic_cast<FileOutput*>(out.get()))
        f->finish(); // closes the generate-error log

    EXPECT_EQ(out->block(L"SRLReport.txt"), expected(*out, "  1     2 'flag' true\n"
                                                           "  1     2 'third' 0.333333\n"
                                                           "  1     2 'big' 1.5e+06\n"
                                                           "  1     2 's' 'v w'\n"
                                                           "  0     0 'b' false [evalBool]\n"
                                                           "  0     0 'tenth' 0.10000000000000000555  [evalFloat]\n"
                                                           "  0     0 'exact' 12.5  [evalFloat]\n"
                                                           "  0     0 's' '(null)' [evalString]\n"
                                                           "123456     7 'm' (2x3) [1,2,3,4,5,6] [evalFloatArray]\n"
                                                           "  0     0 'r' (3) [0.5,12.5,-3] [evalFloatArray]\n"
                                                           "  0     0 'e' (0) [] [evalBoolArray]\n"
                                                           "  0     0 'f' (2) [true,false] [evalBoolArray]\n"
                                                           "  0    -1 't' (3) [a,(null),c d] [evalStringArray]\n"));
    // The name of the second open was not used at all: there is neither a file nor a block for it.
    EXPECT_EQ(out->block(L"Other.txt"), "<none>");
    EXPECT_EQ(out->block(L"SRLError.txt"), expected(*out, "AssetError      3 'k' 'u' 'm'\n"
                                                          "AssetWarning    3 'k' 'u' 'm'\n"
                                                          "   3 '(null)' 'u' 'm'\n"
                                                          "SRLError      5     6    7 0x      1f bad\n"
                                                          "SRLWarning    5     6    7 0x7fffffff odd\n"
                                                          "SRLInfo       5     6   -1 0x       0 fyi\n"
                                                          "   5     6    0 0x      ff (null)\n"));
    EXPECT_EQ(out->block(L"SRLPrint.txt"), expected(*out, "printed\nmore"));
    // The status is printed as its number, 1 for STATUS_UNSPECIFIED_ERROR, and the null message as
    // (null).
    EXPECT_EQ(out->block(L"generate.log"), expected(*out, "error at shape 9 (status 1): (null)\n"));
}

TEST_P(ReportLines, RuleErrorsKeepNonLatinText) {
    auto out = makeOutput(file(), encoding());
    SimpleOutputCallbacks& cb = out->callbacks();
    ASSERT_EQ(cb.openSRLError(L"SRLError.txt"), gnr::STATUS_OK);
    // U+0416 fits one UTF-16 unit, while U+1F600 needs a surrogate pair. In UTF-8 they take two
    // and four bytes.
    EXPECT_EQ(cb.srlError(0, 0, 0, 0, 0, L"\u0416\U0001F600"), gnr::STATUS_OK);
    EXPECT_EQ(cb.closeSRLError(), gnr::STATUS_OK);
    // Only the ASCII start of the line can go through expected, which also adds the byte order
    // mark. The rest is given as bytes, including the CR LF that ends the line.
    const std::string head = expected(*out, "SRLError      0     0    0 0x       0 ");
    const std::string tail = encoding() == SimpleOutputCallbacks::SE_UTF16
                                 ? bytes({0x16, 0x04, 0x3D, 0xD8, 0x00, 0xDE, 0x0D, 0x00, 0x0A, 0x00})
                                 : bytes({0xD0, 0x96, 0xF0, 0x9F, 0x98, 0x80, 0x0D, 0x0A});
    EXPECT_EQ(out->block(L"SRLError.txt"), head + tail);
}

// Reporting to a block that is not open counts as success, so callers need not know which blocks
// are open.
TEST_P(ReportLines, LinesForBlocksNotOpenAreDropped) {
    auto out = makeOutput(file(), encoding());
    SimpleOutputCallbacks& cb = out->callbacks();
    const double value = 1;
    EXPECT_EQ(cb.srlReportBool(0, 0, L"k", true), gnr::STATUS_OK);
    EXPECT_EQ(cb.evalFloatArray(0, 0, L"k", &value, 1, 1), gnr::STATUS_OK);
    EXPECT_EQ(cb.srlError(0, 0, 0, 0, 0, L"m"), gnr::STATUS_OK);
    EXPECT_EQ(cb.assetError(0, 0, L"k", L"u", L"m"), gnr::STATUS_OK);
    // The error status belongs to level 2 itself and is returned even though no error block is
    // open.
    EXPECT_EQ(cb.assetError(0, 2, L"k", L"u", L"m"), gnr::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(cb.generateError(0, gnr::STATUS_OK, L"m"), gnr::STATUS_OK);
    EXPECT_EQ(cb.srlPrint(0, 0, L"p"), gnr::STATUS_OK);
    if (!file()) {
        // The cast holds because file() is false. A count of 0 shows that a dropped line does not
        // open a block on its own.
        EXPECT_EQ(static_cast<MemoryOutput&>(*out).memory().getNumBlocks(), 0u);
    }
}

// The last argument builds readable test names such as FileUTF8 and MemoryUTF16. GoogleTest needs
// them to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(FileAndMemory, ReportLines,
                         testing::Combine(testing::Bool(), testing::Values(SimpleOutputCallbacks::SE_UTF8,
                                                                           SimpleOutputCallbacks::SE_UTF16)),
                         [](const auto& info) {
                             // The std::string is needed, since two plain character pointers
                             // cannot be added.
                             return std::string(std::get<0>(info.param) ? "File" : "Memory") +
                                    (std::get<1>(info.param) == SimpleOutputCallbacks::SE_UTF8 ? "UTF8" : "UTF16");
                         });

// The blocks are still opened under encoding value 3, but no text reaches them and a file gets no
// byte order mark.
TEST(ReportLinesEncoding3, WritesNothing) {
    for (const bool file : {true, false}) {
        auto out = makeOutput(file, static_cast<SimpleOutputCallbacks::StringEncoding>(3), L"generate.log");
        SimpleOutputCallbacks& cb = out->callbacks();
        ASSERT_EQ(cb.openSRLError(L"SRLError.txt"), gnr::STATUS_OK);
        ASSERT_EQ(cb.openSRLReport(L"SRLReport.txt"), gnr::STATUS_OK);
        EXPECT_EQ(cb.srlError(0, 0, 0, 0, 0, L"m"), gnr::STATUS_OK);
        EXPECT_EQ(cb.evalBool(0, 0, L"k", true), gnr::STATUS_OK);
        EXPECT_EQ(cb.generateError(0, gnr::STATUS_OK, L"m"), gnr::STATUS_OK);
        EXPECT_EQ(cb.closeSRLError(), gnr::STATUS_OK);
        EXPECT_EQ(cb.closeSRLReport(), gnr::STATUS_OK);
        if (auto* f = dynamic_cast<FileOutput*>(out.get()))
            f->finish();
        EXPECT_EQ(out->block(L"SRLError.txt"), "") << file;
        EXPECT_EQ(out->block(L"SRLReport.txt"), "") << file;
        EXPECT_EQ(out->block(L"generate.log"), "") << file;
    }
}

#pragma once

#include "gnr/Export.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gnrx {

// Makes names legal for an output (legalize) and unique within a namespace (uniquify). Name
// kinds: 0 materials, 1 meshes, 2 shapes, 3 nodes, 4 textures, 5 files; 6 and up are free for
// single encoders. A namespace is used by one thread at a time.
class GNR_API NamePreparator {
public:
    // The names handed out within one scope.
    struct GNR_API NamespaceInfo {
        virtual ~NamespaceInfo();
        // Forgets every name handed out.
        virtual void clear() = 0;
        // Which preparator family made the namespace (0: the default one).
        virtual int getTypeTag() const = 0;
    };
    using NamespaceInfoPtr = std::shared_ptr<NamespaceInfo>;

    NamePreparator() = default;
    NamePreparator(const NamePreparator&) = default;
    NamePreparator& operator=(const NamePreparator&) = default;
    virtual ~NamePreparator();

    virtual std::shared_ptr<NamespaceInfo> newNamespace() = 0;
    virtual void legalize(std::wstring& name, std::uint32_t kind) = 0;
    virtual std::wstring legalized(const std::wstring& name, std::uint32_t kind);
    virtual void uniquify(std::wstring& name, std::uint32_t kind, const std::shared_ptr<NamespaceInfo>& ns) = 0;
    virtual std::wstring uniquified(const std::wstring& name, std::uint32_t kind,
                                    const std::shared_ptr<NamespaceInfo>& ns);

    // legalize, then uniquify, through the virtual operations. When uniquify throws, the name
    // stays legalized.
    void legalizeAndUniquify(std::wstring& name, std::uint32_t kind, const std::shared_ptr<NamespaceInfo>& ns);
    std::wstring legalizedAndUniquified(const std::wstring& name, std::uint32_t kind,
                                        const std::shared_ptr<NamespaceInfo>& ns);
};

// Legalizes file names (kind 5) only: illegal characters (below U+0020 and <>:"/\|?*#[]@!)
// become "_", so does a leading or trailing "." or space, and a reserved device name ("con",
// "nul", "prn", "com1" to "com9", "lpt1" to "lpt9", exact case) gets a trailing "_". Uniquifies
// by appending the delimiter and a counter; file names keep their extension and use the
// file-name delimiter. Namespaces of another family throw gnrx::StatusException
// (gnr::STATUS_ILLEGAL_VALUE, "Illegal namespace object.").
class GNR_API DefaultNamePreparator : public NamePreparator {
public:
    explicit DefaultNamePreparator(const std::wstring& delimiter = L"_", const std::wstring& filenameDelimiter = L"_");
    ~DefaultNamePreparator() override;

    std::shared_ptr<NamespaceInfo> newNamespace() override;
    void legalize(std::wstring& name, std::uint32_t kind) override;
    void uniquify(std::wstring& name, std::uint32_t kind, const std::shared_ptr<NamespaceInfo>& ns) override;
    using NamePreparator::legalized;
    using NamePreparator::uniquified;

    // Stored unchanged.
    void setDelimiter(const std::wstring& delimiter);
    // Stored with its illegal file-name characters replaced by "_".
    void setFilenameDelimiter(const std::wstring& delimiter);

protected:
    std::wstring mDelimiter;
    std::wstring mFilenameDelimiter;
};

// The default preparator whose file names also hold printable ASCII only: every UTF-16 code
// unit outside U+0020 to U+007E becomes "_" (a character beyond U+FFFF gives two).
class GNR_API AsciiFileNamePreparator : public DefaultNamePreparator {
public:
    explicit AsciiFileNamePreparator(const std::wstring& delimiter = L"_",
                                     const std::wstring& filenameDelimiter = L"_");
    ~AsciiFileNamePreparator() override;

    void legalize(std::wstring& name, std::uint32_t kind) override;
};

} // namespace gnrx

#pragma once

#include <win32compat/Win32Compat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

// The user's key of the string protection and where it comes from.
namespace helperlib {

// The caller key every caller inside the library presents: an interface gate, never a secret.
inline constexpr const char16_t* CALLER_KEY = u"{6D1C3F0A-52B7-4E8D-9A41-0C7E2B95F3D6}";

// Decrypts a protected record stored as bytes (DecryptString under CALLER_KEY); the caller frees
// `text`. E_OUTOFMEMORY when the record cannot be made.
HRESULT decryptRecordBytes(const std::vector<std::uint8_t>& bytes, BSTR* text);

inline constexpr std::size_t PROTECTION_KEY_SIZE = 32;
using ProtectionKey = std::array<std::uint8_t, PROTECTION_KEY_SIZE>;

class ProtectionKeySource {
public:
    virtual ~ProtectionKeySource() = default;
    // The key; E_FAIL when there is none or it is unsafe.
    virtual HRESULT load(ProtectionKey& key) = 0;
    // The key, made on first use.
    virtual HRESULT loadOrCreate(ProtectionKey& key) = 0;
};

// The key file "protect.key" in the folder "keys" of the user's local data folder (with the maker
// folder): folder 0700, file 0600, owned by the user, exactly 32 bytes, made once by publishing a
// finished temporary file with link().
class KeyFileSource final : public ProtectionKeySource {
public:
    explicit KeyFileSource(std::filesystem::path folder) : folder_(std::move(folder)) {}
    HRESULT load(ProtectionKey& key) override;
    HRESULT loadOrCreate(ProtectionKey& key) override;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// The folder of the default key file.
std::filesystem::path keyFolder();

// The source in use: the one installed last, else the key file of keyFolder().
ProtectionKeySource& protectionKeySource();
// Installs a source (not owned; null restores the key file).
void setProtectionKeySource(ProtectionKeySource* source);

} // namespace helperlib

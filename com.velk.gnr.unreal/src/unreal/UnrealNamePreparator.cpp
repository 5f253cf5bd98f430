#include "unreal/UnrealNamePreparator.h"

#include "datasmith/DatasmithCore.h"
#include "util/base/StringConversion.h"

namespace unreal {

namespace {

void legalizeFileName(std::wstring& name) {
  const std::size_t slash = name.rfind(L'/');
  const std::wstring last = slash == std::wstring::npos ? name : name.substr(slash + 1);
  std::wstring stem = last;
  std::wstring extension;
  if (last != L"." && last != L"..") {
    const std::size_t dot = last.rfind(L'.');
    if (dot != std::wstring::npos) {
      stem = last.substr(0, dot);
      extension = last.substr(dot);
    }
  }
  const std::string bytes = util::toOSNarrow(stem);
  std::wstring narrow;
  narrow.reserve(bytes.size());
  bool bogus = false;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      bogus = true;
      narrow.push_back(L'?');
    } else {
      narrow.push_back(static_cast<wchar_t>(byte));
    }
  }
  if (bogus)
    FGenericPlatformString::LogBogusChars(bytes.data(), static_cast<int32_t>(bytes.size()));
  name = FDatasmithUtils::SanitizeFileName(FString(std::move(narrow))).str() + extension;
}

} // namespace

UnrealNamePreparator::UnrealNamePreparator() : gnrx::DefaultNamePreparator(L"_", L"_") {}

UnrealNamePreparator::~UnrealNamePreparator() = default;

void UnrealNamePreparator::legalize(std::wstring& name, std::uint32_t kind) {
  if (kind == NAME_KIND_FILE) {
    legalizeFileName(name);
    return;
  }
  if (kind <= 6) {
    name = FDatasmithUtils::SanitizeObjectName(FString(name)).str();
    return;
  }
  gnrx::DefaultNamePreparator::legalize(name, kind);
}

} // namespace unreal

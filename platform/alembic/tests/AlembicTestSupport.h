#pragma once
// What the writer's tests share: the reference files, archives written to memory and read back,
// the kept archives for the container checker, and the reference trees rebuilt with the writer.
#include "abcr/Reader.h"
#include "abcw/Archive.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace abctest {

// A file of the reference data folder; throws naming the path when it cannot be read.
std::vector<std::uint8_t> readReference(const std::string& name);
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
std::string referenceText(const std::string& name);

// Builds an archive in memory with `build` and returns its bytes (closed, checked to be good).
std::vector<std::uint8_t> writeArchive(const std::function<void(abcw::Archive&)>& build);
std::string dumpOf(const std::vector<std::uint8_t>& bytes);
// Keeps the bytes as <name>.abc in the folder $GNR_ALEMBIC_KEEP names, when it names one, for
// the container checker's CTest entry.
void keep(const std::string& name, const std::vector<std::uint8_t>& bytes);

// The trees of ref.abc and ref2.abc.
void buildReference(abcw::Archive& archive);
void buildReference2(abcw::Archive& archive);

// The dump with the `_ai_AlembicVersion` value replaced.
std::string withVersion(std::string dump, const std::string& version);

} // namespace abctest

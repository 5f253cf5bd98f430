#pragma once

// What the stand-in's tests share: commands, the fixture geodatabase and table definitions.

#include <kovabase/KovabaseAPI.h>

#include <filesystem>
#include <string>

namespace kovabasetest {

// Runs a shell command; its exit status and standard output.
int run(const std::string& command, std::string* output = nullptr);

// `ogr2ogr -f OpenFileGDB` of tests/fixtures/points.geojson into `gdb`, as table "points" of
// the feature dataset "city".
void makeFixtureGeodatabase(const std::filesystem::path& gdb);

// A table definition with one field of each kind this store writes, and a point shape when
// `shape` is set.
std::string tableDefinition(const std::string& name, bool shape);

std::u16string u16(const std::string& ascii);
std::string narrow(const std::u16string& text);

} // namespace kovabasetest

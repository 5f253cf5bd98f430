#pragma once

// What the Datasmith encoder tests share: option maps from the table with edits, a generate
// context of the test's own, annotations as text and a factory that keeps the SDK worker up.

#include "unreal/UnrealEncoderFactory.h"
#include "unreal/UnrealOptions.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/GenerateContext.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace unrealtest {

using gnrtest::Owned;
using OptionEdit = std::function<void(gnr::AttributeMapBuilder&)>;

// The table's defaults, then the edit.
inline Owned<const gnr::AttributeMap> options(const OptionEdit& edit = {}) {
  Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
  common::setDefaultOptions(*builder, unreal::UnrealOptions::rows());
  if (edit)
    edit(*builder);
  return Owned<const gnr::AttributeMap>(builder->createAttributeMap());
}

// A context over the given shapes without the runtime's generation.
struct TestContext : gnrx::GenerateContext {
  explicit TestContext(gnr::Callbacks* callbacks = nullptr) : gnrx::GenerateContext(nullptr, 0, callbacks, nullptr, nullptr) {}
};

// Each annotation of the key as "name(arg,arg)": strings as they are, floats as %g, bools
// true/false.
inline std::vector<std::wstring> annotationTexts(const gnr::EncoderInfo& info, const wchar_t* key) {
  std::vector<std::wstring> texts;
  gnr::Status status = gnr::STATUS_OK;
  const std::size_t count = info.getAnnotationCount(key, &status);
  for (std::size_t i = 0; i < count; ++i) {
    const gnr::Annotation* a = info.getAnnotation(key, i);
    std::wostringstream out;
    out << a->getName() << L"(";
    for (std::size_t k = 0; k < a->getArgumentCount(); ++k) {
      const gnr::AnnotationArgument* arg = a->getArgument(k);
      if (k > 0)
        out << L",";
      switch (arg->getType()) {
      case gnr::AAT_STR:
        out << arg->getStr();
        break;
      case gnr::AAT_FLOAT:
        out << arg->getFloat();
        break;
      case gnr::AAT_BOOL:
        out << (arg->getBool() ? L"true" : L"false");
        break;
      default:
        out << L"?";
      }
    }
    out << L")";
    texts.push_back(out.str());
  }
  return texts;
}

// Keeps a factory, and so the SDK worker, alive.
struct WorkerScope {
  std::unique_ptr<UnrealEncoderFactory> factory{unreal::makeUnrealEncoderFactory()};
};

// Runs xmllint with the scene schema; its exit status.
inline int xmllint(const std::filesystem::path& file) {
  const std::string command = std::string(GNR_XMLLINT) + " --noout --nonet --schema '" + GNR_UNREAL_SCHEMA + "' '" +
                              file.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str());
}

} // namespace unrealtest

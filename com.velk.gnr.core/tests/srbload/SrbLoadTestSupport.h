#pragma once

#include "gnr/Log.h"
#include "gnrtest/ClassFileWriter.h"
#include "rulefile/RuleFileInfoImpl.h"
#include "rulefile/SRB.h"
#include "srbasm/LoadSRB.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace srbload::test {

// A class file written by hand, for links the assembler refuses to write: own class "rules/Hand"
// at pool slot 2, super class java/lang/Object, version 49.0.
class HandClass {
public:
    using Locals = std::vector<std::pair<std::string, std::string>>; // (name, descriptor) in table order

    HandClass() {
        writer.classRef("rules/Hand"); // #1 Utf8, #2 Class
        writer.setThisClass(2);
        writer.setSuperClass(writer.classRef("java/lang/Object"));
        writer.setAccessFlags(0x0021);
        writer.setVersion(49, 0);
    }

    struct Arg {
        char type; // the character written in "types"
        std::string key;
        std::string text;  // for 's'
        double number = 0; // for 'f'
        bool flag = false; // for 'b'
    };
    struct Nested {
        std::string name;
        std::vector<Arg> args;
    };

    // A static method whose code is a bare return; `locals` gives it a local variable table,
    // `annotations` a container of rule-language annotations.
    void method(const std::string& name, const std::string& descriptor, std::optional<Locals> locals = {},
                bool withCode = true, const std::vector<Nested>& annotations = {}) {
        std::vector<gnrtest::AttributeBytes> attributes;
        if (!annotations.empty())
            attributes.push_back(writer.annotations(true, {container(annotations)}));
        if (withCode) {
            std::vector<gnrtest::AttributeBytes> nested;
            if (locals) {
                std::vector<gnrtest::LocalVariableEntry> entries;
                std::uint16_t slot = 0;
                for (const auto& [localName, localDescriptor] : *locals)
                    entries.push_back({0, 1, writer.utf8(localName), writer.utf8(localDescriptor), slot++});
                nested.push_back(writer.localVariableTable(entries));
            }
            attributes.push_back(writer.code(4, 8, {0xB1}, {}, nested));
        }
        writer.addMethod(0x0009, writer.utf8(name), writer.utf8(descriptor), attributes);
    }
    // A method as method() makes it, and a reference to it from the own class.
    std::uint16_t referencedMethod(const std::string& name, const std::string& descriptor,
                                   std::optional<Locals> locals = {}, bool withCode = true) {
        method(name, descriptor, std::move(locals), withCode);
        return ownRef(name, descriptor);
    }
    std::uint16_t ownRef(const std::string& name, const std::string& descriptor) {
        return writer.methodRef("rules/Hand", name, descriptor);
    }
    std::uint16_t builtinRef(const std::string& name, const std::string& descriptor,
                             const std::string& owner = "com/velk/gc/Builtins") {
        return writer.methodRef(owner, name, descriptor);
    }

    // Adds "@_VERSION" with the runtime's compiler version (once), then loads.
    std::shared_ptr<srb::SRB> load() {
        if (!mVersioned) {
            mVersioned = true;
            writer.addAttribute(writer.annotations(
                true, {container({{"@_VERSION", {{'s', "srlc", "1.19"}, {'s', "srl", "2019.0"}}}})}));
        }
        return srbasm::loadSRB(writer.str());
    }

    // A container annotation holding the nested rule-language annotations.
    gnrtest::AnnotationSpec container(const std::vector<Nested>& nested) {
        using gnrtest::ElementValueSpec;
        std::vector<ElementValueSpec> elements;
        for (const Nested& n : nested) {
            gnrtest::AnnotationSpec spec{writer.utf8("Lcom/velk/gc/SRLAnnotation;"), {}};
            spec.pairs.push_back({writer.utf8("name"), ElementValueSpec::constant('s', writer.utf8(n.name))});
            if (!n.args.empty()) {
                std::vector<ElementValueSpec> types, names, bvals, dvals, svals;
                for (const Arg& a : n.args) {
                    types.push_back(ElementValueSpec::constant('C', writer.integer(a.type)));
                    names.push_back(ElementValueSpec::constant('s', writer.utf8(a.key)));
                    bvals.push_back(ElementValueSpec::constant('Z', writer.integer(a.flag ? 1 : 0)));
                    dvals.push_back(ElementValueSpec::constant('D', writer.doubleFloat(a.number)));
                    svals.push_back(ElementValueSpec::constant('s', writer.utf8(a.text)));
                }
                spec.pairs.push_back({writer.utf8("types"), ElementValueSpec::array(types)});
                spec.pairs.push_back({writer.utf8("names"), ElementValueSpec::array(names)});
                spec.pairs.push_back({writer.utf8("bvals"), ElementValueSpec::array(bvals)});
                spec.pairs.push_back({writer.utf8("dvals"), ElementValueSpec::array(dvals)});
                spec.pairs.push_back({writer.utf8("svals"), ElementValueSpec::array(svals)});
            }
            elements.push_back(ElementValueSpec::nested(spec));
        }
        return {writer.utf8("Lcom/velk/gc/SRLAnnotations;"),
                {{writer.utf8("value"), ElementValueSpec::array(elements)}}};
    }

    gnrtest::ClassFileWriter writer;

private:
    bool mVersioned = false;
};

// Keeps every log record while it is registered, with the global level lowered to debug.
class LogCapture : public gnr::LogHandler {
public:
    LogCapture() : mSavedLevel(gnr::getLogLevel()) {
        gnr::setLogLevel(gnr::LOG_DEBUG);
        gnr::addLogHandler(this);
    }
    ~LogCapture() override {
        gnr::removeLogHandler(this);
        gnr::setLogLevel(mSavedLevel);
    }

    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override { records.emplace_back(message, level); }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        *count = gnr::LogHandler::ALL_COUNT;
        return gnr::LogHandler::ALL;
    }
    void getRecordFormat(bool* dateTime, bool* level) override {
        *dateTime = false;
        *level = false;
    }

    // Positions of the records with exactly this text and level.
    std::vector<std::size_t> find(const std::wstring& text, gnr::LogLevel level) const {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].first == text && records[i].second == level)
                found.push_back(i);
        return found;
    }

    std::vector<std::pair<std::wstring, gnr::LogLevel>> records;

private:
    gnr::LogLevel mSavedLevel;
};

} // namespace srbload::test

/*
 * Turns pairs of section name and JSON text into parsed documents and later replays their members
 * into an open JSON object. Parsing happens once and fills a map by section; injection only reads
 * that map, so it can run for many sections in any order. Values are copied through the writer by
 * a loop with its own stack.
 */
#include "webscene/JSONInjector.h"

#include "common/JsonWriter.h"

#include "gnr/AttributeMap.h"
#include "gnrx/LogFormatter.h"
#include "util/base/StringConversion.h"

#include <rapidjson/error/en.h>

#include <vector>

bool InjectedDocument::parse(const std::string& text) {
    // The reader's default grammar, parsed iteratively: a deeply nested text must not exhaust the
    // stack.
    mDocument.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (mDocument.HasParseError()) {
        mError = rapidjson::GetParseError_En(mDocument.GetParseError());
        mErrorOffset = mDocument.GetErrorOffset();
        return false;
    }
    // The reader accepts any root value; members can only be taken from an object.
    if (!mDocument.IsObject()) {
        // A text such as [1, 2] parses but ends here. The offset is 0 because the complaint
        // concerns the root and not a position in the text.
        mError = "The document root must be an object.";
        mErrorOffset = 0;
        return false;
    }
    // Clears what an earlier failed parse on the same object left behind.
    mError.clear();
    mErrorOffset = 0;
    return true;
}

void JSONInjector::parse(const gnr::AttributeMap& options, const std::wstring& key) {
    std::size_t count = 0;
    gnr::Status status = gnr::STATUS_OK;
    const wchar_t* const* values = options.getStringArray(key.c_str(), &count, &status);
    // Pairs cannot be told apart in an array of odd length, so with 3 entries even the first
    // complete pair is ignored.
    if (status != gnr::STATUS_OK || values == nullptr || count == 0 || count % 2 != 0)
        return;
    for (std::size_t i = 0; i < count; i += 2) {
        // Null entries are replaced first, so no null pointer reaches the conversion.
        const std::string section = util::toUTF8FromUTF16(values[i] != nullptr ? values[i] : L"");
        const std::string text = util::toUTF8FromUTF16(values[i + 1] != nullptr ? values[i + 1] : L"");
        auto document = std::make_unique<InjectedDocument>();
        if (!document->parse(text)) {
            gnrx::LogFormatter(gnr::LOG_WARNING, "parsing error(s) detected: %s") % document->getError();
            continue;
        }
        // Reached only by a text that parsed. A bad text later in the array therefore leaves an
        // earlier document of the same section in place.
        mSections[section] = std::move(document);
    }
}

const InjectedDocument* JSONInjector::find(const std::string& section) const {
    const auto found = mSections.find(section);
    return found != mSections.end() ? found->second.get() : nullptr;
}

void JSONInjector::inject(JsonWriter& writer, const std::string& section) const {
    const InjectedDocument* document = find(section);
    if (document == nullptr)
        return;
    // Only names and values are written, with no braces, so the caller must have an object open.
    for (const auto& member : document->root().GetObject()) {
        writer.String(member.name.GetString(), member.name.GetStringLength());
        writeJsonValue(writer, member.value);
    }
}

// Iterative: a deeply nested text must not exhaust the stack.
void writeJsonValue(JsonWriter& writer, const rapidjson::Value& value) {
    // A container that has been opened but not closed, with the index of its next child. The
    // pointer refers into the caller's value, which must stay unchanged during the walk.
    struct Frame {
        const rapidjson::Value* container;
        rapidjson::SizeType next;
    };
    std::vector<Frame> stack;
    const rapidjson::Value* current = &value;
    for (;;) {
        // For {"a":[1,2]} the first pass opens the object and writes "a", the second opens the
        // array, the next two write 1 and 2, and then the array and the object are closed from the
        // stack.
        if (current != nullptr) {
            const rapidjson::Value& v = *current;
            current = nullptr;
            switch (v.GetType()) {
            case rapidjson::kNullType:
                writer.Null();
                break;
            case rapidjson::kFalseType:
                writer.Bool(false);
                break;
            case rapidjson::kTrueType:
                writer.Bool(true);
                break;
            case rapidjson::kStringType:
                writer.String(v.GetString(), v.GetStringLength());
                break;
            case rapidjson::kNumberType:
                // One number can satisfy several of these tests, so the narrowest comes first: 5
                // goes out as Int, 3000000000 as Uint, -3000000000 as Int64 and 1.5 as Double.
                if (v.IsInt())
                    writer.Int(v.GetInt());
                else if (v.IsUint())
                    writer.Uint(v.GetUint());
                else if (v.IsInt64())
                    writer.Int64(v.GetInt64());
                else if (v.IsUint64())
                    writer.Uint64(v.GetUint64());
                else
                    writer.Double(v.GetDouble());
                break;
            case rapidjson::kObjectType:
                writer.StartObject();
                stack.push_back({&v, 0});
                break;
            case rapidjson::kArrayType:
                writer.StartArray();
                stack.push_back({&v, 0});
                break;
            }
        }
        // Nothing is left open, so the value is complete; a plain number or string gets here in
        // its first pass.
        if (stack.empty())
            return;
        Frame& top = stack.back();
        if (top.container->IsObject()) {
            // An empty object has 0 members and matches at once, so it is closed in the pass that
            // opened it.
            if (top.next == top.container->MemberCount()) {
                writer.EndObject();
                stack.pop_back();
                continue;
            }
            // The index moves on before the child is visited, so the walk resumes at the following
            // member once that child is done.
            const auto member = top.container->MemberBegin() + top.next++;
            writer.String(member->name.GetString(), member->name.GetStringLength());
            current = &member->value;
        } else {
            if (top.next == top.container->Size()) {
                writer.EndArray();
                stack.pop_back();
                continue;
            }
            current = &(*top.container)[top.next++];
        }
    }
}

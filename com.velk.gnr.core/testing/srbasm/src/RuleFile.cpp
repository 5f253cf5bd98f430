/*
 * Turns the declared methods, fields, imports and annotations of a rule file into class file bytes
 * and a matching text listing. assemble() does the work: it checks the declarations, reserves the
 * head of the constant pool, has CodeBuilder encode each body, then writes methods, fields and
 * annotations. build() keeps the resulting writer for the index queries, while listing() assembles
 * afresh and keeps nothing. Pool indexes follow the order in which entries are first requested, so
 * reordering steps here changes the output bytes.
 */
#include "srbasm/RuleFile.h"

#include "Descriptor.h"

#include "constants/Opcodes.h"
#include "gnrtest/ClassFileWriter.h"
#include "rulefile/BytecodeListing.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

namespace srbasm {

namespace {

using constants::byteOf;
using gnrtest::Bytes;
using gnrtest::ClassFileWriter;
using Opcode = constants::Op;

constexpr const char* kContainerType = "Lcom/velk/gc/SRLAnnotations;";
constexpr const char* kNestedType = "Lcom/velk/gc/SRLAnnotation;";

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Class files hold modified UTF-8: characters beyond U+FFFF as two encoded surrogates, U+0000
// as C0 80.
std::string modifiedUtf8(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c == 0) {
            out += "\xC0\x80";
            // A four-byte sequence cut off by the end of the text fails the length test and is
            // copied byte by byte instead.
            ++i;
        } else if (c >= 0xF0 && i + 3 < utf8.size()) {
            std::uint32_t cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12) |
                               ((static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6) |
                               (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
            // For U+1F600 the remainder is 0xF600, which gives the units D83D and DE00. Each is
            // written as three bytes, ED A0 BD and ED B8 80, so four input bytes become six.
            cp -= 0x10000;
            for (std::uint32_t unit : {0xD800u + (cp >> 10), 0xDC00u + (cp & 0x3FFu)}) {
                out += static_cast<char>(0xE0 | (unit >> 12));
                out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (unit & 0x3F));
            }
            i += 4;
        } else {
            out += utf8[i++];
        }
    }
    return out;
}

std::string formatDouble(double value) {
    std::ostringstream out;
    // The classic locale keeps the decimal point a dot, and 17 digits are enough to tell any two
    // doubles apart; 0.1 prints as 0.10000000000000001.
    out.imbue(std::locale::classic());
    out << std::setprecision(17) << value;
    return out.str();
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The constant pool of one build, with a text per entry for the listing.
class Pool {
public:
    explicit Pool(ClassFileWriter& writer) : mWriter(writer) {}

    // The writer gets the modified encoding while the listing keeps the text as given. When the
    // writer returns an index that was seen before, try_emplace leaves the first text in place;
    // the other entry methods rely on the same behaviour.
    std::uint16_t utf8(const std::string& text) {
        const std::uint16_t index = mWriter.utf8(modifiedUtf8(text));
        mText.try_emplace(index, "Utf8 " + text);
        return index;
    }
    // The name's Utf8 entry is made before the Class entry. In a fresh pool the first class
    // therefore gets index 2, after its name at 1, and assemble() depends on that.
    std::uint16_t classRef(const std::string& name) {
        const std::uint16_t nameIndex = utf8(name);
        const std::uint16_t index = mWriter.classAt(nameIndex);
        mText.try_emplace(index, "Class #" + std::to_string(nameIndex) + "  // " + name);
        return index;
    }
    std::uint16_t nameAndType(const std::string& name, const std::string& descriptor) {
        const std::uint16_t n = utf8(name);
        const std::uint16_t d = utf8(descriptor);
        const std::uint16_t index = mWriter.nameAndTypeAt(n, d);
        mText.try_emplace(index, "NameAndType #" + std::to_string(n) + ":#" + std::to_string(d) + "  // " + name + ":" +
                                     descriptor);
        return index;
    }
    // Adds the parts in a fixed order: class, name and type, then the reference itself. Tag 9 is a
    // field reference; any other tag is listed as a method reference, and the callers here pass 10
    // for those.
    std::uint16_t ref(std::uint8_t tag, const std::string& owner, const std::string& name,
                      const std::string& descriptor) {
        const std::uint16_t c = classRef(owner);
        const std::uint16_t nt = nameAndType(name, descriptor);
        const std::uint16_t index = mWriter.refAt(tag, c, nt);
        mText.try_emplace(index, std::string(tag == 9 ? "Fieldref" : "Methodref") + " #" + std::to_string(c) + ".#" +
                                     std::to_string(nt) + "  // " + owner + "." + name + ":" + descriptor);
        return index;
    }
    std::uint16_t string(const std::string& text) {
        const std::uint16_t u = utf8(text);
        const std::uint16_t index = mWriter.stringAt(u);
        mText.try_emplace(index, "String #" + std::to_string(u) + "  // " + text);
        return index;
    }
    std::uint16_t integer(std::int32_t value) {
        const std::uint16_t index = mWriter.integer(value);
        mText.try_emplace(index, "Integer " + std::to_string(value));
        return index;
    }
    // A double fills two slots of a class file's pool, so the listing skips one number after such
    // an entry.
    std::uint16_t doubleFloat(double value) {
        const std::uint16_t index = mWriter.doubleFloat(value);
        mText.try_emplace(index, "Double " + formatDouble(value));
        return index;
    }
    // An index without a text gives an empty string instead of an error, since raw code may name
    // any index. The static string keeps the returned reference valid.
    const std::string& text(std::uint16_t index) const {
        static const std::string none;
        auto found = mText.find(index);
        return found == mText.end() ? none : found->second;
    }
    const std::map<std::uint16_t, std::string>& entries() const { return mText; }

private:
    ClassFileWriter& mWriter;
    std::map<std::uint16_t, std::string> mText;
};

// Gives the listing form of an annotation: one without arguments is its bare name, an unnamed
// number reads $Order(2), and a named argument reads key="text".
std::string annotationText(const SrlAnnotation& annotation) {
    std::string text = annotation.name;
    if (annotation.args.empty())
        return text;
    text += "(";
    for (std::size_t i = 0; i < annotation.args.size(); ++i) {
        const AnnArg& arg = annotation.args[i];
        text += i ? ", " : "";
        if (!arg.key.empty())
            text += arg.key + "=";
        if (arg.type == 'b')
            text += arg.b ? "true" : "false";
        else if (arg.type == 'f')
            text += formatDouble(arg.f);
        else
            text += quoted(arg.s);
    }
    return text + ")";
}

// Packs the annotations into one container annotation whose "value" array holds one nested
// annotation each. Arguments are spread over five parallel arrays, where position k in every array
// belongs to argument k. The value arrays that do not match the argument's type get a filler, so a
// true 'b' argument stores 1 in bvals, 0.0 in dvals and an empty string in svals.
gnrtest::AttributeBytes annotationsAttribute(ClassFileWriter& writer, Pool& pool,
                                             const std::vector<SrlAnnotation>& annotations) {
    using gnrtest::ElementValueSpec;
    std::vector<ElementValueSpec> nested;
    for (const SrlAnnotation& a : annotations) {
        gnrtest::AnnotationSpec spec;
        spec.typeIndex = pool.utf8(kNestedType);
        // Braced initialisers are evaluated left to right, so the key's pool entry is requested
        // before the value's and the indexes come out the same on every compiler.
        spec.pairs.push_back({pool.utf8("name"), ElementValueSpec::constant('s', pool.utf8(a.name))});
        // Without arguments the five arrays are left out altogether, and the nested annotation
        // carries just its name.
        if (!a.args.empty()) {
            std::vector<ElementValueSpec> types, names, bvals, dvals, svals;
            for (const AnnArg& arg : a.args) {
                types.push_back(ElementValueSpec::constant('C', pool.integer(arg.type)));
                names.push_back(ElementValueSpec::constant('s', pool.utf8(arg.key)));
                bvals.push_back(ElementValueSpec::constant('Z', pool.integer(arg.type == 'b' && arg.b ? 1 : 0)));
                dvals.push_back(ElementValueSpec::constant('D', pool.doubleFloat(arg.type == 'f' ? arg.f : 0.0)));
                svals.push_back(ElementValueSpec::constant('s', pool.utf8(arg.type == 's' ? arg.s : std::string())));
            }
            spec.pairs.push_back({pool.utf8("types"), ElementValueSpec::array(std::move(types))});
            spec.pairs.push_back({pool.utf8("names"), ElementValueSpec::array(std::move(names))});
            spec.pairs.push_back({pool.utf8("bvals"), ElementValueSpec::array(std::move(bvals))});
            spec.pairs.push_back({pool.utf8("dvals"), ElementValueSpec::array(std::move(dvals))});
            spec.pairs.push_back({pool.utf8("svals"), ElementValueSpec::array(std::move(svals))});
        }
        nested.push_back(ElementValueSpec::nested(std::move(spec)));
    }
    gnrtest::AnnotationSpec container;
    container.typeIndex = pool.utf8(kContainerType);
    container.pairs.push_back({pool.utf8("value"), ElementValueSpec::array(std::move(nested))});
    // The result is not needed; asking through Pool gives the attribute's name a text in the
    // listing, which entries made by the writer alone would lack.
    pool.utf8("RuntimeVisibleAnnotations");
    return writer.annotations(true, {container});
}

} // namespace

// Lays out and encodes the code of one method.
struct CodeBuilder {
    struct Result {
        Bytes code;
        std::vector<std::string> lines;
        int maxStack = 0;
        int maxLocals = 0;
    };

    static void checkFile(const RuleFile& file, const std::vector<Method*>& all);
    static std::vector<SrlAnnotation> kindAnnotations(const Method& method);

    // Has to mirror putInt range by range, because the layout trusts this size before any byte is
    // written. 5 takes one byte, 100 two and 1000 three; -2 and 40000 come from the pool and take
    // two or three bytes depending on whether the index fits in one byte.
    static int intSize(std::int64_t value, std::uint16_t poolIndex) {
        if (value >= -1 && value <= 5)
            return 1;
        if (value >= 6 && value <= 127)
            return 2;
        if (value >= 128 && value <= 32767)
            return 3;
        return poolIndex < 256 ? 2 : 3;
    }

    // Gives the encoded length of an instruction, which build() must then emit exactly, or every
    // later offset and jump would be off. The offset matters just for a switch, whose padding
    // depends on where it starts.
    static std::uint32_t size(const Code::Insn& insn, std::uint32_t offset) {
        using Op = Code::Op;
        switch (insn.op) {
        case Op::Plain:
            return 1;
        case Op::LocalOp:
            return insn.value <= 3 ? 1 : 2;
        case Op::Int:
            return static_cast<std::uint32_t>(intSize(insn.value, insn.poolIndex));
        case Op::EntryIndex:
            return 3;
        case Op::Ldc:
            return insn.refKind == 'D' || insn.poolIndex >= 256 ? 3 : 2;
        case Op::PoolRef:
            return 3;
        case Op::Byte:
            return 2;
        case Op::Branch:
            if (!insn.wide)
                return 3;
            // A wide goto is a goto_w of 5 bytes. A wide condition is the opposite condition and a
            // goto_w, 3 + 5 = 8. A wide ifnonnull is itself, a goto and a goto_w, 3 + 3 + 5 = 11.
            return insn.opcode == byteOf(Opcode::goto_) ? 5 : insn.opcode == byteOf(Opcode::ifnonnull) ? 11 : 8;
        case Op::Switch:
            // Opcode, padding up to a multiple of four, three 4-byte words for default, low and
            // high, then one word per label. At offset 0 with two labels this is 1 + 3 + 12 + 8 =
            // 24.
            return 1 + (4 - (offset + 1) % 4) % 4 + 12 + 4 * static_cast<std::uint32_t>(insn.labels.size());
        case Op::Raw:
            return static_cast<std::uint32_t>(insn.bytes.size());
        }
        return 0;
    }

    static void putInt(Bytes& out, std::int64_t value, std::uint16_t poolIndex) {
        if (value >= -1 && value <= 5) {
            // iconst_m1 sits directly below iconst_0, so adding -1 reaches it, and adding 5
            // reaches iconst_5.
            ClassFileWriter::put1(out, static_cast<std::uint8_t>(byteOf(Opcode::iconst_0) + value));
        } else if (value >= 6 && value <= 127) {
            ClassFileWriter::put1(out, byteOf(Opcode::bipush));
            ClassFileWriter::put1(out, static_cast<std::uint8_t>(value));
        } else if (value >= 128 && value <= 32767) {
            ClassFileWriter::put1(out, byteOf(Opcode::sipush));
            ClassFileWriter::put2(out, static_cast<std::uint16_t>(value));
        } else if (poolIndex < 256) {
            ClassFileWriter::put1(out, byteOf(Opcode::ldc));
            ClassFileWriter::put1(out, static_cast<std::uint8_t>(poolIndex));
        } else {
            ClassFileWriter::put1(out, byteOf(Opcode::ldc_w));
            ClassFileWriter::put2(out, poolIndex);
        }
    }

    // Encodes one body in passes: resolve pool entries, lay out the offsets, report errors, then
    // emit. It writes poolIndex, wide and offset into the instructions themselves, and each build
    // computes them anew. The entries map must already hold every callable method of the file,
    // including a generated initialiser.
    static Result build(const RuleFile& file, Code& code, Pool& pool,
                        const std::map<const Method*, std::uint16_t>& entries) {
        using Op = Code::Op;
        const Method& method = *code.mMethod;
        const std::string where = "method " + method.name() + method.descriptor();
        std::vector<Code::Insn>& insns = code.mInsns;

        // Pool entries, in instruction order.
        for (Code::Insn& insn : insns) {
            switch (insn.op) {
            case Op::Int:
                // The same bounds as in putInt: just the values that it loads with ldc need a pool
                // entry. Values inside the bounds leave poolIndex unused.
                if (insn.value < -1 || insn.value > 32767)
                    insn.poolIndex = pool.integer(static_cast<std::int32_t>(insn.value));
                break;
            case Op::EntryIndex: {
                auto found = entries.find(insn.method);
                if (found == entries.end())
                    throw AsmError(where + ": entry index of a method outside this file");
                // The entry index is the pool index of the method's reference, which assemble()
                // fixes before the first body is encoded.
                insn.value = found->second;
                break;
            }
            case Op::Ldc:
                if (insn.refKind == 'S') {
                    insn.poolIndex = pool.string(insn.name);
                } else {
                    double value = 0;
                    // The instruction carries the double as its raw eight bytes. Copying them back
                    // keeps the exact bits, so a negative zero or a NaN is not changed on the way
                    // to the pool.
                    std::memcpy(&value, insn.bytes.data(), 8);
                    insn.poolIndex = pool.doubleFloat(value);
                }
                break;
            case Op::PoolRef:
                if (insn.refKind == 'C') {
                    insn.poolIndex = pool.classRef(insn.owner);
                } else {
                    // A call that carries a Method pointer is matched by identity, not by name, so
                    // a method of the same name in another RuleFile is refused.
                    if (insn.method && !entries.count(insn.method))
                        throw AsmError(where + ": call of a method outside this file");
                    // Own methods and fields are referenced through the file's class.
                    const std::string owner = insn.owner.empty() ? file.className() : insn.owner;
                    insn.poolIndex = pool.ref(insn.refKind == 'F' ? 9 : 10, owner, insn.name, insn.descriptor);
                }
                break;
            default:
                break;
            }
        }

        // A label is an index into mLabelPos, whose element stays empty until the label is bound
        // to an instruction index. Numbers out of range count as unbound, which covers
        // instructions without a label.
        auto unbound = [&](int label) {
            return label < 0 || static_cast<std::size_t>(label) >= code.mLabelPos.size() ||
                   !code.mLabelPos[static_cast<std::size_t>(label)];
        };
        // A previous build may have left branches wide; starting from short forms makes a repeated
        // build give the same layout.
        for (Code::Insn& insn : insns)
            insn.wide = false;

        // Branch layout: short forms first; widen until every offset fits.
        const std::size_t labelCount = code.mLabelPos.size();
        std::vector<std::uint32_t> labelOffset(labelCount, 0);
        std::uint32_t length = 0;
        // Widening a branch moves everything after it, which can push another branch out of range,
        // so all offsets are computed again after a change. A branch is not narrowed again inside
        // the loop, so it ends. The last round widens nothing, which means its offsets agree with
        // the final sizes.
        for (bool changed = true; changed;) {
            changed = false;
            std::uint32_t offset = 0;
            std::vector<std::uint32_t> insnOffset(insns.size() + 1, 0);
            for (std::size_t i = 0; i < insns.size(); ++i) {
                insns[i].offset = offset;
                insnOffset[i] = offset;
                offset += size(insns[i], offset);
            }
            // The extra element serves labels bound after the last instruction; they point at the
            // end of the code.
            insnOffset[insns.size()] = offset;
            length = offset;
            for (std::size_t l = 0; l < labelCount; ++l)
                if (code.mLabelPos[l])
                    labelOffset[l] = insnOffset[*code.mLabelPos[l]];
            for (Code::Insn& insn : insns) {
                if (insn.op != Op::Branch || insn.wide || unbound(insn.label))
                    continue;
                // Distances count from the branch's own opcode. A goto at 20 to a label at 8 has d
                // = -12 and becomes a goto_w, while an ifnonnull with the same distance stays
                // short, as its range includes negative values.
                const std::int64_t d = static_cast<std::int64_t>(labelOffset[static_cast<std::size_t>(insn.label)]) -
                                       static_cast<std::int64_t>(insn.offset);
                // goto and the conditions are read as unsigned forward offsets by the interpreter
                // and as signed ones by standard tools: only 0..32767 means the same to both.
                const bool fits =
                    insn.opcode == byteOf(Opcode::ifnonnull) ? d >= -32768 && d <= 32767 : d >= 0 && d <= 32767;
                if (!fits) {
                    insn.wide = true;
                    changed = true;
                }
            }
        }

        // Instruction index insns.size() stands for the end of the code, so its offset is the
        // total length.
        auto errorAt = [&](std::size_t insnIndex, const std::string& message) {
            const std::uint32_t offset = insnIndex < insns.size() ? insns[insnIndex].offset : length;
            return AsmError(where + " at offset " + std::to_string(offset) + ": " + message);
        };
        // An error recorded while the body was written is thrown here, after the layout, so that
        // the message can name a byte offset.
        if (code.mError)
            throw errorAt(code.mError->insn, code.mError->message);
        for (std::size_t i = 0; i < insns.size(); ++i) {
            // The layout skipped unbound labels, so they have to be caught before the emit loop,
            // which looks up labelOffset without any test. For a switch, both the default label
            // and the case labels are examined.
            bool missing = (insns[i].op == Op::Branch || insns[i].op == Op::Switch) && unbound(insns[i].label);
            for (int label : insns[i].labels)
                missing = missing || unbound(label);
            if (missing)
                throw errorAt(i, "jump to a label that is never bound");
        }
        // If the end is still reachable, execution would run past the last instruction. The test
        // applies just while the body is checked and its stack state is tracked.
        if (code.mChecked && code.mTracking && code.mReachable)
            throw errorAt(insns.size(), "code path without return");
        if (length > 65535)
            throw AsmError(where + ": code longer than 65535 bytes");

        Result result;
        Bytes& out = result.code;
        for (const Code::Insn& insn : insns) {
            const auto target = [&](int label) {
                return static_cast<std::int64_t>(labelOffset[static_cast<std::size_t>(label)]);
            };
            switch (insn.op) {
            case Op::Plain:
                ClassFileWriter::put1(out, insn.opcode);
                break;
            case Op::LocalOp:
                // Slots 0 to 3 have one-byte forms that follow each other, so iload of slot 2 is
                // iload_0 + 2. The table must cover each opcode used with LocalOp, since at()
                // throws for a missing one.
                if (insn.value <= 3) {
                    // The form for slot 0 of each local instruction.
                    static const std::map<std::uint8_t, std::uint8_t> base = {
                        {byteOf(Opcode::iload), byteOf(Opcode::iload_0)},
                        {byteOf(Opcode::dload), byteOf(Opcode::dload_0)},
                        {byteOf(Opcode::aload), byteOf(Opcode::aload_0)},
                        {byteOf(Opcode::istore), byteOf(Opcode::istore_0)},
                        {byteOf(Opcode::dstore), byteOf(Opcode::dstore_0)},
                        {byteOf(Opcode::astore), byteOf(Opcode::astore_0)}};
                    ClassFileWriter::put1(out, static_cast<std::uint8_t>(base.at(insn.opcode) + insn.value));
                } else {
                    ClassFileWriter::put1(out, insn.opcode);
                    ClassFileWriter::put1(out, static_cast<std::uint8_t>(insn.value));
                }
                break;
            case Op::Int:
                putInt(out, insn.value, insn.poolIndex);
                break;
            case Op::EntryIndex:
                // The interpreter reads the operand zero-extended: any pool index fits.
                ClassFileWriter::put1(out, byteOf(Opcode::sipush));
                ClassFileWriter::put2(out, static_cast<std::uint16_t>(insn.value));
                break;
            case Op::Ldc:
                if (insn.refKind == 'D') {
                    ClassFileWriter::put1(out, byteOf(Opcode::ldc2_w));
                    ClassFileWriter::put2(out, insn.poolIndex);
                } else if (insn.poolIndex < 256) {
                    ClassFileWriter::put1(out, byteOf(Opcode::ldc));
                    ClassFileWriter::put1(out, static_cast<std::uint8_t>(insn.poolIndex));
                } else {
                    ClassFileWriter::put1(out, byteOf(Opcode::ldc_w));
                    ClassFileWriter::put2(out, insn.poolIndex);
                }
                break;
            case Op::PoolRef:
                ClassFileWriter::put1(out, insn.opcode);
                ClassFileWriter::put2(out, insn.poolIndex);
                break;
            case Op::Byte:
                ClassFileWriter::put1(out, insn.opcode);
                ClassFileWriter::put1(out, static_cast<std::uint8_t>(insn.value));
                break;
            case Op::Branch: {
                const std::int64_t at = insn.offset;
                const std::int64_t to = target(insn.label);
                if (!insn.wide) {
                    ClassFileWriter::put1(out, insn.opcode);
                    ClassFileWriter::put2(out, static_cast<std::uint16_t>(to - at));
                } else if (insn.opcode == byteOf(Opcode::goto_)) {
                    ClassFileWriter::put1(out, byteOf(Opcode::goto_w));
                    ClassFileWriter::put4(out, static_cast<std::uint32_t>(to - at));
                } else if (insn.opcode == byteOf(Opcode::ifnonnull)) {
                    // ifnonnull to the goto_w; else goto past it.
                    ClassFileWriter::put1(out, byteOf(Opcode::ifnonnull));
                    // From the ifnonnull at offset a, 6 leads to the goto_w at a + 6. The goto at
                    // a + 3 jumps 8 on to a + 11, the first byte after the group. The goto_w
                    // counts from its own opcode, hence the a + 6 in its distance.
                    ClassFileWriter::put2(out, 6);
                    ClassFileWriter::put1(out, byteOf(Opcode::goto_));
                    ClassFileWriter::put2(out, 8);
                    ClassFileWriter::put1(out, byteOf(Opcode::goto_w));
                    ClassFileWriter::put4(out, static_cast<std::uint32_t>(to - (at + 6)));
                } else {
                    // The opposite condition skips the goto_w that takes the jump.
                    ClassFileWriter::put1(out, invertCondition(insn.opcode));
                    // The opposite condition jumps 8 bytes, over its own 3 and the 5 of the
                    // goto_w, to the next instruction. The goto_w starts 3 bytes in, so its
                    // distance is measured from there.
                    ClassFileWriter::put2(out, 8);
                    ClassFileWriter::put1(out, byteOf(Opcode::goto_w));
                    ClassFileWriter::put4(out, static_cast<std::uint32_t>(to - (at + 3)));
                }
                break;
            }
            case Op::Switch: {
                const std::int64_t at = insn.offset;
                ClassFileWriter::put1(out, byteOf(Opcode::tableswitch));
                // The buffer holds this method's code from offset 0, so its size is the current
                // offset and the padding equals what size() counted.
                while (out.size() % 4 != 0)
                    ClassFileWriter::put1(out, 0);
                // All switch distances count from the tableswitch opcode, not from the padded
                // operands.
                ClassFileWriter::put4(out, static_cast<std::uint32_t>(target(insn.label) - at));
                ClassFileWriter::put4(out, static_cast<std::uint32_t>(insn.value));
                // The high bound follows from the low one and the number of labels: low 3 with
                // four labels covers 3 to 6.
                ClassFileWriter::put4(
                    out, static_cast<std::uint32_t>(insn.value + static_cast<std::int64_t>(insn.labels.size()) - 1));
                for (int label : insn.labels)
                    ClassFileWriter::put4(out, static_cast<std::uint32_t>(target(label) - at));
                break;
            }
            case Op::Raw:
                out.insert(out.end(), insn.bytes.begin(), insn.bytes.end());
                break;
            }
        }
        result.maxStack = code.mMaxDepth;
        // The next free slot is also the number of slots in use, which is what max_locals asks
        // for.
        result.maxLocals = code.mNextSlot;
        // The listing is decoded from the emitted bytes, not from the instruction list, so it
        // shows what was really encoded, raw bytes included.
        result.lines = disassemble(out, pool);
        return result;
    }

    // Opposite conditions are neighbours in the opcode table, so flipping the lowest bit of the
    // distance from the group's first opcode swaps them: ifle is 5 after ifeq, 5 becomes 4, and
    // that is ifgt. The distance is needed because ifeq itself is odd. ifnonnull does not belong
    // to either group and is handled by the caller beforehand.
    static std::uint8_t invertCondition(std::uint8_t opcode) {
        const std::uint8_t first = opcode <= byteOf(Opcode::ifle) ? byteOf(Opcode::ifeq) : byteOf(Opcode::if_icmpeq);
        return static_cast<std::uint8_t>(first + ((opcode - first) ^ 1));
    }

    // One line per instruction, offsets and operands as a standard reader decodes them.
    static std::vector<std::string> disassemble(const Bytes& code, const Pool& pool) {
        const auto& table = srb::instructionTable();
        std::vector<std::string> lines;
        // Reads past the end give 0, so raw code that stops in the middle of an instruction can
        // still be listed.
        auto u1 = [&](std::size_t at) -> std::uint32_t { return at < code.size() ? code[at] : 0u; };
        auto u2 = [&](std::size_t at) { return (u1(at) << 8) | u1(at + 1); };
        auto s4 = [&](std::size_t at) { return static_cast<std::int32_t>((u2(at) << 16) | u2(at + 2)); };
        for (std::size_t pc = 0; pc < code.size();) {
            const srb::Instruction& ins = table[code[pc]];
            std::ostringstream line;
            line << std::setw(6) << pc << ": " << ins.mnemonic;
            std::size_t next = pc + 1;
            auto poolRef = [&](std::uint32_t index) {
                line << " #" << index;
                const std::string& text = pool.text(static_cast<std::uint16_t>(index));
                // Pool texts such as "Class #1  // Foo" are cut down to the readable part after
                // the marker, here "Foo". Texts without a marker, such as "Integer 40000", are
                // shown whole.
                const std::size_t comment = text.find("  // ");
                line << "  // " << (comment == std::string::npos ? text : text.substr(comment + 5));
            };
            switch (ins.form) {
            case srb::OperandForm::Local:
                line << " " << u1(pc + 1);
                next = pc + 2;
                break;
            case srb::OperandForm::Byte:
                // The byte operand is signed, so 0xFF is listed as -1.
                line << " " << static_cast<int>(static_cast<std::int8_t>(u1(pc + 1)));
                next = pc + 2;
                break;
            case srb::OperandForm::NewArray:
                line << " " << u1(pc + 1);
                next = pc + 2;
                break;
            case srb::OperandForm::Short:
                line << " " << static_cast<std::int16_t>(u2(pc + 1));
                next = pc + 3;
                break;
            case srb::OperandForm::PoolU1:
                poolRef(u1(pc + 1));
                next = pc + 2;
                break;
            case srb::OperandForm::PoolU2:
                poolRef(u2(pc + 1));
                next = pc + 3;
                break;
            case srb::OperandForm::Branch2:
                // Jumps are listed as absolute targets: a branch at 10 with operand 5 shows 15,
                // which can be matched with the offset at the start of a line.
                line << " " << static_cast<std::int64_t>(pc) + static_cast<std::int16_t>(u2(pc + 1));
                next = pc + 3;
                break;
            case srb::OperandForm::Branch4:
                line << " " << static_cast<std::int64_t>(pc) + s4(pc + 1);
                next = pc + 5;
                break;
            case srb::OperandForm::TableSwitch: {
                std::size_t at = pc + 1;
                // The padding is skipped by offset, not by content, in step with the rule used
                // when the switch was emitted.
                while (at % 4 != 0)
                    ++at;
                const std::int32_t low = s4(at + 4);
                const std::int32_t high = s4(at + 8);
                line << " " << low << ".." << high << " default " << static_cast<std::int64_t>(pc) + s4(at);
                // The count is computed in 64 bits because raw code may hold any bounds, and high
                // - low can exceed 32 bits.
                const std::int64_t n = static_cast<std::int64_t>(high) - low + 1;
                // At most 4096 targets are printed, while the step to the next instruction still
                // covers the full table. With high below low there is no target list and just the
                // twelve header bytes are skipped.
                for (std::int64_t k = 0; k < n && k < 4096; ++k)
                    line << (k ? ", " : " {")
                         << static_cast<std::int64_t>(pc) + s4(at + 12 + 4 * static_cast<std::size_t>(k));
                if (n > 0)
                    line << "}";
                next = at + 12 + 4 * static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
                break;
            }
            // Forms without operands keep next at pc + 1, so the loop always moves forward.
            default:
                break;
            }
            lines.push_back(line.str());
            pc = next;
        }
        return lines;
    }
};

// The outcome of one assembly. Bytes and listing come from the same pool, so the indexes in the
// text are those in the file.
struct RuleFile::Assembled {
    std::unique_ptr<ClassFileWriter> writer;
    std::string listing;
};

RuleFile::RuleFile(std::string className, std::string style)
    : mClassName(std::move(className)), mStyle(std::move(style)) {}

RuleFile::~RuleFile() = default;

// An absent version leaves out its argument, and with both absent the class gets no @_VERSION
// annotation.
RuleFile& RuleFile::versions(std::optional<std::string> srlc, std::optional<std::string> srl) {
    mSrlc = std::move(srlc);
    mSrl = std::move(srl);
    return *this;
}

// checkFile() compares this prefix with the dotted form that importPrefixOf() returns, so a nested
// prefix has to be given as "a.b" and not as "a$b".
RuleFile& RuleFile::import(std::string fullPrefix, std::string path) {
    mImports.emplace_back(std::move(fullPrefix), std::move(path));
    return *this;
}

RuleFile& RuleFile::fileAnnotation(SrlAnnotation annotation) {
    mAnnotations.push_back(std::move(annotation));
    return *this;
}

// Methods are held through pointers, so the reference returned here stays valid when more methods
// are added.
Method& RuleFile::add(Method::Kind kind, std::string name, std::vector<Param> params, Type returnType) {
    mMethods.emplace_back(new Method(*this, kind, std::move(name), std::move(params), std::move(returnType)));
    return *mMethods.back();
}

namespace {
// "a.b" and "a$b" name the same import prefix; method names carry the "$" form.
std::string dollarPrefix(std::string prefix) {
    std::replace(prefix.begin(), prefix.end(), '.', '$');
    return prefix;
}
} // namespace

Method& RuleFile::rule(std::string name, std::vector<Param> params) {
    return add(Method::Kind::Rule, mStyle + "$" + name, std::move(params), {VT::Void});
}

Method& RuleFile::startRule(std::string name, std::vector<Param> params) {
    return add(Method::Kind::StartRule, mStyle + "$" + name, std::move(params), {VT::Void});
}

// With style "S", prefix "a.b" and name "Roof" the method is called "S$a$b$Roof". checkFile() then
// requires that "a.b" was declared with import().
Method& RuleFile::importedRule(std::string prefix, std::string name, std::vector<Param> params) {
    return add(Method::Kind::Rule, mStyle + "$" + dollarPrefix(std::move(prefix)) + "$" + name, std::move(params),
               {VT::Void});
}

Method& RuleFile::importedAttr(std::string prefix, std::string name, Type type) {
    Method& method =
        add(Method::Kind::Attribute, mStyle + "$" + dollarPrefix(std::move(prefix)) + "$" + name, {}, std::move(type));
    // The list sets the order in which the generated initialiser visits attributes; own and
    // imported ones share it.
    mAttributes.push_back(&method);
    return method;
}

Method& RuleFile::function(std::string name, std::vector<Param> params, Type ret) {
    return add(Method::Kind::Function, mStyle + "$" + name, std::move(params), std::move(ret));
}

Method& RuleFile::attr(std::string name, Type type) {
    Method& method = add(Method::Kind::Attribute, mStyle + "$" + name, {}, std::move(type));
    mAttributes.push_back(&method);
    return method;
}

std::string RuleFile::opSeqName(const std::string& style, const std::string& owner, int index) {
    // The middle part "_$r_<owner>" gives the runtime's import-path lookup the owner's import
    // prefix ("imp" for "imp$Roof") and none for a rule of this file.
    return style + "$_$r_" + owner + "$" + std::to_string(index);
}

// The style is cut off the owner's name at the first "$", so "S$imp$Roof" leaves "imp$Roof" and
// the first sequence is "S$_$r_imp$Roof$0". The counter is kept per owner, and the sequence takes
// over the owner's parameters.
Method& RuleFile::opSeq(const Method& owner, Type ret) {
    const std::size_t dollar = owner.name().find('$');
    const std::string local = dollar == std::string::npos ? owner.name() : owner.name().substr(dollar + 1);
    const std::string name = opSeqName(mStyle, local, mOpSeqCount[&owner]++);
    return add(Method::Kind::OpSequence, name, owner.params(), std::move(ret));
}

// The first call declares an explicit initialiser and later calls return the same one. Once it
// exists no initialiser is generated, so its body has to set the attributes itself.
Method& RuleFile::init() {
    if (!mInit)
        mInit = &add(Method::Kind::Init, "_$init", {}, {VT::Void});
    return *mInit;
}

Method& RuleFile::rawMethod(std::string fullName, std::string jvmDesc, std::uint16_t flags) {
    std::vector<std::string> args;
    std::string result;
    std::vector<Param> params;
    Type ret{VT::Void, {}};
    // The Type values are a best effort for pieces that Type cannot express: such an argument
    // becomes Void and such a result Null. A malformed descriptor leaves the parameters empty, yet
    // its text is still stored unchanged. checkFile() does not apply its parameter type test to
    // raw methods, so these placeholders pass.
    if (splitDescriptor(jvmDesc, args, result)) {
        for (std::size_t i = 0; i < args.size(); ++i)
            params.push_back({"p" + std::to_string(i), typeOfPiece(args[i]).value_or(Type{VT::Void, {}})});
        ret = typeOfPiece(result).value_or(Type{VT::Null, {}});
    }
    mMethods.emplace_back(new Method(*this, Method::Kind::Raw, std::move(fullName), std::move(params), std::move(ret),
                                     std::move(jvmDesc)));
    mMethods.back()->mAccessFlags = flags;
    return *mMethods.back();
}

StaticField& RuleFile::staticField(std::string name, Type type) {
    mFields.emplace_back(new StaticField(*this, std::move(name), std::move(type)));
    return *mFields.back();
}

// Searches the declared methods, so a generated initialiser is not found and gives nullptr like
// any other unknown name.
const Method* RuleFile::find(const std::string& name, const std::string& descriptor) const {
    for (const auto& method : mMethods)
        if (method->name() == name && method->descriptor() == descriptor)
            return method.get();
    return nullptr;
}

// Takes what lies between the first and the last "$": "S$Roof" has no prefix, "S$imp$Roof" gives
// "imp" and "S$a$b$Roof" gives "a.b".
std::string RuleFile::importPrefixOf(const std::string& name) {
    const std::size_t first = name.find('$');
    const std::size_t last = name.rfind('$');
    if (first == std::string::npos || first == last)
        return {};
    std::string middle = name.substr(first + 1, last - first - 1);
    if (middle.rfind("_$r_", 0) == 0 || middle.rfind("_$f_", 0) == 0) {
        // In an operation sequence the middle still holds the marker and the owner's name. For
        // "S$_$r_imp$Roof$0" it is "_$r_imp$Roof", and the part from position 4 to the last "$" is
        // "imp". For a rule of this file the last "$" is the marker's own at position 1, so there
        // is no prefix.
        const std::size_t own = middle.rfind('$');
        if (own == 1)
            return {};
        middle = middle.substr(4, own - 4);
    }
    std::replace(middle.begin(), middle.end(), '$', '.');
    return middle;
}

std::unique_ptr<Method> RuleFile::makeInit() const {
    // The generated initialiser is made afresh for every build, so building twice gives the same
    // bytes. Per attribute, in declaration order: keep a value the shape already has (handle > 0),
    // else set the attribute from its method.
    auto init =
        std::unique_ptr<Method>(new Method(const_cast<RuleFile&>(*this), Method::Kind::Init, "_$init", {}, {VT::Void}));
    Code& code = init->code();
    for (const Method* attribute : mAttributes) {
        // assemble() generates the initialiser before checkFile() rejects names with U+0000, so
        // such a name can arrive here and is passed on with a flag.
        const bool nul = attribute->name().find('\0') != std::string::npos;
        Label next = code.label();
        code.pushStringBytes(attribute->name(), nul).builtin("_$getHandle", "(S)D");
        code.pushFloat(0).jumpIfFloat(Cmp::Ne, next);
        // The name goes on the stack first and the attribute method, which takes no parameters,
        // leaves its value above it. That is the argument order of set.
        code.pushStringBytes(attribute->name(), nul).call(*attribute);
        const std::string type = shortName(attribute->returnType());
        // These two types go in as a plain JVM descriptor. checkFile() refuses attributes of
        // either type later in assemble(), so this merely has to get that far.
        if (attribute->returnType().vt == VT::Int || attribute->returnType().vt == VT::Void)
            code.builtinJvm("set", "(Ljava/lang/String;" + descriptorPiece(attribute->returnType()) + ")V");
        else
            code.builtin("set", "(S," + type + ")V");
        // Both the skipped and the stored case meet here, with nothing left on the stack for the
        // next attribute.
        code.bind(next);
    }
    code.ret();
    return init;
}

// The one place that decides the order of methods; assemble() and entryIndex() both use it and so
// agree on the indexes. The vector does not own the generated method, which the caller must keep
// alive.
std::vector<Method*> RuleFile::methodOrder(Method* generatedInit) const {
    // A generated _$init counts as the first declared method.
    std::vector<Method*> all;
    if (generatedInit)
        all.push_back(generatedInit);
    for (const auto& method : mMethods)
        all.push_back(method.get());
    return all;
}

std::uint16_t RuleFile::entryIndex(const Method& method) const {
    // The head of the pool depends only on the declarations: replay it.
    ClassFileWriter writer;
    Pool pool(writer);
    // These requests must repeat the start of assemble() step by step: own class, Object, then one
    // reference per method. No body is encoded, so the index can be asked for while code is still
    // being written.
    pool.classRef(mClassName);
    pool.classRef("java/lang/Object");
    // A generated initialiser takes the first place among the methods. Calling init() after an
    // index was taken removes it from there and can shift that index.
    std::unique_ptr<Method> generated = mInit ? nullptr : makeInit();
    for (const Method* m : methodOrder(generated.get())) {
        const std::uint16_t index = pool.ref(10, mClassName, m->name(), m->descriptor());
        if (m == &method)
            return index;
    }
    throw AsmError("method " + method.name() + method.descriptor() + " is not a method of " + mClassName);
}

namespace {

// The index `add` finds in a copy of the built pool, or AsmError when it had to add an entry.
template <class Add> std::uint16_t existingIndex(const ClassFileWriter& built, const std::string& what, Add add) {
    // The copy takes any entry that the lookup adds, so the built file stays as it is. A lookup
    // may add several entries, such as a name and type before the reference, and a single new one
    // is enough to move nextIndex().
    ClassFileWriter copy = built;
    const std::uint16_t before = copy.nextIndex();
    Pool pool(copy);
    const std::uint16_t index = add(pool);
    if (copy.nextIndex() != before)
        throw AsmError("the file has no " + what);
    return index;
}

} // namespace

// The text must be there as a String entry. One that occurs merely as a method name or in an
// annotation is a Utf8 entry and counts as missing.
std::uint16_t RuleFile::stringIndex(const std::string& text) {
    return existingIndex(writer(), "string constant \"" + text + "\"", [&](Pool& pool) { return pool.string(text); });
}

// Declaring a field adds its name and descriptor but no field reference, so this throws unless
// some code uses the field.
std::uint16_t RuleFile::fieldIndex(const StaticField& field) {
    return existingIndex(writer(), "reference to field " + field.name(), [&](Pool& pool) {
        return pool.ref(9, mClassName, field.name(), descriptorPiece(field.type()));
    });
}

std::uint16_t RuleFile::builtinIndex(const std::string& name, const std::string& jvmDesc) {
    return existingIndex(writer(), "reference to built-in " + name + jvmDesc,
                         [&](Pool& pool) { return pool.ref(10, "com/velk/gc/Builtins", name, jvmDesc); });
}

std::vector<std::uint8_t> RuleFile::build() {
    Assembled assembled = assemble();
    // The writer is kept so that index queries refer to the bytes handed out last.
    mWriter = std::move(assembled.writer);
    return mWriter->bytes();
}

std::string RuleFile::listing() const {
    return assemble().listing;
}

// Builds on first use. Later declarations do not show up in the index queries until build() is
// called again.
ClassFileWriter& RuleFile::writer() {
    if (!mWriter)
        build();
    return *mWriter;
}

// Checks the declarations before anything is encoded and throws at the first violation. It gets
// the full method list, so a generated initialiser is checked like the others.
void CodeBuilder::checkFile(const RuleFile& file, const std::vector<Method*>& all) {
    const std::string& name = file.className();
    if (name.empty())
        throw AsmError("empty class name");
    for (const char* tail : {"String", "FloatArray", "BoolArray", "StringArray"})
        if (endsWith(name, tail))
            throw AsmError("class name " + name + " ends in " + tail);
    if (name.rfind("com/velk/", 0) == 0 && endsWith(name, "/Builtins"))
        throw AsmError("class name " + name + " is a built-ins class name");

    auto checkAnnotations = [](const std::string& where, const std::vector<SrlAnnotation>& annotations) {
        for (const SrlAnnotation& annotation : annotations) {
            bool nul = annotation.name.find('\0') != std::string::npos;
            for (const AnnArg& arg : annotation.args) {
                nul = nul || arg.s.find('\0') != std::string::npos || arg.key.find('\0') != std::string::npos;
                // The encoder distinguishes just these three types; with another one each value
                // array would receive its filler and the argument's value would be lost.
                if (arg.type != 'b' && arg.type != 'f' && arg.type != 's')
                    throw AsmError(where + ": annotation " + annotation.name + " has an argument of type '" +
                                   std::string(1, arg.type) + "'");
            }
            if (nul)
                throw AsmError(where + ": string constant of annotation " + annotation.name + " contains U+0000");
        }
    };
    checkAnnotations("class " + name, file.mAnnotations);
    for (const auto& import : file.mImports)
        if (import.first.find('\0') != std::string::npos || import.second.find('\0') != std::string::npos)
            throw AsmError("class " + name + ": import string contains U+0000");
    for (const std::optional<std::string>* version : {&file.mSrlc, &file.mSrl})
        if (*version && (*version)->find('\0') != std::string::npos)
            throw AsmError("class " + name + ": version string contains U+0000");

    std::set<std::string> keys;
    std::set<std::string> declared;
    for (const auto& import : file.mImports)
        declared.insert(import.first);
    // Fields are keyed by name alone, so two fields of the same name are refused even when their
    // types differ.
    std::set<std::string> fields;
    for (const auto& field : file.mFields) {
        if (!fields.insert(field->name()).second)
            throw AsmError("field " + field->name() + " declared twice");
        // isReference() counts Null as a reference, as it merely excludes Void, Bool, Float and
        // Int, so Null needs its own test.
        if (!isReference(field->type()) || field->type().vt == VT::Null)
            throw AsmError("field " + field->name() + ": static fields hold references, not " +
                           shortName(field->type()));
    }
    for (const Method* method : all) {
        const std::string where = "method " + method->name() + method->descriptor();
        // The key includes the descriptor, so overloads are allowed. A raw method "_$init" with
        // "()V" collides with the generated initialiser and is reported here.
        if (!keys.insert(method->name() + method->descriptor()).second)
            throw AsmError(where + ": defined twice");
        checkAnnotations(where, method->mAnnotations);
        if (method->name().find('\0') != std::string::npos)
            throw AsmError(where + ": name contains U+0000");
        // Raw methods and initialisers have been tested for duplicates, annotations and U+0000 by
        // now; the naming and type rules below do not apply to them.
        if (method->kind() == Method::Kind::Raw || method->kind() == Method::Kind::Init)
            continue;
        for (const Param& param : method->params())
            if (param.type.vt == VT::Void || param.type.vt == VT::Null)
                throw AsmError(where + ": parameter " + param.name + " of type " + shortName(param.type));
        if (std::count(method->name().begin(), method->name().end(), '$') >= 2) {
            const std::string prefix = RuleFile::importPrefixOf(method->name());
            const std::size_t first = method->name().find('$');
            const bool opSequence =
                method->name().compare(first + 1, 4, "_$r_") == 0 || method->name().compare(first + 1, 4, "_$f_") == 0;
            // "S$imp$Roof" needs the declared import "imp". "S$_$r_Roof$0" has no prefix but
            // passes as an operation sequence, while "S$$Roof" has neither and is refused.
            if (prefix.empty() ? !opSequence : !declared.count(prefix))
                throw AsmError(where +
                               ": a name with two or more \"$\" must be an operation sequence or carry a "
                               "declared import prefix" +
                               (prefix.empty() ? std::string() : " (\"" + prefix + "\" is not declared)"));
        }
        if (method->kind() == Method::Kind::StartRule && !method->params().empty())
            throw AsmError(where + ": a start rule takes no parameters");
        if (method->kind() == Method::Kind::Attribute) {
            const VT t = method->returnType().vt;
            if (t != VT::Bool && t != VT::Float && t != VT::Str && t != VT::FloatArr && t != VT::BoolArr &&
                t != VT::StrArr)
                throw AsmError(where + ": an attribute cannot be of type " + shortName(method->returnType()));
        }
    }
}

// The annotations that mark the kind come first and the declared ones follow in their order. A
// start rule is marked as a rule as well.
std::vector<SrlAnnotation> CodeBuilder::kindAnnotations(const Method& method) {
    std::vector<SrlAnnotation> annotations;
    switch (method.kind()) {
    case Method::Kind::Rule:
        annotations.push_back({"_$RULE", {}});
        break;
    case Method::Kind::StartRule:
        annotations.push_back({"_$RULE", {}});
        annotations.push_back({"$StartRule", {}});
        break;
    case Method::Kind::Attribute:
        annotations.push_back({"_$ATTR", {}});
        break;
    default:
        break;
    }
    annotations.insert(annotations.end(), method.mAnnotations.begin(), method.mAnnotations.end());
    return annotations;
}

RuleFile::Assembled RuleFile::assemble() const {
    // Has to live until the end of this function, because the method list and the entries map hold
    // plain pointers to it.
    std::unique_ptr<Method> generated = mInit ? nullptr : makeInit();
    const std::vector<Method*> all = methodOrder(generated.get());
    CodeBuilder::checkFile(*this, all);

    Assembled result;
    result.writer = std::make_unique<ClassFileWriter>();
    ClassFileWriter& writer = *result.writer;
    // Class files of version 49 need no stack map frames, and none are written.
    writer.setVersion(49, 0);
    Pool pool(writer);
    // The runtime recognises references to the file's own class by pool index 2.
    writer.setThisClass(pool.classRef(mClassName));
    writer.setSuperClass(pool.classRef("java/lang/Object"));
    // The flags are public and super.
    writer.setAccessFlags(0x0021);

    // Only methods named by a method reference are callable, so every method gets one; its
    // index is the method's entry index.
    std::map<const Method*, std::uint16_t> entries;
    // All references are made before any body, so a method can call one that is declared after it,
    // and entryIndex() can work out the same numbers without the code.
    for (const Method* method : all)
        entries[method] = pool.ref(10, mClassName, method->name(), method->descriptor());

    // Bodies first, in declaration order, so that pool indexes of code do not depend on
    // attributes.
    std::vector<CodeBuilder::Result> bodies;
    for (Method* method : all)
        bodies.push_back(CodeBuilder::build(*this, method->code(), pool, entries));

    // Method text is collected apart, since the listing shows the pool first and the pool is
    // complete only at the end.
    std::ostringstream methodText;
    for (std::size_t m = 0; m < all.size(); ++m) {
        Method* method = all[m];
        const CodeBuilder::Result& code = bodies[m];
        pool.utf8("Code");
        pool.utf8("LocalVariableTable");
        std::vector<gnrtest::LocalVariableEntry> locals;
        // Each local is declared for the whole body, from offset 0 to the code's length,
        // regardless of where it is first stored.
        for (const Code::LocalVar& local : method->code().mLocals)
            locals.push_back({0, static_cast<std::uint16_t>(code.code.size()), pool.utf8(local.name),
                              pool.utf8(local.descriptor), static_cast<std::uint16_t>(local.slot)});
        std::vector<gnrtest::AttributeBytes> attributes;
        attributes.push_back(writer.code(
            static_cast<std::uint16_t>(code.maxStack), static_cast<std::uint16_t>(code.maxLocals), code.code, {},
            method->mNoLocalTable ? std::vector<gnrtest::AttributeBytes>{}
                                  : std::vector<gnrtest::AttributeBytes>{writer.localVariableTable(locals)}));
        const std::vector<SrlAnnotation> annotations = CodeBuilder::kindAnnotations(*method);
        if (!annotations.empty())
            attributes.push_back(annotationsAttribute(writer, pool, annotations));
        // Name and descriptor are already in the pool from the method's reference, so the order in
        // which these arguments are evaluated cannot affect the indexes.
        writer.addMethod(method->mAccessFlags, pool.utf8(method->name()), pool.utf8(method->descriptor()),
                         std::move(attributes));

        methodText << "\nmethod " << method->name() << " " << method->descriptor() << "  flags 0x" << std::hex
                   << std::setw(4) << std::setfill('0') << method->mAccessFlags << std::dec << std::setfill(' ')
                   << "  entry #" << entries[method] << "\n";
        for (const SrlAnnotation& annotation : annotations)
            methodText << "  " << annotationText(annotation) << "\n";
        methodText << "  max_stack " << code.maxStack << "  max_locals " << code.maxLocals << "  code_length "
                   << code.code.size() << "\n";
        for (const std::string& line : code.lines)
            methodText << line << "\n";
        for (const Code::LocalVar& local : method->code().mLocals)
            methodText << "  local " << local.slot << " " << local.name << " " << local.descriptor << "\n";
    }

    std::ostringstream fieldText;
    for (const auto& field : mFields) {
        const std::string descriptor = descriptorPiece(field->type());
        // The flags mean private and static.
        writer.addField(0x000A, pool.utf8(field->name()), pool.utf8(descriptor));
        fieldText << "field " << field->name() << " " << descriptor << "  flags 0x000a\n";
    }

    std::vector<SrlAnnotation> classAnnotations;
    // The version annotation names its arguments, so a reader can tell which of the two is present
    // when one is missing.
    if (mSrlc || mSrl) {
        SrlAnnotation version{"@_VERSION", {}};
        if (mSrlc)
            version.args.push_back(AnnArg{'s', "srlc", false, 0, *mSrlc});
        if (mSrl)
            version.args.push_back(AnnArg{'s', "srl", false, 0, *mSrl});
        classAnnotations.push_back(std::move(version));
    }
    if (!mImports.empty()) {
        SrlAnnotation imports{"_$IMPORTS", {}};
        // Imports are flattened into one argument list, a prefix followed by its path; two imports
        // give four arguments. A reader has to take them in pairs, so the order matters.
        for (const auto& [prefix, path] : mImports) {
            imports.args.push_back(AnnArg{'s', "fullPrefix", false, 0, prefix});
            imports.args.push_back(AnnArg{'s', "path", false, 0, path});
        }
        classAnnotations.push_back(std::move(imports));
    }
    classAnnotations.insert(classAnnotations.end(), mAnnotations.begin(), mAnnotations.end());
    // Adds the last entries to the pool, so it has to run before the pool is listed below.
    if (!classAnnotations.empty())
        writer.addAttribute(annotationsAttribute(writer, pool, classAnnotations));

    std::ostringstream text;
    text << "class " << mClassName << "  version 49.0  flags 0x0021  super java/lang/Object\n";
    for (const SrlAnnotation& annotation : classAnnotations)
        text << "  " << annotationText(annotation) << "\n";
    // nextIndex() is the first free index, one above the slots in use, because pool numbering
    // starts at 1. This is also how the class file format counts its pool.
    text << "constant pool (" << writer.nextIndex() << " slots)\n";
    for (const auto& [index, entry] : pool.entries())
        text << std::setw(6) << ("#" + std::to_string(index)) << " " << entry << "\n";
    text << fieldText.str() << methodText.str();
    result.listing = text.str();
    return result;
}

} // namespace srbasm

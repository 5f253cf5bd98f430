/*
 * Turns a line-based assembly text into a RuleFile, or straight into bytes, by driving the builder
 * calls declared in the header. The text is cut into lines and tokens first, and lines with no
 * tokens are dropped. One pass then declares the methods and fields and collects the method
 * bodies, and a second pass emits those bodies, so an instruction may name a method or field
 * declared further down. The errors raised here are AsmErrors that carry the number of the source
 * line.
 */
#include "srbasm/TextForm.h"

#include <charconv>
#include <map>

namespace srbasm {

namespace {

struct Token {
    std::string text;     // UTF-8, quotes removed and escapes applied
    std::u16string utf16; // the same text
    // True once any part of the word was in quotes. It is what separates push "null", a string,
    // from push null.
    bool quoted = false;
};

struct Line {
    // Counted from 1 over the whole source. It has to be stored because dropped blank and comment
    // lines make the index in mLines differ from the source line.
    int number = 0;
    std::vector<Token> tokens;
};

[[noreturn]] void lineError(int number, const std::string& message) {
    throw AsmError("line " + std::to_string(number) + ": " + message);
}

// Adds one UTF-16 unit to both encodings, using one to three UTF-8 bytes. For 0xE9 the middle
// branch gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void appendUnit(Token& token, char16_t unit) {
    token.utf16 += unit;
    if (unit < 0x80) {
        token.text += static_cast<char>(unit);
    } else if (unit < 0x800) {
        token.text += static_cast<char>(0xC0 | (unit >> 6));
        token.text += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        token.text += static_cast<char>(0xE0 | (unit >> 12));
        token.text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        token.text += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

// Appends one UTF-8 sequence starting at text[i]; returns its length.
std::size_t appendUtf8(Token& token, std::string_view text, std::size_t i, int number) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length: 110 means two bytes, 1110 three and 11110
    // four. Anything else, such as a stray continuation byte, gives 0 and is rejected below, as is
    // a sequence that would run past the end of the line.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size())
        lineError(number, "malformed UTF-8");
    std::uint32_t cp = length == 1 ? c : length == 2 ? (c & 0x1Fu) : length == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    // Code points above 0xFFFF need a surrogate pair in UTF-16. U+1F600 leaves 0xF600 after the
    // subtraction, so the units are 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00. The UTF-8
    // side just copies the source bytes.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        token.utf16 += static_cast<char16_t>(0xD800 + (cp >> 10));
        token.utf16 += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        token.text.append(text.substr(i, length));
    } else {
        token.utf16 += static_cast<char16_t>(cp);
        token.text.append(text.substr(i, length));
    }
    return length;
}

// Splits one line into words. The caller has already cut the text at newlines, so a quoted string
// cannot span lines. Treating '\r' as a blank lets files with CRLF line ends parse the same way.
std::vector<Token> tokenize(std::string_view text, int number) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r') {
            ++i;
            continue;
        }
        // A '#' starts a comment only where a word would start. In a#b or inside quotes it is an
        // ordinary character.
        if (text[i] == '#')
            break;
        Token token;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
            // Quotes do not end a word, they only switch how its characters are read. So key:s="a
            // b" is a single token with the text key:s=a b, and "" alone is a token with empty
            // text.
            if (text[i] != '"') {
                i += appendUtf8(token, text, i, number);
                continue;
            }
            token.quoted = true;
            ++i;
            while (true) {
                if (i >= text.size())
                    lineError(number, "unterminated string");
                if (text[i] == '"') {
                    ++i;
                    break;
                }
                if (text[i] != '\\') {
                    i += appendUtf8(token, text, i, number);
                    continue;
                }
                if (i + 1 >= text.size())
                    lineError(number, "unterminated string");
                const char e = text[i + 1];
                if (e == '"' || e == '\\') {
                    appendUnit(token, static_cast<char16_t>(e));
                    i += 2;
                } else if (e == 'u' && i + 6 <= text.size()) {
                    unsigned value = 0;
                    // With i on the backslash, the digits are at i + 2 to i + 5. Comparing end
                    // with i + 6 makes sure all four were hex digits, since from_chars stops
                    // quietly at the first character it cannot use.
                    const auto [end, ec] = std::from_chars(text.data() + i + 2, text.data() + i + 6, value, 16);
                    if (ec != std::errc() || end != text.data() + i + 6)
                        lineError(number, "bad \\u escape");
                    appendUnit(token, static_cast<char16_t>(value));
                    i += 6;
                } else {
                    lineError(number, std::string("unknown escape \\") + e);
                }
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

Type parseType(const std::string& text, int number) {
    try {
        // A type is read by wrapping it as the argument of a method descriptor: D becomes (D)V and
        // the first argument is taken. V is handled apart because void is a result, not an
        // argument.
        return text == "V" ? Type{VT::Void} : parseShort("(" + text + ")V").args.at(0);
    } catch (const AsmError& e) {
        lineError(number, "bad type " + text);
    }
}

// The whole text must be consumed, so 1.5x is an error rather than 1.5. from_chars ignores the
// locale and accepts a leading minus but no leading plus.
double parseDouble(const std::string& text, int number) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        lineError(number, "bad number " + text);
    return value;
}

// Values outside the signed 32-bit range are errors, not wrapped: 2147483648 fails. With base 16
// the digits are written without a 0x prefix.
std::int32_t parseInt(const std::string& text, int number, int base = 10) {
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        lineError(number, "bad integer " + text);
    return value;
}

Cmp parseCmp(const std::string& text, int number) {
    static const std::map<std::string, Cmp> cmps = {{"==", Cmp::Eq}, {"!=", Cmp::Ne}, {"<", Cmp::Lt},
                                                    {"<=", Cmp::Le}, {">", Cmp::Gt},  {">=", Cmp::Ge}};
    auto found = cmps.find(text);
    if (found == cmps.end())
        lineError(number, "bad comparison " + text);
    return found->second;
}

// Reads the words from index from to the end of the line as name:TYPE, split at the first colon.
// No words left gives an empty list.
std::vector<Param> parseParams(const std::vector<Token>& tokens, std::size_t from, int number) {
    std::vector<Param> params;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        const std::size_t colon = tokens[i].text.find(':');
        if (colon == std::string::npos || colon == 0)
            lineError(number, "parameter " + tokens[i].text + " is not name:TYPE");
        params.push_back({tokens[i].text.substr(0, colon), parseType(tokens[i].text.substr(colon + 1), number)});
    }
    return params;
}

// The first word is @ plus the annotation name, and the rest are arguments. In lo:f=0.5 the colon
// is at 2, so the type letter is at 3, the equals sign at 4 and the value starts at 5.
SrlAnnotation parseAnnotation(const std::vector<Token>& tokens, int number) {
    SrlAnnotation annotation{tokens[0].text.substr(1), {}};
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string& t = tokens[i].text;
        const std::size_t colon = t.find(':');
        // The length tests must come before t[colon + 2] is read. An argument needs at least colon
        // + 3 characters, which still allows an empty value.
        if (colon == std::string::npos || colon + 2 >= t.size() + 1 || t.size() < colon + 3 || t[colon + 2] != '=')
            lineError(number, "annotation argument " + t + " is not key:type=value");
        AnnArg arg{t[colon + 1], t.substr(0, colon), false, 0, ""};
        const std::string value = t.substr(colon + 3);
        if (arg.type == 'b')
            arg.b = value == "true" || value == "1";
        else if (arg.type == 'f')
            arg.f = parseDouble(value, number);
        else if (arg.type == 's')
            arg.s = value;
        else
            lineError(number, "annotation argument type must be b, f or s");
        annotation.args.push_back(std::move(arg));
    }
    return annotation;
}

// A declared method with the lines still to be emitted into it. The method belongs to the RuleFile
// and is only pointed to here.
struct Block {
    Method* method = nullptr;
    std::vector<Line> body;
};

// Holds the state of one parse. The constructor tokenizes, so malformed UTF-8 or a bad string
// fails there, before anything is declared. parse() hands the RuleFile away and leaves mFile null,
// so it is meant to be called once per Parser.
class Parser {
public:
    explicit Parser(std::string_view text) {
        int number = 0;
        std::size_t start = 0;
        // The <= gives the text after the last newline its own turn, even when it is empty. With
        // no newline left, find returns npos and min cuts it to the size, so start becomes size +
        // 1 and the loop ends.
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            ++number;
            Line line{number, tokenize(text.substr(start, end - start), number)};
            if (!line.tokens.empty())
                mLines.push_back(std::move(line));
            start = end + 1;
        }
    }

    std::unique_ptr<RuleFile> parse() {
        std::string className = "rules/Test", style = "Default";
        // The class and style names are gathered first because the RuleFile constructor takes
        // both. They may thus stand after other directives, and if one is repeated the last wins.
        for (const Line& line : mLines) {
            const std::string& d = line.tokens[0].text;
            if ((d == ".class" || d == ".style") && line.tokens.size() != 2)
                lineError(line.number, d + " takes one name");
            if (d == ".class")
                className = line.tokens[1].text;
            else if (d == ".style")
                style = line.tokens[1].text;
        }
        mFile = std::make_unique<RuleFile>(className, style);
        declare();
        // Emitting starts only after declare() has filled mMethods and mFields for the whole text.
        for (Block& block : mBlocks)
            emitBlock(block);
        return std::move(mFile);
    }

private:
    // Declares every method and reads the file directives, in text order.
    void declare() {
        // The block whose body is being collected, or null between methods. It points into
        // mBlocks, which a push_back may move, so a block is only added while this is null.
        Block* open = nullptr;
        for (const Line& line : mLines) {
            const auto& t = line.tokens;
            const std::string& d = t[0].text;
            if (open) {
                if (d == ".end")
                    open = nullptr;
                else if (d[0] == '.')
                    lineError(line.number, d + " inside a method; missing .end");
                else if (d[0] == '@')
                    open->method->annotate(parseAnnotation(t, line.number));
                else
                    open->body.push_back(line);
                continue;
            }
            // The directives from here on either finish with continue or set method and name and
            // fall through to open a block, which then needs its own .end.
            Method* method = nullptr;
            std::string name;
            if (d == ".class" || d == ".style") {
                continue;
            } else if (d == ".version") {
                if (t.size() == 2 && t[1].text == "none")
                    mFile->versions(std::nullopt, std::nullopt);
                else if (t.size() == 3)
                    mFile->versions(t[1].text, t[2].text);
                else
                    lineError(line.number, ".version takes SRLC SRL or none");
                continue;
            } else if (d == ".import") {
                need(line, 3);
                mFile->import(t[1].text, t[2].text);
                continue;
            } else if (d == ".field") {
                need(line, 3);
                // The address is kept for getstatic and putstatic, so the field must stay where it
                // is while later directives are added to the file.
                mFields[t[1].text] = &mFile->staticField(t[1].text, parseType(t[2].text, line.number));
                continue;
            } else if (d == ".attr") {
                need(line, 3);
                name = t[1].text;
                method = &mFile->attr(name, parseType(t[2].text, line.number));
            } else if (d == ".rule") {
                if (t.size() < 2)
                    lineError(line.number, ".rule takes a name");
                name = t[1].text;
                // The bare word start cannot be confused with a parameter, since a parameter must
                // contain a colon. In .rule Main start x:D the parameters therefore begin at index
                // 3, and without start at index 2.
                const bool start = t.size() > 2 && t[2].text == "start";
                std::vector<Param> params = parseParams(t, start ? 3 : 2, line.number);
                method = start ? &mFile->startRule(name, std::move(params)) : &mFile->rule(name, std::move(params));
            } else if (d == ".function") {
                if (t.size() < 3)
                    lineError(line.number, ".function takes a name and a result type");
                name = t[1].text;
                method = &mFile->function(name, parseParams(t, 3, line.number), parseType(t[2].text, line.number));
            } else if (d == ".seq") {
                if ((t.size() != 4 && t.size() != 5) || t[2].text != "of")
                    lineError(line.number, ".seq takes NAME of RULE [D]");
                name = t[1].text;
                const Type ret = t.size() == 5 ? parseType(t[4].text, line.number) : Type{VT::Void};
                // The rule is looked up during declaration, so unlike the target of invoke it must
                // be declared above this line. The name given to .seq is not passed to opSeq; it
                // only lets other lines of the text refer to the method. Without a fifth word the
                // result is void.
                method = &mFile->opSeq(methodNamed(t[3].text, line.number), ret);
            } else {
                lineError(line.number, "unexpected " + d + " outside a method");
            }
            // Attributes, rules, functions and sequences share one set of names, so a .rule and a
            // .function cannot have the same one.
            if (!mMethods.emplace(name, method).second)
                lineError(line.number, "second method named " + name);
            mBlocks.push_back(Block{method, {}});
            open = &mBlocks.back();
        }
        // The error points at the last line that has tokens, not at the method that was left open.
        if (open)
            lineError(mLines.back().number, "missing .end");
    }

    // The count includes the directive itself, so need(line, 3) reports that two operands are
    // expected.
    static void need(const Line& line, std::size_t count) {
        if (line.tokens.size() != count)
            lineError(line.number, line.tokens[0].text + " takes " + std::to_string(count - 1) + " operands");
    }

    Method& methodNamed(const std::string& name, int number) {
        auto found = mMethods.find(name);
        if (found == mMethods.end())
            lineError(number, "no method named " + name);
        return *found->second;
    }

    // Locals and labels belong to one method, so both maps are emptied first. Parameters are
    // entered before any line is emitted, which lets load and store treat them as locals and makes
    // a local with a parameter's name an error.
    void emitBlock(Block& block) {
        mLocals.clear();
        mLabels.clear();
        Code& code = block.method->code();
        for (std::size_t i = 0; i < block.method->params().size(); ++i)
            mLocals[block.method->params()[i].name] = block.method->param(i);
        for (std::size_t i = 0; i < block.body.size(); ++i) {
            const Line& line = block.body[i];
            if (line.tokens[0].text != "succ") {
                emit(code, line);
                continue;
            }
            // The lines up to endsucc push the successor's arguments.
            if (line.tokens.size() != 2)
                lineError(line.number, "succ takes a rule");
            Method& rule = methodNamed(line.tokens[1].text, line.number);
            std::size_t end = i + 1;
            // Finds the matching endsucc before anything is emitted for this succ. Nesting is
            // refused, so the first endsucc is always the right one. An endsucc without a succ
            // reaches emit and is reported as an unknown instruction.
            while (end < block.body.size() && block.body[end].tokens[0].text != "endsucc") {
                if (block.body[end].tokens[0].text == "succ")
                    lineError(block.body[end].number, "succ inside succ");
                ++end;
            }
            if (end == block.body.size())
                lineError(line.number, "succ without endsucc");
            code.successor(rule, [&](Code& c) {
                for (std::size_t k = i + 1; k < end; ++k)
                    emit(c, block.body[k]);
            });
            i = end;
        }
    }

    // Creates the label at its first mention, whether that is a jump or its definition, so forward
    // jumps work. Later mentions get the same Label, and map entries keep their address as more
    // are added.
    Label& label(Code& code, const std::string& name) {
        auto found = mLabels.find(name);
        if (found == mLabels.end())
            found = mLabels.emplace(name, code.label()).first;
        return found->second;
    }

    // Lines are emitted in text order, so a local line must come before the first load or store of
    // its name.
    const Local& localNamed(const std::string& name, int number) {
        auto found = mLocals.find(name);
        if (found == mLocals.end())
            lineError(number, "no local named " + name);
        return found->second;
    }

    // Emits one instruction line. The operand count is checked before t is indexed, and that order
    // has to be kept in any new branch.
    void emit(Code& code, const Line& line) {
        const auto& t = line.tokens;
        const std::string& op = t[0].text;
        const int n = line.number;
        auto operands = [&](std::size_t count) {
            if (t.size() != count + 1)
                lineError(n, op + " takes " + std::to_string(count) + " operand(s)");
        };
        // Instructions without operands that map to one builder call. A new one of that kind needs
        // only an entry here.
        static const std::map<std::string, Code& (Code::*)()> plain = {{"add", &Code::add},
                                                                       {"sub", &Code::sub},
                                                                       {"mul", &Code::mul},
                                                                       {"div", &Code::div},
                                                                       {"rem", &Code::rem},
                                                                       {"neg", &Code::neg},
                                                                       {"and", &Code::bitAnd},
                                                                       {"or", &Code::bitOr},
                                                                       {"xor", &Code::bitXor},
                                                                       {"d2i", &Code::toInt},
                                                                       {"pop", &Code::pop},
                                                                       {"dup", &Code::dup},
                                                                       {"nil", &Code::nil},
                                                                       {"return", &Code::ret},
                                                                       {"store-elem", &Code::storeElement},
                                                                       {"splitroot", &Code::splitRoot}};
        // A word alone on its line and ending in a colon defines a label. This is tested first, so
        // add: is a label named add and not the instruction.
        if (op.size() > 1 && op.back() == ':' && t.size() == 1) {
            code.bind(label(code, op.substr(0, op.size() - 1)));
        } else if (auto found = plain.find(op); found != plain.end()) {
            operands(0);
            (code.*found->second)();
        } else if (op == "push") {
            operands(1);
            const Token& v = t[1];
            // The order decides the type of the constant: quoted is a string, then null and the
            // booleans, then a trailing i marks an integer, and the rest is a float. So "5" is a
            // string, 5i an integer and 5 a float.
            if (v.quoted)
                code.pushString(v.utf16);
            else if (v.text == "null")
                code.pushNull();
            else if (v.text == "true" || v.text == "false")
                code.pushBool(v.text == "true");
            else if (!v.text.empty() && v.text.back() == 'i')
                code.pushInt(parseInt(v.text.substr(0, v.text.size() - 1), n));
            else
                code.pushFloat(parseDouble(v.text, n));
        } else if (op == "index") {
            operands(1);
            code.pushEntryIndex(methodNamed(t[1].text, n));
        } else if (op == "local") {
            operands(2);
            // Checked before code.local is called, because assigning to the map would silently
            // replace the earlier local.
            if (mLocals.count(t[1].text))
                lineError(n, "second local named " + t[1].text);
            mLocals[t[1].text] = code.local(t[1].text, parseType(t[2].text, n));
        } else if (op == "load" || op == "store") {
            operands(1);
            const Local& local = localNamed(t[1].text, n);
            op == "load" ? code.load(local) : code.store(local);
        } else if (op == "call" || op == "calljvm") {
            operands(2);
            op == "call" ? code.builtin(t[1].text, t[2].text) : code.builtinJvm(t[1].text, t[2].text);
        } else if (op == "invoke") {
            operands(1);
            code.call(methodNamed(t[1].text, n));
        } else if (op == "sel") {
            operands(2);
            code.selector(t[1].text, t[2].text);
        } else if (op == "sel-from-string") {
            operands(1);
            code.selectorFromString(t[1].text);
        } else if (op == "getstatic" || op == "putstatic") {
            operands(1);
            auto found = mFields.find(t[1].text);
            if (found == mFields.end())
                lineError(n, "no field named " + t[1].text);
            op == "getstatic" ? code.getStatic(*found->second) : code.putStatic(*found->second);
        } else if (op == "attr-read") {
            operands(2);
            code.readAttr(t[1].text, parseType(t[2].text, n));
        } else if (op == "goto" || op == "if" || op == "ifnot" || op == "ifnonnull") {
            operands(1);
            Label& l = label(code, t[1].text);
            if (op == "goto")
                code.jump(l);
            else if (op == "if")
                code.jumpIf(l);
            else if (op == "ifnot")
                code.jumpIfNot(l);
            else
                code.jumpIfNonNull(l);
        } else if (op == "iffloat" || op == "unlessfloat" || op == "ifint") {
            operands(2);
            const Cmp cmp = parseCmp(t[1].text, n);
            Label& l = label(code, t[2].text);
            if (op == "iffloat")
                code.jumpIfFloat(cmp, l);
            else if (op == "unlessfloat")
                code.jumpUnlessFloat(cmp, l);
            else
                code.jumpIfInt(cmp, l);
        } else if (op == "switch") {
            // The shortest form has five words: switch, LOW, one case label, default and its
            // label.
            if (t.size() < 5 || t[t.size() - 2].text != "default")
                lineError(n, "switch takes LOW L0 ... default LD");
            std::vector<Label> cases;
            // Takes the labels between LOW and the word default. For switch 3 A B default C there
            // are six words, so k runs over 2 and 3, giving A and B.
            for (std::size_t k = 2; k + 2 < t.size(); ++k)
                cases.push_back(label(code, t[k].text));
            code.tableSwitch(parseInt(t[1].text, n), std::move(cases), label(code, t.back().text));
        } else if (op == "vector") {
            operands(2);
            static const std::map<std::string, VT> vectors = {
                {"I", VT::IntVec},       {"D", VT::FloatVec},    {"Z", VT::BoolVec},   {"S", VT::StrVec},
                {"FA", VT::FloatArrVec}, {"BA", VT::BoolArrVec}, {"SA", VT::StrArrVec}};
            auto found = vectors.find(t[1].text);
            if (found == vectors.end())
                lineError(n, "no vector of " + t[1].text);
            code.newVector(found->second, parseInt(t[2].text, n));
        } else if (op == "case") {
            operands(5);
            if (t[4].text != "repeat" && t[4].text != "merge")
                lineError(n, "case takes repeat or merge");
            // The fourth operand becomes a flag: true for repeat, false for merge.
            code.splitCase(t[1].text, t[2].text, parseDouble(t[3].text, n), t[4].text == "repeat",
                           methodNamed(t[5].text, n));
        } else if (op == "raw") {
            std::vector<std::uint8_t> bytes;
            for (std::size_t k = 1; k < t.size(); ++k) {
                // Bytes are two-digit style hex such as ff for 255. The parser also accepts a
                // minus sign, hence the test for negative values.
                const std::int32_t b = parseInt(t[k].text, n, 16);
                if (b < 0 || b > 255)
                    lineError(n, "raw byte " + t[k].text + " out of range");
                bytes.push_back(static_cast<std::uint8_t>(b));
            }
            // Runs only after the whole line has been checked, so a bad byte leaves nothing of its
            // line in the code.
            for (std::uint8_t b : bytes)
                code.raw({b});
        } else {
            lineError(n, "unknown instruction " + op);
        }
    }

    std::vector<Line> mLines;
    std::unique_ptr<RuleFile> mFile;
    std::vector<Block> mBlocks;
    // Filled by declare() and only read while emitting. The pointers lead into mFile, which owns
    // the methods.
    std::map<std::string, Method*> mMethods;
    std::map<std::string, const StaticField*> mFields;
    std::map<std::string, Local> mLocals;
    std::map<std::string, Label> mLabels;
};

} // namespace

// Stops before build(), so a caller can still inspect or extend the RuleFile.
std::unique_ptr<RuleFile> parseText(std::string_view text) {
    return Parser(text).parse();
}

std::vector<std::uint8_t> assembleText(std::string_view text) {
    return parseText(text)->build();
}

} // namespace srbasm

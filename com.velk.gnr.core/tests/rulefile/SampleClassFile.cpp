#include "SampleClassFile.h"

namespace srb::test {

using gnrtest::AnnotationSpec;
using gnrtest::Bytes;
using gnrtest::ClassFileWriter;
using gnrtest::ElementValueSpec;

gnrtest::Bytes sampleRunCode(const SampleIndexes& ix) {
    auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v); };
    return {
        0x1B, // 0 iload_1
        0x3E, // 1 istore_3
        0x84,
        0x03,
        0x01, // 2 iinc 3 1
        0xB2,
        hi(ix.fieldRef),
        lo(ix.fieldRef), // 5 getstatic
        0x57,            // 8 pop
        0x14,
        hi(ix.longInteger),
        lo(ix.longInteger), // 9 ldc2_w
        0x58,               // 12 pop2
        0xB9,
        hi(ix.interfaceMethodRef),
        lo(ix.interfaceMethodRef),
        0x01,
        0x00, // 13 invokeinterface
        0x1D, // 18 iload_3
        0xAC, // 19 ireturn
    };
}

ClassFileWriter makeSampleClass(bool wellFormed, SampleIndexes* indexesOut) {
    ClassFileWriter w;
    SampleIndexes ix{};
    ix.thisClass = w.classRef("com/velk/test/Sample");
    ix.superClass = w.classRef("java/lang/Object");
    ix.interfaceClass = w.classRef("java/lang/Runnable");
    ix.integer = w.integer(-42);
    ix.longInteger = w.longInteger(1234567890123LL);
    ix.floating = w.floating(1.5f);
    ix.middleDouble = w.doubleFloat(2.25);
    if (!wellFormed)
        ix.unicode = w.unicode({'A', 0xFF, 'b'});
    ix.string = w.string("hello");
    ix.fieldRef = w.fieldRef("com/velk/test/Sample", "count", "I");
    ix.methodRef = w.methodRef("java/lang/Object", "<init>", "()V");
    ix.interfaceMethodRef = w.interfaceMethodRef("java/lang/Runnable", "run", "()V");
    ix.nameAndType = w.nameAndType("ratio", "D");
    ix.runName = w.utf8("run");
    ix.runDescriptor = w.utf8("(ILjava/lang/String;)I");

    w.setThisClass(ix.thisClass);
    w.setSuperClass(ix.superClass);
    w.addInterface(ix.interfaceClass);

    // Fields.
    std::vector<gnrtest::AttributeBytes> countAttributes = {w.constantValue(ix.integer)};
    if (!wellFormed)
        countAttributes.push_back(w.synthetic(4));
    w.addField(0x0009, w.utf8("count"), w.utf8("I"), countAttributes);
    std::vector<gnrtest::AttributeBytes> ratioAttributes;
    if (!wellFormed)
        ratioAttributes.push_back(w.deprecated(2));
    else
        ratioAttributes.push_back(w.deprecated(0));
    w.addField(0x0002, w.utf8("ratio"), w.utf8("D"), ratioAttributes);

    // Annotations with every element-value tag, nested twice.
    const std::uint16_t valueName = w.utf8("value");
    AnnotationSpec innermost{w.utf8("Lcom/velk/test/Inner;"),
                             {{valueName, ElementValueSpec::constant('I', ix.integer)}}};
    AnnotationSpec middle{w.utf8("Lcom/velk/test/Middle;"),
                          {{valueName, ElementValueSpec::nested(innermost)},
                           {w.utf8("list"), ElementValueSpec::array({ElementValueSpec::nested(innermost),
                                                                     ElementValueSpec::constant('s', w.utf8("x"))})}}};
    AnnotationSpec everything{
        w.utf8("Lcom/velk/test/Everything;"),
        {
            {w.utf8("b"), ElementValueSpec::constant('B', ix.integer)},
            {w.utf8("c"), ElementValueSpec::constant('C', ix.integer)},
            {w.utf8("d"), ElementValueSpec::constant('D', ix.middleDouble)},
            {w.utf8("f"), ElementValueSpec::constant('F', ix.floating)},
            {w.utf8("i"), ElementValueSpec::constant('I', ix.integer)},
            {w.utf8("j"), ElementValueSpec::constant('J', ix.longInteger)},
            {w.utf8("s"), ElementValueSpec::constant('S', ix.integer)},
            {w.utf8("z"), ElementValueSpec::constant('Z', ix.integer)},
            {w.utf8("str"), ElementValueSpec::constant('s', w.utf8("text"))},
            {w.utf8("en"), ElementValueSpec::enumConstant(w.utf8("Lcom/velk/test/Color;"), w.utf8("RED"))},
            {w.utf8("cls"), ElementValueSpec::classInfo(w.utf8("Ljava/lang/String;"))},
            {w.utf8("arr"), ElementValueSpec::array({ElementValueSpec::constant('I', ix.integer),
                                                     ElementValueSpec::constant('I', ix.integer)})},
            {w.utf8("ann"), ElementValueSpec::nested(middle)},
        }};

    // Methods.
    const Bytes initCode = {0x2A, 0xB7, static_cast<std::uint8_t>(ix.methodRef >> 8),
                            static_cast<std::uint8_t>(ix.methodRef), 0xB1};
    w.addMethod(0x0001, w.utf8("<init>"), w.utf8("()V"), {w.code(1, 1, initCode)});

    const std::uint16_t thisName = w.utf8("this");
    const std::uint16_t sampleDescriptor = w.utf8("Lcom/velk/test/Sample;");
    const std::uint16_t numberName = w.utf8("number");
    const std::uint16_t textName = w.utf8("text");
    const std::uint16_t stringDescriptor = w.utf8("Ljava/lang/String;");
    const std::uint16_t intDescriptor = w.utf8("I");
    const std::uint16_t copyName = w.utf8("copy");
    std::vector<gnrtest::AttributeBytes> nested = {
        w.lineNumberTable({{0, 10}, {5, 11}, {18, 12}}),
        w.localVariableTable({{0, 20, thisName, sampleDescriptor, 0}}),
        w.stackMap({{18, {{7, ix.thisClass}, {1, 0}, {7, ix.superClass}, {1, 0}}, {}}}),
        w.localVariableTable({{0, 20, thisName, sampleDescriptor, 0},
                              {0, 20, numberName, intDescriptor, 1},
                              {0, 20, textName, stringDescriptor, 2},
                              {2, 18, copyName, intDescriptor, 3}}),
    };
    if (!wellFormed)
        nested.push_back(w.raw("Velk.CodeNote", {0x01, 0x02}));
    std::vector<gnrtest::AttributeBytes> runAttributes = {
        w.code(3, 4, sampleRunCode(ix), {{0, 18, 18, ix.superClass}}, nested),
        w.exceptions({ix.interfaceClass}),
        w.annotations(true, {everything}),
    };
    if (!wellFormed)
        runAttributes.push_back(w.parameterAnnotations(true, {innermost, middle}));
    w.addMethod(0x0001, ix.runName, ix.runDescriptor, runAttributes);

    // Class attributes.
    w.addAttribute(w.sourceFile(w.utf8("Sample.srl")));
    w.addAttribute(w.innerClasses({{ix.interfaceClass, ix.thisClass, w.utf8("Runnable"), 0x0609}}));
    w.addAttribute(w.annotations(true, {everything, middle}));
    w.addAttribute(w.annotations(false, {innermost}));
    w.addAttribute(w.raw("Velk.Custom", {0x0A, 0xB0, 0xFF}));
    if (!wellFormed) {
        w.addAttribute(w.synthetic(4));
        w.addAttribute(w.deprecated(1));
        // A Double in the very last slot completes the pool.
        ix.lastDouble = w.doubleFloat(-0.5);
        w.setConstantPoolCount(static_cast<std::uint16_t>(ix.lastDouble + 1));
    } else {
        w.addAttribute(w.synthetic(0));
        w.addAttribute(w.deprecated(0));
    }
    if (indexesOut != nullptr)
        *indexesOut = ix;
    return w;
}

} // namespace srb::test

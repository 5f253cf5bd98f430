/*
 * Checks what the class-file reader makes of the sample that makeSampleClass writes, using the
 * pool indexes handed back in SampleIndexes to find each entry again. One test compares the parsed
 * structure field by field, the next compares the text forms and the bytecode listing built from
 * it. A third writes the variant made with true to disk and has the JDK's javap read it, as a
 * check from outside this code base. The last two need no sample: they look at the table that
 * gives each opcode its mnemonic and operand form.
 */
#include "SampleClassFile.h"
#include "TestUtil.h"

#include "rulefile/BytecodeListing.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace srb::test {
namespace {

// Gives null both when the list is too short and when the attribute has another type, so one null
// check at the caller covers both.
template <typename T> const T* nth(const std::vector<std::unique_ptr<Attribute>>& attributes, std::size_t i) {
    return i < attributes.size() ? dynamic_cast<const T*>(attributes[i].get()) : nullptr;
}

// An empty slot gives null as well, because dynamic_cast passes a null pointer through.
template <typename T> const T* entryAs(const ClassInfo& info, int index) {
    return dynamic_cast<const T*>(info.constantPool->find(index));
}

TEST(ClassFileRoundTrip, ReadsBackWhatTheWriterWrote) {
    SampleIndexes ix{};
    const gnrtest::ClassFileWriter writer = makeSampleClass(false, &ix);
    // The eight extra bytes show where reading stops: the position must be the total size less 8,
    // so the reader may neither run on to the end nor stop early.
    const std::string bytes = writer.str() + "TRAILING";
    std::istringstream in(bytes);
    const ClassInfo info(in);

    // The stream stops right after the last class attribute.
    EXPECT_EQ(static_cast<std::size_t>(in.tellg()), bytes.size() - 8);

    EXPECT_EQ(info.magic, 0xCAFEBABEu);
    EXPECT_EQ(info.majorVersion, 50);
    EXPECT_EQ(info.minorVersion, 0);
    // The format normally counts two slots for a Double, which would make the count lastDouble +
    // 2. This sample ends its pool at the last Double itself, and the reader has to accept that.
    EXPECT_EQ(info.constantPoolCount, ix.lastDouble + 1);
    EXPECT_EQ(info.constantPool->count(), ix.lastDouble + 1);
    EXPECT_EQ(info.accessFlags, 0x0021u);
    EXPECT_EQ(info.constantPool->thisClassIndex, ix.thisClass);

    // Every tag, with the slots after Long and Double empty.
    const ConstantPool& pool = *info.constantPool;
    // Index 0 is not an entry in the class-file format, so looking it up gives null and not an
    // exception.
    EXPECT_EQ(pool.find(0), nullptr);
    ASSERT_NE(entryAs<CPEInteger>(info, ix.integer), nullptr);
    EXPECT_EQ(entryAs<CPEInteger>(info, ix.integer)->value, -42);
    ASSERT_NE(entryAs<CPELong>(info, ix.longInteger), nullptr);
    EXPECT_EQ(entryAs<CPELong>(info, ix.longInteger)->value, 1234567890123LL);
    EXPECT_EQ(pool.find(ix.longInteger + 1), nullptr);
    ASSERT_NE(entryAs<CPEFloat>(info, ix.floating), nullptr);
    // The floating-point samples 1.5, 2.25 and -0.5 have exact binary forms, so comparing with
    // equality is sound.
    EXPECT_EQ(entryAs<CPEFloat>(info, ix.floating)->value, 1.5f);
    ASSERT_NE(entryAs<CPEDouble>(info, ix.middleDouble), nullptr);
    EXPECT_EQ(entryAs<CPEDouble>(info, ix.middleDouble)->value, 2.25);
    EXPECT_EQ(pool.find(ix.middleDouble + 1), nullptr);
    ASSERT_NE(entryAs<CPEDouble>(info, ix.lastDouble), nullptr);
    EXPECT_EQ(entryAs<CPEDouble>(info, ix.lastDouble)->value, -0.5);
    ASSERT_NE(entryAs<CPEUnicode>(info, ix.unicode), nullptr);
    EXPECT_EQ(entryAs<CPEUnicode>(info, ix.unicode)->bytes, (std::vector<std::uint8_t>{'A', 0xFF, 'b'}));
    // The text keeps the raw byte 0xFF without converting it. The literal is split because "\xFFb"
    // would be read as one longer hex escape, b being a hex digit.
    EXPECT_EQ(entryAs<CPEUnicode>(info, ix.unicode)->getText(), "A\xFF"
                                                                "b");
    ASSERT_NE(entryAs<CPEString>(info, ix.string), nullptr);
    EXPECT_EQ(pool.find(ix.string)->getText(), "hello");
    ASSERT_NE(entryAs<CPEFieldRef>(info, ix.fieldRef), nullptr);
    // The text of a member reference is class, dot, name and descriptor, with nothing between the
    // last two: "count" and "I" give "countI".
    EXPECT_EQ(pool.find(ix.fieldRef)->getText(), "com/velk/test/Sample.countI");
    ASSERT_NE(entryAs<CPEMethodRef>(info, ix.methodRef), nullptr);
    EXPECT_EQ(pool.find(ix.methodRef)->getText(), "java/lang/Object.<init>()V");
    ASSERT_NE(entryAs<CPEInterfaceMethodRef>(info, ix.interfaceMethodRef), nullptr);
    EXPECT_EQ(pool.find(ix.interfaceMethodRef)->getText(), "java/lang/Runnable.run()V");
    ASSERT_NE(entryAs<CPENameAndType>(info, ix.nameAndType), nullptr);
    EXPECT_EQ(pool.find(ix.nameAndType)->getText(), "ratioD");

    // Compares addresses: thisClass and superClass point at the pool's own entries, so they are
    // usable only as long as the pool lives.
    EXPECT_EQ(info.thisClass, pool.find(ix.thisClass));
    EXPECT_EQ(info.superClass, pool.find(ix.superClass));
    ASSERT_EQ(info.interfaces.size(), 1u);
    EXPECT_EQ(info.interfaces[0]->getText(), "java/lang/Runnable");

    // Fields: Synthetic and Deprecated with a declared length but no content read nothing.
    ASSERT_EQ(info.fields.size(), 2u);
    const FieldInfo& count = *info.fields[0];
    // Positions count from zero in file order; the second method below has position 1.
    EXPECT_EQ(count.position, 0);
    // 0x0009 is public (0x0001) plus static (0x0008).
    EXPECT_EQ(count.accessFlags, 0x0009);
    EXPECT_EQ(pool.find(count.nameIndex)->getText(), "count");
    EXPECT_TRUE(count.hasConstantValue);
    EXPECT_TRUE(count.synthetic);
    EXPECT_FALSE(count.deprecated);
    ASSERT_NE(nth<AttributeSynthetic>(count.attributes, 1), nullptr);
    // Had the reader skipped the declared length, it would have taken bytes belonging to whatever
    // follows, and the rest of the class would be read from the wrong place.
    EXPECT_EQ(count.attributes[1]->length, 0);
    EXPECT_EQ(count.attributes[1]->name, "Synthetic");
    const FieldInfo& ratio = *info.fields[1];
    EXPECT_TRUE(ratio.deprecated);
    EXPECT_FALSE(ratio.hasConstantValue);
    ASSERT_NE(nth<AttributeDeprecated>(ratio.attributes, 0), nullptr);
    EXPECT_EQ(ratio.attributes[0]->length, 0);

    // Methods.
    ASSERT_EQ(info.methods.size(), 2u);
    EXPECT_EQ(pool.find(info.methods[0]->nameIndex)->getText(), "<init>");
    const MethodInfo& run = *info.methods[1];
    EXPECT_EQ(run.position, 1);
    EXPECT_EQ(run.attributeCount, 4);
    // The method is searched for its Code attribute; the result is null-checked because everything
    // below goes through it.
    const AttributeCode* code = run.findCode();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->max_stack, 3);
    EXPECT_EQ(code->max_locals, 4);
    EXPECT_EQ(code->code, sampleRunCode(ix));
    EXPECT_EQ(code->codeLength, 20);
    ASSERT_EQ(code->exceptionTable.size(), 1u);
    // Offset 18 is the iload_3 just before the final ireturn; the stack map frame checked below
    // describes the same offset.
    EXPECT_EQ(code->exceptionTable[0]->handler_pc, 18);
    EXPECT_EQ(code->exceptionTable[0]->catch_type, ix.superClass);
    ASSERT_EQ(code->attributes.size(), 5u);
    // The second local variable table is the remembered one.
    EXPECT_EQ(code->localVariableTable, code->attributes[3].get());
    ASSERT_EQ(code->localVariableTable->entries.size(), 4u);
    // The short text turns the descriptor into a Java type name, so "I" reads as "int".
    EXPECT_EQ(code->localVariableTable->entries[3]->getShortText(), "Local int copy");
    // The shortcut members point into the attribute list and own nothing; comparing addresses
    // proves that no second object was made.
    EXPECT_EQ(code->lineNumberTable, code->attributes[0].get());
    EXPECT_EQ(code->lineNumberTable->entries[2]->line_number, 12);
    ASSERT_EQ(code->stackMap, code->attributes[2].get());
    const StackMapEntry& frame = *code->stackMap->entries.at(0);
    EXPECT_EQ(frame.offset, 18);
    ASSERT_EQ(frame.locals.size(), 4u);
    // An object type is written as tag 7 followed by the class's pool index, high byte first:
    // index 0x0012 would give 7, 0x00, 0x12.
    EXPECT_EQ(frame.locals[0]->toBytes(), (std::vector<std::uint8_t>{7, static_cast<std::uint8_t>(ix.thisClass >> 8),
                                                                     static_cast<std::uint8_t>(ix.thisClass)}));
    EXPECT_NE(dynamic_cast<const StackMapEntry::TyInteger*>(frame.locals[1].get()), nullptr);
    EXPECT_TRUE(frame.stack.empty());
    // An attribute with a name the reader does not know is not an error: its name and raw bytes
    // are kept.
    const auto* note = nth<AttributeUnknown>(code->attributes, 4);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->name, "Velk.CodeNote");
    EXPECT_EQ(note->content, (std::vector<std::uint8_t>{1, 2}));

    const auto* exceptions = nth<AttributeExceptions>(run.attributes, 1);
    ASSERT_NE(exceptions, nullptr);
    // The exceptions are kept as pool indexes, to be resolved when their text is wanted.
    EXPECT_EQ(exceptions->exceptionIndexes, (std::vector<std::int32_t>{ix.interfaceClass}));

    // Method annotations: every element-value tag, nested twice.
    const auto* methodAnnotations = nth<AttributeRuntimeVisibleAnnotations>(run.attributes, 2);
    ASSERT_NE(methodAnnotations, nullptr);
    // The length is 0 although an annotation with thirteen pairs was read, so it can't be used as
    // the size of this attribute's content.
    EXPECT_EQ(methodAnnotations->length, 0);
    ASSERT_EQ(methodAnnotations->annotations.size(), 1u);
    const AnnotationInfo& everything = *methodAnnotations->annotations[0];
    // An annotation remembers the address of its ClassInfo, so that object has to stay where it
    // was built for as long as the annotation is used.
    EXPECT_EQ(everything.owner, &info);
    EXPECT_EQ(pool.find(everything.type_index)->getText(), "Lcom/velk/test/Everything;");
    ASSERT_EQ(everything.elementValuePairs.size(), 13u);
    // The pairs appear in the order of this string, which explains the fixed indexes further down:
    // 3 is 'F', 9 is 'e', 10 is 'c', 11 is '[' and 12 is '@'.
    const std::string tags = "BCDFIJSZsec[@";
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(everything.elementValuePairs[i]->tag, tags[i]) << i;
        EXPECT_TRUE(everything.elementValuePairs[i]->named);
    }
    // Which index member holds the value depends on the tag: a constant uses const_value_index, an
    // enum enum_const_name_index, a class class_info_index.
    EXPECT_EQ(pool.find(everything.elementValuePairs[3]->const_value_index)->getText(), "1.5");
    EXPECT_EQ(pool.find(everything.elementValuePairs[9]->enum_const_name_index)->getText(), "RED");
    EXPECT_EQ(pool.find(everything.elementValuePairs[10]->class_info_index)->getText(), "Ljava/lang/String;");
    const ElementValue& array = *everything.elementValuePairs[11];
    ASSERT_EQ(array.numValues, 2u);
    // Values inside an array have no element name, unlike the pairs of an annotation, and are
    // marked as such.
    EXPECT_FALSE(array.values[0]->named);
    const AnnotationInfo& middle = *everything.elementValuePairs[12]->annotation;
    // The middle annotation reaches nested annotations by both routes: directly in its first pair,
    // and as a member of the array in its second.
    ASSERT_EQ(middle.elementValuePairs.size(), 2u);
    const AnnotationInfo& innermost = *middle.elementValuePairs[0]->annotation;
    EXPECT_EQ(pool.find(innermost.type_index)->getText(), "Lcom/velk/test/Inner;");
    EXPECT_EQ(innermost.elementValuePairs[0]->tag, 'I');
    EXPECT_EQ(middle.elementValuePairs[1]->values[0]->tag, '@');
    EXPECT_EQ(middle.elementValuePairs[1]->values[1]->tag, 's');

    const auto* parameters = nth<AttributeRuntimeVisibleParameterAnnotations>(run.attributes, 3);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->numParameters, 2);
    EXPECT_EQ(parameters->annotations.size(), 2u);

    // Class attributes.
    ASSERT_EQ(info.attributes.size(), 7u);
    EXPECT_NE(nth<AttributeSourceFile>(info.attributes, 0), nullptr);
    const auto* inner = nth<AttributeInnerClasses>(info.attributes, 1);
    ASSERT_NE(inner, nullptr);
    // 0x0609 is public (0x0001), static (0x0008), interface (0x0200) and abstract (0x0400); the
    // text test expects the same flags as words.
    EXPECT_EQ(inner->classes.at(0)->inner_class_access_flags, 0x0609);
    ASSERT_NE(nth<AttributeRuntimeVisibleAnnotations>(info.attributes, 2), nullptr);
    EXPECT_EQ(nth<AttributeRuntimeVisibleAnnotations>(info.attributes, 2)->numAnnotations, 2u);
    EXPECT_NE(nth<AttributeRuntimeInvisibleAnnotations>(info.attributes, 3), nullptr);
    const auto* custom = nth<AttributeUnknown>(info.attributes, 4);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->length, 3);
    EXPECT_EQ(custom->content, (std::vector<std::uint8_t>{0x0A, 0xB0, 0xFF}));
    EXPECT_TRUE(info.synthetic);
    EXPECT_TRUE(info.deprecated);
    EXPECT_EQ(info.attributes[5]->length, 0);
    EXPECT_EQ(info.attributes[6]->length, 0);
}

// Pins the exact wording of the three text forms: getText gives the bare value, getDescription a
// readable phrase, and dump the detailed form with tags and indexes. Pool indexes in the expected
// strings are computed from the sample, so adding entries to it does not break them.
TEST(ClassFileRoundTrip, TextFormsOfTheSample) {
    SampleIndexes ix{};
    const auto info = readClass(makeSampleClass(false, &ix));
    const ConstantPool& pool = *info->constantPool;

    EXPECT_EQ(dumpText(*pool.find(ix.integer)), "{tag=Integer; value=-42}");
    EXPECT_EQ(pool.find(ix.integer)->getDescription(), "Integer -42");
    EXPECT_EQ(dumpText(*pool.find(ix.longInteger)), "{tag=Long; value=1234567890123}");
    EXPECT_EQ(dumpText(*pool.find(ix.floating)), "{tag=Float; value=1.5}");
    EXPECT_EQ(pool.find(ix.middleDouble)->getDescription(), "Double 2.25");
    EXPECT_EQ(dumpText(*pool.find(ix.unicode)), "A\xFF"
                                                "b[Unicode]");
    EXPECT_EQ(pool.find(ix.string)->getDescription(), "\"hello\"");
    EXPECT_EQ(
        dumpText(*pool.find(ix.thisClass)),
        "{tag=Class; name_index=" + std::to_string(static_cast<const CPEClass*>(pool.find(ix.thisClass))->name_index) +
            " [com/velk/test/Sample]}");
    // Descriptions use dots where the stored name has slashes.
    EXPECT_EQ(pool.find(ix.thisClass)->getDescription(), "Class com.velk.test.Sample");
    // A constructor is described by its class name alone; neither "<init>" nor the return type V
    // appears.
    EXPECT_EQ(pool.find(ix.methodRef)->getDescription(), "Method java.lang.Object()");
    EXPECT_EQ(pool.find(ix.nameAndType)->getDescription(), "double ratio");
    // A field reference has an empty description, which is why the getstatic line of the listing
    // below ends in "<>".
    EXPECT_EQ(pool.find(ix.fieldRef)->getDescription(), "");

    const MethodInfo& run = *info->methods[1];
    const AttributeCode& code = *run.findCode();
    EXPECT_EQ(
        dumpText(*code.localVariableTable->entries[1]),
        "            start_pc=0;\n            length=20;\n            name_index=" +
            std::to_string(code.localVariableTable->entries[1]->name_index) + " [number];\n" +
            "            descriptor_index=" + std::to_string(code.localVariableTable->entries[1]->descriptor_index) +
            " [I];\n            index=1;\n");

    const std::string fieldRef = std::to_string(ix.fieldRef);
    const std::string longRef = std::to_string(ix.longInteger);
    const std::string imRef = std::to_string(ix.interfaceMethodRef);
    std::ostringstream listing;
    code.writeListing(listing);
    // Each line starts with its offset, right-aligned in seven columns, and offsets grow by the
    // instruction's length. The three-byte iinc at 2 is followed by 5, the three-byte ldc2_w at 9
    // by 12, and the five-byte invokeinterface at 13 by 18. Instructions that imply a slot also
    // show its variable: iload_1 gives slot 1, "number", and iload_3 gives slot 3, "copy". The
    // iinc line names its slot by number only.
    EXPECT_EQ(listing.str(), "\n      0 iload_1  <Local int number>"
                             "\n      1 istore_3  <Local int copy>"
                             "\n      2 iinc 3 1"
                             "\n      5 getstatic #" +
                                 fieldRef +
                                 " <>"
                                 "\n      8 pop "
                                 "\n      9 ldc2_w #" +
                                 longRef +
                                 " <Long 1234567890123>"
                                 "\n     12 pop2 "
                                 "\n     13 invokeinterface (args 1) #" +
                                 imRef +
                                 " <>"
                                 "\n     18 iload_3  <Local int copy>"
                                 "\n     19 ireturn ");

    const auto* custom = dynamic_cast<const AttributeUnknown*>(info->attributes[4].get());
    EXPECT_EQ(dumpText(*custom), "\n0A B0 FF ");

    // Every text form of the sample works; pointers are masked.
    for (const auto& entry : pool.entries) {
        if (entry) {
            // The results are dropped on purpose; an exception from one of these calls is what
            // would fail the test.
            entry->getText();
            entry->getDescription();
            dumpText(*entry);
        }
    }
    // Addresses differ from run to run, so they are replaced by PTR before the text is compared.
    const std::string codeText = maskPointers(dumpText(code));
    EXPECT_NE(codeText.find("name=Code; attribute_length="), std::string::npos);
    EXPECT_NE(codeText.find("; max_stack=3; max_locals=4; code_length=20; exception_table_length=1;\n"
                            "          exceptions={\nPTR          }\n          code={\n      0 iload_1"),
              std::string::npos);
    EXPECT_NE(codeText.find("          attributes_count=5;\n          attributes={\n        [0]={name=LineNumberTable"),
              std::string::npos);
    const std::string stackMapText = maskPointers(dumpText(*code.stackMap));
    EXPECT_EQ(stackMapText, "name=StackMap; attribute_length=" + std::to_string(code.stackMap->length) +
                                "; numberOfEntries=1; entries={\n          [0]={\nPTR          };\n      }\n    }");
    const std::string annotationText = dumpText(*run.attributes[2]);
    EXPECT_NE(annotationText.find("name=RuntimeVisibleAnnotations; attribute_length=0; num_annotations=1; "
                                  "annotations={\n          [0]={\ntype_index="),
              std::string::npos);
    // The pairs for B and C both show -42, taken from the Integer entry their index refers to.
    EXPECT_NE(annotationText.find(" [0]={name=b; tag='B' [-42]}; [1]={name=c; tag='C' [-42]};"), std::string::npos);
    EXPECT_NE(annotationText.find("[9]={name=en; tag='e' [Lcom/velk/test/Color; RED]};"), std::string::npos);
    // Array members are printed without "name=", matching their unnamed state after reading.
    EXPECT_NE(annotationText.find("[11]={name=arr; tag='['; num_values=2; values= [0]={tag='I' [-42]}; [1]={tag='I' "
                                  "[-42]};};"),
              std::string::npos);
    EXPECT_NE(annotationText.find("tag='@' [type_index="), std::string::npos);
    EXPECT_TRUE(annotationText.ends_with("};\n      }\n    }"));
    using AttributeList = std::vector<std::unique_ptr<Attribute>>;
    // The loop goes over pointers to the lists because vectors of unique_ptr can't be copied into
    // an initializer list.
    for (const AttributeList* list :
         std::initializer_list<const AttributeList*>{&info->attributes, &run.attributes, &info->fields[0]->attributes})
        for (const auto& attribute : *list)
            dumpText(*attribute);

    const std::string innerText = dumpText(*info->attributes[1]);
    EXPECT_NE(innerText.find("inner_class_access_flags=public static interface abstract ;\n            }}"),
              std::string::npos);
    EXPECT_EQ(dumpText(*info->attributes[0]),
              "name=SourceFile; attribute_length=2; source_file_index=" +
                  std::to_string(static_cast<const AttributeSourceFile*>(info->attributes[0].get())->sourceFileIndex) +
                  " [Sample.srl]");
}

// The JDK's disassembler reads the well-formed variant without complaint.
TEST(ClassFileRoundTrip, JavapReadsTheWellFormedVariant) {
    // The javap under JAVA_HOME is preferred and the search path comes second. With neither
    // present the name stays empty and the test is skipped, not failed.
    std::string javap;
    if (const char* home = std::getenv("JAVA_HOME"); home && std::filesystem::exists(std::string(home) + "/bin/javap"))
        javap = std::string(home) + "/bin/javap";
    else if (std::system("command -v javap >/dev/null 2>&1") == 0)
        javap = "javap";
    if (javap.empty())
        GTEST_SKIP() << "no JDK found";

    const gnrtest::ClassFileWriter writer = makeSampleClass(true);
    EXPECT_NO_THROW(readClass(writer));

    gnrtest::TempDir dir;
    const auto classFile = dir / "Sample.class";
    {
        // The inner block closes the stream, which flushes the file before javap opens it. Binary
        // mode keeps bytes such as 0x0A unchanged on every platform.
        std::ofstream out(classFile, std::ios::binary);
        out << writer.str();
    }
    const auto output = dir / "javap.txt";
    // The order of the redirections matters: stdout goes to the file first, then stderr joins it,
    // so complaints end up in the text searched below.
    const std::string command = javap + " -v '" + classFile.string() + "' > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << text;
    // Leaving off the first letter lets one search match both "Error" and "error"; "nvalid" works
    // the same way.
    EXPECT_EQ(text.find("rror"), std::string::npos) << text;
    EXPECT_EQ(text.find("nvalid"), std::string::npos) << text;
    EXPECT_NE(text.find("RuntimeVisibleAnnotations"), std::string::npos) << text;
    EXPECT_NE(text.find("com.velk.test.Everything"), std::string::npos) << text;
}

// Checks the table where its naming changes. Opcodes 203 and 253, the two ends of the reserved
// range, have their own number in the name, while 202, 254 and 255 around them have proper names.
TEST(InstructionTable, HasAMnemonicForEveryOpcode) {
    const auto& table = instructionTable();
    EXPECT_EQ(table[0].mnemonic, "nop");
    EXPECT_EQ(table[132].mnemonic, "iinc");
    EXPECT_EQ(table[186].mnemonic, "xxxunusedxxx");
    EXPECT_EQ(table[189].mnemonic, "anewarray class");
    EXPECT_EQ(table[201].mnemonic, "jsr_w");
    EXPECT_EQ(table[202].mnemonic, "breakpoint");
    EXPECT_EQ(table[203].mnemonic, "rserved203");
    EXPECT_EQ(table[253].mnemonic, "rserved253");
    EXPECT_EQ(table[254].mnemonic, "impdep1");
    EXPECT_EQ(table[255].mnemonic, "impdep2");
}

TEST(InstructionTable, OperandFormsFollowTheOpcodes) {
    struct Case {
        int opcode;
        OperandForm form;
        int slot;
    };
    // The slot matters for the implicit local forms, where four neighbouring opcodes stand for
    // slots 0 to 3. Loads start at 26, so 45 is (45 - 26) % 4 = 3; stores start at 59, so 63 gives
    // 0 and 78 gives 3. The other forms expect slot 0.
    const Case cases[] = {
        {0, OperandForm::None, 0},
        {16, OperandForm::Byte, 0},
        {17, OperandForm::Short, 0},
        {18, OperandForm::PoolU1, 0},
        {19, OperandForm::PoolU2, 0},
        {21, OperandForm::Local, 0},
        {26, OperandForm::ImplicitLocal, 0},
        {45, OperandForm::ImplicitLocal, 3},
        {63, OperandForm::ImplicitLocal, 0},
        {78, OperandForm::ImplicitLocal, 3},
        {132, OperandForm::Iinc, 0},
        {153, OperandForm::Branch2, 0},
        {169, OperandForm::Local, 0},
        {170, OperandForm::TableSwitch, 0},
        {171, OperandForm::LookupSwitch, 0},
        {185, OperandForm::InvokeInterface, 0},
        {186, OperandForm::None, 0},
        {188, OperandForm::NewArray, 0},
        {189, OperandForm::PoolU2, 0},
        {196, OperandForm::Wide, 0},
        {197, OperandForm::MultiANewArray, 0},
        {199, OperandForm::Branch2, 0},
        {201, OperandForm::Branch4, 0},
        {254, OperandForm::None, 0},
    };
    const auto& table = instructionTable();
    for (const Case& c : cases) {
        EXPECT_EQ(table[c.opcode].form, c.form) << c.opcode;
        EXPECT_EQ(table[c.opcode].implicitSlot, c.slot) << c.opcode;
    }
}

} // namespace
} // namespace srb::test

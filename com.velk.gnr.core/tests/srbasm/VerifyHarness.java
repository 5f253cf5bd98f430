import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;

// Defines each class file given on the command line in a loader of its own and forces its
// verification. Every other class under com.velk is answered with an empty stub class, so rule
// files link without the runtime. Prints "OK <file>" or "FAIL <file>: <reason>" per file and
// exits with 1 when any file fails.
public class VerifyHarness {
    static final class Loader extends ClassLoader {
        Loader() { super(VerifyHarness.class.getClassLoader()); }

        Class<?> define(byte[] bytes) { return defineClass(null, bytes, 0, bytes.length); }

        @Override
        protected Class<?> findClass(String name) throws ClassNotFoundException {
            if (!name.startsWith("com.velk."))
                throw new ClassNotFoundException(name);
            byte[] stub = stub(name.replace('.', '/'));
            return defineClass(name, stub, 0, stub.length);
        }
    }

    static byte[] stub(String internalName) {
        try {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            DataOutputStream out = new DataOutputStream(bytes);
            out.writeInt(0xCAFEBABE);
            out.writeShort(0);
            out.writeShort(49);
            out.writeShort(5);
            out.writeByte(1);
            out.writeUTF(internalName);
            out.writeByte(7);
            out.writeShort(1);
            out.writeByte(1);
            out.writeUTF("java/lang/Object");
            out.writeByte(7);
            out.writeShort(3);
            out.writeShort(0x0021);
            out.writeShort(2);
            out.writeShort(4);
            out.writeShort(0);
            out.writeShort(0);
            out.writeShort(0);
            out.writeShort(0);
            return bytes.toByteArray();
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    public static void main(String[] args) throws IOException {
        boolean failed = false;
        for (String file : args) {
            try {
                Class<?> c = new Loader().define(Files.readAllBytes(Paths.get(file)));
                c.getDeclaredMethods();
                System.out.println("OK " + file);
            } catch (Throwable t) {
                failed = true;
                System.out.println("FAIL " + file + ": " + t);
            }
        }
        System.exit(failed ? 1 : 0);
    }
}

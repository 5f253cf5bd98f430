package rcptest;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import org.tarnwick.rcp.Log;
import org.tarnwick.util.SystemInfo;

/** Log forwarding and the SystemInfo natives in a real VM; the argument names the case. */
public final class RcpJvmTest {
    private RcpJvmTest() {}

    private static void check(boolean condition, String what) {
        if (!condition) {
            throw new AssertionError(what);
        }
    }

    private static void checkEquals(Object expected, Object actual, String what) {
        if (!expected.equals(actual)) {
            String e = String.valueOf(expected);
            String a = String.valueOf(actual);
            throw new AssertionError(what + ": expected <" + shorten(e) + "> but was <" + shorten(a) + ">");
        }
    }

    private static String shorten(String s) {
        return s.length() <= 200 ? s : s.substring(0, 200) + "... (" + s.length() + " characters)";
    }

    private static Log.Entry only(List<Log.Entry> entries, String what) {
        checkEquals(1, entries.size(), what + ": number of calls");
        return entries.get(0);
    }

    private static String repeat(char c, int n) {
        char[] text = new char[n];
        Arrays.fill(text, c);
        return new String(text);
    }

    /** Ids, severities, flags and the UTF-16 of what arrives. */
    private static void forwarding() {
        Natives.warnThroughLibraryLog("library log", true);
        Log.Entry e = only(Log.take(), "THERCPLogger::mLog.warning");
        checkEquals("log", e.kind, "kind");
        checkEquals(2, e.severity, "severity");
        checkEquals("com.halvorn.rcp", e.id, "id");
        checkEquals("library log", e.text, "message");
        checkEquals(true, e.flag, "flag");

        Natives.logAs("x", 4, "first record".getBytes(StandardCharsets.UTF_8), false);
        e = only(Log.take(), "a Log named x");
        checkEquals("x", e.id, "id of a Log made after load");
        checkEquals(4, e.severity, "severity");
        checkEquals(false, e.flag, "flag");

        checkEquals("@666_BC_RELEASE@666_CC_OPT@666_F_HAVOC|@666_BC_RELEASE@666_CC_OPT@666_F_HAVOC",
                Natives.buildTags(), "dummy_function of both libraries");

        byte[] odd = {(byte) 0xF0, (byte) 0x9F, (byte) 0x98, (byte) 0x80, 'a', (byte) 0xFF};
        Natives.logAs("utf", 1, odd, false);
        checkEquals("\uD83D\uDE00a\uFFFD", only(Log.take(), "odd bytes").text, "U+1F600 and 0xFF");
    }

    /** The sizes at which text is replaced. */
    private static void limits() {
        Natives.logAs("limit", 1, repeat('a', 16383).getBytes(StandardCharsets.US_ASCII), false);
        checkEquals(repeat('a', 16383), only(Log.take(), "16383").text, "a message of 16383 characters");
        Natives.logAs("limit", 1, repeat('a', 16384).getBytes(StandardCharsets.US_ASCII), false);
        checkEquals("Error Message too long, dropped", only(Log.take(), "16384").text,
                "a message of 16384 characters");

        Natives.consoleOut(100000);
        Log.Entry e = only(Log.take(), "console output of 100000");
        checkEquals("out", e.kind, "kind");
        checkEquals("out", e.id, "tag");
        checkEquals("1:" + repeat('x', 100000) + ":2", e.text, "console output of 100000 characters");
        Natives.consoleOut(8 * 1024 * 1024 - 5);
        checkEquals(8 * 1024 * 1024 - 1, only(Log.take(), "just under 8 MiB").text.length(),
                "console output that fits 8 MiB");
        Natives.consoleOut(8 * 1024 * 1024);
        checkEquals("[ERROR] Output too long, dropped.", only(Log.take(), "8 MiB").text,
                "console output of 8 MiB");

        Natives.consoleErr(16383);
        e = only(Log.take(), "consoleErr 16383");
        checkEquals("err", e.kind, "kind");
        checkEquals(repeat('y', 16383), e.text, "console error output of 16383 characters");
        Natives.consoleErr(16384);
        checkEquals("[ERROR] Output too long, dropped.", only(Log.take(), "consoleErr 16384").text,
                "console error output of 16384 characters");
    }

    /** 8 native threads log 10000 records while the Java log throws for one of them. */
    private static void threads() {
        Log.throwOn = "0:5";
        Natives.logFromNativeThreads(8, 1250, "0:5");
        List<Log.Entry> entries = Log.take();
        checkEquals(8 * 1250 - 1, entries.size(), "records that arrived");
        Map<String, Integer> perThread = new HashMap<>();
        Set<String> seen = new HashSet<>();
        for (Log.Entry e : entries) {
            perThread.merge(e.id, 1, Integer::sum);
            check(seen.add(e.text), "a record arrived twice: " + e.text);
        }
        for (int t = 0; t < 8; ++t) {
            checkEquals(t == 0 ? 1249 : 1250, perThread.getOrDefault("thread-" + t, 0), "records of thread-" + t);
        }
        check(!seen.contains("0:5"), "the refused record");
        check(seen.contains("0:6"), "the record after the refused one");

        // From a Java thread: the exception thrown by log() does not reach this caller.
        Log.throwOn = "from java";
        Natives.logAs("java", 2, "from java".getBytes(StandardCharsets.UTF_8), false);
        Log.throwOn = null;
        Natives.logAs("java", 2, "after".getBytes(StandardCharsets.UTF_8), false);
        checkEquals("after", only(Log.take(), "after the refused record").text, "next record");
    }

    /** Native threads that logged are detached when they end, and the VM exits after main. */
    private static void exit() throws InterruptedException {
        Natives.logFromNativeThreads(4, 10, "none");
        List<Log.Entry> entries = Log.take();
        checkEquals(40, entries.size(), "records");
        Set<Thread> threads = new HashSet<>();
        for (Log.Entry e : entries) {
            threads.add(e.thread);
        }
        checkEquals(4, threads.size(), "Java threads of the native threads");
        for (Thread t : threads) {
            t.join(10000);
            check(!t.isAlive(), "the Java thread of an ended native thread is still alive: " + t);
        }
        // main returns now; a thread left attached would be the only thing that keeps the VM.
    }

    private static String vendor() throws IOException {
        for (String line : Files.readAllLines(Paths.get("/proc/cpuinfo"))) {
            if (line.startsWith("vendor_id")) {
                return line.substring(line.indexOf(':') + 1).trim();
            }
        }
        throw new AssertionError("no vendor_id in /proc/cpuinfo");
    }

    private static String registers(int... words) {
        StringBuilder text = new StringBuilder();
        for (int w : words) {
            for (int b = 0; b < 4; ++b) {
                text.append((char) ((w >>> (8 * b)) & 0xff));
            }
        }
        return text.toString();
    }

    /** The SystemInfo natives, with short and null arrays. */
    private static void systemInfo() throws IOException {
        int[] three = {7, 8, 9};
        SystemInfo.getCPUInfo(three, 0);
        check(Arrays.equals(new int[] {7, 8, 9}, three), "three elements stay untouched");
        int[] four = {-1, -1, -1, -1};
        SystemInfo.getCPUInfo(four, 0);
        check(four[0] > 0, "highest standard leaf");
        checkEquals(vendor(), registers(four[1], four[3], four[2]), "vendor of leaf 0");
        checkEquals(-1L, SystemInfo.getFreeGPUMemory(), "free GPU memory");
        checkEquals(-1L, SystemInfo.getTotalGPUMemory(), "total GPU memory");
        check(SystemInfo.getFreePhysicalMemory() > 0, "free physical memory");

        SystemInfo.getCPUInfo(null, 0);
        SystemInfo.setSysColors(null, null);
        int[] elements = {1, 2};
        int[] colours = {0x102030, 0x405060};
        SystemInfo.setSysColors(elements, null);
        SystemInfo.setSysColors(null, colours);
        SystemInfo.setSysColors(elements, colours);
        check(Arrays.equals(new int[] {1, 2}, elements), "elements unchanged");
        check(Arrays.equals(new int[] {0x102030, 0x405060}, colours), "colours unchanged");
    }

    public static void main(String[] args) throws Exception {
        switch (args.length > 0 ? args[0] : "") {
            case "forwarding":
                forwarding();
                break;
            case "limits":
                limits();
                break;
            case "threads":
                threads();
                break;
            case "exit":
                exit();
                break;
            case "systeminfo":
                systemInfo();
                break;
            default:
                throw new AssertionError("unknown case " + Arrays.toString(args));
        }
        System.out.println(args[0] + ": passed");
    }
}

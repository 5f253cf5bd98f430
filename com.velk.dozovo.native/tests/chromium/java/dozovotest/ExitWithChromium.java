package dozovotest;

import com.velk.dozovo.Chromium;

import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;

// Runs a second VM (args: the java program, the tests' Chromium) that starts the engine and leaves main with it running; that VM must end with
// status 0, and no process may then remain that names its profile folder.
public final class ExitWithChromium {
    public static void main(String[] args) throws Exception {
        if (args.length == 2 && args[0].equals("child")) {
            System.loadLibrary("com_velk_dozovo");
            if (!new Chromium().browser_initialize("en-US", "/opt/lib", args[1], true, 0)) {
                throw new AssertionError("browser_initialize answered false");
            }
            return;
        }
        Path dir = Files.createTempDirectory("dozovo-vm-exit");
        String profile = dir.resolve("browser").toString();
        List<String> command = new ArrayList<>(List.of(args[0], "-Xcheck:jni",
                "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", System.getProperty("java.class.path"), ExitWithChromium.class.getName(), "child", profile));
        ProcessBuilder builder = new ProcessBuilder(command).inheritIO();
        builder.environment().put("DOZOVO_CHROMIUM", args[1]);
        Process child = builder.start();
        if (!child.waitFor(240, TimeUnit.SECONDS)) {
            child.destroyForcibly();
            throw new AssertionError("the VM with the engine running did not end");
        }
        if (child.exitValue() != 0) {
            throw new AssertionError("the VM ended with " + child.exitValue());
        }
        long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
        List<String> left;
        while (!(left = mentioning(profile)).isEmpty()) {
            if (System.nanoTime() > end) {
                throw new AssertionError("processes left with the profile folder: " + left);
            }
            Thread.sleep(100);
        }
        System.out.println("the VM ended and took the engine with it");
    }

    private static List<String> mentioning(String text) throws Exception {
        List<String> found = new ArrayList<>();
        try (DirectoryStream<Path> procs = Files.newDirectoryStream(Paths.get("/proc"), "[0-9]*")) {
            for (Path p : procs) {
                try {
                    String cmdline = new String(Files.readAllBytes(p.resolve("cmdline")), StandardCharsets.UTF_8);
                    String stat = new String(Files.readAllBytes(p.resolve("stat")), StandardCharsets.UTF_8);
                    boolean zombie = stat.substring(stat.lastIndexOf(')') + 2).startsWith("Z");
                    if (cmdline.contains(text) && !zombie) {
                        found.add(p.getFileName().toString());
                    }
                } catch (java.io.IOException gone) {
                    // the process ended meanwhile
                }
            }
        }
        return found;
    }
}

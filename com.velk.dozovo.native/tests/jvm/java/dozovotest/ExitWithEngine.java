package dozovotest;

import com.velk.dozovo.Chromium;

import java.nio.file.Files;
import java.nio.file.Path;

// Loads the library (every callback method present), starts the engine and returns from main with
// the engine thread still running: the VM must end normally, with status 0.
public final class ExitWithEngine {
    public static void main(String[] args) throws Exception {
        System.loadLibrary("com_velk_dozovo");
        Path cache = Files.createTempDirectory("dozovo-exit").resolve("browser");
        if (!new Chromium().browser_initialize("en-US", "/opt/lib", cache.toString(), true, 0)) {
            throw new AssertionError("browser_initialize answered false");
        }
        System.out.println("started; leaving main with the engine running");
    }
}

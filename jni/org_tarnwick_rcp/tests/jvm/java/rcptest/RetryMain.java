package rcptest;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * A missing Java log class: the record is dropped, and the class is looked for again at the next
 * record. This class names the log class only by reflection, so nothing loads it early.
 */
public final class RetryMain {
    private RetryMain() {}

    public static void main(String[] args) throws Exception {
        Path dir = Paths.get(System.getProperty("java.class.path"), "org", "tarnwick", "rcp");
        Path away = Files.createTempDirectory("rcp-log-class");
        List<String> files = new ArrayList<>();
        try (var list = Files.list(dir)) {
            list.forEach(p -> files.add(p.getFileName().toString()));
        }
        for (String f : files) {
            Files.move(dir.resolve(f), away.resolve(f));
        }
        Natives.logAs("early", 1, "dropped".getBytes(StandardCharsets.UTF_8), false);
        for (String f : files) {
            Files.move(away.resolve(f), dir.resolve(f));
        }
        Files.delete(away);
        Natives.logAs("late", 1, "arrives".getBytes(StandardCharsets.UTF_8), false);

        Class<?> log = Class.forName("org.tarnwick.rcp.Log");
        List<?> entries = (List<?>) log.getMethod("take").invoke(null);
        if (entries.size() != 1) {
            throw new AssertionError("expected one record, got " + entries.size());
        }
        Object entry = entries.get(0);
        Object id = entry.getClass().getField("id").get(entry);
        Object text = entry.getClass().getField("text").get(entry);
        if (!"late".equals(id) || !"arrives".equals(text)) {
            throw new AssertionError("expected late/arrives, got " + id + "/" + text);
        }
        System.out.println("retry: passed");
    }
}

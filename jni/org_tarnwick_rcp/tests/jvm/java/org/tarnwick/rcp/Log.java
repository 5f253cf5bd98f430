package org.tarnwick.rcp;

import java.util.ArrayList;
import java.util.List;

/** Stand-in for the application's log class: records every call it receives. */
public final class Log {
    /** One call received. */
    public static final class Entry {
        public final String kind;
        public final int severity;
        public final String id;
        public final String text;
        public final boolean flag;
        public final Thread thread;

        Entry(String kind, int severity, String id, String text, boolean flag) {
            this.kind = kind;
            this.severity = severity;
            this.id = id;
            this.text = text;
            this.flag = flag;
            this.thread = Thread.currentThread();
        }
    }

    private static final List<Entry> ENTRIES = new ArrayList<>();

    /** A message that makes log() throw instead of recording it. */
    public static volatile String throwOn = null;

    private Log() {}

    public static void log(int severity, String id, String message, boolean flag) {
        if (message.equals(throwOn)) {
            throw new IllegalStateException("refused on purpose: " + message);
        }
        add(new Entry("log", severity, id, message, flag));
    }

    public static void consoleOut(String tag, String text) {
        add(new Entry("out", 0, tag, text, false));
    }

    public static void consoleErr(String tag, String text) {
        add(new Entry("err", 0, tag, text, false));
    }

    private static void add(Entry entry) {
        synchronized (ENTRIES) {
            ENTRIES.add(entry);
        }
    }

    /** The calls received since the last take(), in order. */
    public static List<Entry> take() {
        synchronized (ENTRIES) {
            List<Entry> out = new ArrayList<>(ENTRIES);
            ENTRIES.clear();
            return out;
        }
    }
}

package com.velk.dozovo;

import java.util.ArrayList;
import java.util.List;

// A recording stand-in of the Java widget: every callback appends a line to `calls`, and the
// answers are scripted through the static fields. The build writes variants of this file, each
// without one of the callback methods (one method a line, each line holding its name and "(").
public class Chromium {
    public static class Callback {
        public final List<String> results = new ArrayList<>();
    }

    public static final List<String> calls = new ArrayList<>();
    public static boolean urlAnswer = false;
    public static String authAnswer = null;
    public static boolean cursorAnswer = false;
    public static boolean throwing = false;
    public static byte[] lastPixels = null;
    public static boolean functionEcho = true; // else functionAnswer is answered
    public static byte[] functionAnswer = null;

    private static synchronized void record(String line) {
        if (throwing) {
            throw new IllegalStateException("thrown by the stand-in: " + line);
        }
        calls.add(line);
    }

    public static synchronized String log() {
        return String.join("\n", calls);
    }

    public static synchronized void clear() {
        calls.clear();
    }

    public void on_after_created(long handle) { record("after_created " + handle); }
    public void on_window_close() { record("window_close"); }
    public boolean on_url_change(String url, boolean navigation) { record("url " + url + " " + navigation); return urlAnswer; }
    public void on_title_change(String title) { record("title " + title); }
    public void on_status_change(String status) { record("status " + status); }
    public boolean on_cursor_change(int cursor) { record("cursor " + cursor); return cursorAnswer; }
    public void on_progress_change(int progress) { record("progress " + progress); }
    public void on_popup_request(String url, boolean positionSet, int x, int y, boolean sizeSet, int width, int height) { record("popup " + url + " " + positionSet + " " + x + " " + y + " " + sizeSet + " " + width + " " + height); }
    public String on_auth_request() { record("auth"); return authAnswer; }
    public void on_evaluation_result(Callback callback, String result, int status) { record("evaluation " + result + " " + status); synchronized (Chromium.class) { callback.results.add(result + " " + status); } }
    public byte[] on_function_call(byte[] request) { StringBuilder b = new StringBuilder("function"); for (byte x : request) b.append(String.format(" %02x", x)); record(b.toString()); synchronized (Chromium.class) { return functionEcho ? request : functionAnswer; } }
    public void on_osr_paint(int width, int height, byte[] pixels) { record("paint " + width + " " + height); synchronized (Chromium.class) { lastPixels = pixels; } }

    public native boolean browser_initialize(String locale, String libraryPath, String cachePath, boolean windowless, int debugPort);
    public native boolean browser_shutdown();
    public native long browser_create(long parentWindow, String url);
    public native boolean browser_close(long handle, boolean force);
    public native boolean browser_set_html(long handle, String html);
}

package com.velk.kovabaseapi;

public class Driver {
    static {
        System.loadLibrary("com_velk_kovabaseapi");
    }

    public native int ClearErrors();
    public native int DeleteGeodatabase(char[] path);
    public native int OpenGeodatabase(char[] path, Geodatabase geodatabase);
    public native int CreateGeodatabase(char[] path, Geodatabase geodatabase);
    public native int CloseGeodatabase(Geodatabase geodatabase);
}

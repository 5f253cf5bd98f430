# The JDK of the JNI libraries and of every test that runs java or javac: Debian's
# openjdk-17-jdk-headless, pinned by its home under /usr/lib/jvm. Another JDK may sit beside it (and
# come first on PATH); nothing here takes java, javac or jni.h from anywhere else.
#   GNR_JDK_HOME                    the JDK's home (cache; set it to use another 17 JDK on purpose)
#   GNR_JAVA, GNR_JAVAC, GNR_JAVAP  its tools
if(NOT GNR_JDK_HOME)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE _gnr_deb_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _gnr_dpkg_status)
  if(NOT _gnr_dpkg_status EQUAL 0 OR NOT _gnr_deb_arch)
    message(FATAL_ERROR "dpkg --print-architecture failed: the JDK is found by its Debian home")
  endif()
  set(_gnr_jdk_home "/usr/lib/jvm/java-17-openjdk-${_gnr_deb_arch}")
  if(NOT EXISTS "${_gnr_jdk_home}/bin/javac" OR NOT EXISTS "${_gnr_jdk_home}/include/jni.h")
    message(FATAL_ERROR "No JDK at ${_gnr_jdk_home}: install openjdk-17-jdk-headless (scripts/install-deps)")
  endif()
  set(GNR_JDK_HOME "${_gnr_jdk_home}" CACHE PATH "Home of the JDK the JNI libraries and Java tests use" FORCE)
endif()
set(GNR_JAVA "${GNR_JDK_HOME}/bin/java")
set(GNR_JAVAC "${GNR_JDK_HOME}/bin/javac")
set(GNR_JAVAP "${GNR_JDK_HOME}/bin/javap")

# Runs one Java test for gnr_add_jvm_test (cmake/GnrTargets.cmake): compiles the sources with
# javac into a fresh folder, runs the main class under java -Xcheck:jni and fails on a non-zero
# exit or a "WARNING" line on either stream (the VM prints -Xcheck:jni warnings on standard output).
# Lists arrive "|"-separated.
foreach(variable GNR_JAVA GNR_JAVAC GNR_JVM_SOURCES GNR_JVM_MAIN GNR_JVM_WORK_DIR)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "RunJvmTest.cmake: ${variable} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" sources "${GNR_JVM_SOURCES}")
string(REPLACE "|" ";" args "${GNR_JVM_ARGS}")
string(REPLACE "|" ";" jvm_options "${GNR_JVM_OPTIONS}")
string(REPLACE "|" ";" environment "${GNR_JVM_ENVIRONMENT}")

set(classes "${GNR_JVM_WORK_DIR}/classes")
file(REMOVE_RECURSE "${GNR_JVM_WORK_DIR}")
file(MAKE_DIRECTORY "${classes}")

execute_process(COMMAND "${GNR_JAVAC}" -Xlint:all -Werror -d "${classes}" ${sources}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "javac failed (${status}):\n${out}${err}")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env ${environment}
          "${GNR_JAVA}" -Xcheck:jni ${jvm_options} "-Djava.library.path=${GNR_JVM_LIBRARY_PATH}" -cp "${classes}"
          "${GNR_JVM_MAIN}" ${args}
  WORKING_DIRECTORY "${GNR_JVM_WORK_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("--- standard output\n${out}--- standard error\n${err}---")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GNR_JVM_MAIN} ended with ${status}")
endif()
string(REGEX MATCH "[^\n]*WARNING[^\n]*" warning "${out}\n${err}")
if(warning)
  message(FATAL_ERROR "the VM reported: ${warning}")
endif()

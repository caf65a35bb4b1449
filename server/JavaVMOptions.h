// JavaVMOptions: the option list the server starts its Java VM with, and
// its dump to the general log.
//
// In order: the class path (the server's jar and the web container's start
// jar under the root folder, then the CLASSPATH variable's value when it is
// set, even empty), the security policy in the program folder, the web
// container's home, RMI's code-base-only loading; with JNIValidate the JNI
// checks and verbose output and the "vfprintf" hook; with Debug the debugger
// agent on the debug port; with RMILog the RMI call and loader logs; the
// options of server.xml unchanged; then "-Xrs", so that the stop signals
// stay with the server and reach its stop sequence instead of ending the
// process from inside the VM, and last the export of the JDK's
// sun.rmi.registry to the server's classes, whose read-only registry is
// made from it.
#pragma once

#include <jni.h>

#include <cstdio>
#include <string>
#include <vector>

#include "server/ServerConfig.h"

namespace Toveld {

struct JavaOption {
  std::string text;
  void* extraInfo = nullptr;  // JvmPrintfHook for "vfprintf", else null
};

// The options for a program whose folders are `root` and `program` (see
// InstallDirectories.h); `classPathVariable` is CLASSPATH's value, null
// when it is not set.
std::vector<JavaOption> BuildJavaVMOptions(const ServerConfig& config, const std::string& root,
                                             const std::string& program, const char* classPathVariable);

// Writes "JavaVM args:    ", "version 0x00010002, ", "ignoreUnrecognized is
// JNI_FALSE, ", "nOptions is <n>" and one "    option[ i] = '<text>'" line
// per option to the general log, each option as MaskedOptionText shows it.
void DumpJavaVMOptions(const std::vector<JavaOption>& options);

// The option as it may be logged: when the part before its first '=' holds
// "password", "passwd" or "secret" (any case), the value after the '=' is
// replaced by "********".
std::string MaskedOptionText(const std::string& option);

// The VM's "vfprintf" hook: the text formatted (cut to 1023 bytes) as one
// line of the general log. Returns 1.
jint JNICALL JvmPrintfHook(FILE* stream, const char* format, va_list args);

}  // namespace Toveld

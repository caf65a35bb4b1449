// TestJavaVM: the Java VM of a test or benchmark program.
//
// The first call starts the process's one VM (a process cannot start a
// second one) with the server's jar on its class path and the stop signals
// left to the program (-Xrs), sets g_javaVM and, as the server does,
// installs the extension natives for their set-up; later calls give the
// same VM. The VM is never destroyed. The calling thread stays attached.
//
// HotSpot uses SIGSEGV itself, so a sanitized program that starts a VM
// runs with ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:
// detect_leaks=0 (linking this file makes those the program's defaults).
#pragma once

#include <jni.h>

#include <string>

namespace Toveld {

JavaVM* StartTestJavaVM();
// As StartTestJavaVM, with `classPath` in place of the server's jar when
// this call starts the VM.
JavaVM* StartTestJavaVM(const std::string& classPath);

// The jar of the test search filters (com.toveld.test).
std::string TestFiltersJarPath();
// The jar of the test Java crawlers (com.toveld.test).
std::string TestCrawlersJarPath();

}  // namespace Toveld

// The program hosts a Java VM, which handles SIGSEGV itself and keeps
// memory that a leak check would report: a sanitized build leaves both to
// the VM. An ordinary build ignores this hook.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";
}

// Built into every program of a sanitizer build: the sanitizers read these before main.

extern "C" {

const char* __asan_default_options()
{
    // Slow unwinding on allocation: a leak made by a library that was unloaded again (libgphoto2's drivers) is
    // then still traced to the library call that loaded it, so its suppression can match.
    return "detect_leaks=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0:suppressions=" LUMIVO_SANITIZER_DIR
           "/asan.supp";
}

const char* __lsan_default_options() { return "suppressions=" LUMIVO_SANITIZER_DIR "/lsan.supp:print_suppressions=0"; }

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1:suppressions=" LUMIVO_SANITIZER_DIR "/ubsan.supp";
}
}

// Default options of the sanitizers, linked into every executable of a sanitized build; the environment
// (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS) still overrides them.

#define TOVAREL_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used))

// The leak checker's own record of dynamic TLS blocks goes wrong on this glibc once libraries with
// thread-local data are loaded at run time (its scan then faults: "Tracer caught signal 11"). Without it the
// blocks are still found through the thread's TLS vector, so no leak goes unseen.
// Freed memory waits in a quarantine of 64 MB instead of 256 before it is used again: every allocation past
// the quarantine takes fresh pages, whose faults cost the print tests a third of their time on virtual
// machines, and 64 MB still keeps what a test freed long after any use of it could come. Freed memory is kept
// instead of given back to the system, and shadow memory is cleared by writing instead of by giving its pages
// back: the PDF writer takes two 10 MB buffers for every page, and each give-back makes every core running
// the process flush its TLB, then faults the pages in again. Neither changes what is checked.
TOVAREL_SANITIZER_HOOK const char* __asan_default_options()
{
    return "detect_leaks=1:strict_string_checks=1:check_initialization_order=1:intercept_tls_get_addr=0:"
           "quarantine_size_mb=64:allocator_release_to_os_interval_ms=-1:"
           "clear_shadow_mmap_threshold=1073741824";
}

TOVAREL_SANITIZER_HOOK const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks of third-party libraries only; each with the reason it is not ours.
TOVAREL_SANITIZER_HOOK const char* __lsan_default_suppressions()
{
    // fontconfig keeps its configuration caches for the life of the process and frees none of them at exit.
    // glibc's resolver keeps the answer buffer of a lookup thread that is still waiting when the process
    // ends.
    return "leak:libfontconfig.so\n"
           "leak:__res_context_send\n";
}

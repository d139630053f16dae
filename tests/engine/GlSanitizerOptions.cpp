// Sanitizer defaults for this test program, which drives Mesa's GL driver. The sanitizer runtime of
// g++ 12 misreads the dynamic thread-local blocks that the driver's libraries use on this glibc, and
// the leak checker then crashes at exit while scanning them. Without the __tls_get_addr interception
// those blocks are scanned as ordinary heap blocks reachable from each thread's vector, so leak
// checking still sees through them. Settings given in ASAN_OPTIONS take precedence.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}

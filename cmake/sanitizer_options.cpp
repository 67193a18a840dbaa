// The runtime options every program of the sanitizer build starts with
// (cmake/KvSanitize.cmake compiles this file into each). Options given in
// ASAN_OPTIONS at run time are read after these and add to them.
//
// intercept_tls_get_addr=0: this compiler's runtime sizes a dynamic
// thread-local block from the 16 bytes in front of it whenever the block
// starts 16 bytes into a page, where C libraries before 2.25 kept a header.
// This C library takes the blocks from malloc, so about one block in 256
// lands there by chance and the runtime reads the allocator's own chunk
// header as a start and a size; the leak checker then scans that range at
// exit and its tracer dies with signal 11. The OpenGL driver's shader
// compiler (LLVM) makes such a block in every process that draws through the
// device. Every other block the runtime cannot size at all and leaves to the
// heap scan, so the leak check finds what it found before.

extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

#pragma once

// Settings of the process's memory allocator, made once at start-up.

namespace vantu::support {

// Blocks of up to a few megabytes (chunks of input, batches of lines) come from the heap
// and go back to it for reuse, rather than being mapped on allocation and unmapped on
// release one by one: with many threads running, every unmapping interrupts each core
// that ran one of them, and the batches of a long input are released by the hundred.
void tuneAllocatorForBuffers();

}  // namespace vantu::support

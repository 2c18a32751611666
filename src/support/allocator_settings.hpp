#pragma once

// Settings of the process's memory allocator, made once at start-up.

namespace vantu::support {

// Under a limit of address space (ulimit -v, or a batch system's memory limit), the
// heap's arenas take at most a sixteenth of it. Each thread that allocates gets an arena
// of its own, up to eight per core, and each arena reserves 64 MiB of address space at
// once: a run of thirty threads would reserve 2 GiB while it uses a hundred MiB, and
// fail for want of memory under a limit of 1 GiB. Without a limit nothing changes:
// fewer arenas make threads that allocate wait for each other.
void fitArenasToAddressSpace();

}  // namespace vantu::support

#pragma once

// How many CPUs this process may run on: the one place that asks the system.

namespace vantu::support {

// The CPUs of this process's affinity mask (what `taskset` leaves it), or the machine's
// count where the mask cannot be read; at least one.
unsigned cpusOfThisProcess();

}  // namespace vantu::support

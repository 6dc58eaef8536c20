/*
 * Passes each question on to the process-wide counts that exitCleanup's signal handlers keep.
 */
#include "platform/job_control.h"

#include "platform/exit_cleanup.h"

namespace tallyboard {

std::uint64_t SignalJobControl::continuations() { return exitCleanup::continuations(); }

std::int64_t SignalJobControl::stoppedNs() { return exitCleanup::stoppedNs(); }

}  // namespace tallyboard

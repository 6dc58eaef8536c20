#pragma once

namespace tallyboard::terminalMode {

// The run's own mode on the terminal it reads keys from: no echo, and keys
// count as soon as they are pressed. What the terminal had before is kept
// here, so that the signal handlers can put it back however the run ends
// or stops.

// Whether this process group is the one the terminal fd leads to serves;
// false for anything but this process's terminal.
bool inForeground(int fd);
// Whether fd is this process's terminal with another process group in its
// foreground, where a write would stop the process (with stty tostop) or
// land amid the shell's own output.
bool inBackground(int fd);

// Sets the run's mode on fd, only from the foreground, where a change
// cannot stop the process; false when it was not set.
bool enterRunMode(int fd);
// Puts the mode found by enterRunMode back for good.
void leaveRunMode();

// For the signal handlers, safe there. Puts the original mode back if the
// run's mode is in force, whoever holds the terminal: with SIGTTOU blocked
// a change from the background cannot stop the process.
void putOriginalModeBack();
// Takes the run's mode up again after a stop, only from the foreground:
// the run then goes on where the user sees it.
void takeUpRunModeAgain();

}  // namespace tallyboard::terminalMode

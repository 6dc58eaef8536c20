/*
 * Answers a command line that is exactly --help or --version with the text to print, and gives
 * nullopt for all else, so the caller goes on with its run.
 */
#include "driver/information.h"

namespace tallyboard {
namespace {

const char usage[] =
    "Usage: tallyboard BASE\n"
    "Counts today's events in the BBS activity log MMDDYY.LOG in the current\n"
    "directory and writes the bulletins BASE.ANS (ANSI colour) and BASE.ASC\n"
    "(plain), each a bar chart of the day's usage.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when both bulletins were written, 1 on a failure (the screen\n"
    "says what failed), 128 + n when signal n ended the run.\n"
    "See tallyboard(1).\n";

}  // namespace

std::optional<std::string> informationRequested(const std::vector<std::string>& arguments) {
  // A second word makes the option an ordinary argument: "--help x" gives nullopt, as does an
  // empty command line.
  if (arguments.size() != 1) return std::nullopt;
  if (arguments[0] == "--help") return usage;
  if (arguments[0] == "--version") return "tallyboard " TALLYBOARD_VERSION "\n";
  return std::nullopt;
}

}  // namespace tallyboard

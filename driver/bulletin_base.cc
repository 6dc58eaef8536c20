/*
 * Joins words into one string, then cuts the leading blanks.
 */
#include "driver/bulletin_base.h"

namespace tallyboard {

std::string bulletinBaseFrom(const std::vector<std::string>& arguments) {
  std::string commandLine;
  for (const auto& argument : arguments) {
    if (&argument != &arguments.front()) commandLine += ' ';
    commandLine += argument;
  }
  // With nothing but blanks the search gives npos, which min turns into the size.
  return commandLine.substr(std::min(commandLine.find_first_not_of(' '), commandLine.size()));
}

}  // namespace tallyboard

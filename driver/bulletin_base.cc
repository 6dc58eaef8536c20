#include "driver/bulletin_base.h"

namespace tallyboard {

std::string bulletinBaseFrom(const std::vector<std::string>& arguments) {
  std::string commandLine;
  for (const auto& argument : arguments) {
    if (&argument != &arguments.front()) commandLine += ' ';
    commandLine += argument;
  }
  std::string base =
      commandLine.substr(std::min(commandLine.find_first_not_of(' '), commandLine.size()));
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return base;
}

}  // namespace tallyboard

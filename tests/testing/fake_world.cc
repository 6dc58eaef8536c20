/*
 * Runs the program on the services FakeWorld holds: the shorter overloads fill in realFiles or a
 * request with only the base words, and the last one lets request.form choose between runDataForm
 * and runProgram.
 */
#include "tests/testing/fake_world.h"

#include "driver/program_driver.h"

namespace tallyboard::testing {

int FakeWorld::run(const std::vector<std::string>& baseWords) { return run(baseWords, realFiles); }

int FakeWorld::run(const std::vector<std::string>& baseWords, FileSystem& files) {
  RunRequest request;
  request.baseWords = baseWords;
  return run(request, files);
}

int FakeWorld::run(const RunRequest& request, FileSystem& files) {
  if (request.form) {
    DataServices services{files, clock, ticker, errorOutput, standardOutput};
    return runDataForm(request, services);
  }
  Services services{files,   clock,   ticker,      keyboard,
                    console, painter, errorOutput, errorOutputIsTheScreen};
  return runProgram(request, services);
}

}  // namespace tallyboard::testing

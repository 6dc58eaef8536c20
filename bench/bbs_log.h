#pragma once

// A daily log in the host BBS's own style: CR LF lines of logons, downloads,
// packets, doors, posts, mail, new users and hang-ups, an empty line after
// each call. Deterministic, so every run of a benchmark reads the same bytes.

#include <cstdint>
#include <cstdio>
#include <string>

namespace tallyboard::bench {

class BbsLogMaker {
 public:
  // Appends one call's lines to `out`; returns how many lines.
  int appendCall(std::string& out);

 private:
  unsigned next(unsigned below) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>((state_ >> 33) % below);
  }
  std::string number(unsigned value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", width, value);
    return text;
  }
  std::string entry(const std::string& node);

  std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

inline std::string BbsLogMaker::entry(const std::string& node) {
  switch (next(10)) {
    case 0:
      return "D- downloaded FILE" + number(next(10000), 4) + ".ZIP from MAIN";
    case 1:
      return "D- downloaded QWK packet";
    case 2:
      return "U+ uploaded REP packet";
    case 3:
      return "U+ uploaded NEW" + number(next(100), 2) + ".ZIP to UPLOADS";
    case 4:
      return "X- (" + node + ") ran external program";
    case 5:
    case 6:
      return "P+ posted on General";
    case 7:
      return "E+ sent e-mail";
    case 8:
      return "   Hung up after " + std::to_string(1 + next(60)) + " minutes";
    default:
      return "   Read " + std::to_string(next(200)) + " messages in General";
  }
}

inline int BbsLogMaker::appendCall(std::string& out) {
  int lines = 0;
  auto line = [&](const std::string& text) {
    out += text;
    out += "\r\n";
    ++lines;
  };
  std::string node = number(next(10000), 4);
  line("++ (" + node + ") user" + std::to_string(next(500)) + " Logon " +
       std::to_string(1 + next(900)) + " - Node " + std::to_string(1 + next(4)));
  if (next(20) == 0) line("N+ New user");
  for (unsigned n = next(12); n > 0; --n) line(entry(node));
  line("");
  return lines;
}

inline std::string makeBbsLog(std::size_t bytes) {
  BbsLogMaker maker;
  std::string log;
  while (log.size() < bytes) maker.appendCall(log);
  return log;
}

}  // namespace tallyboard::bench

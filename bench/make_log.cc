// Writes a daily log in the host BBS's own style to stdout.
//   make_log BYTES         about that many bytes (whole calls)
//   make_log --lines N     whole calls up to N lines
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bbs_log.h"

int main(int argc, char** argv) {
  bool byLines = argc == 3 && std::strcmp(argv[1], "--lines") == 0;
  if (argc != 2 && !byLines) {
    std::fprintf(stderr, "usage: make_log BYTES | make_log --lines LINES\n");
    return 2;
  }
  unsigned long long wanted = std::strtoull(argv[byLines ? 2 : 1], nullptr, 10);
  unsigned long long made = 0;
  tallyboard::bench::BbsLogMaker maker;
  std::string chunk;
  while (made < wanted) {
    std::size_t before = chunk.size();
    int lines = maker.appendCall(chunk);
    made += byLines ? static_cast<unsigned long long>(lines) : chunk.size() - before;
    if (chunk.size() > (1u << 20)) {
      std::fwrite(chunk.data(), 1, chunk.size(), stdout);
      chunk.clear();
    }
  }
  std::fwrite(chunk.data(), 1, chunk.size(), stdout);
  return 0;
}

// The pipeline under callgrind: stems every token of a file once, in the
// given mode, inside korvel_profile_stem_all, the one function whose costs
// bench/profile.sh collects (--toggle-collect), so reading the file and
// starting up are left out.
//
//     korvel_profile TOKEN_FILE [aggressive|conservative]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/stemmer.hpp"

extern "C" [[gnu::noinline]] std::size_t korvel_profile_stem_all(const std::vector<std::string>* tokens,
                                                                 korvel::StemMode mode) {
  const korvel::Stemmer stemmer(mode);
  std::size_t bytes = 0;  // used, so that no call is optimised away
  for (const std::string& token : *tokens) bytes += stemmer.stem(token).size();
  return bytes;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: korvel_profile TOKEN_FILE [aggressive|conservative]\n";
    return 2;
  }
  std::ifstream file(argv[1]);
  std::vector<std::string> tokens;
  for (std::string line; std::getline(file, line);) tokens.push_back(line);
  const bool conservative = argc > 2 && std::string_view(argv[2]) == "conservative";
  const std::size_t bytes =
      korvel_profile_stem_all(&tokens, conservative ? korvel::StemMode::Conservative : korvel::StemMode::Aggressive);
  std::printf("%zu tokens, %zu bytes of stems\n", tokens.size(), bytes);
  return 0;
}

// The pipeline under callgrind: stems every token of a file once, in the
// given mode, inside korvel_profile_stem_all, the one function whose costs
// bench/profile.sh collects (--toggle-collect), so reading the file and
// starting up are left out. It stems with Stemmer::stem (the fast path,
// then the stages) or with Stemmer::stem_staged (the stages alone), over
// every token or only those the fast path declines.
//
//     korvel_profile TOKEN_FILE [aggressive|conservative] [stem|staged] [all|declined]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/fast/fast_word.hpp"
#include "pipeline/stemmer.hpp"

extern "C" [[gnu::noinline]] std::size_t korvel_profile_stem_all(const std::vector<std::string>* tokens,
                                                                 korvel::StemMode mode, bool staged) {
  const korvel::Stemmer stemmer(mode);
  std::size_t bytes = 0;  // used, so that no call is optimised away
  if (staged) {
    for (const std::string& token : *tokens) bytes += stemmer.stem_staged(token).size();
  } else {
    for (const std::string& token : *tokens) bytes += stemmer.stem(token).size();
  }
  return bytes;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: korvel_profile TOKEN_FILE [aggressive|conservative] [stem|staged] [all|declined]\n";
    return 2;
  }
  const bool conservative = argc > 2 && std::string_view(argv[2]) == "conservative";
  const bool staged = argc > 3 && std::string_view(argv[3]) == "staged";
  const bool declined_only = argc > 4 && std::string_view(argv[4]) == "declined";
  std::ifstream file(argv[1]);
  std::vector<std::string> tokens;
  for (std::string line; std::getline(file, line);) {
    // Counted with the scalar reader, which takes the same words (the tests
    // hold the two equal), so that Stemmer::stem stays the only caller of
    // the reader it uses and is inlined here as it is in the extension.
    if (!declined_only || !korvel::read_fast_word_scalar(line).taken) tokens.push_back(line);
  }
  const std::size_t bytes = korvel_profile_stem_all(
      &tokens, conservative ? korvel::StemMode::Conservative : korvel::StemMode::Aggressive, staged);
  std::printf("%zu tokens, %zu bytes of stems\n", tokens.size(), bytes);
  return 0;
}

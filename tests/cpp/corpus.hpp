// Access to the shared Croatian word lists for tests that run over many
// real words. The folder comes from KORVEL_SHARED_DIR (set by CTest); when
// it is absent the callers fall back to generated words only.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace korvel::testing_support {

inline std::vector<std::string> read_corpus(const std::string& file, std::size_t every = 1) {
  std::vector<std::string> words;
  const char* shared = std::getenv("KORVEL_SHARED_DIR");
  if (shared == nullptr) return words;
  std::ifstream in(std::string(shared) + "/corpus/" + file);
  std::string line;
  for (std::size_t i = 0; std::getline(in, line); ++i) {
    if (i % every == 0) words.push_back(line);
  }
  return words;
}

}  // namespace korvel::testing_support

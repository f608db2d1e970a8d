// Access to the shared Croatian word lists for tests that run over many
// real words. The folder comes from KORVEL_SHARED_DIR (set by CTest); when
// it is absent the tests over it skip, or fail where CI=true.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// Skips the test for want of shared data, or fails it under CI=true, where
// nothing may be missing. Used as GTEST_SKIP is: `KORVEL_SKIP_UNLESS_CI() << why;`.
#define KORVEL_SKIP_UNLESS_CI()                                                                             \
  return GTEST_MESSAGE_(::korvel::testing_support::in_ci() ? "CI=true: nothing may be missing" : "Skipped", \
                        ::korvel::testing_support::in_ci() ? ::testing::TestPartResult::kFatalFailure       \
                                                           : ::testing::TestPartResult::kSkip)

namespace korvel::testing_support {

inline bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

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

// The same for a list kept compressed (`file` ends in .xz), unpacked with
// xz. Returns nothing when the folder is absent; `unpacked` says whether
// xz ran and gave the list, so that a test can fail when it did not.
inline std::vector<std::string> read_xz_corpus(const std::string& file, std::size_t every, bool& unpacked) {
  std::vector<std::string> words;
  unpacked = false;
  const char* shared = std::getenv("KORVEL_SHARED_DIR");
  if (shared == nullptr) return words;
  const std::string command = "xz -dc '" + std::string(shared) + "/corpus/" + file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return words;
  std::string line;
  std::size_t i = 0;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (i++ % every == 0) words.push_back(line);
    line.clear();
  }
  unpacked = pclose(pipe) == 0 && !words.empty();
  return words;
}

}  // namespace korvel::testing_support

// Access to the test data for tests that run over many real words or the
// Unicode data: the files of tests/data, which the configure unpacks into
// the build tree and CTest names in KORVEL_TEST_DATA_DIR. They are always
// there, so a test that cannot read them fails, naming what is missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvel::testing_support {

// The unpacked test data's folder, or an empty path, with a failure of the
// test, when KORVEL_TEST_DATA_DIR is not set (the test binary was run
// without CTest).
inline std::filesystem::path test_data_dir() {
  const char* folder = std::getenv("KORVEL_TEST_DATA_DIR");
  if (folder == nullptr || *folder == '\0') {
    ADD_FAILURE() << "KORVEL_TEST_DATA_DIR is not set: run the tests with ctest, which sets it to the build "
                     "tree's unpacked tests/data";
    return {};
  }
  return folder;
}

// Every `every`-th line of the word list `file` (say "hr-text-tokens.txt"),
// from the first. A list that is missing or empty fails the test.
inline std::vector<std::string> read_corpus(const std::string& file, std::size_t every = 1) {
  std::vector<std::string> words;
  const std::filesystem::path folder = test_data_dir();
  if (folder.empty()) return words;
  const std::filesystem::path path = folder / "corpus" / file;
  std::ifstream in(path);
  std::string line;
  for (std::size_t i = 0; std::getline(in, line); ++i) {
    if (i % every == 0) words.push_back(line);
  }
  if (words.empty()) ADD_FAILURE() << "the word list " << path << " is missing or empty";
  return words;
}

}  // namespace korvel::testing_support

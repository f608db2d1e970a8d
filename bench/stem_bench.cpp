// Micro-benchmarks of the C++ pipeline over a token file: Stemmer::stem
// (the fast path, then the stages) and Stemmer::stem_staged (the stages
// alone) in both modes, each stage on its own (fed what the stages before it leave),
// and Snowball's Serbian stemmer in C over the same tokens. Figures are
// nanoseconds per word.
//
//     korvel_bench TOKEN_FILE [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <libstemmer.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "normalise/normalise_spelling.hpp"
#include "pipeline/fast/fast_word.hpp"
#include "pipeline/fold_case.hpp"
#include "pipeline/irregular_forms.hpp"
#include "pipeline/stemmer.hpp"
#include "pipeline/strip_prefix.hpp"
#include "pipeline/strip_punctuation.hpp"
#include "pipeline/strip_suffixes.hpp"

namespace {

using korvel::StemMode;
using korvel::text::Form;

// Filled by main, one entry per line of the token file, before anything reads it. The benchmarks
// only read it, so they all measure the same words.
std::vector<std::string> tokens;

// What each stage is given for every token, computed once.
struct StageInputs {
  std::vector<std::string> folded;      // input of normalise_spelling
  std::vector<std::string> normalised;  // input of strip_punctuation
  std::vector<std::string> filtered;    // input of the irregular-forms lookup
  std::vector<std::string> unprefixed;  // input of strip_suffixes (lookup misses only)
};

// Filled by a single call of prepare_stage_inputs. That function appends, so a second call would
// double every list.
StageInputs inputs;

// Walks each token through the stages in order and copies the form out before each one, because
// the same Form is then replaced or edited in place. The irregular-forms table is the aggressive
// one, so these lists reflect that mode alone.
void prepare_stage_inputs() {
  const auto& irregular = korvel::IrregularForms::for_mode(StemMode::Aggressive);
  for (const std::string& token : tokens) {
    Form form = korvel::fold_case(token);
    inputs.folded.emplace_back(form.view());
    // An empty result means there is nothing to replace: the form stays as folded, and the same
    // text goes into both lists.
    if (auto respelt = korvel::normalise::normalise_spelling(form.view())) form = std::move(*respelt);
    inputs.normalised.emplace_back(form.view());
    korvel::strip_punctuation(form);
    inputs.filtered.emplace_back(form.view());
    // A word found in the table adds nothing here, so this list can be shorter than the others.
    if (!irregular.lookup(form.view())) inputs.unprefixed.emplace_back(korvel::strip_prefix(form.view()));
  }
}

// One iteration is a whole pass over `words`. The counter multiplies the list's size by the
// iterations, divides by the measured time and inverts: 1000 words over 10 iterations in 0.52 ms
// give 0.52 ms / 10000 = 52 ns. Each figure is per word of its own list, so the stage figures do
// not simply add up to the cost per token.
template <typename Each>
void over(benchmark::State& state, const std::vector<std::string>& words, Each&& each) {
  for (auto _ : state) {
    for (const std::string& word : words) each(word);
  }
  // Seconds per word: shown with an SI prefix, so "52.1n" is 52.1 ns.
  state.counters["per_word"] = benchmark::Counter(
      static_cast<double>(words.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Stemmer_stem(benchmark::State& state, StemMode mode) {
  // Built before the timed loop, so its construction is not part of the figure.
  const korvel::Stemmer stemmer(mode);
  over(state, tokens, [&](const std::string& word) { benchmark::DoNotOptimize(stemmer.stem(word)); });
}

void Stemmer_stem_staged(benchmark::State& state, StemMode mode) {
  const korvel::Stemmer stemmer(mode);
  over(state, tokens, [&](const std::string& word) { benchmark::DoNotOptimize(stemmer.stem_staged(word)); });
}

void Stage_fold_case(benchmark::State& state) {
  over(state, tokens, [](const std::string& word) { benchmark::DoNotOptimize(korvel::fold_case(word)); });
}

void Stage_normalise_spelling(benchmark::State& state) {
  over(state, inputs.folded,
       [](const std::string& word) { benchmark::DoNotOptimize(korvel::normalise::normalise_spelling(word)); });
}

void Stage_strip_punctuation(benchmark::State& state) {
  over(state, inputs.normalised, [](const std::string& word) {
    // strip_punctuation edits its argument, so every call needs a fresh Form; the cost of making
    // one is included in this figure.
    Form form(word);
    korvel::strip_punctuation(form);
    benchmark::DoNotOptimize(form);
  });
}

void Stage_irregular_lookup(benchmark::State& state) {
  // Fetched outside the loop, so only the lookups are timed, hits and misses alike.
  const auto& irregular = korvel::IrregularForms::for_mode(StemMode::Aggressive);
  over(state, inputs.filtered, [&](const std::string& word) { benchmark::DoNotOptimize(irregular.lookup(word)); });
}

void Stage_strip_prefix(benchmark::State& state) {
  // Covers the words the irregular lookup finds as well, which prepare_stage_inputs never passes
  // to strip_prefix.
  over(state, inputs.filtered, [](const std::string& word) { benchmark::DoNotOptimize(korvel::strip_prefix(word)); });
}

void Stage_strip_suffixes(benchmark::State& state, StemMode mode) {
  // Both modes get the same list, so their two figures differ by the mode and not by the words.
  over(state, inputs.unprefixed,
       [&](const std::string& word) { benchmark::DoNotOptimize(korvel::strip_suffixes(word, mode)); });
}

void Snowball_serbian(benchmark::State& state) {
  sb_stemmer* stemmer = sb_stemmer_new("serbian", "UTF_8");
  // libstemmer returns null for an algorithm or encoding it was not built with; the benchmark is
  // then reported as skipped while the others still run.
  if (stemmer == nullptr) {
    state.SkipWithError("libstemmer has no Serbian stemmer");
    return;
  }
  // One stemmer serves every word. The result points into a buffer the stemmer owns and reuses, so
  // it is not freed here.
  over(state, tokens, [&](const std::string& word) {
    benchmark::DoNotOptimize(
        sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(word.data()), static_cast<int>(word.size())));
  });
  sb_stemmer_delete(stemmer);
}

}  // namespace

int main(int argc, char** argv) {
  // The token file must come before any flag: a first argument such as --benchmark_filter=stage
  // gets the usage text.
  if (argc < 2 || argv[1][0] == '-') {
    std::cerr << "usage: korvel_bench TOKEN_FILE [benchmark flags]\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  for (std::string line; std::getline(in, line);) tokens.push_back(line);
  // Also catches a file that could not be opened, since getline then fails at once. Past this
  // point the percentage below has a nonzero divisor.
  if (tokens.empty()) {
    std::cerr << "no tokens in " << argv[1] << "\n";
    return 2;
  }
  prepare_stage_inputs();
  std::size_t taken = 0;
  // With the scalar reader, for the reason given in bench/profile_driver.cpp.
  for (const std::string& token : tokens) taken += korvel::read_fast_word_scalar(token).taken;
  std::printf("%zu tokens from %s\n", tokens.size(), argv[1]);
  std::printf("fast path takes %zu of them (%.1f %%)%s\n", taken, 100.0 * static_cast<double>(taken) / tokens.size(),
              korvel::FastPathInStem ? "" : "; this build's Stemmer::stem does not try it");

  // The arguments after the function are passed on to it behind the state, which is how one
  // function serves both modes.
  benchmark::RegisterBenchmark("Stemmer::stem/aggressive", Stemmer_stem, StemMode::Aggressive);
  benchmark::RegisterBenchmark("Stemmer::stem/conservative", Stemmer_stem, StemMode::Conservative);
  benchmark::RegisterBenchmark("Stemmer::stem_staged/aggressive", Stemmer_stem_staged, StemMode::Aggressive);
  benchmark::RegisterBenchmark("Stemmer::stem_staged/conservative", Stemmer_stem_staged, StemMode::Conservative);
  benchmark::RegisterBenchmark("stage/fold_case", Stage_fold_case);
  benchmark::RegisterBenchmark("stage/normalise_spelling", Stage_normalise_spelling);
  benchmark::RegisterBenchmark("stage/strip_punctuation", Stage_strip_punctuation);
  benchmark::RegisterBenchmark("stage/irregular_forms_lookup", Stage_irregular_lookup);
  benchmark::RegisterBenchmark("stage/strip_prefix", Stage_strip_prefix);
  benchmark::RegisterBenchmark("stage/strip_suffixes/aggressive", Stage_strip_suffixes, StemMode::Aggressive);
  benchmark::RegisterBenchmark("stage/strip_suffixes/conservative", Stage_strip_suffixes, StemMode::Conservative);
  benchmark::RegisterBenchmark("snowball/serbian (C)", Snowball_serbian);

  // Drops the token file from what the library parses by moving the program name up one place:
  // {korvel_bench, words.txt, --benchmark_filter=stage} with argc 3 becomes {korvel_bench,
  // --benchmark_filter=stage} with rest 2. This overwrites argv[1], so the file name has to be
  // used before here.
  int rest = argc - 1;
  argv[1] = argv[0];
  benchmark::Initialize(&rest, argv + 1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

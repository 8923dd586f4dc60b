// Including only zorv/core/fmt/formatter.hpp gives the whole formatting vocabulary:
// the same interfaces for the built-in types as any other formatting header.
#include "zorv/core/fmt/formatter.hpp"
// (nothing else of the library before the checks)
#include "tests/core/fmt/vocabulary_checks.hpp"

namespace {

TEST(FmtVocabularyFormatterOnly, BuiltInFormsAreDispatched) { vocabulary::expect_built_in_forms(); }

TEST(FmtVocabularyFormatterOnly, DebugBuildersAreAvailable) { vocabulary::expect_builders(); }

}  // namespace

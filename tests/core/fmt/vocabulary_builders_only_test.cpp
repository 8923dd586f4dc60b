// Including only zorv/core/fmt/builders.hpp gives the whole formatting vocabulary:
// the same interfaces for the built-in types as any other formatting header.
#include "zorv/core/fmt/builders.hpp"
// (nothing else of the library before the checks)
#include "tests/core/fmt/vocabulary_checks.hpp"

namespace {

TEST(FmtVocabularyBuildersOnly, BuiltInFormsAreDispatched) { vocabulary::expect_built_in_forms(); }

TEST(FmtVocabularyBuildersOnly, DebugBuildersAreAvailable) { vocabulary::expect_builders(); }

}  // namespace

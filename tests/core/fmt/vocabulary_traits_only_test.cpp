// Including only zorv/core/fmt/traits.hpp gives the whole formatting vocabulary:
// the same interfaces for the built-in types as any other formatting header.
#include "zorv/core/fmt/traits.hpp"
// (nothing else of the library before the checks)
#include "tests/core/fmt/vocabulary_checks.hpp"

namespace {

TEST(FmtVocabularyTraitsOnly, BuiltInFormsAreDispatched) { vocabulary::expect_built_in_forms(); }

TEST(FmtVocabularyTraitsOnly, DebugBuildersAreAvailable) { vocabulary::expect_builders(); }

}  // namespace

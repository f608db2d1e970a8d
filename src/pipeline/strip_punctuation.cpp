#include "pipeline/strip_punctuation.hpp"

namespace korvel {

void strip_punctuation(Form&) noexcept {}

}  // namespace korvel

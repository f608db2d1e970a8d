#include "normalise/normalise_spelling.hpp"

namespace korvel {

std::optional<Form> normalise_spelling(std::string_view) { return std::nullopt; }

}  // namespace korvel

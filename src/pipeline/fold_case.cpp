#include "pipeline/fold_case.hpp"

namespace korvel {

Form fold_case(std::string_view word) { return Form(word); }

Form lower_case(std::string_view text) { return Form(text); }

}  // namespace korvel

#include "pipeline/strip_prefix.hpp"

#include "data/prefixes.hpp"
#include "pipeline/utf8.hpp"

namespace korvel {

std::string_view strip_prefix(std::string_view form) noexcept {
  for (const std::string_view exception : data::PrefixExceptions) {
    if (form == exception) return form;
  }
  for (const std::string_view prefix : data::Prefixes) {
    if (!form.starts_with(prefix)) continue;
    // A prefix that leaves too little is passed over, so "najam" can still
    // lose "na" after "naj" was refused.
    const std::string_view rest = form.substr(prefix.size());
    if (utf8::has_at_least_chars(rest, data::MinPrefixRemainder)) return rest;
  }
  return form;
}

}  // namespace korvel

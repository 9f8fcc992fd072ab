// Counts written for people the Spanish way: thousands set apart with a
// full stop ("100.000"). As in Spanish typography (and in the Spanish locale
// data of CLDR), a number of four digits is written whole: "1234".
#pragma once

#include <cstdint>
#include <string>

namespace pivra {

std::string GroupedCount(std::uint64_t count);

}  // namespace pivra

// The made-up vaults of the security report's benchmarks: entries as people
// keep them, the same for a given size from run to run.
#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "vault/entry_list.h"

namespace bench {

// A vault as people keep them: mostly random or made-up passwords of 8 to 20
// characters, some words with digits, some reused, a few empty or the user
// name itself; dates over sixteen years.
class EntryMaker {
 public:
  pivra::TData Make(const std::vector<std::string>& earlier) {
    pivra::TData d;
    d.servicio = Pick(kServices);
    d.usuario = Pick(kNames) + "." + Pick(kSurnames) + Digits(2);
    d.email = d.usuario + "@" + Pick(kDomains);
    const int kind = Pick(100);
    if (kind < 55) {
      d.password = Random(8 + Pick(13));
    } else if (kind < 75) {
      d.password = Pick(kWords) + Digits(2 + Pick(3)) + (Pick(2) ? "!" : "");
    } else if (kind < 90 && !earlier.empty()) {
      d.password = earlier[static_cast<std::size_t>(Pick(static_cast<int>(earlier.size())))];
    } else if (kind < 95) {
      d.password = d.usuario;
    }
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", 1 + Pick(28), 1 + Pick(12), 2010 + Pick(17));
    d.creado = date;
    return d;
  }

 private:
  static inline const std::vector<std::string> kServices = {
      "Gmail", "Facebook", "Hotmail", "Twitter", "Paypal", "www.tienda.pe", "Amazon"};
  static inline const std::vector<std::string> kNames = {"ana",  "luis",  "maria", "jose",
                                                         "rosa", "lucia", "pedro", "diego"};
  static inline const std::vector<std::string> kSurnames = {"garcia", "quispe", "flores",
                                                            "torres", "rojas",  "vargas"};
  static inline const std::vector<std::string> kDomains = {"gmail.com", "hotmail.com"};
  static inline const std::vector<std::string> kWords = {"futbol", "familia",  "amor",   "peru2020",
                                                         "sol",    "princesa", "dragon", "clave"};

  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  const std::string& Pick(const std::vector<std::string>& v) {
    return v[static_cast<std::size_t>(Pick(static_cast<int>(v.size())))];
  }
  std::string Digits(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s.push_back(static_cast<char>('0' + Pick(10)));
    return s;
  }
  std::string Random(int n) {
    static const char kChars[] =
        "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#$%&*-_.";
    std::string s;
    for (int k = 0; k < n; ++k) s.push_back(kChars[Pick(sizeof kChars - 1)]);
    return s;
  }

  std::mt19937 rng_{20261214};
};

inline pivra::EntryList MakeHealthList(int rows) {
  EntryMaker maker;
  pivra::EntryList list;
  std::vector<std::string> earlier;
  for (int i = 0; i < rows; ++i) {
    pivra::TData d = maker.Make(earlier);
    if (i % 50 == 0 && !d.password.empty()) earlier.push_back(d.password);
    list.Append(std::move(d));
  }
  return list;
}

}  // namespace bench

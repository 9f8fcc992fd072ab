// Run at build time: folds, sorts and ranks the Spanish word lists once, into
// the index the program compiles in (SpanishDictionary::Index()).
//   make_spanish_index OUTPUT ranked:FILE... unranked:FILE...
// "ranked" lists are in order of use; the others are taken as unordered.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "passwords/spanish_dictionary.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 3) {
      std::fputs("usage: make_spanish_index OUTPUT ranked:FILE|unranked:FILE...\n", stderr);
      return 2;
    }
    std::vector<std::string> texts;
    std::vector<bool> ranked;
    for (int i = 2; i < argc; ++i) {
      const std::string_view arg = argv[i];
      const std::size_t colon = arg.find(':');
      const std::string_view kind = arg.substr(0, colon);
      if (colon == std::string_view::npos || (kind != "ranked" && kind != "unranked")) {
        throw std::runtime_error("bad argument: " + std::string(arg));
      }
      texts.push_back(ReadAll(std::string(arg.substr(colon + 1))));
      ranked.push_back(kind == "ranked");
    }
    std::vector<pivra::SpanishDictionary::List> lists;
    for (std::size_t i = 0; i < texts.size(); ++i) lists.push_back({texts[i], ranked[i]});
    const std::string index = pivra::SpanishDictionary(lists).Index();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << index;
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_spanish_index: %s\n", e.what());
    return 1;
  }
}

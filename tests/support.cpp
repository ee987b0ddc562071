#include "support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef KIV_TEST_DATA_DIR
#error "KIV_TEST_DATA_DIR must name the folder of the reference data"
#endif

namespace ref {

std::vector<known_answer> load_known_answers() {
  const std::string path = std::string(KIV_TEST_DATA_DIR) + "/mrg32k3a_reference.csv";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<known_answer> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string name, seed1, seed2, position, z;
    std::getline(fields, name, ',');
    std::getline(fields, seed1, ',');
    std::getline(fields, seed2, ',');
    std::getline(fields, position, ',');
    std::getline(fields, z, ',');
    known_answer row{name, {}, {}, std::stoull(position), static_cast<std::uint32_t>(std::stoul(z))};
    std::stringstream words1(seed1), words2(seed2);
    for (int i = 0; i < 3; ++i) words1 >> row.seed1[i], words2 >> row.seed2[i];
    rows.push_back(row);
  }
  return rows;
}

}  // namespace ref

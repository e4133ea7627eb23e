// The champions' portraits (64 × 64) and the shop's item icons (48 × 48), as 24-bit BMPs
// under the asset paths the client reads them by.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ContentGen {

std::vector<std::pair<std::string, std::vector<uint8_t>>> BuildPortraits();
std::vector<std::pair<std::string, std::vector<uint8_t>>> BuildItemIcons();

} // namespace ContentGen

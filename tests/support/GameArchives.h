// The game folder's archives (made by the build) mounted for a test, with the mount lines the
// asset manager prints kept out of the test's output.
#pragma once
#include "assets/AssetManager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace Dravo::Testing {

// Mounts each archive of `archives` (paths under the game folder, such as "Maps/Map1.pak") in
// order; standard output is captured meanwhile and thrown away.
template <class Archives> void MountGameArchives(AssetManager& assets, const Archives& archives)
{
    ::testing::internal::CaptureStdout();
    for (std::string_view archive : archives)
        assets.MountArchive(std::string(DRAVO_GAME_DIR) + "/" + std::string(archive));
    ::testing::internal::GetCapturedStdout();
}

inline void MountGameArchives(AssetManager& assets, std::initializer_list<std::string_view> archives)
{
    MountGameArchives<std::initializer_list<std::string_view>>(assets, archives);
}

} // namespace Dravo::Testing

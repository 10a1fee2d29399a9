#pragma once
// What the screen reads in the game's event scripts, written once: the tag prefixes it hands
// the text engine (Main::tag_list) and acts on (Main::tagNovel), and how a picture name
// becomes a file below data/img/ (Main::drawImage).
//
// Header-only, so that the fuzz harness and the benchmark feed the engine the game's own
// tags without linking the screen. The build's manifest rule (cmake/GameData.cmake) keeps a
// copy of the picture rule and of ">img_back>", since CMake cannot read this file; a test of
// the screen's (GameDataPreload) checks that the two agree.
#include <array>
#include <vector>

#include "platform/core/String.h"

namespace eventscript {

inline constexpr plat::StringView kImg = u">img>";           // picture layer 1
inline constexpr plat::StringView kImg2 = u">img2>";         // picture layer 2
inline constexpr plat::StringView kImgBack = u">img_back>";  // background, stretched
inline constexpr plat::StringView kEnding = u">ending";      // appends the ending script
inline constexpr plat::StringView kFin = u">fin";            // arms the return to the opening

// In the order the engine tests them; the first one a line begins with wins.
inline constexpr std::array<plat::StringView, 5> kTags{kImg, kImg2, kImgBack, kEnding, kFin};

// The tags as the list the engine takes.
inline std::vector<plat::String> tagList() {
    return std::vector<plat::String>(kTags.begin(), kTags.end());
}

// "" and "none" clear the layer instead of naming a picture.
inline bool clearsLayer(const plat::String& name) { return name.empty() || name == u"none"; }

// The file below data/img/ that a picture name names: ".jpg" is appended unless the name
// holds ".png" anywhere (so "a.png.old" stays, "a.jpeg" becomes "a.jpeg.jpg").
inline plat::String pictureFile(plat::String name) {
    if (name.find(u".png") == plat::String::npos) name += u".jpg";
    return name;
}

}  // namespace eventscript

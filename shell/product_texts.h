// The product's fixed texts and the maker's texts.
//
// The maker's company line, web address and support mail address are build settings
// (CMake cache variables QVX_MAKER_COMPANY, QVX_MAKER_WEB, QVX_MAKER_MAIL), so a build
// for a real maker sets them without touching the code. The fisheye count decides the
// texts that name the build.
#pragma once

#include <string>

namespace qvx {

inline constexpr const char* kVersionText = "Ver 5.05";

// The maker's company line, home page (an http or https address), support mail address.
std::string MakerCompanyLine();
std::string MakerHomePage();
std::string MakerMailAddress();
// The maker's equipment page: the home page with the path "/equipment.php".
std::string MakerEquipmentPage();

// The caption of the main window and the start screen: the company line followed by
// " Vexa Fisheye Redurud".
std::string ProgramTitle();
// The main window's label 503: "3d-Izedevu Stitcher" or "2x-Fisheye Stitcher".
std::string StitcherLabelText();
// The start screen's edition label 2003: "3d-Izedevu professional version" or
// "2x-Fisheye professional version".
std::string EditionText();

}  // namespace qvx

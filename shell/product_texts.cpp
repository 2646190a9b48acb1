/*
 * Composes display texts on demand from three build-time strings and the fisheye count, so a text
 * that names the build follows the value of Variant.FisheyeCount at the moment of the call.
 */
#include "shell/product_texts.h"

#include "engine/state.h"

// QVX_MAKER_COMPANY, QVX_MAKER_WEB and QVX_MAKER_MAIL come from the build (CMakeLists.txt).

namespace qvx {

std::string MakerCompanyLine() {
  return QVX_MAKER_COMPANY;
}
std::string MakerHomePage() {
  return QVX_MAKER_WEB;
}
std::string MakerMailAddress() {
  return QVX_MAKER_MAIL;
}

std::string MakerEquipmentPage() {
  std::string home = MakerHomePage();
  // Every trailing slash goes first, so a home page ending in "//" and one ending in none both get
  // exactly one slash before the page name.
  while (!home.empty() && home.back() == '/')
    home.pop_back();
  return home + "/equipment.php";
}

std::string ProgramTitle() {
  return MakerCompanyLine() + " Vexa Fisheye Redurud";
}

std::string StitcherLabelText() {
  return Variant.FisheyeCount == 2 ? "2x-Fisheye Stitcher" : "3d-Izedevu Stitcher";
}

std::string EditionText() {
  return std::string(Variant.FisheyeCount == 2 ? "2x-Fisheye" : "3d-Izedevu") +
         " professional version";
}

}  // namespace qvx

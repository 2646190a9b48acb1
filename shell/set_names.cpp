/*
 * Works on names and paths: it filters folder listings down to names that can belong to a numbered
 * set, and derives the later names of a set by counting up its number. IsSetFileName is a loose
 * test for listing, whereas AutomaticSetName counts fixed positions from the end and so expects
 * four digits followed by a four-character extension such as ".jpg".
 */
#include "shell/set_names.h"

#include <cstdlib>

#include "base/rounding.h"
#include "platform/files.h"

namespace qvx {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// At least four digits, zero-padded, a minus sign before them for negative values.
std::string FourDigits(long long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

// The stem ends at the first dot and needs more than four characters: "A0001.jpg" passes,
// "0001.jpg" does not. The length test comes first, so back() is not called on an empty stem.
bool IsSetFileName(std::string_view name) {
  const std::string_view stem = name.substr(0, name.find('.'));
  return stem.size() > 4 && IsDigit(stem.back());
}

std::vector<std::string> ListedImageNames(std::string_view folder, bool forSet) {
  const std::string where = platform::WithoutTrailingSlashes(folder);
  std::vector<std::string> names;
  for (const char* pattern : {"*.jpg", "*.tif"}) {
    for (std::string& name : platform::ListFiles(where, pattern)) {
      if (!forSet || IsSetFileName(name)) names.push_back(std::move(name));
    }
  }
  return names;
}

std::string SetFilePath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return platform::JoinPath(folder, name);
}

std::string OnDiskPath(const std::string& path) {
  return platform::ResolvePath(path).value_or(path);
}

std::string FileNamePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// For "IMG_0099.jpg" and offset 2, the prefix is "IMG_", the number 99 and the result
// "IMG_0101.jpg". Past 9999 the number grows to five digits.
std::string AutomaticSetName(std::string_view first, int offset) {
  const size_t length = first.size();
  const size_t prefixLength = length >= 8 ? length - 8 : 0;
  const size_t numberStart = length >= 8 ? length - 8 : 0;
  const size_t numberEnd = length >= 4 ? length - 4 : 0;
  const std::string_view prefix = first.substr(0, prefixLength);
  const std::string_view number = first.substr(numberStart, numberEnd - numberStart);
  std::string_view unblanked = first;
  while (!unblanked.empty() && unblanked.back() == ' ')
    unblanked.remove_suffix(1);
  const std::string_view extension =
      unblanked.substr(unblanked.size() >= 4 ? unblanked.size() - 4 : 0);
  return std::string(prefix) + FourDigits(static_cast<long long>(NumberAtStart(number)) + offset) +
         std::string(extension);
}

// Leading blanks and one sign are accepted and reading stops at the first character that does not
// fit: " -12a" gives -12. Text without a leading number, such as "A012", gives 0.
int NumberAtStart(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool anyDigit = false;
  while (i < text.size() && IsDigit(text[i])) {
    number += text[i++];
    anyDigit = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsDigit(text[i])) {
      number += text[i++];
      anyDigit = true;
    }
  }
  if (!anyDigit) return 0;
  return RoundToInt(std::strtold(number.c_str(), nullptr));
}

}  // namespace qvx

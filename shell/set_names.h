// The names of a fisheye set: which picture files the "Load fisheye set" dialog lists,
// the path of a listed name, and the automatic naming of the later files of a set from
// the four-digit number of the first.
//
// Folders are held as the user chose them, with or without a trailing '/'; a listed
// name is the lower-case name the case-insensitive listing gives (it opens all the same).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvx {

// A name the set dialog lists: the part before its first '.' is longer than 4 characters
// and ends in a digit (img_0001.jpg yes; pano.jpg, img_a.jpg, x.1234.jpg no).
bool IsSetFileName(std::string_view name);

// The picture files of `folder`: the "*.jpg" files, then the "*.tif" files, each in the
// order the folder lists them, lower-cased. With `forSet` only the names IsSetFileName
// accepts; otherwise every name (the logo dialog). An empty folder text is the current
// folder; a missing folder gives no names.
std::vector<std::string> ListedImageNames(std::string_view folder, bool forSet);

// The path of `name` in `folder`; an empty folder leaves the name alone (the current
// folder).
std::string SetFilePath(std::string_view folder, std::string_view name);
// The spelling on disk of a path named without regard to case (a listed img_0001.jpg is
// IMG_0001.JPG there), or the path itself when nothing of that name exists. The readers
// of picture files take names as spelled.
std::string OnDiskPath(const std::string& path);
// The part of a path after its last '/'.
std::string FileNamePart(std::string_view path);

// The file `offset` places after `first` in a set: the path without its last eight
// characters, the number that the four characters before the last four give (0 when
// they do not begin a number) plus `offset`, written with at least four digits, and the
// last four characters of the path without trailing blanks (the extension). So
// .../img_0123.jpg gives .../img_0124.jpg and .../img_0125.jpg, and 9999 goes on with
// 10000 and 10001.
std::string AutomaticSetName(std::string_view first, int offset);

// The value of a text the way the automatic naming reads a number: leading blanks, an
// optional sign, digits and an optional fraction, rounded half to even; 0 when the text
// does not begin a number.
int NumberAtStart(std::string_view text);

}  // namespace qvx

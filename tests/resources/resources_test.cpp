// Checks the resources as the programs will find them: every name a program asks for is
// listed once for its type, every listed file is there and well formed, pictures have the
// sizes they are drawn for and fit their buttons, and the sounds are short PCM WAV files
// (the start screen's loop repeats without a step at its seam).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef QVX_RESOURCES_DIR
#error "QVX_RESOURCES_DIR must name the resources folder"
#endif

namespace qvx {
namespace {

// The build passes this folder in as a string literal. Manifest paths are relative to it, and
// manifest.txt itself lies directly in it.
const std::string kDir = QVX_RESOURCES_DIR;

// One line of the manifest: three words, then any number of key=value pairs. Values stay text
// here; the test that needs one ("for", "size", "hotspot", "seconds", "loop") parses it.
struct Entry {
  std::string name, type, path;
  std::map<std::string, std::string> keys;
};

// toupper is undefined for negative values, so each char goes through unsigned char first.
std::string Upper(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error, so callers see it as a failed parse or check for it themselves.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Each call reads the manifest anew and keeps the order of its lines. Problems in a line are
// reported with EXPECT, since ASSERT can't be used in a function that returns a value; the entry
// is still added.
std::vector<Entry> ReadManifest() {
  std::vector<Entry> entries;
  std::istringstream lines(ReadFile(kDir + "/manifest.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    // A comment needs its '#' in the first column. A line of blanks only is not skipped and fails
    // the path check below.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Entry e;
    words >> e.name >> e.type >> e.path;
    EXPECT_FALSE(e.path.empty()) << "a manifest line needs NAME TYPE path: " << line;
    for (std::string kv; words >> kv;) {
      const size_t eq = kv.find('=');
      EXPECT_NE(eq, std::string::npos) << "not key=value: " << kv << " in " << line;
      // The split is at the first '=', so a value may hold more of them, but no blanks.
      // "for=stitcher,emblemer" becomes key "for" with value "stitcher,emblemer"; a key given
      // twice keeps its last value.
      if (eq != std::string::npos) e.keys[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    entries.push_back(e);
  }
  return entries;
}

// Compares name and type without regard to case and returns the first match, or null. The pointer
// leads into `entries`, so that vector must outlive it and stay unchanged.
const Entry* Find(const std::vector<Entry>& entries, const std::string& name,
                  const std::string& type) {
  for (const Entry& e : entries)
    if (Upper(e.name) == Upper(name) && Upper(e.type) == Upper(type)) return &e;
  return nullptr;
}

// PNG numbers have their high byte first: 00 00 01 40 gives 320. The uint8_t casts stop a signed
// char from spreading its sign into the higher bits. The caller must make sure that four bytes are
// there.
uint32_t Be32(const std::string& d, size_t at) {
  return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 |
         uint32_t(uint8_t(d[at + 2])) << 8 | uint32_t(uint8_t(d[at + 3]));
}
// WAV numbers have their low byte first: 44 AC 00 00 gives 44100. The caller checks the range, as
// for Be32.
uint32_t Le32(const std::string& d, size_t at) {
  return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 |
         uint32_t(uint8_t(d[at + 2])) << 16 | uint32_t(uint8_t(d[at + 3])) << 24;
}
uint16_t Le16(const std::string& d, size_t at) {
  return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
}

struct Size {
  int w = 0, h = 0;
};

// Width and height from a PNG's IHDR chunk, after checking the signature, the chunk
// sequence (IHDR first, IEND last, at least one IDAT) and 8-bit RGB or RGBA.
bool PngSize(const std::string& d, Size* size, std::string* why) {
  // 33 bytes are the 8 of the signature and a whole IHDR chunk (4 length, 4 type, 13 data, 4
  // checksum), so the fixed offsets read below lie inside the data. compare gives 0 on a match.
  if (d.size() < 33 || d.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || d.compare(12, 4, "IHDR")) {
    *why = "no PNG signature and IHDR";
    return false;
  }
  // IHDR's data starts at 16, after the signature, the chunk's length and its type: width first,
  // then height.
  size->w = int(Be32(d, 16));
  size->h = int(Be32(d, 20));
  // Byte 24 is the bit depth and byte 25 the colour type: 2 is RGB, 6 is RGBA.
  if (d[24] != 8 || (d[25] != 6 && d[25] != 2)) {
    *why = "not 8-bit RGB or RGBA";
    return false;
  }
  bool idat = false;
  std::string last;
  // Each chunk has 12 bytes around its data: length, type and checksum. `last` ends up as the type
  // of the final chunk visited.
  for (size_t at = 8; at + 12 <= d.size();) {
    last = d.substr(at + 4, 4);
    idat = idat || last == "IDAT";
    // The length counts the data only. IHDR at 8 with length 13 leads to 8 + 12 + 13 = 33.
    at += 12 + size_t(Be32(d, at));
    // Landing exactly on the end is the normal finish after the last chunk; only going past it is
    // an error.
    if (at > d.size()) {
      *why = "a chunk runs past the end";
      return false;
    }
  }
  if (!idat || last != "IEND") {
    *why = "no IDAT or no IEND at the end";
    return false;
  }
  return true;
}

// Width and height from a JPEG's frame header; only a baseline frame (SOF0) is accepted.
bool BaselineJpegSize(const std::string& d, Size* size, int* components, std::string* why) {
  // Without the casts a signed char could never equal 0xFF. `size` and `components` are written
  // only when a baseline frame is found.
  if (d.size() < 4 || uint8_t(d[0]) != 0xFF || uint8_t(d[1]) != 0xD8) {
    *why = "no JPEG start marker";
    return false;
  }
  // Walks the segments after the start marker. Each is 0xFF, a marker byte and a two-byte length,
  // high byte first.
  for (size_t at = 2; at + 4 <= d.size();) {
    if (uint8_t(d[at]) != 0xFF) break;
    const uint8_t marker = uint8_t(d[at + 1]);
    const size_t length = size_t(uint8_t(d[at + 2])) << 8 | uint8_t(d[at + 3]);
    if (marker == 0xC0 && at + 10 <= d.size()) {
      // The byte at +4 is the sample precision; the height comes before the width.
      size->h = uint8_t(d[at + 5]) << 8 | uint8_t(d[at + 6]);
      size->w = uint8_t(d[at + 7]) << 8 | uint8_t(d[at + 8]);
      *components = uint8_t(d[at + 9]);
      return true;
    }
    // C1 to CF are the other kinds of frame, except C4, C8 and CC, which are no frame headers. DA
    // starts the scan, whose compressed data can't be walked as segments.
    if ((marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
        marker == 0xDA) {
      *why = "the frame is not baseline (or no frame before the scan)";
      return false;
    }
    // The length counts its own two bytes but not the marker's two: a segment of length 16 takes
    // 18 bytes. Even a length of 0 moves on, so the loop ends.
    at += 2 + length;
  }
  *why = "no frame header";
  return false;
}

// Picks the parser by the path's ending, where only lower-case ".jpg" means JPEG. The reason for a
// failure is dropped; a missing file leaves 0x0, which the callers' size checks reject.
Size FileSize(const Entry& e) {
  const std::string data = ReadFile(kDir + "/" + e.path);
  Size size;
  int components = 0;
  std::string why;
  if (e.path.size() > 4 && e.path.substr(e.path.size() - 4) == ".jpg")
    BaselineJpegSize(data, &size, &components, &why);
  else
    PngSize(data, &size, &why);
  return size;
}

// Interior of a button in pixels: dialog units at x 1.5, y 1.625, less the push button's
// 2-pixel edge on every side and, for push-like buttons, the 2-pixel sunken client edge.
Size ButtonInterior(int du_w, int du_h, bool client_edge) {
  const int edge = client_edge ? 4 : 2;
  // Fractions of a pixel are cut off before the edges come off. 16 x 15 units without a client
  // edge give 24 x 24 less 4, so 20 x 20; 20 x 18 with one give 30 x 29 less 8, so 22 x 21.
  return {int(du_w * 1.5) - 2 * edge, int(du_h * 1.625) - 2 * edge};
}

TEST(Resources, EveryNameTheProgramsAskForIsListedOnceForItsProgram) {
  const std::vector<Entry> entries = ReadManifest();
  struct Wanted {
    const char* name;
    const char* type;
    const char* program;
  };
  // A name may stand under several types ("ok" is sound6 and soundx), and a resource may be wanted
  // by both programs ("h_point"). Find ignores the program, so such rows meet the same entry,
  // whose "for" must list both.
  const Wanted wanted[] = {
      {"OPENT", "BITMAP", "stitcher"},     {"SAVET", "BITMAP", "stitcher"},
      {"UNDOT", "BITMAP", "stitcher"},     {"BACKT", "BITMAP", "stitcher"},
      {"SHARPT", "BITMAP", "stitcher"},    {"PROPT", "BITMAP", "stitcher"},
      {"LOGOT", "BITMAP", "stitcher"},     {"HELPT", "BITMAP", "stitcher"},
      {"LEFT", "BITMAP", "stitcher"},      {"RIGHT", "BITMAP", "stitcher"},
      {"UP", "BITMAP", "stitcher"},        {"DOWN", "BITMAP", "stitcher"},
      {"STOP", "BITMAP", "stitcher"},      {"DLEFT", "BITMAP", "stitcher"},
      {"DRIGHT", "BITMAP", "stitcher"},    {"ULEFT", "BITMAP", "stitcher"},
      {"URIGHT", "BITMAP", "stitcher"},    {"BRIT", "BITMAP", "stitcher"},
      {"CENTER", "BITMAP", "stitcher"},    {"FISH_360", "BITMAP", "stitcher"},
      {"FISH_RECT", "BITMAP", "stitcher"}, {"FISH_CMP", "BITMAP", "stitcher"},
      {"SIZE", "BITMAP", "stitcher"},      {"FISHK1", "BITMAP", "stitcher"},
      {"FISHK2", "BITMAP", "stitcher"},    {"FISHK3", "BITMAP", "stitcher"},
      {"TOOL1", "BITMAP", "stitcher"},     {"TR_L", "BITMAP", "stitcher"},
      {"TR_R", "BITMAP", "stitcher"},      {"TR_U", "BITMAP", "stitcher"},
      {"TR_D", "BITMAP", "stitcher"},      {"TR_C", "BITMAP", "stitcher"},
      {"TR_A", "BITMAP", "stitcher"},      {"PEN_A", "BITMAP", "stitcher"},
      {"PEN_1", "BITMAP", "stitcher"},     {"PEN_2", "BITMAP", "stitcher"},
      {"PEN_3", "BITMAP", "stitcher"},     {"PEN_E", "BITMAP", "stitcher"},
      {"PEN_C", "BITMAP", "stitcher"},     {"ABOUT", "BITMAP", "stitcher"},
      {"h_point", "cursor", "stitcher"},   {"h_point2", "cursor", "stitcher"},
      {"edit", "cursor", "stitcher"},      {"clear", "cursor", "stitcher"},
      {"edit1", "cursor", "stitcher"},     {"edit2", "cursor", "stitcher"},
      {"edit3", "cursor", "stitcher"},     {"AUTOR", "cursor", "stitcher"},
      {"video", "icon", "stitcher"},       {"TITLE", "JPEG", "stitcher"},
      {"ocean0", "sound0", "stitcher"},    {"ocean1", "sound1", "stitcher"},
      {"auto", "sound3", "stitcher"},      {"name", "sound4", "stitcher"},
      {"options", "sound5", "stitcher"},   {"ok", "sound6", "stitcher"},
      {"wpage", "sound7", "stitcher"},     {"cont", "sound8", "stitcher"},
      {"load", "sound9", "stitcher"},      {"exit", "sound10", "stitcher"},
      {"mouse", "sound11", "stitcher"},    {"config", "sound12", "stitcher"},
      {"join", "sound15", "stitcher"},     {"manual", "sound16", "stitcher"},
      {"put", "sound17", "stitcher"},      {"video", "icon", "emblemer"},
      {"h_point", "cursor", "emblemer"},   {"ok", "soundx", "emblemer"},
      {"EMBLEMER", "BITMAP", "emblemer"},
  };
  for (const Wanted& w : wanted) {
    const Entry* e = Find(entries, w.name, w.type);
    ASSERT_NE(e, nullptr) << w.name << " of type " << w.type << " is missing";
    const auto held_by = e->keys.find("for");
    // The added commas make only whole names match: "stitcher,emblemer" is searched as
    // ",stitcher,emblemer,". An entry without "for" gives ",,", which holds no program.
    const std::string users =
        "," + (held_by == e->keys.end() ? std::string() : held_by->second) + ",";
    EXPECT_NE(users.find(std::string(",") + w.program + ","), std::string::npos)
        << w.name << " " << w.type << " is not held by " << w.program;
  }
  std::set<std::string> seen;
  for (const Entry& e : entries) {
    // insert reports false for a pair already seen. The key is in upper case because Find ignores
    // case too.
    EXPECT_TRUE(seen.insert(Upper(e.name) + " " + Upper(e.type)).second)
        << e.name << " " << e.type << " is listed twice: a lookup could not tell them apart";
  }
}

TEST(Resources, PicturesAreWellFormedAndOfTheSizeTheManifestGives) {
  for (const Entry& e : ReadManifest()) {
    const std::string type = Upper(e.type);
    // Sound types all start with "SOUND" and are checked by the last test.
    if (type.compare(0, 5, "SOUND") == 0) continue;
    SCOPED_TRACE(e.name + " " + e.path);
    const std::string data = ReadFile(kDir + "/" + e.path);
    ASSERT_FALSE(data.empty()) << "missing or empty file";
    Size size;
    std::string why;
    if (type == "JPEG") {
      int components = 0;
      ASSERT_TRUE(BaselineJpegSize(data, &size, &components, &why)) << why;
      EXPECT_EQ(components, 3);
    } else {
      ASSERT_TRUE(PngSize(data, &size, &why)) << why;
    }
    // ASSERT, because at() on the next line throws when the key is missing.
    ASSERT_EQ(e.keys.count("size"), 1u);
    EXPECT_EQ(std::to_string(size.w) + "x" + std::to_string(size.h), e.keys.at("size"));
    if (type == "CURSOR") {
      EXPECT_EQ(size.w, 32);
      EXPECT_EQ(size.h, 32);
      ASSERT_EQ(e.keys.count("hotspot"), 1u) << "a cursor needs its hotspot";
      int x = -1, y = -1;
      ASSERT_EQ(std::sscanf(e.keys.at("hotspot").c_str(), "%d,%d", &x, &y), 2);
      // Hotspots count from 0, so in a 32 x 32 cursor the last valid position is 31,31.
      EXPECT_TRUE(x >= 0 && x < size.w && y >= 0 && y < size.h) << "hotspot outside";
    }
  }
}

TEST(Resources, PicturesHaveTheirFixedSizesAndBitmapsFitTheirButtons) {
  const std::vector<Entry> entries = ReadManifest();
  struct Fixed {
    const char* name;
    const char* type;
    int w, h;
  };
  for (const Fixed& f : {Fixed{"TITLE", "JPEG", 320, 200}, Fixed{"ABOUT", "BITMAP", 244, 212}}) {
    const Entry* e = Find(entries, f.name, f.type);
    ASSERT_NE(e, nullptr) << f.name;
    const Size s = FileSize(*e);
    EXPECT_EQ(s.w, f.w) << f.name;
    EXPECT_EQ(s.h, f.h) << f.name;
  }
  // The smallest button each bitmap is shown on, in dialog units.
  struct Button {
    // Bitmaps that share the same smallest button size; client_edge goes to ButtonInterior.
    std::vector<const char*> names;
    int du_w, du_h;
    bool client_edge;
  };
  const Button buttons[] = {
      {{"OPENT", "SAVET", "UNDOT", "BACKT", "SHARPT", "PROPT", "LOGOT", "HELPT"}, 16, 16, false},
      {{"LEFT", "RIGHT", "UP", "DOWN", "STOP", "DLEFT", "DRIGHT", "ULEFT", "URIGHT", "FISHK1",
        "FISHK2", "FISHK3"},
       16,
       15,
       false},
      {{"CENTER"}, 18, 17, false},
      {{"BRIT"}, 16, 12, false},
      {{"FISH_360", "FISH_RECT", "FISH_CMP", "SIZE"}, 24, 15, false},
      {{"TR_L", "TR_R", "TR_U", "TR_D"}, 20, 18, true},
      {{"TR_C"}, 37, 16, true},
      {{"TR_A"}, 41, 16, true},
      {{"PEN_A", "PEN_1", "PEN_2", "PEN_3", "PEN_E", "PEN_C"}, 16, 14, false},
  };
  for (const Button& b : buttons) {
    const Size room = ButtonInterior(b.du_w, b.du_h, b.client_edge);
    for (const char* name : b.names) {
      const Entry* e = Find(entries, name, "BITMAP");
      ASSERT_NE(e, nullptr) << name;
      const Size s = FileSize(*e);
      // The lower bounds catch the 0x0 that FileSize gives for an unreadable file. A bitmap may be
      // smaller than its room: the PEN ones have 20 x 18 pixels.
      EXPECT_TRUE(s.w > 0 && s.w <= room.w && s.h > 0 && s.h <= room.h)
          << name << " is " << s.w << "x" << s.h << ", its button has room for " << room.w << "x"
          << room.h;
    }
  }
  // The tools strip is a picture control of 13 x 60 dialog units: it fills it.
  const Size strip = FileSize(*Find(entries, "TOOL1", "BITMAP"));
  // 13 x 1.5 = 19.5 and 60 x 1.625 = 97.5, both cut down. No edge is taken off, and the size must
  // match exactly.
  EXPECT_EQ(strip.w, 19);
  EXPECT_EQ(strip.h, 97);
}

// The samples are read as 16-bit whatever `bits` says, so they mean something only once the test
// has found bits to be 16.
struct Wav {
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

bool ParseWav(const std::string& d, Wav* wav, std::string* why) {
  if (d.size() < 12 || d.compare(0, 4, "RIFF") || d.compare(8, 4, "WAVE")) {
    *why = "no RIFF WAVE header";
    return false;
  }
  // The RIFF size leaves out the first 8 bytes, the tag and the size itself: a file of 2044 bytes
  // stores 2036.
  if (Le32(d, 4) + 8 != d.size()) {
    *why = "the RIFF size does not match the file";
    return false;
  }
  bool fmt = false;
  for (size_t at = 12; at + 8 <= d.size();) {
    const std::string id = d.substr(at, 4);
    const size_t length = Le32(d, at + 4);
    if (at + 8 + length > d.size()) {
      *why = "chunk " + id + " runs past the end";
      return false;
    }
    // 16 bytes of data reach up to at + 23, the last byte read below.
    if (id == "fmt " && length >= 16) {
      wav->format = Le16(d, at + 8);
      wav->channels = Le16(d, at + 10);
      wav->rate = int(Le32(d, at + 12));
      wav->bits = Le16(d, at + 22);
      // The byte rate and the frame size must follow from the other fields: 22050 Hz, mono, 16
      // bits needs 44100 and 2.
      fmt = Le32(d, at + 16) == uint32_t(wav->rate * wav->channels * wav->bits / 8) &&
            Le16(d, at + 20) == wav->channels * wav->bits / 8;
    } else if (id == "data") {
      // fmt must come before the data and agree with itself. Parsing ends at the first data chunk,
      // so later chunks aren't looked at.
      if (!fmt) {
        *why = "no consistent fmt chunk before the data";
        return false;
      }
      // Takes whole pairs of bytes; an odd last byte is left out.
      for (size_t i = 0; i + 1 < length; i += 2)
        wav->samples.push_back(int16_t(Le16(d, at + 8 + i)));
      return true;
    }
    // RIFF chunks are padded to an even length, which the length doesn't count: length 5 takes 8 +
    // 5 + 1 = 14 bytes.
    at += 8 + length + (length & 1);
  }
  *why = "no data chunk";
  return false;
}

TEST(Resources, SoundsAreShortMonoPcmAndTheLoopHasNoSeam) {
  for (const Entry& e : ReadManifest()) {
    if (Upper(e.type).compare(0, 5, "SOUND") != 0) continue;
    SCOPED_TRACE(e.type + " " + e.name + " " + e.path);
    Wav wav;
    std::string why;
    ASSERT_TRUE(ParseWav(ReadFile(kDir + "/" + e.path), &wav, &why)) << why;
    EXPECT_EQ(wav.format, 1) << "not PCM";
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_TRUE(wav.rate == 22050 || wav.rate == 44100) << wav.rate;
    // Stops here on a short sound, since front() and back() below need samples.
    ASSERT_GT(wav.samples.size(), 100u);
    // One sample per frame holds only for mono, which is checked above.
    const double seconds = double(wav.samples.size()) / wav.rate;
    ASSERT_EQ(e.keys.count("seconds"), 1u);
    EXPECT_NEAR(seconds, std::atof(e.keys.at("seconds").c_str()), 0.001);
    int peak = 0, largest_step = 0;
    for (size_t i = 0; i < wav.samples.size(); ++i) {
      // Widened to int first, so that -32768 has an absolute value.
      peak = std::max(peak, std::abs(int(wav.samples[i])));
      if (i > 0)
        largest_step = std::max(largest_step, std::abs(wav.samples[i] - wav.samples[i - 1]));
    }
    EXPECT_GT(peak, 3000) << "too quiet to hear";
    const bool loop = e.keys.count("loop") && e.keys.at("loop") == "yes";
    // Works both ways: OCEAN0 must be marked as a loop, and no other sound may be.
    EXPECT_EQ(loop, Upper(e.name) == "OCEAN0") << "only the start screen's sound loops";
    // The seam's limit is relative to the sound itself: with a largest step of 2000, last and
    // first sample may differ by 500 at most.
    if (loop) {
      EXPECT_TRUE(seconds >= 2 && seconds <= 10) << seconds;
      // Played in a loop, the last sample is followed by the first: that step must look
      // like any step inside the sound, or the seam clicks.
      EXPECT_LE(std::abs(wav.samples.back() - wav.samples.front()), largest_step / 4);
    } else {
      EXPECT_LE(seconds, 1.5);
      // A sound played once drops to silence after its last sample, so that sample must already be
      // near zero, or the end clicks.
      EXPECT_LE(std::abs(int(wav.samples.back())), 64) << "ends on a step";
    }
  }
}

}  // namespace
}  // namespace qvx

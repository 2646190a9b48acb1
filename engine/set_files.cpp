/*
 * Brings the pictures of a fisheye set into the shared Decoded state, and parks pictures decoded
 * earlier in Engine.KeptShots until they are wanted. Decoding fills a separate record first;
 * taking that record over then updates Decoded and shows any refusal or damage warning. A request
 * by name tries the parked pictures before it decodes the file. Pictures are moved between the
 * slots and Decoded, so a parked one can be handed out once.
 */
#include "engine/set_files.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "engine/host.h"
#include "engine/set_memory.h"
#include "engine/state.h"

namespace qvx {

// The reason is a phrase that continues the quoted name, so it starts with a verb and carries no
// full stop.
void RefuseSetFile(const std::string& name, const std::string& reason) {
  TheHost().ShowMessage("Warning",
                        "The fisheye set cannot be loaded:\n\"" + name + "\" " + reason + ".");
}

// Unlike a refusal this only warns: TakeSetFile still returns true and the damaged picture stays
// in Decoded.
void TellDamagedSetFile(const std::string& name) {
  Host& host = TheHost();
  host.AppendLogLine("damaged " + name);
  host.ShowMessage("Warning", "\"" + name + "\" " + DecodeProblemText({.damaged = true}) + ".");
}

std::string SizeMismatchReason(int width, int height, int setWidth, int setHeight) {
  return "measures " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, while the first picture of the set measures " + std::to_string(setWidth) +
         " x " + std::to_string(setHeight) + "; all pictures of a set must have one size";
}

// Turns the blame round from SizeMismatchReason: here the first picture is the odd one out and the
// others agree.
std::string OddFirstFileReason(int width, int height, int othersWidth, int othersHeight,
                               bool damaged) {
  return "measures " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, while the other pictures of the set measure " + std::to_string(othersWidth) +
         " x " + std::to_string(othersHeight) +
         (damaged ? "; its picture data end early, so the size its header claims is wrong" : "") +
         "; all pictures of a set must have one size";
}

namespace {

// The file's size and time of change, or size -1 when it cannot be had.
void StampOf(const std::string& name, int64_t& size, int64_t& changed) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(name, error);
  const auto time = std::filesystem::last_write_time(name, error);
  // A failed file_size returns the largest unsigned value, which casts to -1, so size is negative
  // even though the second call overwrites error.
  size = error ? -1 : static_cast<int64_t>(bytes);
  changed = error ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
}

// A slot counts only while name, size and time of change all still match the file. A stale slot is
// emptied and the search goes on, since another slot may hold the same name.
bool TakeKeptShot(const std::string& name) {
  int64_t size, changed;
  StampOf(name, size, changed);
  for (KeptShot& kept : Engine.KeptShots) {
    if (kept.picture.Empty() || kept.name != name) continue;
    if (size < 0 || kept.size != size || kept.changed != changed) {
      kept = KeptShot{};  // the file changed since: decoded again below
      continue;
    }
    // The size is read before the move, which gives the picture away.
    Decoded.DecodedWidth = kept.picture.Width();
    Decoded.DecodedHeight = kept.picture.Height();
    Decoded.DecodedPicture = std::move(kept.picture);
    kept = KeptShot{};
    return true;
  }
  return false;
}

// What DecodePictureFile does to `Decoded`, and the messages, for a file decoded aside.
bool TakeSetFile(const std::string& name, SetFileDecode&& file) {
  if (!file.found) {
    RefuseSetFile(name, "cannot be found");
    return false;
  }
  // Stored before the check on decoded, so the report of a failed decode reaches Decoded too.
  Decoded.Report = file.report;
  if (!file.decoded) {
    const DecodeReport& report = Decoded.Report;
    const std::string reason = report.problem == DecodeProblem::OutOfMemory
                                   ? SetOutOfMemoryReason(report.width, report.height)
                                   : DecodeProblemText(report);
    RefuseSetFile(name, reason.empty() ? "cannot be read as a picture" : reason);
    return false;
  }
  Decoded.DecodedWidth = file.picture.Width();
  Decoded.DecodedHeight = file.picture.Height();
  Decoded.DecodedPicture = std::move(file.picture);
  if (Decoded.DecodedWidth <= 0 || Decoded.DecodedHeight <= 0 || Decoded.DecodedPicture.Empty()) {
    RefuseSetFile(name, "cannot be read as a picture");
    return false;
  }
  if (Decoded.Report.damaged) TellDamagedSetFile(name);
  return true;
}

}  // namespace

SetFileDecode DecodeSetFileAside(const std::string& name) {
  SetFileDecode file;
  try {
    std::error_code error;
    file.found = !name.empty() && std::filesystem::exists(name, error);
    if (file.found) file.decoded = DecodePictureFileInto(name, file.picture, file.report);
  } catch (const std::bad_alloc&) {
    // Even the file's name could not be looked up: a refusal for memory like any other.
    file = SetFileDecode{};
    // Marked as found so that TakeSetFile reports the lack of memory instead of a file that cannot
    // be found.
    file.found = true;
    file.report.problem = DecodeProblem::OutOfMemory;
  }
  return file;
}

bool DecodeSetFile(const std::string& name) {
  return TakeKeptShot(name) || TakeSetFile(name, DecodeSetFileAside(name));
}

// Slot k is emptied first, so a refused file leaves it empty rather than holding the previous
// picture. The picture passes through Decoded, whose width and height keep its values afterwards.
bool KeepSetFile(int k, const std::string& name, SetFileDecode&& file) {
  KeptShot& kept = Engine.KeptShots[k];
  kept = KeptShot{};
  if (!TakeSetFile(name, std::move(file))) return false;
  kept.name = name;
  kept.damaged = Decoded.Report.damaged;
  StampOf(name, kept.size, kept.changed);
  kept.picture = std::move(Decoded.DecodedPicture);
  Decoded.DecodedPicture = PixelImage{};
  return true;
}

// Hands slot k back without comparing the file's stamp; an empty slot leaves Decoded as it was.
void RestoreKeptShot(int k) {
  KeptShot& kept = Engine.KeptShots[k];
  if (kept.picture.Empty()) return;
  Decoded.DecodedWidth = kept.picture.Width();
  Decoded.DecodedHeight = kept.picture.Height();
  Decoded.DecodedPicture = std::move(kept.picture);
  kept = KeptShot{};
}

void DropKeptShots() {
  for (KeptShot& kept : Engine.KeptShots) {
    kept = KeptShot{};
  }
}

}  // namespace qvx

// Process priority, documents and links, and starting programs.
//
// Nothing here goes through a shell: documents and links are handed to `xdg-open` and
// programs are started with posix_spawn, each with an argument vector, so no outside
// text (a file name, an address) can ever become a command. Nothing waits for the
// started process: each is reaped by a thread of its own as soon as it ends, which waits
// for that process only, so code elsewhere that waits for its own children keeps their
// exit status.
//
// A document's opener gives its verdict by its exit status: xdg-open ends with an error
// when the desktop has no handler for the file's type (or the file is missing), and with 0
// when the handler took it, or it runs on as the viewer itself. The verdict is read when
// the opener is reaped, never by waiting: TakeFailedDocuments, asked from a timer of the
// caller's, returns the documents that could not be opened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvx::platform {

// The priority classes the program asks for. On Linux they map to nice values; a raise
// that the process is not allowed to make is ignored, so the work simply runs at the
// priority it has.
enum class PriorityClass { Normal, High, RealTime };

void SetProcessPriority(PriorityClass priority);
PriorityClass CurrentProcessPriority();

// The argument vector that opens `document` (a file path) with the desktop's default
// handler. A relative path that starts with '-' is given a "./" so that it cannot be
// taken for an option.
std::vector<std::string> OpenDocumentCommand(std::string_view document);
// Whether `link` is a web or mail address the program may hand to the desktop:
// http://, https:// or mailto: followed by text without blanks or control characters.
bool IsOpenableLink(std::string_view link);

// Opens a document with the desktop's default handler. False when no opener could be
// started (xdg-open is missing); its verdict comes later, through TakeFailedDocuments.
bool OpenDocument(std::string_view path);
// The documents whose opener has ended with an error since the last call, each once. An
// opener still running kOpenerVerdictSeconds after its start runs as the viewer: its
// document counts as opened, whatever it ends with later.
inline constexpr int kOpenerVerdictSeconds = 15;
std::vector<std::string> TakeFailedDocuments();
// Whether an opener has not given its verdict yet (or a failure waits to be taken).
bool DocumentOpenersPending();

// Opens a link with the desktop's default handler. False when the handler could not be
// started (or the link is not an openable one); what the handler then does is not observed.
bool OpenLink(std::string_view link);
// Starts the program at `path` without arguments and without waiting. False when it
// could not be started.
bool StartProgram(std::string_view path);

}  // namespace qvx::platform

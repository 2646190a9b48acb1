/*
 * Finds embedded resources by walking a linked-in table from its first entry. The table is a weak
 * symbol, so its address is null when nothing was embedded; ResourceCount then gives 0 and
 * FindResource never reaches the entries. Results are views into the table's data, not copies.
 */
#include "platform/resources.h"

namespace qvx::platform {

// Defined by the source that qvx_embed_resources generates for the program; a program
// without resources leaves it undefined (a null address).
extern const EmbeddedResourceTable kEmbeddedResources __attribute__((weak));

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

const EmbeddedResourceTable* Table() {
  return &kEmbeddedResources;
}

}  // namespace

// Splits at blanks, then at the first '=' of each word, so a value may itself hold '='. The first
// match wins, and words without '=' are skipped.
std::optional<std::string_view> Resource::Attribute(std::string_view key) const {
  std::string_view rest = attributes;
  while (!rest.empty()) {
    size_t blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    size_t equals = word.find('=');
    if (equals != std::string_view::npos && word.substr(0, equals) == key)
      return word.substr(equals + 1);
  }
  return std::nullopt;
}

size_t ResourceCount() {
  return Table() ? Table()->count : 0;
}

// The index must be below ResourceCount(), as nothing here checks it.
Resource ResourceAt(size_t index) {
  const EmbeddedResource& e = Table()->entries[index];
  return {e.name, e.type, {e.begin, static_cast<size_t>(e.end - e.begin)}, e.attributes};
}

std::optional<Resource> FindResource(std::string_view name, std::string_view type) {
  for (size_t i = 0; i < ResourceCount(); ++i) {
    const EmbeddedResource& e = Table()->entries[i];
    if (SameIgnoringCase(e.name, name) && SameIgnoringCase(e.type, type)) return ResourceAt(i);
  }
  return std::nullopt;
}

}  // namespace qvx::platform

// The update file-name cleaner. Properties: an accepted name holds only ASCII
// letters, digits, ".", "_" and "-", never "/" and no "." at either end, fits
// the limit, has an accepted ending, is accepted again unchanged, and is what
// is left of the last component of the page's name.
#include <string>

#include "check.h"
#include "src/main/update_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view filename = fuzz::as_text(data, size);
  const auto name = lumvo::clean_installer_name(filename);
  if (!name) {
    FUZZ_CHECK(name.error() == "bad installer name" || name.error() == "unsupported installer kind");
    return 0;
  }
  FUZZ_CHECK(!name->empty() && name->size() <= lumvo::MAX_INSTALLER_NAME);
  FUZZ_CHECK(name->find('/') == std::string::npos && name->find('\\') == std::string::npos);
  FUZZ_CHECK(name->front() != '.' && name->back() != '.');
  for (char c : *name) {
    FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-');
  }
  std::string lower = *name;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  bool known = false;
  for (std::string_view ending : lumvo::INSTALLER_EXTENSIONS) known |= lower.ends_with(ending);
  FUZZ_CHECK(known);

  const auto again = lumvo::clean_installer_name(*name);
  FUZZ_CHECK(again.has_value() && *again == *name);

  // The cleaned name is the last component with the other bytes taken out.
  const std::size_t slash = filename.find_last_of("/\\");
  const std::string_view last = slash == std::string_view::npos ? filename : filename.substr(slash + 1);
  std::size_t at = 0;
  for (char c : last) {
    if (at < name->size() && c == (*name)[at]) ++at;
  }
  FUZZ_CHECK(at == name->size());
  const auto kind = lumvo::installer_kind(*name);
  FUZZ_CHECK((kind == lumvo::InstallerKind::APP_IMAGE) == lower.ends_with(".appimage"));
  return 0;
}

// The catcher's text unit on hostile pages and names: a page turned into
// text (in memory and through its file, which must agree and replace the
// page), and file names made from addresses and link texts, which must
// stay plain names inside their folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzzenv.h"
#include "netclient/pagetext.h"
#include "platform/fileio.h"
#include "platform/paths.h"

using namespace tarrivo;

namespace {

bool plainName(const std::string& name) {
  return name.size() <= 255 && name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
         name != "." && name != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Markup never survives the conversion.
  const std::string text = catcher::HtmlToText(bytes);
  if (text.find_first_of("<>") != std::string::npos) std::abort();

  // The file conversion writes the same text and only then removes the page.
  const std::string page = fuzz::WriteInput("page.htm", data, size);
  platform::removeFile(fuzz::FuzzHome() + "/page.txt");
  const std::string out = catcher::PageToText(page, true);
  if (out.empty() || platform::fileExists(page)) std::abort();
  std::string written;
  if (!platform::readWholeFile(out, &written) || written != text) std::abort();
  platform::removeFile(out);

  // Names made from the input as an address and as a link text.
  const std::string made = catcher::MakeFileName(bytes);
  if (made.find_first_of("/\\") != std::string::npos) std::abort();
  bool appendIndex = false;
  const std::string save = catcher::SaveFileName(made, bytes, &appendIndex);
  for (const int n : {0, 1, 99999}) {
    const std::string name = catcher::NumberedFileName(save, n);
    if (!plainName(name)) std::abort();
  }
  (void)catcher::SplitAddress(bytes);
  (void)catcher::IsLoopbackHost(bytes);
  return 0;
}

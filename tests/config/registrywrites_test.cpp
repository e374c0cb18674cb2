// The configuration pages write no registry value themselves: every stored
// record goes through its reader and writer in the engine, which report
// what they could not write.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace tarrivo::config {
namespace {

namespace fs = std::filesystem;

// A write to the store, however it is spelled.
const std::regex& directWrite() {
  static const std::regex re(
      R"(settings::Write(Text|Value)?\s*\(|\bWriteReg[A-Za-z]+\s*\(|\bReg(SetValueExA|DeleteValueA|DeleteKeyA|ReplaceValues|CreateKeyExA|ImportText)\s*\(|\.replaceValues\s*\(|\.set(Integer|Boolean|Real|Extended)\s*\(|OpenKey\([^;]*,\s*true\s*\))");
  return re;
}

TEST(ConfigSources, ThePatternKnowsAWriteFromAControlsText) {
  for (const char* write :
       {"settings::Write(root, r::cbisp, 1);", "core::settings::WriteText(k.handle(), v, t);",
        "WriteRegInt(h, \"x\", 1);", "platform::RegDeleteValueA(k.handle(), name);", "key.replaceValues(values);",
        "root.setBoolean(\"x\", true);", "settings::OpenKey(settings::isp::key, {}, true)"})
    EXPECT_TRUE(std::regex_search(write, directWrite())) << write;
  for (const char* other : {"edit->setText(q(text));", "core::SaveTariffRecord(account, phone, r);",
                            "settings::OpenKey(settings::phone::key, {account});", "settings::Read(k, p::meRedial)"})
    EXPECT_FALSE(std::regex_search(other, directWrite())) << other;
}

TEST(ConfigSources, NoFileWritesTheRegistryDirectly) {
  const fs::path config = fs::path(TARRIVO_SOURCE_DIR) / "config";
  for (const auto& e : fs::recursive_directory_iterator(config)) {
    if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h")) continue;
    std::ifstream in(e.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
      EXPECT_FALSE(std::regex_search(line, directWrite()))
          << fs::relative(e.path(), config).generic_string() << ":" << n << ": " << line;
  }
}

}  // namespace
}  // namespace tarrivo::config

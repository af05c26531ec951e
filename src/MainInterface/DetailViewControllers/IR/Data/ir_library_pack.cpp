// Build tool: enciphers the infrared code library from its readable property lists into the
// bundle form the loader reads.
//
//   ir_library_pack <source folder with the 18 .plist files> <bundle folder>
//
// Each source must be a property list whose root is a list; its text is enciphered as it stands
// and written, base64, to "<bundle folder>/<name without extension>".
#include <cstdio>
#include <filesystem>

#include "MainInterface/DetailViewControllers/IR/Data/IRGetDataInfo.h"
#include "MainInterface/DetailViewControllers/IR/Data/MyDES.h"
#include "platform/plist_file.h"

namespace fs = std::filesystem;
namespace pf = lintel::platform;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source folder> <bundle folder>\n", argv[0]);
    return 2;
  }
  const fs::path source = argv[1], bundle = argv[2];
  std::error_code ec;
  fs::create_directories(bundle, ec);
  if (ec) {
    std::fprintf(stderr, "cannot create %s: %s\n", bundle.c_str(), ec.message().c_str());
    return 1;
  }
  for (const auto& name : IRGetDataInfo::thePlistNameArray()) {
    fs::path in = source / name;
    auto text = pf::readWholeFile(in.string());
    if (!text) {
      std::fprintf(stderr, "cannot read %s\n", in.c_str());
      return 1;
    }
    std::string error;
    auto value = pf::decodePlist(*text, &error);
    if (!value || !value->isArray()) {
      std::fprintf(stderr, "%s: %s\n", in.c_str(), value ? "the root is not a list" : error.c_str());
      return 1;
    }
    auto cipher = MyDES::encryptWithText(*text, lintel::ir::kIRLibraryKey);
    fs::path out = bundle / name.substr(0, name.find('.'));
    if (!cipher || !pf::writeFileAtomically(out.string(), *cipher)) {
      std::fprintf(stderr, "cannot write %s\n", out.c_str());
      return 1;
    }
  }
  return 0;
}

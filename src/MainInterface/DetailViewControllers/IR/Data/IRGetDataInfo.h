// The infrared code library: brand lists, model lists and code sets of seven kinds of device.
//
// The application carries the library enciphered (MyDES) in the resource bundle
// "IRDataBundle.bundle", one file per list named without extension. On first use the loader
// deciphers every file into the documents folder as a property list ("<name>.plist"); the
// getters then read those copies, anew on every call. Main thread only.
//
// Entries: code sets {"cmd": data}; brands {"en", "ch", "data": [code-set indexes]}; models
// {"type", "number": code-set index}.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/value.h"

class IRGetDataInfo {
 public:
  using List = std::optional<lintel::platform::Array>;

  // The shared loader: created once per process, then on every call the copies are unpacked
  // again when any of them is missing.
  static IRGetDataInfo& defaultObject();
  // Whether all 18 copies exist in the documents folder.
  static bool isExist();
  // The 18 copies' file names, in unpacking order.
  static const std::vector<std::string>& thePlistNameArray();
  // The number of entries each list is expected to hold, in the order of thePlistNameArray().
  static const std::vector<std::size_t>& expectedCounts();

  // Checks every list against its expected size; at the first that differs the copies are
  // deleted and unpacked again (logged once).
  IRGetDataInfo();

  // Deciphers every file of the bundle into the documents folder.
  void createFileInLocal();
  // Deletes the copies and, when every deletion succeeded, unpacks them again.
  void cleanUp();
  // "<documents>/<name>.plist" for a base name ("BasicDvd"); logs when no such file exists.
  std::string pathOfSource(const std::string& name) const;

  // Each list, or nothing when its copy is missing or is no property list with a list at its root.
  List getBasicAirCondition() const;
  List getBasicDVD() const;
  List getBasicFan() const;
  List getBasicIPSetTopBox() const;
  List getBasicProjector() const;
  List getBasicSetTopBox() const;
  List getBasicTelevision() const;
  List getSmartLibAirCondition() const;
  List getSmartLibDVD() const;
  List getSmartLibFan() const;
  List getSmartLibIPSetTopBox() const;
  List getSmartLibProjector() const;
  List getSmartLibSetTopBox() const;
  List getSmartLibTelevision() const;
  List getAirConditionIndexArray() const;
  List getDVDIndexArray() const;
  List getIPSetTopBoxIndexArray() const;
  List getTelevisionIndexArray() const;

 private:
  List readList(const std::string& name) const;
};

namespace lintel::ir {
// The key string of the library's cipher.
inline constexpr const char* kIRLibraryKey = "vortexmintkey";
// The bundle's folder name under the resources.
inline constexpr const char* kIRLibraryBundle = "IRDataBundle.bundle";
}  // namespace lintel::ir

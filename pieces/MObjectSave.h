#pragma once
// MObjectSave: the stored placement of a draggable scene object, kept in the settings store
// under the object's name as one JSON object with the members in this order:
//
//   {"name":"Gnome","x":-1.9,"y":-2.4,"z":0.0,"sortingLayerName":"Foreground","sortingLayerOrder":3}
//
// Reading is tolerant: members that are missing (or of another type) keep their defaults (no
// name, zeros), and text that is not a JSON object gives a record with no name, which restores
// nothing.
#include <cstdint>
#include <string>
#include <string_view>

namespace bq {

struct MObjectSave {
  std::string name;
  float x = 0;
  float y = 0;
  float z = 0;
  std::string sortingLayerName;
  std::int32_t sortingLayerOrder = 0;

  template <class Visitor>
  void VisitFields(Visitor& visit) {
    visit("name", name);
    visit("x", x);
    visit("y", y);
    visit("z", z);
    visit("sortingLayerName", sortingLayerName);
    visit("sortingLayerOrder", sortingLayerOrder);
  }

  std::string ToJson() const;
  // A fresh record filled from the text.
  static MObjectSave FromJson(std::string_view text);

  bool operator==(const MObjectSave&) const = default;
};

}  // namespace bq

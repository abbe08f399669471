/*
 * Converts placement records to and from JSON text.
 */
#include "pieces/MObjectSave.h"

#include "engine/platform/JsonRecord.h"

namespace bq {

std::string MObjectSave::ToJson() const { return WriteJsonRecord(*this); }

MObjectSave MObjectSave::FromJson(std::string_view text) {
  MObjectSave record;
  // Empty text skips the parser and leaves the defaults.
  if (!text.empty()) ReadJsonRecord(text, record);
  return record;
}

}  // namespace bq

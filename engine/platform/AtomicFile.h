#pragma once
// Whole-file reads and crash-safe whole-file writes.
//
// WriteFileAtomically writes the bytes to a new temporary file beside the target (same folder,
// so the rename cannot cross file systems), flushes it to the disk (fsync), renames it over the
// target and flushes the folder. A crash or a failed write at any point leaves either the old
// file or the new one at `path`, never a mix; a failed write removes its temporary file.
// Two processes writing the same target each use a temporary file of their own; the last rename
// wins. Blocking file I/O: call it where a short stall is acceptable (a save on a player's action).
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/platform/Result.h"

namespace bq {

Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The whole file. A missing file is an error whose message starts with "missing".
Result<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace bq

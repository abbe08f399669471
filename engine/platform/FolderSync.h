#pragma once
// The last step of a durable write: the folder's entries (a rename into it) are kept by the
// storage under the file system. On the desktop that is an fsync of the folder; in a browser the
// files live in memory and the folder is copied to the page's IndexedDB store.
#include <filesystem>

namespace bq {

// Best effort: a folder that cannot be synced leaves the write done, only less durable.
void SyncFolder(const std::filesystem::path& folder);

}  // namespace bq

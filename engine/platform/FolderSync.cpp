/*
 * Flushes a folder's entries with fsync; a folder that cannot be opened is skipped silently.
 */
#include "engine/platform/FolderSync.h"

#include <fcntl.h>
#include <unistd.h>

namespace bq {

void SyncFolder(const std::filesystem::path& folder) {
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

}  // namespace bq

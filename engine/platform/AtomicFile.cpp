#include "engine/platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "engine/platform/FolderSync.h"

namespace bq {
namespace {

std::string ErrnoText(const char* what, const std::filesystem::path& path, int error) {
  return fmt::format("{} {}: {}", what, path.string(), std::strerror(error));
}

// write() may write less than asked (signals, full pipes); loop until done or failed.
bool WriteAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  // mkstemp gives a name no other writer uses and opens it exclusively.
  std::string pattern = (folder / (path.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return Error{ErrnoText("cannot create a temporary file for", path, errno)};
  std::filesystem::path temporary(name.data());
  // mkstemp creates the file for its owner only; the new file keeps the old one's permissions.
  struct stat old {};
  ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);

  int error = 0;
  bool ok = WriteAll(fd, bytes, error);
  if (ok && ::fsync(fd) != 0) {
    error = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return Error{ErrnoText("cannot write", temporary, error)};
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    return Error{ErrnoText("cannot replace", path, error)};
  }
  // The rename is durable only once the folder's entry is kept too.
  SyncFolder(folder);
  return Success();
}

Result<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code existsError;
  if (!std::filesystem::exists(path, existsError)) return Error{"missing " + path.string()};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{ErrnoText("cannot open", path, errno)};
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return Error{ErrnoText("cannot read", path, errno)};
  return content.str();
}

}  // namespace bq

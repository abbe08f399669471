// The browser's folder sync: the page mounts the game's settings and data folders on IDBFS
// (web/pre.js) and loads them before the program starts; a write is kept once the in-memory
// folders are copied back to IndexedDB. The copy is asynchronous: a second save while one is
// under way is copied by its own round, so the last save always reaches the store.
#include <emscripten.h>

#include "engine/platform/FolderSync.h"

namespace bq {

void SyncFolder(const std::filesystem::path&) {
  MAIN_THREAD_ASYNC_EM_ASM({
    FS.syncfs(
        false, function(error) {
          if (error) console.error("settings: the browser's store refused the save: " + error);
        });
  });
}

}  // namespace bq

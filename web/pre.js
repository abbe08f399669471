// Runs before the program: where the game finds its data, and the folders the browser keeps
// between visits. The settings and the game's own data live in IndexedDB (IDBFS); they are read
// into the page's file system before main() starts, and every durable write copies them back
// (engine/platform/WebFolderSync.cpp).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.BINQUAKE_DATA_DIR = "/share/binquake";
  var kept = ["/home/web_user/.config/binquake", "/home/web_user/.local/share/binquake"];
  kept.forEach(function (folder) {
    FS.mkdirTree(folder);
    FS.mount(IDBFS, {}, folder);
  });
  addRunDependency("saved-state");
  FS.syncfs(true, function (error) {
    // A browser that refuses the store (private mode) still plays, with settings for this visit.
    if (error) console.error("settings: the browser's store could not be read: " + error);
    removeRunDependency("saved-state");
  });
});

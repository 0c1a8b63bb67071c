// The game's live state in a page, as the game writes it to its virtual file system (--live-state),
// or null before it has written one.
export async function readLiveState(page, file) {
  return page.evaluate((f) => {
    try {
      return JSON.parse(Module.FS.readFile(f, { encoding: 'utf8' }));
    } catch (e) {
      return null;
    }
  }, file);
}

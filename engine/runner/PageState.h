#pragma once
// The run's state for the page around a browser build: the page (and the browser tests) read
// the same dump line as the scripted runner's `dump` step, through Module.dumpState() (see
// web/shell.html). A desktop build has no page: there the call does nothing.
namespace bq {

class World;

// From now on the page reads this world's state; the world must outlive the page's reads.
void ExposeStateToPage(World& world);

}  // namespace bq

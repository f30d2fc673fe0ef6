#pragma once

// Whether the painting of the program's windows fills on the window's own
// thread, whatever the size of a fill.
//
// The raster painter of the Qt this program is built on hands every fill of
// more than about a hundred spans (a scroll bar's groove, the outline of a
// frame around a page, a header's section) to a thread pool in pieces and
// waits for them, unless the painting thread is one of that pool's own. The
// areas a window fills are small: waking the pool's threads and waiting for
// them cost several times the fill itself (a tall scroll bar 0.4 ms against
// 0.05 ms, the frame around the main window's pages 1.8 ms against 0.2 ms on
// an eight-core virtual machine), dozens of times per page switch. Kept, the
// pool's question whether the window's thread is one of its own is answered
// yes, so that the painter fills there; any other thread gets the pool's own
// answer.
namespace GuiThreadFills {

// The start-up keeps them for the run.
void Keep(bool keep);

} // namespace GuiThreadFills

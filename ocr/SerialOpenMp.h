#pragma once
// Glyphon64 recognises several pages at once, one page per thread, so the
// text engine's own OpenMP regions (a few per text-line time step) have
// nothing to gain from more threads. Run through libgomp with a thread
// limit of one, each region still costs a team set-up and a futex wake:
// about a fifth of the engine's time. SerialOpenMp.cpp defines, in the
// program itself, the few OpenMP entry points the engine library imports,
// each running the region on the calling thread; the dynamic linker binds
// the library to them before libgomp.

namespace glyphon {

// True when the engine library's OpenMP calls reach the definitions in this
// program. Otherwise (a link without the version script, a different engine
// build) the caller has to limit libgomp some other way.
bool engineOpenMpRunsSerially();

} // namespace glyphon
